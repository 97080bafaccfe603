// The drawing operations that the display routines need from a window system (a context
// acquired and released, rectangle fills, pixels, two text colours, one-line text), and the
// 500 ms pause of a run. Each program links exactly one implementation: platform/offscreen.cpp
// (a framebuffer, for the batch program and the tests) or platform/window_draw.cpp (the FLTK
// window). Both put the same pixels for the same calls, text included (platform/text_raster.h).
#pragma once

// The records of a drawing: a 24-bit colour and a rectangle of the drawing area.
struct rgb_color {
    unsigned char red, green, blue;
};

struct screen_rect {
    int left, top, right, bottom;   // covers left <= h < right, top <= v < bottom
};

// The window that a run draws on. Each platform layer (platform/) defines what it is.
struct platform_window;
// A drawing context held by one drawing routine from acquire to release.
struct platform_dc;

// A fresh context for the window's drawing area: text colour black, background white, text
// drawn with an opaque background and placed by the top-left corner of its cell. Null when the
// window cannot be drawn on (then the routine draws nothing).
platform_dc* platform_acquire(platform_window* window);
void platform_release(platform_window* window, platform_dc* dc);
// Paints the rectangle, right and bottom edges excluded, clipped to the drawing area.
void platform_fill(platform_dc* dc, const screen_rect* rect, rgb_color color);
// Paints one pixel; positions outside the drawing area are clipped.
void platform_pixel(platform_dc* dc, int h, int v, rgb_color color);
void platform_set_text_color(platform_dc* dc, rgb_color color);
void platform_set_bk_color(platform_dc* dc, rgb_color color);
// Draws `length` single-byte characters on one line with the cell's top-left corner at (h, v),
// the cells painted in the background colour and the glyphs in the text colour.
void platform_text(platform_dc* dc, int h, int v, const char* text, int length);
// The pause at the start of a run.
void platform_pause(int milliseconds);
