// The shared text rasteriser: cells one line high and as wide as the glyphs' advances, one-bit
// ink, and exactly the bytes asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/text_raster.h"

namespace {

text_bitmap raster(const std::string& text, int length)
{
    text_bitmap cell;
    EXPECT_TRUE(text_raster(text.c_str(), length, &cell)) << "no face for " << TEXT_FONT_PATTERN;
    return cell;
}

text_bitmap raster(const std::string& text)
{
    return raster(text, static_cast<int>(text.size()));
}

int ink_count(const text_bitmap& cell)
{
    int n = 0;
    for (unsigned char bit : cell.ink)
        n += bit;
    return n;
}

}  // namespace

TEST(TextRaster, LineIsAboutSixteenPixels)
{
    const int line = text_line_height();
    EXPECT_GE(line, 14);
    EXPECT_LE(line, 18);
}

// Every cell is one line high, holds width * height one-bit values, and is as wide as the
// advances of its glyphs: a string's cell is the sum of its characters' cells (no kerning).
TEST(TextRaster, CellIsOneLineHighAndAsWideAsItsAdvances)
{
    const char* const texts[] = {"A", "g", "W", " ", "AV", "Input Character", "...", "0z"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const text_bitmap cell = raster(text);
        EXPECT_EQ(cell.height, text_line_height());
        ASSERT_EQ(cell.ink.size(), static_cast<size_t>(cell.width) * cell.height);
        for (unsigned char bit : cell.ink)
            ASSERT_TRUE(bit == 0 || bit == 1);
        int sum = 0;
        for (size_t k = 0; k < strlen(text); ++k)
            sum += raster(std::string(1, text[k])).width;
        EXPECT_EQ(cell.width, sum);
        EXPECT_GT(cell.width, 0);
    }
}

TEST(TextRaster, VisibleGlyphsHaveInkAndSpaceHasNone)
{
    for (const char* text : {"A", "g", "0", "z", "."})
        EXPECT_GT(ink_count(raster(text)), 0) << text;
    EXPECT_EQ(ink_count(raster(" ")), 0);
}

// Descenders reach below the baseline of letters without them: "g" inks a row below every
// ink row of "a", so the cell holds the whole line and not only the part above the baseline.
TEST(TextRaster, CellHoldsDescenders)
{
    auto lowest_ink_row = [](const text_bitmap& cell) {
        int lowest = -1;
        for (int r = 0; r < cell.height; ++r)
            for (int c = 0; c < cell.width; ++c)
                if (cell.ink[static_cast<size_t>(r) * cell.width + c] != 0)
                    lowest = r;
        return lowest;
    };
    EXPECT_GT(lowest_ink_row(raster("g")), lowest_ink_row(raster("a")));
    EXPECT_LT(lowest_ink_row(raster("g")), text_line_height());
}

TEST(TextRaster, LengthLimitsTheBytesRasterised)
{
    const text_bitmap one = raster("W");
    const text_bitmap cut = raster("WXYZ", 1);
    EXPECT_EQ(cut.width, one.width);
    EXPECT_EQ(cut.ink, one.ink);

    const text_bitmap empty = raster("WXYZ", 0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, text_line_height());
    EXPECT_TRUE(empty.ink.empty());
}

TEST(TextRaster, SameStringGivesSamePixels)
{
    const text_bitmap first = raster("Supported Characters");
    const text_bitmap again = raster("Supported Characters");
    EXPECT_EQ(first.width, again.width);
    EXPECT_EQ(first.ink, again.ink);
}
