// The data tools' building blocks on small committed files: a UJI excerpt, a Hershey glyph, an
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

TEST(UjiParser, ReadsSegmentsStrokesAndPoints)
{
    // The excerpt holds "i" (one stroke of 20 points), "j" (20 and 10), "k" (45 and 11).
    const std::vector<uji_sample> samples = read_uji_file(data + "/UJIpenchars-w01-excerpt");
    ASSERT_EQ(samples.size(), 3u);
    const char labels[] = "ijk";
    const std::vector<std::vector<size_t>> points = {{20}, {20, 10}, {45, 11}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(samples[k].label, labels[k]);
        EXPECT_EQ(samples[k].writer, 1);
        EXPECT_EQ(samples[k].index, 0);
        ASSERT_EQ(samples[k].strokes.size(), points[k].size());
        for (size_t s = 0; s < points[k].size(); ++s)
            EXPECT_EQ(samples[k].strokes[s].size(), points[k][s]);
    }
    EXPECT_EQ(samples[0].strokes[0][0].h, 559);
    EXPECT_EQ(samples[0].strokes[0][0].v, 921);
    EXPECT_EQ(samples[1].strokes[1][0].h, 400);
    EXPECT_EQ(samples[1].strokes[1][0].v, 752);
}

TEST(UjiParser, CountsRepeatedCharactersAsSecondIndex)
{
    const std::string text = ".SEGMENT CHARACTER 0 ? \"a\"\n.PEN_DOWN\n 1 2\n.PEN_UP\n"
                             ".SEGMENT CHARACTER 1 ? \"a\"\n.PEN_DOWN\n 3 4\n 5 6\n.PEN_UP\n";
    const std::vector<uji_sample> samples = parse_uji(text, 4, "text");
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].index, 0);
    EXPECT_EQ(samples[1].index, 1);
    EXPECT_EQ(samples[1].strokes[0].size(), 2u);
}

TEST(Renderer, HorizontalStrokeIsAPenWideBarCentredAtTheSize)
{
    // Larger side 80 centred on 59.5: the stroke runs from column 19.5 to 99.5 on row 59.5;
    // a pen of 7 inks every pixel centre within 3.5 of it.
    const trajectory line = {{{0, 0}, {10, 0}}};
    const std::vector<uint8_t> bitmap = render_trajectory(line, 7.0, 80.0);
    ASSERT_EQ(bitmap.size(), static_cast<size_t>(IMAGE_BYTES));
    for (int r = 0; r < IMAGE_SIDE; ++r)
        for (int c = 0; c < IMAGE_SIDE; ++c) {
            const double dc = c < 19.5 ? 19.5 - c : (c > 99.5 ? c - 99.5 : 0.0);
            const bool inside = dc * dc + (r - 59.5) * (r - 59.5) <= 3.5 * 3.5;
            ASSERT_EQ(bitmap_pixel(bitmap, r, c), inside) << r << "," << c;
        }
}

TEST(Renderer, UjiCharacterFillsTheBoxAndIsCentred)
{
    const std::vector<uji_sample> samples = read_uji_file(data + "/UJIpenchars-w01-excerpt");
    for (const uji_sample& s : samples) {
        const std::vector<uint8_t> bitmap = render_trajectory(s.strokes, 7.0, 80.0);
        int top = IMAGE_SIDE, bottom = -1, left = IMAGE_SIDE, right = -1;
        for (int r = 0; r < IMAGE_SIDE; ++r)
            for (int c = 0; c < IMAGE_SIDE; ++c)
                if (bitmap_pixel(bitmap, r, c)) {
                    top = std::min(top, r), bottom = std::max(bottom, r);
                    left = std::min(left, c), right = std::max(right, c);
                }
        // Larger side: 80 between the extreme points plus the pen on both ends (86 or 87).
        const int side = std::max(bottom - top, right - left);
        EXPECT_GE(side, 85) << s.label;
        EXPECT_LE(side, 87) << s.label;
        EXPECT_NEAR((top + bottom) / 2.0, 59.5, 1.0) << s.label;
        EXPECT_NEAR((left + right) / 2.0, 59.5, 1.0) << s.label;
    }
}

TEST(HersheyParser, SplitsStrokesAtPenUp)
{
    // '!' of futural: margins M W, then (R,F) (R,T), pen up, a small diamond of five vertices.
    const std::string text = "12345  9MWRFRT RRYQZR[SZRY\n";
    const std::vector<trajectory> glyphs = parse_hershey(text, "text");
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
    const std::vector<trajectory> glyphs = parse_hershey(text, "text");
    ASSERT_EQ(glyphs.size(), 1u);
    ASSERT_EQ(glyphs[0].size(), 1u);
    EXPECT_EQ(glyphs[0][0].size(), 2u);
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

TEST(Resampler, GivesTheCountEvenlySpacedWithinTheGrid)
{
    for (int count : {30, 117, 400}) {
        std::vector<int> sizes;
        const sample_record record = resample_trajectory(square_and_dot, count, 260.0, &sizes);
        ASSERT_EQ(record.size(), static_cast<size_t>(count));
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(sizes[1], 1);
        // The outline is 4 x 260 grid units long and gets count - 1 points: even spacing is
        // 1040 / (count - 2) between neighbours, within a unit of rounding and corner cutting.
        const double even = 1040.0 / (count - 2);
        EXPECT_LE(largest_stroke_gap(record, sizes), even + 1.5) << count;
        for (const grid_point& p : record) {
            EXPECT_GE(p.x, 0);
            EXPECT_LT(p.x, SAMPLE_GRID);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.y, SAMPLE_GRID);
        }
        // Larger side 260 centred on 149.5: the outline spans 19.5 .. 279.5, rounded.
        EXPECT_EQ(record.front().x, 20);
        EXPECT_EQ(record.front().y, 20);
        EXPECT_EQ(record.back().x, 150);   // the dot, at the centre
        EXPECT_EQ(record.back().y, 150);
    }
}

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
    ASSERT_TRUE(read_sample_file(path, back));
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
    ASSERT_TRUE(write_labels(labels, {'a', 'Z'}));
    std::vector<char> read;
    ASSERT_TRUE(read_labels_file(labels, read));
    EXPECT_EQ(read, (std::vector<char>{'a', 'Z'}));
}

// The tools' reader goes through the recogniser's: a record that the recogniser refuses ends
// the tool with its line; a negative count is a record without points, and a file cut inside
// a count ends after the records before it.
TEST(SampleReaderDeathTest, RefusesWhatTheRecogniserRefuses)
{
    const scratch_folder scratch;
    const std::string path = scratch.path("bad.pos");
    const std::string too_many("\x09\x07\0\0", 4);   // a count of 1801
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {{too_many, "record 0 \\('0'\\) has 1801 points, more than 1800"},
                 {std::string("\x01\0\0\0\x2c\x01\0\0\x05\0\0\0", 12),
                  "record 0 \\('0'\\) point 0 at \\(300, 5\\) is outside the 300 x 300 grid"},
                 {std::string("\x02\0\0\0\x01\0\0\0\x01\0\0\0", 12),
                  "record 0 \\('0'\\) ends after 1 of its 2 points"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file(path, c.bytes));
        std::vector<sample_record> records;
        // The line goes to standard output; the death test reads standard error.
        EXPECT_EXIT((dup2(2, 1), read_sample_file(path, records)), testing::ExitedWithCode(255),
                    c.message);
    }

    ASSERT_TRUE(write_file(path, std::string("\xfe\xff\xff\xff\0\0\0\0\x01\0", 10)));
    std::vector<sample_record> records;
    ASSERT_TRUE(read_sample_file(path, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].empty());
    EXPECT_TRUE(records[1].empty());
}

}  // namespace
