// Win32 drawing: the operations of platform/draw.h as USER32 and GDI32 calls on the main
// window's client area, and the pause of a run. Every acquire is GetDC on a window class
// without a private context, so each context starts with the system's defaults (the System
// font, opaque text background, text placed by the top-left corner of its cell) and nothing
// set on an earlier one carries over. The results of the calls are not examined.
#include "platform/draw.h"
#include "platform/window_win32.h"

struct platform_dc {
    HDC context;
};

// The one context of the process: the display holds at most one at a time.
static platform_dc the_dc;

static COLORREF colorref(rgb_color color)
{
    return RGB(color.red, color.green, color.blue);
}

platform_dc* platform_acquire(platform_window* window)
{
    if (window == nullptr || window->window == nullptr)
        return nullptr;
    the_dc.context = GetDC(window->window);
    return the_dc.context != nullptr ? &the_dc : nullptr;
}

void platform_release(platform_window* window, platform_dc* dc)
{
    if (window != nullptr && dc != nullptr)
        ReleaseDC(window->window, dc->context);
}

// A brush serves this one fill.
void platform_fill(platform_dc* dc, const screen_rect* rect, rgb_color color)
{
    if (dc == nullptr)
        return;
    const RECT area{rect->left, rect->top, rect->right, rect->bottom};
    HBRUSH brush = CreateSolidBrush(colorref(color));
    FillRect(dc->context, &area, brush);
    DeleteObject(brush);
}

void platform_pixel(platform_dc* dc, int h, int v, rgb_color color)
{
    if (dc != nullptr)
        SetPixel(dc->context, h, v, colorref(color));
}

void platform_set_text_color(platform_dc* dc, rgb_color color)
{
    if (dc != nullptr)
        SetTextColor(dc->context, colorref(color));
}

void platform_set_bk_color(platform_dc* dc, rgb_color color)
{
    if (dc != nullptr)
        SetBkColor(dc->context, colorref(color));
}

// With the context's own font, the System font of a fresh context.
void platform_text(platform_dc* dc, int h, int v, const char* text, int length)
{
    if (dc != nullptr && text != nullptr)
        TextOutA(dc->context, h, v, text, length);
}

// The cleared window stays in view for the pause; no messages are handled meanwhile.
void platform_pause(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}
