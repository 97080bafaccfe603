// The text rasteriser of the web build: the glyphs that the native rasteriser made at build time
// (glyph_table.h), put pen after pen and clipped to the cell, as text_raster does with FreeType.
#include "platform/text_raster.h"
#include "web/glyph_table.h"

bool text_raster(const char* text, int length, text_bitmap* out)
{
    *out = text_bitmap{};
    if (length < 0)
        length = 0;
    int width = 0;
    for (int k = 0; k < length; ++k)
        width += glyph_table[static_cast<unsigned char>(text[k])].advance;
    out->width = width;
    out->height = glyph_line_height;
    out->ink.assign(static_cast<size_t>(out->width) * out->height, 0);
    int pen = 0;
    for (int k = 0; k < length; ++k) {
        const glyph_entry& glyph = glyph_table[static_cast<unsigned char>(text[k])];
        for (int p = glyph.first; p < glyph.first + glyph.count; ++p) {
            const int h = pen + glyph_pixels[p].column, v = glyph_pixels[p].row;
            if (h >= 0 && h < out->width && v >= 0 && v < out->height)
                out->ink[static_cast<size_t>(v) * out->width + h] = 1;
        }
        pen += glyph.advance;
    }
    return true;
}

int text_line_height()
{
    return glyph_line_height;
}
