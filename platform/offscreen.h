// The offscreen platform: the window is a framebuffer of the drawing area, for the batch
// program and the tests. It starts in bg_color, the colour "Demo" clears the window with.
#pragma once

#include <vector>

#include "platform/draw.h"

inline constexpr int OFFSCREEN_WIDTH = 800;
inline constexpr int OFFSCREEN_HEIGHT = 600;
// The colour of the drawing area before anything is drawn, and outside it: the colour "Demo"
// clears the window with (bg_color of the recognition state; the panel tests check that the
// two agree).
inline constexpr rgb_color OFFSCREEN_BACKGROUND = {0, 103, 153};

struct platform_window {
    int width = OFFSCREEN_WIDTH;
    int height = OFFSCREEN_HEIGHT;
    std::vector<rgb_color> pixels;   // width * height, row-major
    bool drawn = true;               // false: acquire gives no context, so nothing is drawn
};

// The framebuffer of the process, created on first use, cleared to bg_color.
platform_window* offscreen_window();
// Whether the display draws into the framebuffer. A run whose pictures nobody looks at turns
// it off: every drawing routine then skips its work (the pixels stay as they are), and the
// recognition itself is the same.
void offscreen_set_drawn(platform_window* window, bool drawn);
// Clears the framebuffer to one colour (what "Demo" does before a run).
void offscreen_clear(platform_window* window, rgb_color color);
// The pixel at (h, v); bg_color outside.
rgb_color offscreen_pixel(const platform_window* window, int h, int v);
// Writes the framebuffer as an 8-bit RGB PNG. Returns false when the file cannot be written.
bool offscreen_write_png(const platform_window* window, const char* path);
