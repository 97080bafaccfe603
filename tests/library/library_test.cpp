// The public library (include/glyphon/glyphon.h) against the program it stands for: a reading
// of one image gives what glyphon-batch gives for a stream of that one image with the same seed
// (both go through the core; here the run is the core's run_images on the image in memory),
// whatever the number of threads; and what it refuses, it refuses with one line.
#include <glyphon/glyphon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "recognition/driver.h"
#include "tests/support/scratch.h"

namespace {

const std::string source = GLYPHON_SOURCE_DIR;

// The three best and their rank sums of a one-image run of the core, seeded with seed.
struct run_result {
    std::string best;
    std::vector<int> rank_sum;
};

run_result core_run(const std::string& sample_file, const bytes& image, uint32_t seed, int blocks)
{
    sample_set set;
    std::string error;
    EXPECT_TRUE(read_sample_set(sample_file.c_str(), set, error)) << error;
    std::unique_ptr<recogniser> r(new recogniser);
    r->seed_mode = SEED_ONCE;
    r->seed_value = seed;
    r->print_run_lines = false;
    r->prototype_count = blocks;
    run_result got;
    r->after_rank = [&got](recogniser& run) {
        for (int p = 0; p < 3; ++p) {
            got.best.push_back(char_table[run.min_char[p]]);
            got.rank_sum.push_back(run.min_rank[p]);
        }
    };
    image_stream stream;
    stream.bytes = reinterpret_cast<const unsigned char*>(image.data());
    stream.size = image.size();
    EXPECT_TRUE(run_images(*r, nullptr, set, MAX_CHAR, stream, IMAGE_SIDE, IMAGE_SIDE, IMAGE_CELL)) << r->error;
    return got;
}

TEST(Library, ReadingEqualsTheCoreRunOnEveryThreadCount)
{
    const bytes stream = read_file(source + "/input/numeng.1");
    ASSERT_GE(stream.size(), 3u * glyphon::image_bytes);
    struct file_case {
        std::string samples;
        int blocks;
    };
    for (const file_case& f : {file_case{"data/numeng.pos", 1}, file_case{"data/numeng-multi.pos", 0}}) {
        glyphon::samples set;
        std::string error;
        ASSERT_TRUE(glyphon::load_samples(source + "/" + f.samples, set, error)) << error;
        for (int k = 0; k < 3; ++k) {
            const bytes image = stream.substr(k * glyphon::image_bytes, glyphon::image_bytes);
            const run_result want = core_run(source + "/" + f.samples, image, 7 + k, f.blocks);
            for (int threads : {1, 3, 8}) {
                glyphon::reader reader(set, {.seed = static_cast<uint32_t>(7 + k), .threads = threads, .blocks = f.blocks});
                glyphon::reading got;
                ASSERT_TRUE(reader.read_image(reinterpret_cast<const uint8_t*>(image.data()), got, error)) << error;
                ASSERT_TRUE(got.read);
                EXPECT_EQ(std::string(got.best, 3), want.best) << f.samples << " image " << k << " threads " << threads;
                EXPECT_EQ(std::vector<int>(got.rank_sum, got.rank_sum + 3), want.rank_sum);
            }
        }
    }
}

TEST(Library, PixelsStrokesAndEnergies)
{
    glyphon::samples set;
    std::string error;
    ASSERT_TRUE(glyphon::load_samples(source + "/data/numeng-multi.pos", set, error)) << error;
    EXPECT_EQ(set.blocks(), 4);
    glyphon::reader reader(set, {.seed = 1, .threads = 2, .energies = true});

    // One value a pixel reads as the same image in stream layout.
    const bytes stream = read_file(source + "/input/numeng.1");
    std::vector<uint8_t> pixels(glyphon::image_side * glyphon::image_side);
    for (int row = 0; row < glyphon::image_side; ++row)
        for (int c = 0; c < glyphon::image_side; ++c)
            pixels[row * glyphon::image_side + c] = (stream[row * 15 + c / 8] >> (7 - c % 8)) & 1;
    glyphon::reading from_bits, from_pixels;
    ASSERT_TRUE(reader.read_image(reinterpret_cast<const uint8_t*>(stream.data()), from_bits, error));
    ASSERT_TRUE(reader.read_pixels(pixels.data(), from_pixels, error));
    EXPECT_EQ(std::string(from_bits.best, 3), std::string(from_pixels.best, 3));
    ASSERT_EQ(from_bits.candidates.size(), 4u * 62u);
    EXPECT_EQ(from_bits.candidates[62].character, '0');
    EXPECT_EQ(from_bits.candidates[62].block, 1);

    // An L of two strokes is read; a blank input is nothing to read; a point that is not
    // finite is refused.
    glyphon::reading l;
    ASSERT_TRUE(reader.read_strokes({{{10, 10}, {10, 90}}, {{10, 90}, {60, 90}}}, l, error)) << error;
    EXPECT_TRUE(l.read);
    EXPECT_GT(l.input_points, 10u);
    std::vector<uint8_t> blank(glyphon::image_bytes, 0);
    glyphon::reading none;
    ASSERT_TRUE(reader.read_image(blank.data(), none, error));
    EXPECT_FALSE(none.read);
    EXPECT_FALSE(reader.read_strokes({{{0, 0}, {NAN, 5}}}, none, error));
    EXPECT_NE(error.find("not finite"), std::string::npos);
}

TEST(Library, SampleFilesRefusedWithOneLine)
{
    scratch_folder scratch;
    const bytes stream = read_file(source + "/input/numeng.1");
    struct bad_case {
        const char* what;
        bytes content;
        const char* says;
    };
    const bad_case cases[] = {
        {"empty", "", "holds no sample with points"},
        {"image stream", stream, ""},
        {"count cut short", bytes("\x05\x00\x00\x00\x01\x00\x00\x00", 8), "ends after 0 of its 5 points"},
        {"off the grid", bytes("\x01\x00\x00\x00\x2c\x01\x00\x00\x00\x00\x00\x00", 12), "outside the 300 x 300 grid"},
    };
    for (const bad_case& c : cases) {
        glyphon::samples set;
        std::string error;
        const std::string path = scratch.path("bad.pos");
        ASSERT_TRUE(write_file(path, c.content));
        EXPECT_FALSE(glyphon::load_samples(path, set, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_FALSE(glyphon::parse_samples(c.content.data(), c.content.size(), "bytes", set, error)) << c.what;
    }
    glyphon::samples set;
    std::string error;
    EXPECT_FALSE(glyphon::load_samples(scratch.path("missing.pos"), set, error));
    EXPECT_EQ(error, "cannot open file " + scratch.path("missing.pos"));
    EXPECT_FALSE(glyphon::load_samples(scratch.dir, set, error));

    // More blocks asked for than the file holds: the reading says so.
    ASSERT_TRUE(glyphon::load_samples(source + "/data/numeng.pos", set, error));
    glyphon::reader reader(set, {.blocks = 2});
    glyphon::reading got;
    EXPECT_FALSE(reader.read_image(reinterpret_cast<const uint8_t*>(stream.data()), got, error));
    EXPECT_NE(error.find("1 whole blocks of 62 samples, 2 asked for"), std::string::npos) << error;
}

}  // namespace
