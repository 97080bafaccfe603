// The platform of a program that never shows a window (the library): there is no window to
// acquire, so the display routines draw nothing, and a run does not pause.
#include "platform/draw.h"

platform_dc* platform_acquire(platform_window*)
{
    return nullptr;
}

void platform_release(platform_window*, platform_dc*) {}
void platform_fill(platform_dc*, const screen_rect*, rgb_color) {}
void platform_pixel(platform_dc*, int, int, rgb_color) {}
void platform_set_text_color(platform_dc*, rgb_color) {}
void platform_set_bk_color(platform_dc*, rgb_color) {}
void platform_text(platform_dc*, int, int, const char*, int) {}
void platform_pause(int) {}
