// glyphon-pad's files: whole or not at all, one reason for a file it cannot use, drawings that
// read back as written, and the personal sample set made from them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/pad/pad.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

// The sample set of `blocks` blocks: record c of block b is a short bar of c + b + 1 points.
sample_set bars(int blocks)
{
    sample_set set;
    for (int b = 0; b < blocks; ++b)
        for (int c = 0; c < 62; ++c) {
            sample_record r;
            for (int k = 0; k <= c + b; ++k)
                r.push_back({100 + k, 50 + c});
            set.records.push_back(r);
        }
    return set;
}

// A two-stroke drawing in pad pixels: a bar and a dot under it.
trajectory drawing(int shift)
{
    return {{{100.0 + shift, 50}, {110.0 + shift, 150}, {120.0 + shift, 250}},
            {{115.0 + shift, 300}}};
}

bool same_records(const std::vector<sample_record>& a, const std::vector<sample_record>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const sample_record& r, const sample_record& q) {
                          return std::equal(r.begin(), r.end(), q.begin(), q.end(),
                                            [](const grid_point& p, const grid_point& o) {
                                                return p.x == o.x && p.y == o.y;
                                            });
                      });
}

TEST(PadFiles, SampleFilesOfWholeBlocksAreTakenOthersGetOneReason)
{
    scratch_folder scratch;
    const std::string good = scratch.path("good.pos");
    std::string error;
    ASSERT_TRUE(replace_sample_file(good, bars(2), error)) << error;
    const bytes whole = read_file(good);
    auto patched = [&](size_t at, uint32_t value) {
        bytes b = whole;
        for (int k = 0; k < 4; ++k)
            b[at + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
        return b;
    };
    const size_t first_point = 4;   // record 0: a count of 1, then row and column
    size_t sixty_one = 0;           // bytes of records 0 .. 60
    for (int c = 0; c < 61; ++c)
        sixty_one += 4 + 8 * (c + 1);
    struct bad_case {
        const char* what;
        bytes content;
    };
    const bad_case cases[] = {
        {"empty", ""},
        {"text", "not a sample file\n"},
        {"61 records", whole.substr(0, sixty_one)},
        {"cut inside a record of the first block", whole.substr(0, 30)},
        {"count above 1800", patched(0, 1801)},
        {"negative count", patched(0, 0xFFFFFFFF)},
        {"row 300", patched(first_point, 300)},
        {"column -1", patched(first_point + 4, 0xFFFFFFFF)},
    };
    for (const bad_case& c : cases) {
        const std::string path = scratch.path("bad.pos");
        ASSERT_TRUE(write_file(path, c.content));
        sample_set set;
        EXPECT_FALSE(load_sample_set(path, set, error)) << c.what;
        EXPECT_NE(error.find(path), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
    sample_set set;
    EXPECT_FALSE(load_sample_set(scratch.path("none.pos"), set, error));
    EXPECT_FALSE(load_sample_set(scratch.dir, set, error));
    ASSERT_TRUE(load_sample_set(good, set, error)) << error;
    EXPECT_EQ(set.blocks(), 2);
    EXPECT_TRUE(same_records(set.records, bars(2).records));
    // Records after the last whole block, whole or cut short, are left out; so is a block
    // with a point off the grid, and every block after it.
    const struct {
        const char* what;
        bytes content;
        int blocks;
    } tails[] = {
        {"a whole record more", whole + whole.substr(0, 12), 2},
        {"a record cut short", whole + whole.substr(0, 40), 2},
        {"a third block off the grid", whole + patched(first_point, 300), 2},
        {"a second block off the grid", whole.substr(0, whole.size() / 2) + patched(first_point, 300), 1},
    };
    for (const auto& t : tails) {
        ASSERT_TRUE(write_file(good, t.content));
        ASSERT_TRUE(load_sample_set(good, set, error)) << t.what << ": " << error;
        EXPECT_EQ(set.blocks(), t.blocks) << t.what;
    }
}

TEST(PadFiles, DrawingsReadBackAsWrittenInRoundOrder)
{
    scratch_folder scratch;
    teach_drawings drawings;
    drawings.drawing[char_index('L')] = {drawing(0), drawing(5)};
    drawings.drawing[char_index('0')] = {drawing(9)};
    const std::string path = scratch.path("strokes.uji");
    std::string error;
    ASSERT_TRUE(replace_file(path, drawings_text(drawings), error)) << error;
    // The data tools' reader sees the first drawings first: '0', 'L', then the second 'L'.
    const std::vector<uji_sample> read = read_uji_file(path);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].label, '0');
    EXPECT_EQ(read[1].label, 'L');
    EXPECT_EQ(read[2].label, 'L');
    EXPECT_EQ(read[2].index, 1);
    teach_drawings back;
    ASSERT_TRUE(load_drawings(path, back, error)) << error;
    for (int c = 0; c < 62; ++c) {
        ASSERT_EQ(back.drawing[c].size(), drawings.drawing[c].size()) << c;
        for (size_t k = 0; k < back.drawing[c].size(); ++k)
            for (size_t s = 0; s < back.drawing[c][k].size(); ++s)
                for (size_t p = 0; p < back.drawing[c][k][s].size(); ++p) {
                    EXPECT_EQ(back.drawing[c][k][s][p].h, drawings.drawing[c][k][s][p].h);
                    EXPECT_EQ(back.drawing[c][k][s][p].v, drawings.drawing[c][k][s][p].v);
                }
    }
    // A missing file is no drawings; a file that does not parse is refused with its name.
    EXPECT_TRUE(load_drawings(scratch.path("none.uji"), back, error));
    ASSERT_TRUE(write_file(path, ".SEGMENT CHARACTER 0 ? \"L\"\n.PEN_DOWN\n 1 2 3\n"));
    EXPECT_FALSE(load_drawings(path, back, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    ASSERT_TRUE(write_file(path, ".SEGMENT CHARACTER 0 ? \"#\"\n"));
    EXPECT_FALSE(load_drawings(path, back, error));
}

TEST(PadFiles, PersonalSamplesOneBlockPerRoundShippedWhereNotTaught)
{
    teach_drawings drawings;
    drawings.drawing[char_index('L')] = {drawing(0), drawing(40)};
    drawings.drawing[char_index('7')] = {drawing(0)};
    const sample_set shipped = bars(1);
    const sample_set mine = personal_samples(drawings, shipped);
    ASSERT_EQ(mine.blocks(), 2);
    const int L = char_index('L'), seven = char_index('7');
    // The count: SAMPLE_FACTOR times the median input count of the character's drawings, at
    // least one point per stroke.
    const uint32_t n0 = input_point_count(drawing(0)), n1 = input_point_count(drawing(40));
    ASSERT_GT(n0, 0u);
    sample_record want;
    sample_from_trajectory(drawing(40), static_cast<int>(std::lround(SAMPLE_FACTOR * (n0 + n1) / 2.0)),
                           SAMPLE_SIZE, SAMPLE_MAX_GAP, want);
    EXPECT_TRUE(same_records({mine.records[62 + L]}, {want}));
    for (int c = 0; c < 62; ++c)
        if (c != L && c != seven) {
            EXPECT_EQ(mine.records[c].size(), shipped.records[c].size()) << c;
        }
    // '7' has no second drawing: the shipped sample stands in for it in the second block.
    EXPECT_EQ(mine.records[62 + seven].size(), shipped.records[seven].size());
    EXPECT_NE(mine.records[seven].size(), shipped.records[seven].size());
    EXPECT_EQ(medians_text(drawings).substr(0, 2), "7 ");
}

}  // namespace

namespace {

TEST(PadReading, CountingPointsBetweenReadingsLeavesTheReadingsInput)
{
    // Teaching counts a drawing's input points between two readings; the core keeps the input
    // points of its last reading until the next one, which frees them.
    scratch_folder scratch;
    const std::string samples = scratch.path("bars.pos");
    std::string error;
    ASSERT_TRUE(replace_sample_file(samples, bars(1), error)) << error;
    const reading_result first = read_drawing(drawing(0), samples, 1, 1);
    ASSERT_TRUE(first.read);
    EXPECT_GT(input_point_count(drawing(40)), 0u);
    EXPECT_EQ(input_count, first.input.size());
    const reading_result again = read_drawing(drawing(0), samples, 1, 1);
    ASSERT_TRUE(again.read);
    EXPECT_EQ(std::string(again.best, 3), std::string(first.best, 3));
    EXPECT_EQ(again.rank_sum[0], first.rank_sum[0]);
    EXPECT_EQ(again.bent.size(), first.bent.size());
}

}  // namespace
