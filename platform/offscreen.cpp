// Offscreen drawing: the operations of platform/draw.h on a framebuffer that clips like a window.
#include "platform/offscreen.h"

#include <algorithm>

#include "platform/draw.h"
#include "platform/text_raster.h"

struct platform_dc {
    platform_window* window;
    rgb_color text;
    rgb_color background;
};

// The one context of the process: the display holds at most one at a time, and every acquire
// starts it afresh with the default colours, so nothing carries over from an earlier one.
static platform_dc the_dc;

platform_window* offscreen_window()
{
    static platform_window window;
    if (window.pixels.empty())
        offscreen_clear(&window, OFFSCREEN_BACKGROUND);
    return &window;
}

void offscreen_clear(platform_window* window, rgb_color color)
{
    window->pixels.assign(static_cast<size_t>(window->width) * window->height, color);
}

rgb_color offscreen_pixel(const platform_window* window, int h, int v)
{
    if (h < 0 || v < 0 || h >= window->width || v >= window->height)
        return OFFSCREEN_BACKGROUND;
    return window->pixels[static_cast<size_t>(v) * window->width + h];
}

void offscreen_set_drawn(platform_window* window, bool drawn)
{
    window->drawn = drawn;
}

platform_dc* platform_acquire(platform_window* window)
{
    if (window == nullptr || !window->drawn)
        return nullptr;
    the_dc = platform_dc{window, {0, 0, 0}, {255, 255, 255}};
    return &the_dc;
}

void platform_release(platform_window*, platform_dc*) {}

void platform_fill(platform_dc* dc, const screen_rect* rect, rgb_color color)
{
    if (dc == nullptr)
        return;
    platform_window* w = dc->window;
    const int left = std::max(rect->left, 0), right = std::min(rect->right, w->width);
    const int top = std::max(rect->top, 0), bottom = std::min(rect->bottom, w->height);
    if (top >= bottom || left >= right)
        return;
    // The first row pixel by pixel, the others copied from it a row at a time.
    rgb_color* first = w->pixels.data() + static_cast<size_t>(top) * w->width + left;
    std::fill(first, first + (right - left), color);
    for (int v = top + 1; v < bottom; ++v)
        std::copy(first, first + (right - left),
                  w->pixels.data() + static_cast<size_t>(v) * w->width + left);
}

void platform_pixel(platform_dc* dc, int h, int v, rgb_color color)
{
    if (dc == nullptr)
        return;
    platform_window* w = dc->window;
    if (h < 0 || v < 0 || h >= w->width || v >= w->height)
        return;
    w->pixels[static_cast<size_t>(v) * w->width + h] = color;
}

void platform_set_text_color(platform_dc* dc, rgb_color color)
{
    if (dc != nullptr)
        dc->text = color;
}

void platform_set_bk_color(platform_dc* dc, rgb_color color)
{
    if (dc != nullptr)
        dc->background = color;
}

void platform_text(platform_dc* dc, int h, int v, const char* text, int length)
{
    if (dc == nullptr || text == nullptr)
        return;
    text_bitmap cell;
    if (!text_raster(text, length, &cell))
        return;
    for (int r = 0; r < cell.height; ++r)
        for (int c = 0; c < cell.width; ++c)
            platform_pixel(dc, h + c, v + r,
                           cell.ink[static_cast<size_t>(r) * cell.width + c] != 0 ? dc->text
                                                                                  : dc->background);
}

// Nobody watches a framebuffer: the pause that lets a person see the cleared window is skipped.
void platform_pause(int) {}
