// Drawing trajectories into one-bit pictures (apart from the image files of pictures.cpp, so that
// a build without libpng, such as the web build, draws them with the same code).
#include <algorithm>
#include <cmath>

#include "tools/handwriting/data_files.h"
#include "tools/handwriting/pictures.h"

// Bytes of one row of a 120 x 120 image.
constexpr int ROW_BYTES = (IMAGE_SIDE + 7) / 8;

bool bitmap_pixel(const std::vector<uint8_t>& bitmap, int row, int column)
{
    return image_pixel(bitmap.data(), ROW_BYTES, row, column) != 0;
}

void set_bitmap_pixel(std::vector<uint8_t>& bitmap, int row, int column)
{
    bitmap[row * ROW_BYTES + column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
}

std::vector<uint8_t> render_trajectory(const trajectory& strokes, double pen_width, double size)
{
    std::vector<uint8_t> bitmap(IMAGE_BYTES, 0);
    const placement at = place_box(trajectory_box(strokes), size, (IMAGE_SIDE - 1) / 2.0);
    const double radius = pen_width / 2;
    auto column_of = [&](const pen_point& p) { return (p.h - at.h0) * at.scale + at.centre; };
    auto row_of = [&](const pen_point& p) { return (p.v - at.v0) * at.scale + at.centre; };
    for (const pen_stroke& s : strokes) {
        for (size_t k = 0; k < s.size(); ++k) {
            // Segment from point k to point k + 1 (a lone point is a segment of length 0).
            const double r0 = row_of(s[k]), c0 = column_of(s[k]);
            const double r1 = row_of(s[k + 1 < s.size() ? k + 1 : k]);
            const double c1 = column_of(s[k + 1 < s.size() ? k + 1 : k]);
            const int top = std::max(0, static_cast<int>(std::floor(std::min(r0, r1) - radius)));
            const int bottom =
                std::min(IMAGE_SIDE - 1, static_cast<int>(std::ceil(std::max(r0, r1) + radius)));
            const int left = std::max(0, static_cast<int>(std::floor(std::min(c0, c1) - radius)));
            const int right =
                std::min(IMAGE_SIDE - 1, static_cast<int>(std::ceil(std::max(c0, c1) + radius)));
            const double dr = r1 - r0, dc = c1 - c0, length2 = dr * dr + dc * dc;
            for (int r = top; r <= bottom; ++r)
                for (int c = left; c <= right; ++c) {
                    double t = length2 > 0 ? ((r - r0) * dr + (c - c0) * dc) / length2 : 0.0;
                    t = std::clamp(t, 0.0, 1.0);
                    const double er = r - (r0 + t * dr), ec = c - (c0 + t * dc);
                    if (er * er + ec * ec <= radius * radius)
                        set_bitmap_pixel(bitmap, r, c);
                }
            if (s.size() == 1)
                break;
        }
    }
    return bitmap;
}
