// Contact sheets of images and samples.
#include "tools/handwriting/sheets.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "pen/render.h"
#include "platform/text_raster.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// Unpacks one bit a pixel into one byte a pixel, the form write_sheet copies from; bitmap must
// hold a full picture.
sheet_cell bitmap_cell(const std::vector<uint8_t>& bitmap, const std::string& caption)
{
    sheet_cell cell;
    cell.side = IMAGE_SIDE;
    cell.pixels.assign(IMAGE_SIDE * IMAGE_SIDE, 255);
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            if (bitmap_pixel(bitmap, r, c))
                cell.pixels[r * IMAGE_SIDE + c] = 0;
    cell.caption = caption;
    return cell;
}

sheet_cell sample_cell(const sample_record& record, const std::string& caption)
{
    sheet_cell cell;
    cell.side = SAMPLE_GRID / 2;
    cell.pixels.assign(cell.side * cell.side, 255);
    for (const grid_point& p : record) {
        // In a grid_point x is the row and y the column. Point (101, 40) lands on row 50, column
        // 20.
        const int r = p.x / 2, c = p.y / 2;
        // Each dot is 2 x 2 pixels. The test cuts off what passes the far edges: grid row 299
        // becomes 149, and its second row, 150, is dropped.
        for (int dr = 0; dr < 2; ++dr)
            for (int dc = 0; dc < 2; ++dc)
                if (r + dr < cell.side && c + dc < cell.side)
                    cell.pixels[(r + dr) * cell.side + c + dc] = 0;
    }
    cell.caption = caption;
    return cell;
}

// Gives each cell an equal slot, as wide as the largest picture, so cells of different sides can
// share a sheet.
bool write_sheet(const std::string& path, const std::vector<sheet_cell>& cells, int columns)
{
    int side = 1;
    for (const sheet_cell& c : cells)
        side = std::max(side, c.side);
    // Never more columns than cells, and at least 1 even for an empty list, since columns is a
    // divisor below.
    columns = std::max(1, std::min(columns, static_cast<int>(std::max<size_t>(cells.size(), 1))));
    constexpr int GAP = 4;               // grey pixels between cells and around the sheet
    constexpr int CAPTION = 18;          // rows under each picture for its caption
    constexpr int CAPTION_LEFT = 2;      // caption text starts this many pixels into the cell
    constexpr int CAPTION_TOP = 1;       // and this many rows under the picture
    constexpr uint8_t BETWEEN = 160;     // grey of the gaps
    // Rounds up: 62 cells in 10 columns make 71 / 10 = 7 rows.
    const int rows = static_cast<int>((cells.size() + columns - 1) / columns);
    const int width = GAP + columns * (side + GAP);
    // An empty list still gets the height of one row, so the image is not reduced to its border.
    const int height = GAP + std::max(rows, 1) * (side + CAPTION + GAP);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, BETWEEN);
    for (size_t k = 0; k < cells.size(); ++k) {
        const sheet_cell& cell = cells[k];
        // With side 150 and 10 columns, cell 12 starts at left 4 + 2 * 154 = 312 and top 4 + 172 =
        // 176.
        const int left = GAP + static_cast<int>(k % columns) * (side + GAP);
        const int top = GAP + static_cast<int>(k / columns) * (side + CAPTION + GAP);
        // Paints the whole slot, caption rows included. A picture smaller than side sits at the
        // top left with white to its right and below.
        for (int r = 0; r < side + CAPTION; ++r)
            for (int c = 0; c < side; ++c) {
                uint8_t value = 255;
                if (r < cell.side && c < cell.side)
                    value = cell.pixels[r * cell.side + c];
                pixels[static_cast<size_t>(top + r) * width + left + c] = value;
            }
        // A caption that text_raster cannot draw leaves its strip white and does not fail the
        // sheet. Long text is cut at the slot's right edge.
        text_bitmap text;
        if (!cell.caption.empty() &&
            text_raster(cell.caption.c_str(), static_cast<int>(cell.caption.size()), &text))
            for (int r = 0; r < text.height && r < CAPTION; ++r)
                for (int c = 0; c < text.width && c + CAPTION_LEFT < side; ++c)
                    if (text.ink[r * text.width + c])
                        pixels[static_cast<size_t>(top + side + CAPTION_TOP + r) * width + left +
                               CAPTION_LEFT + c] = 0;
    }
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_GRAY;
    // The buffer is already 8-bit, hence no conversion (0); width is the row stride, one byte a
    // pixel.
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), width, nullptr) != 0;
}
