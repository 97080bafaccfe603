// Identifiers of glyphon-pad.exe's resources and commands, shared by its resource script
// (glyphon-pad.rc) and the window (pad_win32.cpp).
#pragma once

#define IDI_PAD 107              // icon group: the window's icon and the About box's picture
#define IDC_PAD 109              // menu and accelerator table of the pad's window
#define IDD_PAD_ABOUT 103        // dialog: the About box
#define IDD_TEACH_SET 110        // dialog: which characters to teach, and how many rounds
#define IDC_TEACH_CHARACTERS 1001
#define IDC_TEACH_ROUNDS 1002

// Menu commands (also sent by the buttons below the writing area).
#define IDM_OPEN 201
#define IDM_SAVE 202
#define IDM_QUIT 203
#define IDM_UNDO 211
#define IDM_CLEAR 212
#define IDM_DONE 213
#define IDM_TEACH_ALL 221
#define IDM_TEACH_SET 222
#define IDM_PREVIOUS 223
#define IDM_NEXT 224
#define IDM_STOP 225
#define IDM_SHIPPED 231          // the three sample choices, in this order
#define IDM_MINE 232
#define IDM_BOTH 233
#define IDM_PAUSE_0 241          // the five pauses, in this order
#define IDM_PAUSE_4 245
#define IDM_ABOUT 251
