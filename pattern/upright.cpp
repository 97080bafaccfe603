// Slant set upright (pattern/upright.h).
#include "pattern/upright.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "recognition/image_stream.h"
#include "recognition/limits.h"

namespace {

// The moments' quotient, bounded: 0 without a spread of rows.
double bounded_slant(double mixed, double rows_spread, double most)
{
    // Written as a negated test so that a NaN spread also gives 0. Ink lying in a single row has
    // spread 0 and must not reach the division.
    if (!(rows_spread > 0))
        return 0;
    const double s = mixed / rows_spread;
    // The slant is in columns per row. std::clamp requires that most is not negative.
    return std::clamp(s, -most, most);
}

// The common offset that brings columns lo .. hi (after the shifts) inside 0 .. side - 1 when
// they fit there, else the one that keeps the leftmost ink.
int32_t fitting_offset(int32_t lo, int32_t hi, int32_t side)
{
    if (lo < 0)
        return -lo;
    // With side 120, lo 10 and hi 125 give max(-6, -10) = -6, and all ink fits. With lo 2 the
    // result is max(-6, -2) = -2: the leftmost ink lands in column 0 and the right end stays
    // outside.
    if (hi > side - 1)
        return std::max(side - 1 - hi, -lo);
    return 0;
}

}  // namespace

// Least-squares slope of column against row about the centroid. Points (0,0), (1,1), (2,2) give
// mixed 2 and spread 2, so slant 1 before the bound.
double slant_of_points(const int32_t* rows, const int32_t* columns, int32_t count, double most)
{
    if (count < 2)
        return 0;
    double sum_r = 0, sum_c = 0;
    for (int32_t k = 0; k < count; ++k) {
        sum_r += rows[k];
        sum_c += columns[k];
    }
    const double cr = sum_r / count, cc = sum_c / count;
    double mixed = 0, spread = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double dr = rows[k] - cr, dc = columns[k] - cc;
        mixed += dc * dr;
        spread += dr * dr;
    }
    return bounded_slant(mixed, spread, most);
}

std::vector<int32_t> upright_shifts(double s, double centroid_row, int32_t rows)
{
    std::vector<int32_t> shift(static_cast<size_t>(std::max(rows, 0)));
    for (int32_t row = 0; row < rows; ++row) {
        // The centroid row stays put and rows on either side move in opposite directions: s 0.5
        // and centroid 10 move row 14 by -2 and row 6 by +2.
        const double moved = -s * (row - centroid_row);
        shift[row] = static_cast<int32_t>(std::round(moved));
    }
    return shift;
}

void upright_image(const unsigned char* image, int32_t width, int32_t height, int32_t bytes_per_row,
                   double most, unsigned char* out)
{
    const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(bytes_per_row);
    // The ink pixels in row-major order, for the moments.
    std::vector<int32_t> rows, columns;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t c = 0; c < width; ++c)
            if (image_pixel(image, bytes_per_row, row, c)) {
                rows.push_back(row);
                columns.push_back(c);
            }
    const int32_t count = static_cast<int32_t>(rows.size());
    const double s = slant_of_points(rows.data(), columns.data(), count, most);
    // Blank ink ends here too, since fewer than two points give slant 0; the code below can
    // therefore divide by count.
    if (s == 0) {
        memcpy(out, image, bytes);
        return;
    }
    double sum_r = 0;
    for (int32_t k = 0; k < count; ++k)
        sum_r += rows[k];
    const std::vector<int32_t> shift = upright_shifts(s, sum_r / count, height);
    int32_t lo = width, hi = -1;
    for (int32_t k = 0; k < count; ++k) {
        lo = std::min(lo, columns[k] + shift[rows[k]]);
        hi = std::max(hi, columns[k] + shift[rows[k]]);
    }
    const int32_t offset = fitting_offset(lo, hi, width);
    // Needed because the loop below only sets bits; the copy above fills out as well, so the
    // caller need not clear it.
    memset(out, 0, bytes);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t c = columns[k] + shift[rows[k]] + offset;
        // Ink wider than the image loses its right end here.
        if (c < 0 || c >= width)
            continue;
        out[static_cast<size_t>(rows[k]) * bytes_per_row + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    }
}

void upright_points(int32_t* points, int32_t count, double most)
{
    if (count < 2)
        return;
    std::vector<int32_t> rows(count), columns(count);
    for (int32_t k = 0; k < count; ++k) {
        rows[k] = points[2 * k];
        columns[k] = points[2 * k + 1];
    }
    const double s = slant_of_points(rows.data(), columns.data(), count, most);
    if (s == 0)
        return;
    double sum_r = 0;
    for (int32_t k = 0; k < count; ++k)
        sum_r += rows[k];
    const double cr = sum_r / count;
    int32_t lo = SAMPLE_GRID, hi = -1;
    for (int32_t k = 0; k < count; ++k) {
        columns[k] += static_cast<int32_t>(std::round(-s * (rows[k] - cr)));
        lo = std::min(lo, columns[k]);
        hi = std::max(hi, columns[k]);
    }
    const int32_t offset = fitting_offset(lo, hi, SAMPLE_GRID);
    // Clamped, not dropped, so the number of points stays the same and the set's first and count
    // remain valid.
    for (int32_t k = 0; k < count; ++k)
        points[2 * k + 1] = std::clamp(columns[k] + offset, 0, SAMPLE_GRID - 1);
}

void upright_sample_set(sample_set& set, double most)
{
    for (int32_t k = 0; k < set.records(); ++k)
        if (set.count[k] > 0)
            upright_points(set.points.data() + 2 * static_cast<size_t>(set.first[k]), set.count[k], most);
}
