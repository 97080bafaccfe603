// The window platform: the drawing operations of platform/draw.h on the FLTK main window.
//
// A run draws straight onto the window's drawing area, the part of the client area under the
// menu bar, while the event loop stands still: acquire makes the window current and clips to
// the drawing area, release flushes the X connection so that the pixels show at once. Nothing
// keeps a copy: what the window system erases stays erased.
#pragma once

class Fl_Window;

struct platform_window {
    Fl_Window* window = nullptr;   // the main window; not drawn on until it is shown
    int area_top = 0;              // client row where the drawing area starts (menu bar height)
};
