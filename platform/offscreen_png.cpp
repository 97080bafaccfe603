// The offscreen framebuffer as a PNG file, through libpng.
#include <png.h>

#include <cstdio>

#include "platform/offscreen.h"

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
