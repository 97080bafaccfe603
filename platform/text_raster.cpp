// The text rasteriser shared by the window and the offscreen framebuffer: FreeType renders each
// byte's glyph in monochrome (hinted for one-bit output, no anti-aliasing) into a cell one line
// high and as wide as the glyphs' advances, so both platforms put the same pixels on the screen.
//
// The face is located once through fontconfig from TEXT_FONT_PATTERN and kept open for the rest
// of the process; a failed look-up is remembered too, so it is not retried for every text.
#include "platform/text_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

struct text_face {
    bool tried = false;        // the look-up has been made (successful or not)
    FT_Library library = nullptr;
    FT_Face face = nullptr;    // null when no face could be loaded
    int ascent = 0;            // pixels from the cell's top to the baseline
    int line_height = 0;       // ascender - descender of the size, in whole pixels
};

text_face the_face;

// The file and face index that fontconfig chooses for the pattern; empty when none. The
// look-up uses a configuration of its own, destroyed as soon as the file is known: the face
// stays open, fontconfig keeps nothing, and the default configuration that a window toolkit
// may use is left alone.
std::string find_font_file(int* index)
{
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(TEXT_FONT_PATTERN));
    if (pattern != nullptr) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        if (match != nullptr) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
                file = reinterpret_cast<const char*>(path);
            if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
                *index = 0;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

// 26.6 fixed point to whole pixels, rounded.
int whole_pixels(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

bool load_face()
{
    if (the_face.tried)
        return the_face.face != nullptr;
    the_face.tried = true;

    int index = 0;
    const std::string file = find_font_file(&index);
    if (file.empty() || FT_Init_FreeType(&the_face.library) != 0)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(the_face.library, file.c_str(), index, &face) != 0)
        return false;
    if (FT_Set_Pixel_Sizes(face, 0, TEXT_PIXEL_SIZE) != 0) {
        FT_Done_Face(face);
        return false;
    }
    the_face.face = face;
    the_face.ascent = whole_pixels(face->size->metrics.ascender);
    the_face.line_height = the_face.ascent - whole_pixels(face->size->metrics.descender);
    return true;
}

// Loads and renders the glyph of one byte (taken as Latin-1) as a one-bit bitmap in the face's
// glyph slot. False when FreeType cannot produce a monochrome bitmap for it.
bool render_glyph(unsigned char byte)
{
    FT_Face face = the_face.face;
    const FT_UInt glyph = FT_Get_Char_Index(face, byte);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO) != 0)
        return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
        return false;
    return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
}

int advance_of(unsigned char byte)
{
    FT_Face face = the_face.face;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, byte), FT_LOAD_TARGET_MONO) != 0)
        return 0;
    return whole_pixels(face->glyph->advance.x);
}

// Copies the rendered glyph's set bits into the cell with the pen at (pen, baseline); bits that
// fall outside the cell are dropped.
void copy_glyph(text_bitmap* out, int pen)
{
    const FT_GlyphSlot slot = the_face.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int pitch = bitmap.pitch;
    // With an upward flow (negative pitch) the buffer starts at the bottom row.
    const unsigned char* top = bitmap.buffer;
    if (pitch < 0 && bitmap.rows > 0)
        top += static_cast<long>(-pitch) * (bitmap.rows - 1);
    const int left = pen + slot->bitmap_left;
    const int upper = the_face.ascent - slot->bitmap_top;
    for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
        const int v = upper + r;
        if (v < 0 || v >= out->height)
            continue;
        const unsigned char* row = top + static_cast<long>(pitch) * r;
        for (int c = 0; c < static_cast<int>(bitmap.width); ++c) {
            const int h = left + c;
            if (h < 0 || h >= out->width)
                continue;
            if ((row[c >> 3] & (0x80 >> (c & 7))) != 0)
                out->ink[static_cast<size_t>(v) * out->width + h] = 1;
        }
    }
}

}  // namespace

bool text_raster(const char* text, int length, text_bitmap* out)
{
    *out = text_bitmap{};
    if (!load_face())
        return false;
    if (length < 0)
        length = 0;

    int width = 0;
    for (int k = 0; k < length; ++k)
        width += advance_of(static_cast<unsigned char>(text[k]));
    out->width = width;
    out->height = the_face.line_height;
    out->ink.assign(static_cast<size_t>(out->width) * out->height, 0);

    int pen = 0;
    for (int k = 0; k < length; ++k) {
        const unsigned char byte = static_cast<unsigned char>(text[k]);
        const int advance = advance_of(byte);
        if (render_glyph(byte))
            copy_glyph(out, pen);
        pen += advance;
    }
    return true;
}

int text_line_height()
{
    return load_face() ? the_face.line_height : 0;
}
