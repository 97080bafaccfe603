// The window program's shell: the main window, its commands and the About box.
#pragma once

// The commands of the main window: from the menu bar, the shortcuts, or another program
// (an X ClientMessage of type GLYPHON_COMMAND whose first long is the number).
constexpr long COMMAND_ABOUT = 104;   // the About box, modal
constexpr long COMMAND_CLOSE = 105;   // closes the window, which ends the program
constexpr long COMMAND_DEMO = 132;    // clears the drawing area and performs a recognition run

// Height of the menu bar; the drawing area starts right under it.
#ifndef GLYPHON_MENU_BAR_HEIGHT
#define GLYPHON_MENU_BAR_HEIGHT 25
#endif
constexpr int MENU_BAR_HEIGHT = GLYPHON_MENU_BAR_HEIGHT;

class Fl_RGB_Image;

// The program's icon at 16, 32 and 48 pixels, in that order (app/icons/).
const Fl_RGB_Image* const* program_icons();
constexpr int PROGRAM_ICON_COUNT = 3;

// The About box's texts: the program's name and version (two lines), and two lines about it.
// Glyphon's own unless set before the box is first shown.
void set_about_text(const char* name, const char* lines);
// Shows the About box over the main window and returns when it is closed. While it is open the
// main window takes no input; a second request while it is open does nothing.
void show_about_box();
// Closes the About box if it is open (the program is ending).
void close_about_box();
