// Identifiers of the Windows program's resources and commands, shared by the resource script
// (glyphon.rc) and the code.
#pragma once

#define IDS_APP_TITLE 103        // string: the window title
#define IDS_WINDOW_CLASS 109     // string: the name of the window class

#define IDM_ABOUT 104            // command: the About box
#define IDM_EXIT 105             // command: closes the window (sent by other programs only)
#define IDM_DEMO 132             // command: clears the window and performs a recognition run

#define IDD_ABOUTBOX 103         // dialog: the About box
#define IDI_GLYPHON 107          // icon group: the class icon and the About box's picture
#define IDI_SMALL 108            // icon group: the class's small icon
#define IDC_GLYPHON 109          // menu and accelerator table of the main window
#define IDC_ABOUT_ICON 2         // the About box's icon control
