// Window drawing: the operations of platform/draw.h with FLTK's drawing calls on the main
// window, and the pause of a run. Positions are drawing-area pixels; the window draws them
// area_top rows lower, under the menu bar. Texts come from the shared rasteriser, so the window
// shows the same pixels as the offscreen framebuffer for the same calls.
#include "platform/window_draw.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <time.h>

#include <cerrno>
#include <vector>

#include "platform/draw.h"
#include "platform/text_raster.h"

struct platform_dc {
    platform_window* window;
    rgb_color text;
    rgb_color background;
};

// The one context of the process: the display holds at most one at a time.
static platform_dc the_dc;

static void use_color(rgb_color color)
{
    fl_color(color.red, color.green, color.blue);
}

platform_dc* platform_acquire(platform_window* window)
{
    if (window == nullptr || window->window == nullptr || !window->window->shown())
        return nullptr;
    Fl_Window* w = window->window;
    w->make_current();
    fl_push_clip(0, window->area_top, w->w(), w->h() - window->area_top);
    the_dc = platform_dc{window, {0, 0, 0}, {255, 255, 255}};
    return &the_dc;
}

void platform_release(platform_window*, platform_dc* dc)
{
    if (dc == nullptr)
        return;
    fl_pop_clip();
    XFlush(fl_display);
}

void platform_fill(platform_dc* dc, const screen_rect* rect, rgb_color color)
{
    if (dc == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return;
    use_color(color);
    fl_rectf(rect->left, rect->top + dc->window->area_top, rect->right - rect->left,
             rect->bottom - rect->top);
}

void platform_pixel(platform_dc* dc, int h, int v, rgb_color color)
{
    if (dc == nullptr)
        return;
    use_color(color);
    fl_point(h, v + dc->window->area_top);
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

// The whole cell goes to the server as one image: background where the rasteriser left no ink.
void platform_text(platform_dc* dc, int h, int v, const char* text, int length)
{
    if (dc == nullptr || text == nullptr)
        return;
    text_bitmap cell;
    if (!text_raster(text, length, &cell) || cell.width <= 0 || cell.height <= 0)
        return;
    std::vector<unsigned char> rgb(static_cast<size_t>(cell.width) * cell.height * 3);
    for (size_t i = 0; i < cell.ink.size() && i * 3 + 2 < rgb.size(); ++i) {
        const rgb_color c = cell.ink[i] != 0 ? dc->text : dc->background;
        rgb[i * 3] = c.red;
        rgb[i * 3 + 1] = c.green;
        rgb[i * 3 + 2] = c.blue;
    }
    fl_draw_image(rgb.data(), h, v + dc->window->area_top, cell.width, cell.height, 3);
}

// The cleared window stays in view for the pause; no events are handled meanwhile.
void platform_pause(int milliseconds)
{
    if (fl_display != nullptr)
        XFlush(fl_display);
    timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
