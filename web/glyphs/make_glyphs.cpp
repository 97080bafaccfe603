// Writes the glyph table of web/glyph_table.h as a C++ source file (the path in argv[1]).
//
// text_raster clips every glyph to the cell of its string, so a glyph's ink beyond its own advance
// (an overhang to the left or the right) shows only inside a longer string. Each byte is therefore
// rasterised between runs of spaces wide enough to hold any overhang, and its ink is read off
// relative to the pen: a string is then the union of its glyphs' ink, pen after pen, clipped to
// its cell, which is what text_raster computes.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_raster.h"

namespace {

constexpr int PAD_SPACES = 6;

struct pixel {
    int column, row;
};

bool glyph_of(unsigned char byte, int space_advance, int* advance, std::vector<pixel>* ink)
{
    const char alone = static_cast<char>(byte);
    text_bitmap cell;
    if (!text_raster(&alone, 1, &cell))
        return false;
    *advance = cell.width;
    const std::string padded = std::string(PAD_SPACES, ' ') + alone + std::string(PAD_SPACES, ' ');
    if (!text_raster(padded.data(), static_cast<int>(padded.size()), &cell))
        return false;
    const int pen = PAD_SPACES * space_advance;
    ink->clear();
    for (int r = 0; r < cell.height; ++r)
        for (int c = 0; c < cell.width; ++c)
            if (cell.ink[static_cast<size_t>(r) * cell.width + c] != 0)
                ink->push_back({c - pen, r});
    // Ink at the ends of the padding could have been cut off: the padding was too narrow.
    for (const pixel& p : *ink)
        if (p.column + pen == 0 || p.column + pen == cell.width - 1 || p.column < -120 ||
            p.column > 120)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make-glyphs OUTPUT.cpp\n");
        return 2;
    }
    const int line_height = text_line_height();
    text_bitmap space;
    if (line_height <= 0 || !text_raster(" ", 1, &space)) {
        fprintf(stderr, "make-glyphs: the text face cannot be loaded\n");
        return 1;
    }
    for (unsigned char ink : space.ink)
        if (ink != 0) {
            fprintf(stderr, "make-glyphs: the space has ink\n");
            return 1;
        }
    std::string table, pixels;
    int first = 0;
    char line[96];
    for (int byte = 0; byte < 256; ++byte) {
        int advance = 0;
        std::vector<pixel> ink;
        if (!glyph_of(static_cast<unsigned char>(byte), space.width, &advance, &ink)) {
            fprintf(stderr, "make-glyphs: byte %d cannot be rasterised\n", byte);
            return 1;
        }
        snprintf(line, sizeof line, "    {%d, %d, %zu},\n", advance, first, ink.size());
        table += line;
        for (const pixel& p : ink) {
            snprintf(line, sizeof line, "    {%d, %d},\n", p.column, p.row);
            pixels += line;
        }
        first += static_cast<int>(ink.size());
    }
    if (first == 0)
        pixels = "    {0, 0},\n";   // an array holds at least one element
    const std::string text =
        "// Made by web/glyphs/make_glyphs.cpp from the native text rasteriser; not edited by hand.\n"
        "#include \"web/glyph_table.h\"\n\n"
        "const int glyph_line_height = " + std::to_string(line_height) + ";\n\n"
        "const glyph_entry glyph_table[256] = {\n" + table + "};\n\n"
        "const glyph_pixel glyph_pixels[] = {\n" + pixels + "};\n";
    FILE* out = fopen(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "make-glyphs: cannot open %s\n", argv[1]);
        return 1;
    }
    const bool written = fwrite(text.data(), 1, text.size(), out) == text.size();
    if (fclose(out) != 0 || !written) {
        fprintf(stderr, "make-glyphs: cannot write %s\n", argv[1]);
        remove(argv[1]);
        return 1;
    }
    return 0;
}
