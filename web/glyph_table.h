// The glyphs of the text face as the native text rasteriser draws them, made at build time by
// web/glyphs/make_glyphs.cpp: for every byte its advance and its ink pixels, placed relative to
// the pen and the top of the cell (ink outside the glyph's own advance included).
#pragma once

#include <cstdint>

struct glyph_entry {
    int16_t advance;   // pixels the pen moves on
    uint16_t first;    // first pixel in glyph_pixels
    uint16_t count;    // pixels of ink
};

struct glyph_pixel {
    int8_t column;     // from the pen, rightwards
    int8_t row;        // from the top of the cell, downwards
};

extern const int glyph_line_height;      // the face's line height, the cell's height
extern const glyph_entry glyph_table[256];
extern const glyph_pixel glyph_pixels[];
