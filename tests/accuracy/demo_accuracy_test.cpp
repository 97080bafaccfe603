// The shipped samples (data/numeng.pos) on the demo stream (input/numeng.1 with its labels):
// the recognition reaches the accuracy docs/accuracy.md states for them. This catches a change that
// breaks recognition while every stage stays consistent with the others.
//
// The bound: the table row "| shipped | the demo stream ..." of docs/accuracy.md gives four
// figures (top-1, top-3, folded top-1, folded top-3). The mean of each over five fixed seeds (the
// table's seed 7 and seeds 1 to 4) must not fall more than TOLERANCE_IMAGES images below it.
// Why a tolerance: one seed's figures move by up to 3 images from seed to seed (on the 16 images
// of the demo stream one image is 6.2 points); the mean of five seeds stays within about one
// image of any one seed's figures. Two images pass that spread and still fail a broken
// recognizer by far (chance is 1 in 62 for top-1).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <string>

#include "batch_run.h"
#include "scratch.h"

namespace {

constexpr int TOLERANCE_IMAGES = 2;
constexpr int SEEDS[] = {7, 1, 2, 3, 4};

const std::string root = GLYPHON_SOURCE_DIR;

using figures = std::array<double, 4>;   // top-1, top-3, folded top-1, folded top-3, in %
const char* const FIGURE_NAMES[4] = {"top-1", "top-3", "folded top-1", "folded top-3"};

// The four percentages of the table row for the shipped samples on the demo stream.
bool stated_figures(figures* out)
{
    const std::regex row(R"(\| *shipped *\| *the demo stream[^|]*\|)"
                         R"( *([0-9.]+) *% *\| *([0-9.]+) *% *\| *([0-9.]+) *% *\| *([0-9.]+) *% *\|)");
    for (const std::string& line : split_lines(read_file(root + "/docs/accuracy.md"))) {
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            for (int k = 0; k < 4; ++k)
                (*out)[k] = std::stod(m[k + 1]);
            return true;
        }
    }
    return false;
}

// The accuracy line of one run: images scored and the four percentages.
bool run_figures(int seed, int* images, figures* out)
{
    const batch_result r = run_batch({"--samples", root + "/data/numeng.pos", "--images",
                                      root + "/input/numeng.1", "--labels",
                                      root + "/input/numeng.labels", "--seed", std::to_string(seed)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& line : split_lines(r.out))
        if (sscanf(line.c_str(), "accuracy: %d images, top1 %lf%%, top3 %lf%%, folded top1 %lf%%, top3 %lf%%",
                   images, &(*out)[0], &(*out)[1], &(*out)[2], &(*out)[3]) == 5)
            return true;
    return false;
}

TEST(DemoAccuracy, ShippedSamplesReachTheReadmeFigures)
{
    figures stated{};
    ASSERT_TRUE(stated_figures(&stated)) << "docs/accuracy.md has no row \"| shipped | the demo stream ...\"";
    const size_t labelled = split_lines(read_file(root + "/input/numeng.labels")).size();
    figures mean{};
    int images = 0;
    for (int seed : SEEDS) {
        figures got{};
        ASSERT_TRUE(run_figures(seed, &images, &got)) << "no accuracy line, seed " << seed;
        ASSERT_EQ(static_cast<size_t>(images), labelled) << "the demo stream's labelled images";
        for (int k = 0; k < 4; ++k)
            mean[k] += got[k] / std::size(SEEDS);
    }
    const double tolerance = 100.0 * TOLERANCE_IMAGES / images;
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(mean[k], stated[k] - tolerance)
            << FIGURE_NAMES[k] << ": mean " << mean[k] << " % over the seeds, docs/accuracy.md states "
            << stated[k] << " %";
}

}  // namespace
