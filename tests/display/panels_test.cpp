// The six display routines on the offscreen framebuffer: positions, reductions, colours, the
// wrap of the strips and the slot counters. The screen is cleared to a marker colour that no
// routine uses, so every pixel a routine paints (or leaves alone) can be told apart.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "platform/offscreen.h"
#include "platform/text_raster.h"
#include "recognition/state.h"

namespace {

constexpr rgb_color marker = {1, 2, 3};
constexpr int SCREEN_PIXELS = 800 * 600;                    // the drawing area
constexpr screen_rect SAMPLE_VIEW = {550, 250, 700, 400};   // the half-scale sample, 150 x 150
constexpr screen_rect INPUT_VIEW = {50, 250, 170, 370};     // a 120 x 120 image at full size

bool same(rgb_color a, rgb_color b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

struct point { int h, v; };           // a screen position
struct grid_point { int row, column; };  // a sample grid cell

class Panels : public testing::Test {
protected:
    const std::unique_ptr<recogniser> state{new recogniser};
    recogniser& r = *state;
    platform_window screen;
    std::vector<unsigned char> image;

    void SetUp() override
    {
        offscreen_clear(&screen, marker);
        r.main_window = &screen;
        r.image_width = 120;
        r.image_height = 120;
        r.bytes_per_row = 15;
        image.assign(static_cast<size_t>(r.bytes_per_row) * r.image_height, 0);
        r.sample_count = 0;
        r.sample_slot = 0;
        r.input_slot = 0;
        r.result_slot = 0;
    }


    void set_bit(int row, int column)
    {
        image[static_cast<size_t>(row) * r.bytes_per_row + column / 8] |=
            static_cast<unsigned char>(0x80 >> (column % 8));
    }

    void set_sample(std::initializer_list<grid_point> points)
    {
        r.sample_count = 0;
        for (const grid_point& p : points)
            r.sample_point[r.sample_count++] = SamplePoint{p.row, p.column, 0.0f, 0.0f};
    }

    rgb_color at(int h, int v) const { return offscreen_pixel(&screen, h, v); }

    int count(rgb_color color) const
    {
        int n = 0;
        for (rgb_color p : screen.pixels)
            n += same(p, color);
        return n;
    }

    // Pixels of the rectangle that do not have `color`.
    int not_in(const screen_rect& rect, rgb_color color) const
    {
        int n = 0;
        for (int v = rect.top; v < rect.bottom; ++v)
            for (int h = rect.left; h < rect.right; ++h)
                n += !same(at(h, v), color);
        return n;
    }

    // Pixels outside the rectangle that were painted.
    int painted_outside(const screen_rect& rect) const
    {
        int n = 0;
        for (int v = 0; v < screen.height; ++v)
            for (int h = 0; h < screen.width; ++h)
                if (h < rect.left || h >= rect.right || v < rect.top || v >= rect.bottom)
                    n += !same(at(h, v), marker);
        return n;
    }

    // The cell of `text` at (h, v): ink in `ink`, the rest in `cell`; pixels that differ.
    int text_mismatch(int h, int v, const char* text, rgb_color ink, rgb_color cell) const
    {
        text_bitmap bits;
        EXPECT_TRUE(text_raster(text, static_cast<int>(strlen(text)), &bits));
        int n = 0;
        for (int r = 0; r < bits.height; ++r)
            for (int c = 0; c < bits.width; ++c)
                n += !same(at(h + c, v + r),
                           bits.ink[static_cast<size_t>(r) * bits.width + c] != 0 ? ink : cell);
        return n;
    }

    static screen_rect text_cell(int h, int v, const char* text)
    {
        text_bitmap bits;
        EXPECT_TRUE(text_raster(text, static_cast<int>(strlen(text)), &bits));
        return {h, v, h + bits.width, v + bits.height};
    }
};

}  // namespace

TEST_F(Panels, HeadingsInTextColourOnBackground)
{
    const struct { int h, v; } at_[4] = {{10, 7}, {50, 233}, {550, 233}, {10, 385}};
    draw_headings(r);
    int cells = 0;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(panel_title[k]);
        EXPECT_EQ(text_mismatch(at_[k].h, at_[k].v, panel_title[k], text_color, bg_color), 0);
        const screen_rect cell = text_cell(at_[k].h, at_[k].v, panel_title[k]);
        EXPECT_GT(cell.right - cell.left, 0);
        cells += (cell.right - cell.left) * (cell.bottom - cell.top);
    }
    EXPECT_EQ(count(text_color) + count(bg_color), cells);   // nothing else painted
    EXPECT_GT(count(text_color), 0);
}

// The slot counts drawings: after n drawings the next thumbnail goes to slot n mod 62.
TEST_F(Panels, SampleThumbnailSlots)
{
    const struct { int drawn_before; point origin; } cases[] = {
        {0, {10, 410}},  {9, {280, 410}},  {10, {10, 440}}, {35, {760, 440}},
        {36, {10, 470}}, {61, {760, 470}}, {62, {10, 410}},   // the 63rd: back to slot 0
        {19, {280, 440}},                                      // 10 characters, second image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "after " << c.drawn_before << " drawings");
        SetUp();
        for (int k = 0; k < c.drawn_before; ++k)
            draw_sample_thumbnail(r);  // empty samples: they move the slot and paint nothing
        set_sample({{0, 0}, {299, 299}});
        draw_sample_thumbnail(r);
        EXPECT_EQ(r.sample_slot, static_cast<uint32_t>(c.drawn_before % 62 + 1));
        EXPECT_TRUE(same(at(c.origin.h, c.origin.v), sample_color));
        EXPECT_TRUE(same(at(c.origin.h + 29, c.origin.v + 29), sample_color));
        EXPECT_EQ(count(sample_color), 2);
        EXPECT_EQ(count(marker), SCREEN_PIXELS - 2);
    }
}

// Grid cells to thumbnail pixel (10:1) and to half-scale pixel (2:1).
TEST_F(Panels, SamplePointsReduced)
{
    const struct { grid_point grid; point thumb; point large; } cases[] = {
        {{0, 0}, {10, 410}, {550, 250}},       {{299, 299}, {39, 439}, {699, 399}},
        {{9, 9}, {10, 410}, {554, 254}},       {{10, 0}, {10, 411}, {550, 255}},
        {{0, 10}, {11, 410}, {555, 250}},      {{1, 1}, {10, 410}, {550, 250}},
        {{2, 3}, {10, 410}, {551, 251}},       {{150, 20}, {12, 425}, {560, 325}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.grid.row << " column " << c.grid.column);
        SetUp();
        set_sample({c.grid});
        draw_sample_thumbnail(r);
        EXPECT_TRUE(same(at(c.thumb.h, c.thumb.v), sample_color));
        EXPECT_EQ(count(sample_color), 1);
        offscreen_clear(&screen, marker);
        draw_sample_large(r);
        EXPECT_TRUE(same(at(c.large.h, c.large.v), sample_color));
        EXPECT_EQ(count(sample_color), 1);
        EXPECT_EQ(count(bg_color), 150 * 150 - 1);
        EXPECT_EQ(painted_outside(SAMPLE_VIEW), 0);
    }
}

TEST_F(Panels, EmptySampleLeavesItsThumbnailAndClearsTheLargeView)
{
    set_sample({{0, 0}});
    draw_sample_large(r);                    // something for the empty sample to clear
    for (int k = 0; k < 62; ++k)
        draw_sample_thumbnail(r);            // every slot shows its origin pixel
    r.sample_count = 0;
    draw_sample_thumbnail(r);                // slot 0 again, with nothing to draw
    EXPECT_EQ(r.sample_slot, 1u);
    EXPECT_TRUE(same(at(10, 410), sample_color));
    draw_sample_large(r);
    EXPECT_EQ(not_in(SAMPLE_VIEW, bg_color), 0);
    EXPECT_EQ(count(sample_color), 62);
    EXPECT_EQ(count(marker), SCREEN_PIXELS - 62 - 150 * 150);
}

// Each thumbnail pixel stands for 4 rows by 4 columns: the byte's high nibble lights the left
// pixel, its low nibble the right one, whichever row of the group holds the byte.
TEST_F(Panels, InputThumbnailNibbles)
{
    const struct { unsigned char byte; int row_in_group; bool left, right; } cases[] = {
        {0x80, 0, true, false}, {0x80, 3, true, false}, {0x01, 1, false, true},
        {0x01, 2, false, true}, {0x18, 0, true, true},  {0x18, 3, true, true},
        {0x10, 1, true, false}, {0x08, 1, false, true},
    };
    const int group = 40, byte_column = 7;   // thumbnail row 10, pixels 14 and 15
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(c.byte) << " row "
                                        << c.row_in_group);
        SetUp();
        image[static_cast<size_t>(group + c.row_in_group) * r.bytes_per_row + byte_column] = c.byte;
        draw_input_thumbnail(r, image.data());
        EXPECT_EQ(same(at(10 + 14, 25 + 10), input_color), c.left);
        EXPECT_EQ(same(at(10 + 15, 25 + 10), input_color), c.right);
        EXPECT_EQ(count(input_color), int(c.left) + int(c.right));
        EXPECT_EQ(r.input_slot, 1);
    }
}

// Pixel (119, 119): full size at (169, 369), in thumbnail column k at (39 + 30 k, 54).
TEST_F(Panels, LastImagePixel)
{
    for (int k : {0, 1, 5, 16}) {
        SCOPED_TRACE(testing::Message() << "column " << k);
        SetUp();
        set_bit(119, 119);
        r.input_slot = k;
        draw_input_thumbnail(r, image.data());
        EXPECT_TRUE(same(at(39 + 30 * k, 54), input_color));
        EXPECT_EQ(count(input_color), 1);
        EXPECT_EQ(r.input_slot, k == 16 ? 0 : k + 1);
    }
    SetUp();
    set_bit(119, 119);
    draw_input_large(r, image.data());
    EXPECT_TRUE(same(at(169, 369), input_color));
    EXPECT_EQ(count(input_color), 1);
    EXPECT_EQ(count(bg_color), 120 * 120 - 1);
    EXPECT_EQ(painted_outside(INPUT_VIEW), 0);
}

// The strip has 17 columns; the 18th thumbnail lands on the 1st and both show, merged.
TEST_F(Panels, InputStripWraps)
{
    std::vector<unsigned char> blank(image.size(), 0);
    set_bit(0, 0);
    draw_input_thumbnail(r, image.data());            // 1st: (10, 25)
    for (int k = 2; k <= 16; ++k)
        draw_input_thumbnail(r, blank.data());
    draw_input_thumbnail(r, image.data());            // 17th: (490, 25)
    EXPECT_TRUE(same(at(490, 25), input_color));
    EXPECT_EQ(r.input_slot, 0);
    image.assign(image.size(), 0);
    set_bit(119, 119);
    draw_input_thumbnail(r, image.data());            // 18th: over the 1st
    EXPECT_TRUE(same(at(10, 25), input_color));
    EXPECT_TRUE(same(at(39, 54), input_color));
    EXPECT_EQ(count(input_color), 3);
    EXPECT_EQ(r.input_slot, 1);
}

// The full-size view draws every bit of a row, including the padding past image_width.
TEST_F(Panels, FullSizeViewFollowsTheImageSize)
{
    r.image_width = 12;
    r.bytes_per_row = 2;
    r.image_height = 3;
    image.assign(6, 0);
    image[1 * 2 + 1] = 0x01;   // row 1, bit 15: padding
    image[2 * 2 + 0] = 0x80;   // row 2, bit 0
    draw_input_large(r, image.data());
    EXPECT_TRUE(same(at(65, 251), input_color));
    EXPECT_TRUE(same(at(50, 252), input_color));
    EXPECT_EQ(count(input_color), 2);
    EXPECT_EQ(not_in({50, 250, 66, 253}, bg_color), 2);
    EXPECT_EQ(painted_outside({50, 250, 66, 253}), 0);
}

// Heights that are not a multiple of 4: the last group has fewer rows and nothing past the
// image is read (the image buffer is exactly as large as the image).
TEST_F(Panels, InputThumbnailOfAShortLastGroup)
{
    const struct { int height; int row; unsigned char byte; point lit; } cases[] = {
        {5, 4, 0x80, {10, 26}}, {6, 5, 0x01, {11, 26}}, {7, 6, 0x18, {10, 26}},
        {7, 3, 0x40, {10, 25}}, {1, 0, 0x02, {11, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " row " << c.row);
        SetUp();
        r.image_width = 8;
        r.bytes_per_row = 1;
        r.image_height = c.height;
        std::vector<unsigned char> exact(static_cast<size_t>(c.height), 0);
        exact[static_cast<size_t>(c.row)] = c.byte;
        draw_input_thumbnail(r, exact.data());
        EXPECT_TRUE(same(at(c.lit.h, c.lit.v), input_color));
        EXPECT_EQ(count(input_color), c.byte == 0x18 ? 2 : 1);
        EXPECT_EQ(painted_outside({10, 25, 12, 25 + (c.height + 3) / 4}), 0);
    }
}

// Labels: column result_slot, 10 pixels right of the thumbnail column, rows 60, 90, 120; only
// place 2 moves the column on, and after column 16 comes column 0.
TEST_F(Panels, ResultLabels)
{
    const struct { int slot; int place; char label; point at; int slot_after; } cases[] = {
        {0, 0, 'A', {20, 60}, 0},   {0, 1, 'b', {20, 90}, 0},    {0, 2, '7', {20, 120}, 1},
        {5, 1, 'W', {170, 90}, 5},  {16, 0, 'z', {500, 60}, 16}, {16, 2, 'Q', {500, 120}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " place " << c.place);
        SetUp();
        r.result_slot = c.slot;
        draw_result(r, c.place, c.label);
        EXPECT_EQ(r.result_slot, c.slot_after);
        const char text[2] = {c.label, '\0'};
        EXPECT_EQ(text_mismatch(c.at.h, c.at.v, text, sample_color, bg_color), 0);
        // exactly one character cell: one advance wide, one line high
        EXPECT_EQ(painted_outside(text_cell(c.at.h, c.at.v, text)), 0);
        EXPECT_GT(count(sample_color), 0);
    }

    SetUp();
    r.result_slot = 16;
    for (int place = 0; place < 3; ++place)
        draw_result(r, place, 'x');
    draw_result(r, 0, 'y');  // the next image's first label: column 0
    EXPECT_EQ(text_mismatch(20, 60, "y", sample_color, bg_color), 0);
    EXPECT_EQ(text_mismatch(500, 120, "x", sample_color, bg_color), 0);
}

// Without a drawing context nothing is drawn, but the slots advance as usual.
TEST_F(Panels, NoContextDrawsNothingButAdvancesSlots)
{
    r.main_window = nullptr;
    set_sample({{0, 0}, {150, 150}});
    set_bit(60, 60);
    draw_headings(r);
    draw_input_thumbnail(r, image.data());
    draw_input_large(r, image.data());
    draw_sample_thumbnail(r);
    draw_sample_large(r);
    draw_result(r, 0, 'A');
    draw_result(r, 1, 'B');
    draw_result(r, 2, 'C');
    EXPECT_EQ(count(marker), SCREEN_PIXELS);
    EXPECT_EQ(r.sample_slot, 1u);
    EXPECT_EQ(r.input_slot, 1);
    EXPECT_EQ(r.result_slot, 1);
    EXPECT_EQ(r.paint_dc, nullptr);
}
