// Image files of single characters (PNG, PBM, PGM, PPM) into 120 x 120 one-bit pictures:
// thresholded, cropped to the ink and scaled into the box. Trajectories are drawn into the same
// pictures by pen/render.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pen/render.h"
#include "recognition/image_stream.h"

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
