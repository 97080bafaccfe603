// Offscreen drawing: the operations of platform/draw.h on a framebuffer that clips like a window.
#include "platform/offscreen.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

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
        offscreen_clear(&window, bg_color);
    return &window;
}

void offscreen_clear(platform_window* window, rgb_color color)
{
    window->pixels.assign(static_cast<size_t>(window->width) * window->height, color);
}

rgb_color offscreen_pixel(const platform_window* window, int h, int v)
{
    if (h < 0 || v < 0 || h >= window->width || v >= window->height)
        return bg_color;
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
    for (int v = top; v < bottom; ++v) {
        rgb_color* row = w->pixels.data() + static_cast<size_t>(v) * w->width;
        std::fill(row + left, row + std::max(left, right), color);
    }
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

bool offscreen_write_png(const platform_window* window, const char* path)
{
    if (window->width <= 0 || window->height <= 0 ||
        window->pixels.size() != static_cast<size_t>(window->width) * window->height)
        return false;
    FILE* file = fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        fclose(file);
        return false;
    }
    // libpng reports a failed write by jumping back here. Nothing below owns a resource that
    // the jump would skip: the row buffer is the framebuffer itself.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(window->width),
                 static_cast<png_uint_32>(window->height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static_assert(sizeof(rgb_color) == 3, "framebuffer rows are written as packed RGB");
    for (int v = 0; v < window->height; ++v) {
        const rgb_color* row = window->pixels.data() + static_cast<size_t>(v) * window->width;
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}
