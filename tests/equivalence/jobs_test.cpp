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
