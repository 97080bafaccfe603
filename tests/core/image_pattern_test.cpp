// The image stream reader and input pattern generation.
#include <cstdlib>

#include "pattern/pattern.h"
#include "recognition/image_stream.h"
#include "support.h"

namespace {

// Runs pattern generation on an image; returns the points as (row, column) recovered from the
// normalisation, and leaves the state for inspection.
std::vector<InputPoint> thin(const std::vector<unsigned char>& image)
{
    generate_pattern(image.data());
    std::vector<InputPoint> points(input_data, input_data + input_count);
    if (input_count != 0)
        free(input_data);
    return points;
}

float normalised(int pixel, float mean, int extent)
{
    return static_cast<float>((pixel - static_cast<double>(mean)) / extent);
}

}  // namespace

TEST(ImageStream, ShortReadFillsWithOnesAndSetsEndOfFile)
{
    set_image_size(BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE);
    std::string bytes(BATCH_IMAGE_BYTES + 5, '\0');
    bytes[0] = '\x80';
    FILE* f = memory_stream(bytes);
    std::vector<unsigned char> buffer(BATCH_IMAGE_BYTES, 0x55);
    read_image(f, buffer.data());
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_FALSE(feof(f));
    read_image(f, buffer.data());
    EXPECT_EQ(buffer[4], 0x00);
    EXPECT_EQ(buffer[5], 0xFF);
    EXPECT_EQ(buffer[1799], 0xFF);
    EXPECT_TRUE(feof(f));
    fclose(f);
}

TEST(ImageStream, PixelAddressingIsMostSignificantBitFirst)
{
    const unsigned char row[2] = {0x80, 0x01};
    EXPECT_EQ(image_pixel(row, 2, 0, 0), 1);
    for (int c = 1; c < 15; ++c)
        EXPECT_EQ(image_pixel(row, 2, 0, c), 0) << c;
    EXPECT_EQ(image_pixel(row, 2, 0, 15), 1);
}

TEST(Pattern, RejectsBlankAndNearlyFullImages)
{
    set_image_size(120, 120);
    input_count = 7;
    thin(make_image([](int, int) { return false; }));
    EXPECT_EQ(input_count, 0u);

    int lit = 0;
    thin(make_image([&](int, int) { return lit++ < 14390; }));
    EXPECT_GT(input_count, 0u);
    lit = 0;
    thin(make_image([&](int, int) { return lit++ < 14391; }));
    EXPECT_EQ(input_count, 0u);
    thin(std::vector<unsigned char>(BATCH_IMAGE_BYTES, 0xFF));
    EXPECT_EQ(input_count, 0u);
}

TEST(Pattern, GreedyThinningCases)
{
    set_image_size(120, 120);

    auto one = thin(make_image([](int r, int c) { return r == 33 && c == 77; }));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 0.0f);
    EXPECT_EQ(one[0].y, 0.0f);

    auto pair = thin(make_image([](int r, int c) { return r == 10 && (c == 20 || c == 21); }));
    ASSERT_EQ(pair.size(), 1u);  // the left pixel; the right one is in its window
    EXPECT_EQ(pair[0].y, normalised(20, 20.5f, 2));

    auto row = thin(make_image([](int r, int) { return r == 0; }));
    ASSERT_EQ(row.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(row[k].x, 0.0f);
        EXPECT_EQ(row[k].y, static_cast<float>((6 * k - 59.5) / 120));
    }

    // A solid rectangle touching the border: points on a pitch-6 grid from its top-left corner.
    auto block = thin(make_image([](int r, int c) { return r >= 100 && c >= 7 && c < 20; }));
    const float mean_x = input_mean_x, mean_y = input_mean_y;
    EXPECT_EQ(input_extent_x, 20);
    EXPECT_EQ(input_extent_y, 13);
    ASSERT_EQ(block.size(), 4u * 3u);
    int k = 0;
    for (int r = 100; r < 120; r += 6)
        for (int c = 7; c < 20; c += 6, ++k) {
            EXPECT_EQ(block[k].x, normalised(r, mean_x, 20));
            EXPECT_EQ(block[k].y, normalised(c, mean_y, 13));
        }
}

TEST(Pattern, NarrowImageNeverReadsPastItsWidth)
{
    // 12 columns: the low four bits of each row's second byte carry no pixel.
    set_image_size(12, 4);
    std::vector<unsigned char> image(8, 0);
    image[1] = 0x0F;  // bits past column 11
    image[2 * 2] = 0x80;
    thin(image);
    EXPECT_EQ(input_count, 1u);
    EXPECT_EQ(input_min_x, 2);
    EXPECT_EQ(input_max_y, 0);
}
