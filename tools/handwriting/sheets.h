// Contact sheets: an 8-bit grey PNG of cells laid out in columns, each cell a picture with an
// optional caption under it, drawn by the window's text rasteriser (platform/text_raster.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pen/resample.h"

struct sheet_cell {
    int side = 0;                  // the picture is side x side
    std::vector<uint8_t> pixels;   // side * side, 255 = ground, 0 = ink
    std::string caption;           // a few characters of 0-9A-Za-z, ':' or '-'
};
bool write_sheet(const std::string& path, const std::vector<sheet_cell>& cells, int columns);
// A 120 x 120 one-bit image, pixel for pixel.
sheet_cell bitmap_cell(const std::vector<uint8_t>& bitmap, const std::string& caption);
// A sample drawn on a 150 x 150 cell at half scale, one dot per point.
sheet_cell sample_cell(const sample_record& record, const std::string& caption);
