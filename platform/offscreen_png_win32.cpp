// The offscreen framebuffer as a PNG file on Windows, through stb_image_write (header-only; the
// Windows build has no libpng). The pixels are the same as libpng's file holds, the bytes of the
// file are not.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/offscreen.h"

bool offscreen_write_png(const platform_window* window, const char* path)
{
    if (window->width <= 0 || window->height <= 0 ||
        window->pixels.size() != static_cast<size_t>(window->width) * window->height)
        return false;
    static_assert(sizeof(rgb_color) == 3, "framebuffer rows are written as packed RGB");
    return stbi_write_png(path, window->width, window->height, 3, window->pixels.data(),
                          window->width * 3) != 0;
}
