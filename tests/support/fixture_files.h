// The files the tests feed the recogniser, written byte by byte: sample records (a point count,
// then (row, column) pairs, little-endian 32-bit words), one-bit 120 x 120 images and streams of
// them. scratch.h has the folders they are written to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"

using point_list = std::vector<std::pair<int32_t, int32_t>>;

constexpr int BATCH_IMAGE_SIDE = 120;   // glyphon-batch's default image size
constexpr int BATCH_IMAGE_BYTES = BATCH_IMAGE_SIDE / 8 * BATCH_IMAGE_SIDE;  // one image of its stream

// One little-endian 32-bit word appended to `out`.
void put_word(bytes& out, int32_t value);

// A sample record: the point count, then the (row, column) pairs.
bytes sample_record(const point_list& points);

// A compact 7 x 7 grid of points 10 units apart, shifted by `offset` rows and columns: 49
// points, every one with neighbours within 20 units.
point_list grid_points(int offset);

// `records` such records back to back (record c shifted by c).
bytes sample_file(int records);

// A one-bit image of width x height pixels, rows padded to whole bytes, the leftmost pixel in
// the high bit: the pixels for which ink(row, column) is true are set.
bytes image_bits(int width, int height, const std::function<bool(int, int)>& ink);

// One 120 x 120 image with a filled square of `side` pixels whose top-left pixel is (top, left).
bytes square_image(int top, int left, int side);

bytes concat(const std::vector<bytes>& parts);
