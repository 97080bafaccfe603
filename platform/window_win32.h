// The Win32 platform: the drawing operations of platform/draw.h on the main window's client
// area, through the window's device contexts (platform/draw_win32.cpp).
//
// A run draws straight onto the window while the message loop stands still; nothing keeps a
// copy, so what the system erases stays erased until the run draws there again.
#pragma once

#include <windows.h>

struct platform_window {
    HWND window = nullptr;   // the main window; its client area is what the run draws on
};
