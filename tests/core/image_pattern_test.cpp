// The image stream reader and input pattern generation.
#include "pattern/pattern.h"
#include "recognition/image_stream.h"
#include "support.h"

namespace {

// Runs pattern generation on an image; returns the points, and leaves the state for
// inspection.
std::vector<InputPoint> thin(recogniser& r, const std::vector<unsigned char>& image)
{
    // An EXPECT is used because an ASSERT cannot stand in a function that returns a value. The
    // points are copied out, so a result stays valid when the next call overwrites the state of
    // the same recogniser.
    EXPECT_TRUE(generate_pattern(r, image.data())) << r.error;
    return std::vector<InputPoint>(r.input_data, r.input_data + r.input_count);
}

float normalised(int pixel, float mean, int extent)
{
    // The subtraction and division are done in double and narrowed once at the end, because the
    // tests compare with exact equality. Pixel 20 with mean 20.5 and extent 2 gives -0.25.
    return static_cast<float>((pixel - static_cast<double>(mean)) / extent);
}

}  // namespace

TEST(ImageStream, ShortReadFillsWithOnesAndSetsEndOfFile)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    set_image_size(r, BATCH_IMAGE_SIDE, BATCH_IMAGE_SIDE);
    // Five bytes beyond one image: the first read is complete and the second runs dry after index
    // 4.
    std::string bytes(BATCH_IMAGE_BYTES + 5, '\0');
    bytes[0] = '\x80';
    // The same from a file and from bytes in memory.
    FILE* f = memory_stream(bytes);
    image_stream from_file;
    from_file.file = f;
    image_stream from_memory;
    from_memory.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
    from_memory.size = bytes.size();
    for (image_stream* stream : {&from_file, &from_memory}) {
        SCOPED_TRACE(stream == &from_file ? "file" : "memory");
        // The 0x55 fill differs from both 0x00 and 0xFF, so a byte left unwritten by the read
        // would show.
        std::vector<unsigned char> buffer(BATCH_IMAGE_BYTES, 0x55);
        read_image(r, *stream, buffer.data());
        EXPECT_EQ(buffer[0], 0x80);
        EXPECT_EQ(buffer[1], 0x00);
        EXPECT_FALSE(stream->ended);
        read_image(r, *stream, buffer.data());
        EXPECT_EQ(buffer[4], 0x00);
        EXPECT_EQ(buffer[5], 0xFF);
        EXPECT_EQ(buffer[1799], 0xFF);
        EXPECT_TRUE(stream->ended);
        EXPECT_FALSE(stream->failed);
    }
    EXPECT_TRUE(feof(f));
    fclose(f);
}

TEST(ImageStream, PixelAddressingIsMostSignificantBitFirst)
{
    // The two lit bits are the highest of byte 0 and the lowest of byte 1, which must come out as
    // columns 0 and 15.
    const unsigned char row[2] = {0x80, 0x01};
    EXPECT_EQ(image_pixel(row, 2, 0, 0), 1);
    for (int c = 1; c < 15; ++c)
        EXPECT_EQ(image_pixel(row, 2, 0, c), 0) << c;
    EXPECT_EQ(image_pixel(row, 2, 0, 15), 1);
}

TEST(Pattern, RejectsBlankAndNearlyFullImages)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    set_image_size(r, 120, 120);
    // A stale count shows that a rejected image sets the count to zero and does not just leave it
    // alone.
    r.input_count = 7;
    thin(r, make_image(r, [](int, int) { return false; }));
    EXPECT_EQ(r.input_count, 0u);

    int lit = 0;
    thin(r, make_image(r, [&](int, int) { return lit++ < 14390; }));
    EXPECT_GT(r.input_count, 0u);
    // The lambda captures the counter by reference, so it has to restart for each image. Of 14400
    // pixels, 14390 lit are accepted and 14391 are refused.
    lit = 0;
    thin(r, make_image(r, [&](int, int) { return lit++ < 14391; }));
    EXPECT_EQ(r.input_count, 0u);
    thin(r, std::vector<unsigned char>(BATCH_IMAGE_BYTES, 0xFF));
    EXPECT_EQ(r.input_count, 0u);
}

TEST(Pattern, GreedyThinningCases)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    set_image_size(r, 120, 120);

    auto one = thin(r, make_image(r, [](int row, int c) { return row == 33 && c == 77; }));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 0.0f);
    EXPECT_EQ(one[0].y, 0.0f);

    auto pair = thin(r, make_image(r, [](int row, int c) { return row == 10 && (c == 20 || c == 21); }));
    ASSERT_EQ(pair.size(), 1u);  // the left pixel; the right one is in its window
    EXPECT_EQ(pair[0].y, normalised(20, 20.5f, 2));

    // The mean column is that of all 120 lit pixels, 59.5, not of the 20 points kept at columns 0,
    // 6 to 114, whose mean would be 57.
    auto top = thin(r, make_image(r, [](int row, int) { return row == 0; }));
    ASSERT_EQ(top.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(top[k].x, 0.0f);
        EXPECT_EQ(top[k].y, static_cast<float>((6 * k - 59.5) / 120));
    }

    // A solid rectangle touching the border: points on a pitch-6 grid from its top-left corner.
    auto block = thin(r, make_image(r, [](int row, int c) { return row >= 100 && c >= 7 && c < 20; }));
    const float mean_x = r.input_mean_x, mean_y = r.input_mean_y;
    EXPECT_EQ(r.input_extent_x, 20);
    EXPECT_EQ(r.input_extent_y, 13);
    // Rows 100, 106, 112, 118 and columns 7, 13, 19.
    ASSERT_EQ(block.size(), 4u * 3u);
    int k = 0;
    for (int row = 100; row < 120; row += 6)
        for (int c = 7; c < 20; c += 6, ++k) {
            EXPECT_EQ(block[k].x, normalised(row, mean_x, 20));
            EXPECT_EQ(block[k].y, normalised(c, mean_y, 13));
        }
}

TEST(Pattern, NarrowImageNeverReadsPastItsWidth)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // 12 columns: the low four bits of each row's second byte carry no pixel.
    set_image_size(r, 12, 4);
    std::vector<unsigned char> image(8, 0);
    image[1] = 0x0F;  // bits past column 11
    image[2 * 2] = 0x80;
    thin(r, image);
    EXPECT_EQ(r.input_count, 1u);
    // x is the row and y the column. Had the padding bits of row 0 been read, the minimum row
    // would be 0 and the maximum column above 11.
    EXPECT_EQ(r.input_min_x, 2);
    EXPECT_EQ(r.input_max_y, 0);
}
