// Whole runs through the real glyphon-batch binary on fixtures written by the test.
#include <cmath>
#include <functional>

#include "batch_run.h"
#include "support.h"

namespace {

// Points every `step` along the segment (r0, c0) .. (r1, c1) on a grid.
point_list segment(double r0, double c0, double r1, double c1, int points)
{
    // Both ends are included, so the step is the length over points - 1. From 20 to 280 in 40
    // points it is 260 / 39 = 6.67, which rounds to 20, 27, 33 and so on. A single point would
    // divide by zero, so it takes the start.
    point_list out;
    for (int k = 0; k < points; ++k) {
        const double t = points == 1 ? 0.0 : static_cast<double>(k) / (points - 1);
        out.push_back({static_cast<int32_t>(std::lround(r0 + t * (r1 - r0))),
                       static_cast<int32_t>(std::lround(c0 + t * (c1 - c0)))});
    }
    return out;
}

// Points at equal angles around (r, c), sine on the row. The angle stops one step short of a full
// turn, so the first point, (r, c + radius), is not repeated.
point_list ring(double r, double c, double radius, int points)
{
    point_list out;
    for (int k = 0; k < points; ++k) {
        const double a = 2 * M_PI * k / points;
        out.push_back({static_cast<int32_t>(std::lround(r + radius * std::sin(a))),
                       static_cast<int32_t>(std::lround(c + radius * std::cos(a)))});
    }
    return out;
}

// Appends b to a copy of a. Nothing is merged: the corner (280, 60) of the L ends one stroke and
// starts the next, so it is held twice.
point_list joined(point_list a, const point_list& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 120 x 120 image of the shape's points drawn with a round pen of radius 3, the shape
// scaled from the 300 grid by 80 / 260 and centred.
std::string draw(const point_list& dense)
{
    return image_bits(120, 120, [&](int row, int c) {
        for (auto [x, y] : dense) {
            // x is the row and y the column. Grid 150 lands on pixel 60, 20 on 20 and 280 on 100,
            // so with the pen the ink stays within 17 to 103 and clear of the border.
            const double px = 60 + (x - 150) * 80.0 / 260, py = 60 + (y - 150) * 80.0 / 260;
            if ((row - px) * (row - px) + (c - py) * (c - py) <= 9.0)
                return true;
        }
        return false;
    });
}

// Five characters "0" to "4": an L, a T, a ring, a plus and a diagonal, each sample a sparse
// version of the strokes that the image is drawn from.
struct shape { point_list sample, dense; };
std::vector<shape> shapes()
{
    // One segment takes n points and a one-stroke shape 2 * n, so every shape has the same total:
    // 80 points for a sample, 800 for the drawing. The dense points lie well under a pixel apart,
    // so the pen leaves no gaps.
    auto strokes = [](int per_unit, int which) {
        const int n = 2 * per_unit;
        switch (which) {
        case 0: return joined(segment(20, 60, 280, 60, n), segment(280, 60, 280, 240, n));
        case 1: return joined(segment(20, 20, 20, 280, n), segment(20, 150, 280, 150, n));
        case 2: return ring(150, 150, 130, 2 * n);
        case 3: return joined(segment(20, 150, 280, 150, n), segment(150, 20, 150, 280, n));
        default: return segment(20, 20, 280, 280, 2 * n);
        }
    };
    std::vector<shape> out;
    for (int k = 0; k < 5; ++k)
        out.push_back({strokes(20, k), strokes(200, k)});
    return out;
}

// The fixture files are written once for the suite and shared by its tests. Record k of the
// samples and the k-th drawn image are the same shape, which is what lets a test expect character
// k for image k.
class WholeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string samples, images;
        for (const auto& s : shapes()) {
            samples += sample_record(s.sample);
            images += draw(s.dense);
        }
        folder = new scratch_folder;
        sample_file = folder->path("shapes.pos");
        image_file = folder->path("shapes.img");
        labels_file = folder->path("shapes.labels");
        write_file(sample_file, samples);
        // A blank image first and a nearly full one in the middle, both skipped.
        const bytes blank(BATCH_IMAGE_BYTES, '\0'), full(BATCH_IMAGE_BYTES, '\xFF');
        // The stream is blank, 0, 1, 2, full, 3, 4, so the shapes sit at positions 1, 2, 3, 5 and
        // 6.
        write_file(image_file, blank + images.substr(0, 3 * BATCH_IMAGE_BYTES) + full +
                                   images.substr(3 * BATCH_IMAGE_BYTES));
        // One line for each image of the stream, empty for the two skipped ones. Without those
        // empty lines the later labels would shift onto the wrong shapes.
        write_file(labels_file, "\n0\n1\n2\n\n3\n4\n");
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    static std::string args(const std::string& more)
    {
        return "--samples " + sample_file + " --images " + image_file + " --chars 5 " + more;
    }
    static inline scratch_folder* folder = nullptr;
    static inline std::string sample_file, image_file, labels_file;
};

TEST_F(WholeRun, RecognisesEachShapeAndReportsItsPlaceInTheStream)
{
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const auto r = run_batch(args("--seed " + std::to_string(seed)));
        ASSERT_EQ(r.status, 0);
        const auto lines = split_lines(r.out);
        // Two lines for each processed image and none for a skipped one.
        ASSERT_EQ(lines.size(), 10u);
        const int stream[5] = {1, 2, 3, 5, 6};
        for (int k = 0; k < 5; ++k) {
            // rfind from position 0 can match only at the start, so this is a prefix test that
            // leaves the point count open.
            EXPECT_EQ(lines[2 * k].rfind("image " + std::to_string(k) + " stream " +
                                         std::to_string(stream[k]) + " points ", 0), 0u)
                << lines[2 * k];
            EXPECT_EQ(lines[2 * k + 1].substr(0, 5), "top " + std::to_string(k)) << lines[2 * k + 1];
        }
    }
}

TEST_F(WholeRun, SameSeedSameEnergiesOtherSeedOtherEnergies)
{
    const auto a = run_batch(args("--seed 11 --energies"));
    const auto b = run_batch(args("--seed 11 --energies"));
    const auto c = run_batch(args("--seed 12 --energies"));
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
    const auto lines = split_lines(a.out);
    ASSERT_EQ(lines.size(), 5u * 7u);
    EXPECT_EQ(lines[1].rfind("0 0 ", 0), 0u);
    EXPECT_EQ(lines[5].rfind("4 4 ", 0), 0u);
}

TEST_F(WholeRun, PlainPrintsWhatTheWindowProgramPrints)
{
    const auto r = run_batch(args("--seed 1 --plain"));
    ASSERT_EQ(r.status, 0);
    std::string want;
    // Images are numbered without the skipped ones, and no newline follows "matched : ", so the
    // next heading continues the same line.
    for (int k = 0; k < 5; ++k)
        want += "processing image No." + std::to_string(k) + " \nmatched : ";
    EXPECT_EQ(r.out, want);
}

TEST_F(WholeRun, LabelsScoreTheProcessedImages)
{
    const auto r = run_batch(args("--seed 1 --labels " + labels_file));
    ASSERT_EQ(r.status, 0);
    const auto lines = split_lines(r.out);
    // Stops here on short output, since size() - 2 is unsigned and would wrap.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "accuracy: 5 images, top1 100.0%, top3 100.0%, folded top1 100.0%, top3 100.0%");
    EXPECT_EQ(lines.back(), "skipped: 2 images");
}

TEST(PointCountFilter, ScoresExactlyWhenInputUpToFiveTimesInput)
{
    // One full row of ink gives 20 input points. Samples of 19, 20, 99 and 100 points along a
    // line: only 20 and 99 are matched.
    const bytes row = image_bits(120, 120, [](int y, int) { return y == 60; });
    const scratch_folder folder;
    const std::string images = folder.path("row.img"), sample_file = folder.path("counts.pos");
    write_file(images, row);
    std::string samples;
    // The limits for 20 input points are 20 and 5 * 20 = 100, the upper one excluded: 19 and 100
    // fall just outside, 20 and 99 just inside.
    for (int n : {19, 20, 99, 100})
        samples += sample_record(segment(150, 20, 150, 280, n));
    write_file(sample_file, samples);
    const auto r = run_batch("--samples " + sample_file + " --images " + images +
                         " --chars 4 --seed 3 --energies");
    ASSERT_EQ(r.status, 0);
    const auto lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "image 0 stream 0 points 20");
    // An unscored character keeps 10000 in all nine energies. A scored one needs to differ in only
    // one of them for its line to be unequal.
    const std::string unscored = " 10000 10000 10000 10000 10000 10000 10000 10000 10000";
    EXPECT_EQ(lines[1], "0 0" + unscored);
    EXPECT_NE(lines[2], "1 1" + unscored);
    EXPECT_NE(lines[3], "2 2" + unscored);
    EXPECT_EQ(lines[4], "3 3" + unscored);
}

}  // namespace
