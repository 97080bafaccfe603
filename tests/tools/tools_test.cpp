// The data tools' building blocks beyond the pen library (tests/pen): a Hershey glyph, an
// L-shaped character as PNG and PBM, and a sample file read back by the recogniser's reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "recognition/sample_file.h"
#include "scratch.h"
#include "recognition/state.h"
#include "tools/handwriting/handwriting.h"

namespace {

const std::string data = TOOLS_TEST_DATA;

int ink_count(const std::vector<uint8_t>& bitmap)
{
    int n = 0;
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            n += bitmap_pixel(bitmap, r, c);
    return n;
}

TEST(HersheyParser, SplitsStrokesAtPenUp)
{
    // '!' of futural: margins M W, then (R,F) (R,T), pen up, a small diamond of five vertices.
    const std::string text = "12345  9MWRFRT RRYQZR[SZRY\n";
    const parse_result<std::vector<trajectory>> parsed = parse_hershey(text, "text");
    ASSERT_TRUE(parsed.ok()) << parsed.error->message;
    const std::vector<trajectory>& glyphs = parsed.value;
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_EQ(glyphs[0].size(), 2u);
    ASSERT_EQ(glyphs[0][0].size(), 2u);
    EXPECT_EQ(glyphs[0][0][0].h, 0);
    EXPECT_EQ(glyphs[0][0][0].v, -12);
    EXPECT_EQ(glyphs[0][0][1].v, 2);
    ASSERT_EQ(glyphs[0][1].size(), 5u);
    EXPECT_EQ(glyphs[0][1][1].h, -1);
    EXPECT_EQ(glyphs[0][1][1].v, 8);
}

TEST(HersheyParser, JoinsAGlyphContinuedOnTheNextLine)
{
    const std::string text = "    1  4NVRFRT\n R\n";
    const std::vector<trajectory> glyphs = parse_hershey(text, "text").value;
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_EQ(glyphs[0].size(), 1u);
    EXPECT_EQ(glyphs[0][0].size(), 2u);
}

TEST(HersheyParser, AMalformedGlyphIsRefusedWithItsLine)
{
    const struct {
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"12345  9MWRFRT RRYQZR[SZRY\n\n  7\n", 3,
         "bad Hershey font f.jhf: line 3: glyph 1 is too short"},
        {"    1  5NVRF\nRT\n", 1,   // continued on line 2, still short at the end
         "bad Hershey font f.jhf: line 1: glyph 0 has 5 vertices but 6 characters"},
        {"    1  0NV\n", 1,
         "bad Hershey font f.jhf: line 1: glyph 0 has 0 vertices but 2 characters"}};
    for (const auto& c : cases) {
        const parse_result<std::vector<trajectory>> got = parse_hershey(c.text, "f.jhf");
        ASSERT_FALSE(got.ok()) << c.text;
        EXPECT_EQ(got.error->line, c.line);
        EXPECT_EQ(got.error->message, c.message);
    }
    const parse_result<std::vector<trajectory>> missing = read_hershey_font("/nonexistent.jhf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->message, "cannot open file /nonexistent.jhf");
}

// The L of L.png and L.pbm: ink rows 1-8, a bar of columns 2-3 and a foot of rows 7-8 to column
// 9, so the 8 x 8 ink box scales by 10 exactly onto rows and columns 20 .. 99.
class ImageReader : public testing::TestWithParam<const char*> {};

TEST_P(ImageReader, ReadsThresholdsCropsAndScales)
{
    grey_image grey;
    std::string error;
    ASSERT_TRUE(read_image_file(data + "/" + GetParam(), grey, error)) << error;
    EXPECT_EQ(grey.width, 12);
    EXPECT_EQ(grey.height, 10);
    std::vector<uint8_t> bitmap;
    ASSERT_TRUE(image_to_bitmap(grey, 128, 80.0, bitmap));
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c) {
            const bool bar = c >= 20 && c < 40 && r >= 20 && r < 100;
            const bool foot = r >= 80 && r < 100 && c >= 20 && c < 100;
            ASSERT_EQ(bitmap_pixel(bitmap, r, c), bar || foot) << r << "," << c;
        }
}

INSTANTIATE_TEST_SUITE_P(PngAndPbm, ImageReader, testing::Values("L.png", "L.pbm"));

TEST(ImageReaderErrors, BlankImageAndTruncatedFileAreRefused)
{
    grey_image blank;
    blank.width = 4;
    blank.height = 4;
    blank.pixels.assign(16, 255);
    std::vector<uint8_t> bitmap;
    EXPECT_FALSE(image_to_bitmap(blank, 128, 80.0, bitmap));

    const scratch_folder scratch;
    const std::string path = scratch.path("cut.pgm");
    FILE* out = fopen(path.c_str(), "wb");
    fputs("P5\n4 4\n255\nabc", out);   // 3 of 16 bytes
    fclose(out);
    grey_image grey;
    std::string error;
    EXPECT_FALSE(read_image_file(path, grey, error));
    EXPECT_FALSE(error.empty());
}

// A square outline (one stroke, side 100 units) and a dot, the kind of drawing samples are made of.
const trajectory square_and_dot = {
    {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}},
    {{50, 50}},
};

TEST(SampleWriter, RoundTripsThroughTheRecognisersReader)
{
    const std::vector<sample_record> records = {
        resample_trajectory(square_and_dot, 117, 260.0),
        {},
        {{0, 0}, {299, 299}, {7, 250}},
    };
    const scratch_folder scratch;
    const std::string path = scratch.path("round.pos");
    ASSERT_TRUE(write_sample_file(path, records));
    sample_set set;
    std::string error;
    ASSERT_TRUE(read_sample_set(path.c_str(), set, error)) << error;
    EXPECT_EQ(set.fault, "");
    const std::unique_ptr<recogniser> state(new recogniser);
    recogniser& r = *state;
    for (size_t k = 0; k < records.size(); ++k) {
        read_sample(r, set, 0, static_cast<int32_t>(k));
        ASSERT_EQ(r.sample_count, static_cast<int32_t>(records[k].size()));
        for (size_t i = 0; i < records[k].size(); ++i) {
            EXPECT_EQ(r.sample_point[i].x, records[k][i].x);
            EXPECT_EQ(r.sample_point[i].y, records[k][i].y);
        }
    }
    read_sample(r, set, 0, static_cast<int32_t>(records.size()));   // past the last record
    EXPECT_EQ(r.sample_count, -1);

    std::vector<sample_record> back;
    std::string warning;
    ASSERT_TRUE(read_sample_file(path, back, warning));
    EXPECT_EQ(warning, "");
    ASSERT_EQ(back.size(), records.size());
    EXPECT_EQ(back[2][1].x, 299);
}

TEST(StreamWriter, WritesWholeImagesAndLabels)
{
    std::vector<uint8_t> image(IMAGE_BYTES, 0);
    set_bitmap_pixel(image, 0, 0);
    set_bitmap_pixel(image, 119, 119);
    EXPECT_EQ(image[0], 0x80);
    EXPECT_EQ(image[IMAGE_BYTES - 1], 0x01);
    const scratch_folder scratch;
    const std::string path = scratch.path("two.1");
    ASSERT_TRUE(write_stream(path, {image, std::vector<uint8_t>(IMAGE_BYTES, 0)}));
    std::vector<std::vector<uint8_t>> back;
    ASSERT_TRUE(read_stream(path, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(ink_count(back[0]), 2);
    EXPECT_EQ(ink_count(back[1]), 0);

    const std::string labels = scratch.path("two.labels");
    ASSERT_TRUE(write_labels(labels, {'a', 'Z', '\0', '7'}));
    const parse_result<std::vector<char>> read = read_labels_file(labels);
    ASSERT_TRUE(read.ok()) << read.error->message;
    EXPECT_EQ(read.value, (std::vector<char>{'a', 'Z', '\0', '7'}));
}

// The tools' reader goes through the recogniser's: the records end before one that the
// recogniser refuses, and the warning names it (the line every program shows for such a file);
// a negative count is a record without points, and a file cut inside a count ends after the
// records before it, without a warning.
TEST(SampleReader, RecordsEndBeforeAnUnsoundOneAndTheWarningNamesIt)
{
    const scratch_folder scratch;
    const std::string path = scratch.path("bad.pos");
    const std::string empty_record("\0\0\0\0", 4);
    const struct {
        std::string bytes;
        std::string fault;
    } cases[] = {{empty_record + std::string("\x09\x07\0\0", 4), "record 1 ('1') has 1801 points, more than 1800"},
                 {empty_record + std::string("\x01\0\0\0\x2c\x01\0\0\x05\0\0\0", 12),
                  "record 1 ('1') point 0 at (300, 5) is outside the 300 x 300 grid"},
                 {empty_record + std::string("\x02\0\0\0\x01\0\0\0\x01\0\0\0", 12),
                  "record 1 ('1') ends after 1 of its 2 points"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file(path, c.bytes));
        std::vector<sample_record> records;
        std::string warning;
        ASSERT_TRUE(read_sample_file(path, records, warning));
        EXPECT_EQ(records.size(), 1u) << c.fault;
        EXPECT_EQ(warning, "warning: bad sample file " + path + ": " + c.fault +
                               "; the whole blocks end before it: 0 whole blocks read\n");
    }

    ASSERT_TRUE(write_file(path, std::string("\xfe\xff\xff\xff\0\0\0\0\x01\0", 10)));
    std::vector<sample_record> records;
    std::string warning = "left over";
    ASSERT_TRUE(read_sample_file(path, records, warning));
    EXPECT_EQ(warning, "");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].empty());
    EXPECT_TRUE(records[1].empty());
}

}  // namespace
