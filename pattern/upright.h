// Slant set upright: the shear along the rows that makes the ink's mixed central moment zero.
//
// For ink at (row, column) with centroid (cr, cc) the slant is
//     s = sum((column - cc) * (row - cr)) / sum((row - cr)^2),
// columns gained per row downwards (positive: the ink leans to the left at its top, as a
// backhand; negative: a forward lean), bounded by UPRIGHT_MOST_SLANT below. Setting it upright
// moves every row by the whole number of columns nearest -s * (row - cr), so a row keeps its ink
// pixels and their gaps (no holes, nothing merged), and the whole drawing by one common offset
// when that keeps it on its image or grid. The sums are taken in double in a fixed order and the
// shifts rounded explicitly (std::round), so the result is the same to the bit everywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "recognition/sample_file.h"

// The slant of weighted ink: the moments of `count` points (rows[k], columns[k]), each of weight
// 1. 0 when there are fewer than two distinct rows; else within -most .. most.
double slant_of_points(const int32_t* rows, const int32_t* columns, int32_t count, double most);

// The per-row shifts that set ink of slant s and centroid row cr upright: shift[row] for rows
// 0 .. rows - 1.
std::vector<int32_t> upright_shifts(double s, double centroid_row, int32_t rows);

// The one-bit image (stream layout, bytes_per_row bytes a row, the most significant bit the
// leftmost pixel) set upright by its ink pixels' slant (bounded by most), into out (the same
// size; may not be the image itself). Ink shifted beyond the image's sides is lost only when
// the upright ink is wider than the image. An image without ink, or with ink in one row only,
// is copied unchanged.
void upright_image(const unsigned char* image, int32_t width, int32_t height, int32_t bytes_per_row,
                   double most, unsigned char* out);

// A record's points (row, column, row, column, ...; count of them) set upright by their own
// slant (bounded by most), in place, kept on the SAMPLE_GRID x SAMPLE_GRID grid; point order and
// count unchanged (two points may come to share a grid position).
void upright_points(int32_t* points, int32_t count, double most);

// Every record of the set set upright (upright_points), in place.
void upright_sample_set(sample_set& set, double most);
