/*
 * Builds the recogniser's inputs in memory as byte strings; nothing is written to disk here.
 * Records are made of words from put_word, and images are packed by image_bits. Longer streams are
 * formed by plain joining, with no header or separator between the parts.
 */
#include "fixture_files.h"

void put_word(bytes& out, int32_t value)
{
    // Shifting an unsigned copy gives well-defined bytes for negative values too; 258 becomes 02
    // 01 00 00.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

bytes sample_record(const point_list& points)
{
    bytes out;
    put_word(out, static_cast<int32_t>(points.size()));
    for (const auto& [row, column] : points) {
        put_word(out, row);
        put_word(out, column);
    }
    return out;
}

point_list grid_points(int offset)
{
    point_list points;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            points.push_back({100 + offset + 10 * r, 100 + offset + 10 * c});
    return points;
}

bytes sample_file(int records)
{
    bytes out;
    for (int c = 0; c < records; ++c)
        out += sample_record(grid_points(c));
    return out;
}

bytes image_bits(int width, int height, const std::function<bool(int, int)>& ink)
{
    // Rounded up: 12 pixels take 2 bytes, and column 9 is bit 0x40 of the second.
    const int row_bytes = (width + 7) / 8;
    bytes image(static_cast<size_t>(row_bytes) * height, '\0');
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (ink(r, c))
                image[static_cast<size_t>(r) * row_bytes + c / 8] |= static_cast<char>(0x80 >> (c % 8));
    return image;
}

bytes square_image(int top, int left, int side)
{
    return image_bits(BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE, [=](int r, int c) {
        return r >= top && r < top + side && c >= left && c < left + side;
    });
}

bytes concat(const std::vector<bytes>& parts)
{
    bytes out;
    for (const bytes& p : parts)
        out += p;
    return out;
}
