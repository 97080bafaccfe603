// Slant set upright (pattern/upright.h): a sheared set is sheared back, an upright one is left
// to the bit, tiny sets are safe, and the run thins the upright ink when asked.
#include "pattern/pattern.h"
#include "pattern/upright.h"
#include "recognition/image_stream.h"
#include "recognition/limits.h"
#include "support.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int ROW_BYTES = BATCH_IMAGE_SIDE / 8;

// The strokes of a drawing on the sample grid: rows top .. bottom of two uprights and a bar,
// each point (row, column) interleaved as a sample record holds them.
std::vector<int32_t> upright_drawing()
{
    std::vector<int32_t> p;
    for (int32_t row = 60; row <= 240; row += 4) {
        p.insert(p.end(), {row, 100});
        p.insert(p.end(), {row, 180});
    }
    for (int32_t c = 104; c < 180; c += 4)
        p.insert(p.end(), {150, c});
    return p;
}

// The drawing sheared: column += round(s * (row - 150)), 150 being its centroid row.
std::vector<int32_t> sheared(const std::vector<int32_t>& points, double s)
{
    std::vector<int32_t> out = points;
    for (size_t k = 0; k < out.size(); k += 2)
        out[k + 1] += static_cast<int32_t>(std::round(s * (out[k] - 150)));
    return out;
}

// Columns of each point less the drawing's mean column: what the shear changes, leaving the
// common offset aside.
std::vector<double> columns_about_mean(const std::vector<int32_t>& points)
{
    double mean = 0;
    for (size_t k = 0; k < points.size(); k += 2)
        mean += points[k + 1];
    mean /= static_cast<double>(points.size() / 2);
    std::vector<double> out;
    for (size_t k = 0; k < points.size(); k += 2)
        out.push_back(points[k + 1] - mean);
    return out;
}

void set_pixel(std::vector<unsigned char>& image, int row, int c)
{
    image[row * ROW_BYTES + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
}

}  // namespace

TEST(Upright, AShearedSetIsShearedBackWithinARoundingOfEachPoint)
{
    const std::vector<int32_t> upright = upright_drawing();
    ASSERT_EQ(slant_of_points(&upright[0], &upright[1], 0, UPRIGHT_SLANT), 0);
    // Rows and columns as separate arrays for slant_of_points.
    auto slant = [](const std::vector<int32_t>& p) {
        std::vector<int32_t> rows, columns;
        for (size_t k = 0; k < p.size(); k += 2) {
            rows.push_back(p[k]);
            columns.push_back(p[k + 1]);
        }
        return slant_of_points(rows.data(), columns.data(), static_cast<int32_t>(rows.size()), UPRIGHT_SLANT);
    };
    struct shear_case {
        double s;          // shear put in
        double found;      // the slant the moments must find (bounded)
    };
    const shear_case cases[] = {{0.1, 0.1}, {-0.1, -0.1}, {0.3, 0.3}, {-0.45, -0.45}, {0.6, 0.6},
                                {-1.4, -UPRIGHT_SLANT}};
    for (const shear_case& c : cases) {
        SCOPED_TRACE(c.s);
        std::vector<int32_t> points = sheared(upright, c.s);
        EXPECT_NEAR(slant(points), c.found, 0.01);
        upright_points(points.data(), static_cast<int32_t>(points.size() / 2), UPRIGHT_SLANT);
        const std::vector<double> want = columns_about_mean(sheared(upright, c.s - c.found));
        const std::vector<double> got = columns_about_mean(points);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], want[k], 1.6) << "point " << k;
        for (size_t k = 0; k < points.size(); k += 2) {
            EXPECT_EQ(points[k], upright[k]) << "rows never move";
            EXPECT_GE(points[k + 1], 0);
            EXPECT_LT(points[k + 1], SAMPLE_GRID);
        }
        if (c.s == c.found) {
            EXPECT_NEAR(slant(points), 0, 0.01);
        }
    }
}

TEST(Upright, ASetWithoutSlantIsLeftToTheBit)
{
    const std::vector<int32_t> upright = upright_drawing();
    std::vector<int32_t> points = upright;
    upright_points(points.data(), static_cast<int32_t>(points.size() / 2), UPRIGHT_SLANT);
    EXPECT_EQ(points, upright);

    std::vector<unsigned char> image(BATCH_IMAGE_BYTES, 0);
    for (int row = 20; row < 100; ++row) {
        set_pixel(image, row, 40);
        set_pixel(image, row, 41);
        set_pixel(image, row, 80);
    }
    for (int c = 40; c <= 80; ++c)
        set_pixel(image, 60, c);
    std::vector<unsigned char> out(BATCH_IMAGE_BYTES, 0xAA);
    upright_image(image.data(), BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, ROW_BYTES, UPRIGHT_SLANT,
                  out.data());
    EXPECT_EQ(out, image);
}

TEST(Upright, NoPointOnePointOrOneRowIsSafeAndUnchanged)
{
    struct tiny_case {
        const char* name;
        std::vector<int32_t> points;
    };
    const tiny_case cases[] = {
        {"none", {}}, {"one", {150, 150}}, {"one row", {150, 10, 150, 200, 150, 299}},
        {"corners of the grid", {0, 0, 299, 299}},
    };
    for (const tiny_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> points = c.points;
        upright_points(points.data(), static_cast<int32_t>(points.size() / 2), UPRIGHT_SLANT);
        if (points.size() < 4 || points[0] == points[2]) {
            EXPECT_EQ(points, c.points);
        }
        for (size_t k = 0; k < points.size(); k += 2) {
            EXPECT_GE(points[k + 1], 0);
            EXPECT_LT(points[k + 1], SAMPLE_GRID);
        }
    }
    const std::vector<unsigned char> blank(BATCH_IMAGE_BYTES, 0);
    std::vector<unsigned char> out(BATCH_IMAGE_BYTES, 0xFF);
    upright_image(blank.data(), BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, ROW_BYTES, UPRIGHT_SLANT, out.data());
    EXPECT_EQ(out, blank);
    std::vector<unsigned char> dot(BATCH_IMAGE_BYTES, 0);
    set_pixel(dot, 119, 119);
    upright_image(dot.data(), BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, ROW_BYTES, UPRIGHT_SLANT, out.data());
    EXPECT_EQ(out, dot);
}

TEST(Upright, ASlantedImageIsThinnedIntoTheUprightImagesPoints)
{
    // A stroke leaning forward one column in two rows (s = -0.5), three pixels wide.
    std::vector<unsigned char> leaning(BATCH_IMAGE_BYTES, 0), standing(BATCH_IMAGE_BYTES, 0);
    for (int row = 20; row < 100; ++row)
        for (int w = 0; w < 3; ++w) {
            set_pixel(leaning, row, 80 - (row - 20) / 2 + w);
            set_pixel(standing, row, 60 + w);
        }
    std::vector<unsigned char> out(BATCH_IMAGE_BYTES, 0);
    upright_image(leaning.data(), BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, ROW_BYTES, UPRIGHT_SLANT,
                  out.data());
    // Upright: every row holds its three pixels side by side, all rows in the same columns
    // within the rounding of one.
    int first = -1;
    for (int row = 20; row < 100; ++row) {
        int lo = BATCH_IMAGE_SIDE, n = 0;
        for (int c = 0; c < BATCH_IMAGE_SIDE; ++c)
            if (image_pixel(out.data(), ROW_BYTES, row, c)) {
                lo = std::min(lo, c);
                ++n;
            }
        EXPECT_EQ(n, 3) << "row " << row;
        if (first < 0)
            first = lo;
        EXPECT_LE(std::abs(lo - first), 1) << "row " << row;
    }

    // The run with upright on thins the upright ink: the points of the leaning stroke are those
    // of the image set upright; with upright off they are the leaning stroke's own.
    const auto state = new_recogniser();
    recogniser& r = *state;
    set_image_size(r, BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE);
    auto points_of = [&r](const std::vector<unsigned char>& image) {
        EXPECT_TRUE(thin_pattern(r, image.data())) << r.error;
        std::vector<float> p;
        for (uint32_t k = 0; k < r.input_count; ++k)
            p.insert(p.end(), {r.input_data[k].x, r.input_data[k].y});
        return p;
    };
    const std::vector<float> plain = points_of(leaning), upright_out = points_of(out);
    r.upright = UPRIGHT_SLANT;
    EXPECT_EQ(points_of(leaning), upright_out);
    EXPECT_NE(upright_out, plain);
    r.upright = 0;
    EXPECT_EQ(points_of(leaning), plain);
    free_input(r);
}
