// Text as both platform layers draw it: one face (TEXT_FONT_PATTERN, found through fontconfig),
// rasterised by FreeType without anti-aliasing, so the window and the offscreen framebuffer put
// the same pixels on the screen for the same string.
#pragma once

#include <vector>

// The face of every text the program draws.
inline constexpr const char* TEXT_FONT_PATTERN = "DejaVu Sans:style=Bold";
// Pixel size of the face; the line (cell height) is about 16 pixels.
inline constexpr int TEXT_PIXEL_SIZE = 13;

struct text_bitmap {
    int width = 0;    // sum of the glyphs' advance widths
    int height = 0;   // the face's full line height
    std::vector<unsigned char> ink;  // width * height, row-major; 1 = glyph pixel, 0 = cell
};

// Rasterises `length` bytes of `text` into its cell. The cell's top-left corner is where the
// platform places the text. Returns false (and an empty bitmap) when no face could be loaded.
bool text_raster(const char* text, int length, text_bitmap* out);
// The height of every text cell (the face's line height); 0 when no face could be loaded.
int text_line_height();
