// glyphon-batch --jobs: the stream split between worker processes gives the same report, the
// same scores and the same confusion table whatever the number of workers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string fixture = std::string(GLYPHON_SOURCE_DIR) + "/tests/data/fixture";

struct run_result {
    std::string output;
    int status;
};

run_result run_batch(const std::string& arguments)
{
    const std::string command = std::string(GLYPHON_BATCH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string temp_path(const std::string& name)
{
    return testing::TempDir() + "glyphon-jobs-" + name;
}

// A stream of seven images: the fixture's four twice over, less the last (blanks included).
std::string seven_images()
{
    const std::string path = temp_path("stream.img");
    const std::string images = read_file(fixture + ".img");
    std::ofstream(path, std::ios::binary) << images << images.substr(0, images.size() / 4 * 3);
    std::ofstream(temp_path("labels.txt")) << "l\nO\n\nH\nl\nO\n\n";
    return path;
}

TEST(Jobs, SameResultsWhateverTheWorkerCount)
{
    const std::string images = seven_images();
    const std::string common = "--samples " + fixture + ".pos --images " + images + " --seed 11 --energies --labels " +
                               temp_path("labels.txt");
    const run_result one = run_batch(common + " --jobs 1 --confusion " + temp_path("one.csv"));
    ASSERT_EQ(one.status, 0);
    EXPECT_NE(one.output.find("image 4 stream 5 points"), std::string::npos) << one.output;
    EXPECT_NE(one.output.find("accuracy: 5 images"), std::string::npos) << one.output;
    for (int jobs : {2, 3, 8}) {
        const std::string csv = temp_path(std::to_string(jobs) + ".csv");
        const run_result many = run_batch(common + " --jobs " + std::to_string(jobs) + " --confusion " + csv);
        EXPECT_EQ(many.status, 0);
        EXPECT_EQ(many.output, one.output) << jobs << " workers";
        EXPECT_EQ(read_file(csv), read_file(temp_path("one.csv"))) << jobs << " workers";
    }
}

// Each image is recognised after srand(seed + its stream index): the first image of the stream
// after srand(seed), as a run without --jobs seeds once before it.
TEST(Jobs, FirstImageAsWithoutJobs)
{
    const std::string common = "--samples " + fixture + ".pos --images " + fixture + ".img --seed 4 --energies";
    const std::string plain = run_batch(common).output;
    const std::string split = run_batch(common + " --jobs 2").output;
    const std::string first_image = plain.substr(0, plain.find("top ") + 10);
    ASSERT_GT(first_image.size(), 100u);
    EXPECT_EQ(split.substr(0, first_image.size()), first_image);
}

TEST(Jobs, MissingFileIsOneMessage)
{
    const run_result r = run_batch("--samples /nonexistent/samples.pos --images " + fixture + ".img --jobs 4");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.output, "cannot open file /nonexistent/samples.pos\n");
}

}  // namespace

namespace {

void append_word(std::string& out, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF));
}

// A fatal error in one worker ends the run where a run in one process would end: the images
// before it reported, its message, nothing after, status 255.
TEST(Jobs, FatalErrorEndsTheRunWhereOneProcessWould)
{
    // Character "0" is three points 21 grid units apart: the topology check has no term for an
    // image of one to three input points. The stream: the fixture's images, a one-pixel image
    // (stream index 4), then the fixture's images again.
    std::string samples;
    append_word(samples, 3);
    for (int k = 0; k < 3; ++k) {
        append_word(samples, 100 + 21 * k);
        append_word(samples, 100);
    }
    const std::string sample_path = temp_path("fatal.pos");
    std::ofstream(sample_path, std::ios::binary) << samples;
    std::string one_pixel(1800, '\0');
    one_pixel[60 * 15 + 7] = '\x80';
    const std::string images = read_file(fixture + ".img");
    const std::string image_path = temp_path("fatal.img");
    std::ofstream(image_path, std::ios::binary) << images << one_pixel << images;

    const std::string common = "--samples " + sample_path + " --images " + image_path + " --chars 3 --seed 2";
    const run_result one = run_batch(common + " --jobs 1");
    EXPECT_EQ(one.status, 255);
    const std::string message = "divide by 0 : count1 in check_energy_topology\n";
    ASSERT_GE(one.output.size(), message.size());
    EXPECT_EQ(one.output.substr(one.output.size() - message.size()), message);
    EXPECT_EQ(one.output.find("stream 4 "), std::string::npos);   // the image that failed
    EXPECT_EQ(one.output.find("stream 5 "), std::string::npos);   // nothing after it
    EXPECT_NE(one.output.find("image 2 stream 3 "), std::string::npos) << one.output;
    for (int jobs : {2, 3, 5}) {
        const run_result many = run_batch(common + " --jobs " + std::to_string(jobs));
        EXPECT_EQ(many.status, 255) << jobs << " workers";
        EXPECT_EQ(many.output, one.output) << jobs << " workers";
    }
}

}  // namespace
