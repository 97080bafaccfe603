// Trajectories drawn into 120 x 120 one-bit images: a bar of exactly the pen's width, UJI
// characters scaled and centred, and drawings at the edges of what the readers accept (the
// coordinate limit, a box too small for a finite scale) drawn without leaving the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pen/render.h"
#include "pen/uji.h"
#include "recognition/image_stream.h"

namespace {

struct ink_box {
    int count = 0, top = IMAGE_SIDE, bottom = -1, left = IMAGE_SIDE, right = -1;
};

ink_box ink_of(const std::vector<uint8_t>& bitmap)
{
    ink_box b;
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            if (bitmap_pixel(bitmap, r, c)) {
                ++b.count;
                b.top = std::min(b.top, r), b.bottom = std::max(b.bottom, r);
                b.left = std::min(b.left, c), b.right = std::max(b.right, c);
            }
    return b;
}

TEST(Renderer, HorizontalStrokeIsAPenWideBarCentredAtTheSize)
{
    // Larger side 80 centred on 59.5: the stroke runs from column 19.5 to 99.5 on row 59.5;
    // a pen of 7 inks every pixel centre within 3.5 of it.
    const trajectory line = {{{0, 0}, {10, 0}}};
    const std::vector<uint8_t> bitmap = render_trajectory(line, 7.0, 80.0);
    ASSERT_EQ(bitmap.size(), static_cast<size_t>(IMAGE_BYTES));
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c) {
            const double dc = c < 19.5 ? 19.5 - c : (c > 99.5 ? c - 99.5 : 0.0);
            const bool inside = dc * dc + (r - 59.5) * (r - 59.5) <= 3.5 * 3.5;
            ASSERT_EQ(bitmap_pixel(bitmap, r, c), inside) << r << "," << c;
        }
}

TEST(Renderer, UjiCharacterFillsTheBoxAndIsCentred)
{
    const parse_result<std::vector<uji_sample>> read = read_uji_file(
        std::string(GLYPHON_SOURCE_DIR) + "/tests/tools/data/UJIpenchars-w01-excerpt");
    ASSERT_TRUE(read.ok()) << read.error->message;
    for (const uji_sample& s : read.value) {
        const ink_box b = ink_of(render_trajectory(s.strokes, 7.0, 80.0));
        // Larger side: 80 between the extreme points plus the pen on both ends (86 or 87).
        const int side = std::max(b.bottom - b.top, b.right - b.left);
        EXPECT_GE(side, 85) << s.label;
        EXPECT_LE(side, 87) << s.label;
        EXPECT_NEAR((b.top + b.bottom) / 2.0, 59.5, 1.0) << s.label;
        EXPECT_NEAR((b.left + b.right) / 2.0, 59.5, 1.0) << s.label;
    }
}

// A lone point is a pen-wide dot at the centre: 37 pixel centres lie within 3.5 of (59.5, 59.5)
// ... and so is a drawing whose extent is so small (a few subnormals) that size / extent is
// infinite, which would place its points at 0 * inf = NaN.
TEST(Renderer, APointAndADrawingTooSmallToScaleAreADotAtTheCentre)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const trajectory drawings[] = {{{{5, 5}}},
                                   {{{0, 0}, {tiny, 0}}},
                                   {{{0, tiny}}, {{0, 0}}}};
    const std::vector<uint8_t> dot = render_trajectory(drawings[0], 7.0, 80.0);
    const ink_box b = ink_of(dot);
    EXPECT_GT(b.count, 0);
    EXPECT_EQ(b.top + b.bottom, 119);
    EXPECT_EQ(b.left + b.right, 119);
    for (const trajectory& t : drawings)
        EXPECT_EQ(render_trajectory(t, 7.0, 80.0), dot);
}

// The extreme coordinates the readers accept: the drawing still fills the box, centred.
TEST(Renderer, DrawingsAtTheCoordinateLimitFillTheBox)
{
    const double l = PEN_COORDINATE_LIMIT;
    const trajectory drawings[] = {{{{-l, -l}, {l, l}}},
                                   {{{-l, 0}, {l, 0}}, {{0, -l}, {0, l}}},
                                   {{{l, l}, {l - 1e-3, l}}}};
    for (const trajectory& t : drawings) {
        const ink_box b = ink_of(render_trajectory(t, 7.0, 80.0));
        EXPECT_GE(std::max(b.bottom - b.top, b.right - b.left), 85);
        EXPECT_NEAR((b.left + b.right) / 2.0, 59.5, 1.0);
    }
}

}  // namespace
