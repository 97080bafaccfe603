// Trajectories resampled into sample records on the 300 x 300 grid, and the bytes of a sample
// file that hold them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pen/resample.h"
#include "pen/sample_writer.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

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

// At the edges of what the readers accept every point still lands on the grid: the coordinate
// limit, and a drawing too small for a finite scale (all its points at the centre).
TEST(Resampler, DrawingsAtTheEdgesOfTheReadersStayOnTheGrid)
{
    const double l = PEN_COORDINATE_LIMIT, tiny = std::numeric_limits<double>::denorm_min();
    const trajectory drawings[] = {{{{-l, -l}, {l, -l}, {l, l}}}, {{{0, 0}, {tiny, tiny}}}};
    for (const trajectory& t : drawings) {
        sample_record record;
        ASSERT_TRUE(sample_from_trajectory(t, 40, SAMPLE_SIZE, SAMPLE_MAX_GAP, record));
        for (const grid_point& p : record) {
            EXPECT_GE(p.x, 0);
            EXPECT_LT(p.x, SAMPLE_GRID);
            EXPECT_GE(p.y, 0);
            EXPECT_LT(p.y, SAMPLE_GRID);
        }
    }
}

TEST(Resampler, MoreStrokesThanTheRecordMayHoldGiveNoSample)
{
    trajectory dots(MAX_POINT + 1, pen_stroke{{1, 1}});
    sample_record record = {{1, 1}};
    EXPECT_FALSE(sample_from_trajectory(dots, 10, SAMPLE_SIZE, SAMPLE_MAX_GAP, record));
    EXPECT_TRUE(record.empty());
}

TEST(SampleWriter, CountThenRowColumnPairsLittleEndian)
{
    const std::vector<sample_record> records = {{{1, 2}, {299, 0}}, {}};
    const std::string expected("\x02\0\0\0" "\x01\0\0\0" "\x02\0\0\0" "\x2b\x01\0\0" "\0\0\0\0"
                               "\0\0\0\0",
                               24);
    EXPECT_EQ(sample_file_bytes(records), expected);
    const scratch_folder scratch;
    ASSERT_TRUE(write_sample_file(scratch.path("two.pos"), records));
    EXPECT_EQ(read_file(scratch.path("two.pos")), expected);
    EXPECT_FALSE(write_sample_file(scratch.path("no/such/folder.pos"), records));
}

}  // namespace
