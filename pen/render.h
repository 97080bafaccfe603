// Trajectories drawn into the recogniser's images: 120 x 120 pixels, one bit each, with a round
// pen (glyphon-stream's streams, the pad's readings and the pages' drawings are all made here).
#pragma once

#include <cstdint>
#include <vector>

#include "pen/trajectory.h"

// How trajectories become images: a round pen of STREAM_PEN pixels, the larger side of the
// trajectory STREAM_SIZE pixels (glyphon-stream's defaults, and glyphon-pad's drawing).
inline constexpr double STREAM_PEN = 7.0;
inline constexpr double STREAM_SIZE = 80.0;

// Draws a trajectory into a 120 x 120 one-bit image (IMAGE_BYTES bytes, MSB leftmost, 1 = ink)
// with a round pen of diameter pen_width pixels: the trajectory's larger side becomes size
// pixels, centred on the image. Coordinates as the readers give them: finite, within
// PEN_COORDINATE_LIMIT.
std::vector<uint8_t> render_trajectory(const trajectory& strokes, double pen_width, double size);

// Pixel (row, column) of a 120 x 120 one-bit image, addressed as the recogniser addresses it.
bool bitmap_pixel(const std::vector<uint8_t>& bitmap, int row, int column);
void set_bitmap_pixel(std::vector<uint8_t>& bitmap, int row, int column);
