// Sample file reading and preparation: words, records, statistics and rest positions, and the
// records a run refuses.
#include "support.h"

TEST(SampleFile, WordsAreLittleEndianAndAWordCutShortEndsTheSet)
{
    std::string bytes;
    put_word(bytes, 2);
    put_word(bytes, 0x0102);  // 258
    put_word(bytes, 3);
    put_word(bytes, 5);
    put_word(bytes, 0x0100);  // 256
    put_word(bytes, -5);
    bytes += "\x01\x02";  // a word cut short
    const sample_set set = sample_set_of(bytes);
    EXPECT_TRUE(set.fault.empty()) << set.fault;
    ASSERT_EQ(set.records(), 2);
    EXPECT_EQ(set.count[0], 2);
    EXPECT_EQ(set.count[1], -5);
    const std::vector<int32_t> points = {258, 3, 5, 256};
    EXPECT_EQ(set.points, points);
    EXPECT_EQ(encode_sample_records(set), std::vector<unsigned char>(bytes.begin(), bytes.end() - 2));
}

struct statistics_case {
    const char* name;
    point_list points;
    float mean_x, mean_y;
    int extent_x, extent_y, search_x, search_y;
    float first_tx, first_ty, last_tx, last_ty;   // rest positions of the first and last point
};

TEST(SampleFile, StatisticsAndRestPositions)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    point_list tall;
    for (int row = 10; row <= 209; ++row)
        tall.push_back({row, row % 2 == 0 ? 50 : 52});
    // Rest position = (position - mean) / extent, worked out by hand: -99.5 / 200 = -0.4975,
    // +-1 / 3, -149.5 / 300 = -0.49833..., and exact in float where the extent is a power of two.
    const statistics_case cases[] = {
        {"one point", {{40, 70}}, 40.0f, 70.0f, 1, 1, 1, 1, 0.0f, 0.0f, 0.0f, 0.0f},
        {"rows 10..209, columns 50..52", tall, 109.5f, 51.0f, 200, 3, 51, 1,
         -0.4975f, -1.0f / 3, 0.4975f, 1.0f / 3},
        {"corners", {{0, 0}, {299, 299}}, 149.5f, 149.5f, 300, 300, 76, 76,
         -0.498333333f, -0.498333333f, 0.498333333f, 0.498333333f},
        {"extents 256 and 128", {{0, 0}, {255, 127}, {0, 127}, {255, 0}}, 127.5f, 63.5f, 256, 128, 65, 33,
         -0.498046875f, -0.49609375f, 0.498046875f, -0.49609375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_sample(r, c.points);
        EXPECT_EQ(r.sample_count, static_cast<int32_t>(c.points.size()));
        EXPECT_EQ(r.sample_mean_x, c.mean_x);
        EXPECT_EQ(r.sample_mean_y, c.mean_y);
        EXPECT_EQ(r.sample_extent_x, c.extent_x);
        EXPECT_EQ(r.sample_extent_y, c.extent_y);
        EXPECT_EQ(r.search_x, c.search_x);
        EXPECT_EQ(r.search_y, c.search_y);
        const SamplePoint& last = r.sample_point[c.points.size() - 1];
        EXPECT_EQ(r.sample_point[0].tx, c.first_tx);
        EXPECT_EQ(r.sample_point[0].ty, c.first_ty);
        EXPECT_EQ(last.tx, c.last_tx);
        EXPECT_EQ(last.ty, c.last_ty);
    }
}

TEST(SampleFile, EmptyRecordTakesFourBytesAndNegativeCountsReadNothing)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    std::string bytes = sample_record({});
    bytes += sample_record({{5, 6}, {7, 8}});
    put_word(bytes, -5);
    bytes += sample_record({{1, 2}});
    const sample_set set = sample_set_of(bytes);
    ASSERT_EQ(set.records(), 4);
    read_sample(r, set, 0, 0);
    EXPECT_EQ(r.sample_count, 0);
    read_sample(r, set, 0, 1);
    ASSERT_EQ(r.sample_count, 2);
    EXPECT_EQ(r.sample_point[1].x, 7);
    EXPECT_EQ(r.sample_point[1].y, 8);
    read_sample(r, set, 0, 2);
    EXPECT_EQ(r.sample_count, -5);
    read_sample(r, set, 0, 3);  // the -5 read no points, so the next record follows directly
    ASSERT_EQ(r.sample_count, 1);
    EXPECT_EQ(r.sample_point[0].x, 1);
    EXPECT_EQ(r.sample_char, 3);
    read_sample(r, set, 0, 4);  // past the end
    EXPECT_EQ(r.sample_count, -1);
    read_sample(r, set, 1, 3);  // a block the file does not hold
    EXPECT_EQ(r.sample_count, -1);
    EXPECT_EQ(r.sample_block, 1);
}

// An unsound record ends the set before it, with the one line naming it; a run that needs it
// is refused with that line, and a run of fewer characters is not.
TEST(SampleFile, MalformedRecordsAreRefusedWithTheirCharacter)
{
    std::string ten;   // records 0 to 9, sound
    for (int c = 0; c < 10; ++c)
        ten += sample_record({{c, c}});
    std::string too_many;
    put_word(too_many, MAX_POINT + 1);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"count above 1800", too_many, "bad sample file test: record 10 ('A') has 1801 points, more than 1800\n"},
        {"row 300", sample_record({{300, 5}}),
         "bad sample file test: record 10 ('A') point 0 at (300, 5) is outside the 300 x 300 grid\n"},
        {"column -1", sample_record({{1, 1}, {5, -1}}),
         "bad sample file test: record 10 ('A') point 1 at (5, -1) is outside the 300 x 300 grid\n"},
        {"cut short", sample_record({{1, 1}, {2, 2}}).substr(0, 16),
         "bad sample file test: record 10 ('A') ends after 1 of its 2 points\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const sample_set set = sample_set_of(ten + c.bytes);
        EXPECT_EQ(set.records(), 10);
        EXPECT_EQ(set.fault, c.message);
        EXPECT_EQ(set.fault_record, 10);
        std::string error;
        int32_t matched = -1;
        EXPECT_FALSE(check_samples(set, MAX_CHAR, 1, &matched, error));
        EXPECT_EQ(error, c.message);
        error.clear();
        EXPECT_TRUE(check_samples(set, 10, 1, &matched, error)) << error;
        EXPECT_EQ(matched, 1);
    }
}

// The warning every program shows for a set whose whole blocks end at an unsound record: none for
// a set sound to its end (a short file, or one cut at a record boundary, is no fault), the fault
// and the whole blocks read before it otherwise.
TEST(SampleFile, WarningOfWholeBlocksEndingAtAnUnsoundRecord)
{
    std::string block;   // one whole block, every record sound
    for (int c = 0; c < MAX_CHAR; ++c)
        block += sample_record({{c, c}});
    EXPECT_EQ(sample_set_warning(sample_set_of(block)), "");
    EXPECT_EQ(sample_set_warning(sample_set_of(block + block.substr(0, 4 * 12))), "");

    const sample_set cut = sample_set_of(block + block + sample_record({{1, 1}, {2, 2}}).substr(0, 16));
    EXPECT_EQ(cut.whole_blocks, 2);
    EXPECT_EQ(cut.fault_record, 2 * MAX_CHAR);
    EXPECT_EQ(sample_set_warning(cut),
              "warning: bad sample file test: block 2 record 0 ('0') ends after 1 of its 2 points; the whole "
              "blocks end before it: 2 whole blocks read\n");
    const sample_set one = sample_set_of(block + sample_record({{300, 1}}));
    EXPECT_EQ(sample_set_warning(one),
              "warning: bad sample file test: block 1 record 0 ('0') point 0 at (300, 1) is outside the "
              "300 x 300 grid; the whole blocks end before it: 1 whole block read\n");
}
