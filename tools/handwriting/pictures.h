// One-bit pictures of 120 x 120 pixels: trajectories drawn with a round pen, and image files of
// single characters (PNG, PBM, PGM, PPM) thresholded, cropped to the ink and scaled into the box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recognition/image_stream.h"
#include "tools/handwriting/trajectory.h"

// How trajectories become images: a round pen of STREAM_PEN pixels, the larger side of the
// trajectory STREAM_SIZE pixels (glyphon-stream's defaults, and glyphon-pad's drawing).
inline constexpr double STREAM_PEN = 7.0;
inline constexpr double STREAM_SIZE = 80.0;

// Draws a trajectory into a 120 x 120 one-bit image (IMAGE_BYTES bytes, MSB leftmost, 1 = ink)
// with a round pen of diameter pen_width pixels: the trajectory's larger side becomes size
// pixels, centred on the image.
std::vector<uint8_t> render_trajectory(const trajectory& strokes, double pen_width, double size);

// A grey image: 0 = black, 255 = white, row-major.
struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// PNG (any colour type; transparency composed on white), PBM, PGM or PPM (P1 to P6).
// Returns false and sets error when the file cannot be read.
bool read_image_file(const std::string& path, grey_image& image, std::string& error);
// Dark ink on a light ground: pixels darker than threshold are ink; the ink's bounding box is
// scaled (larger side = size pixels, each target pixel inked when at least half of it covers
// ink) and centred on a 120 x 120 one-bit image. False when the image has no ink.
bool image_to_bitmap(const grey_image& image, int threshold, double size,
                     std::vector<uint8_t>& bitmap);

// Pixel (row, column) of a 120 x 120 one-bit image, addressed as the recogniser addresses it.
bool bitmap_pixel(const std::vector<uint8_t>& bitmap, int row, int column);
void set_bitmap_pixel(std::vector<uint8_t>& bitmap, int row, int column);
