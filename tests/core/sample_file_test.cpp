// Sample file reading and preparation: words, records, statistics and rest positions.
#include "support.h"

TEST(SampleFile, WordsAreLittleEndianAndMinusOneAtTheEnd)
{
    std::string bytes;
    put_word(bytes, 0x12345678);
    put_word(bytes, -5);
    bytes += "\x01\x02";  // a word cut short
    FILE* f = memory_stream(bytes);
    EXPECT_EQ(read_word(f), 0x12345678);
    EXPECT_EQ(read_word(f), -5);
    EXPECT_EQ(read_word(f), -1);
    EXPECT_EQ(read_word(f), -1);
    fclose(f);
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
    point_list tall;
    for (int r = 10; r <= 209; ++r)
        tall.push_back({r, r % 2 == 0 ? 50 : 52});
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
        load_sample(c.points);
        EXPECT_EQ(sample_count, static_cast<int32_t>(c.points.size()));
        EXPECT_EQ(sample_mean_x, c.mean_x);
        EXPECT_EQ(sample_mean_y, c.mean_y);
        EXPECT_EQ(sample_extent_x, c.extent_x);
        EXPECT_EQ(sample_extent_y, c.extent_y);
        EXPECT_EQ(search_x, c.search_x);
        EXPECT_EQ(search_y, c.search_y);
        const SamplePoint& last = sample_point[c.points.size() - 1];
        EXPECT_EQ(sample_point[0].tx, c.first_tx);
        EXPECT_EQ(sample_point[0].ty, c.first_ty);
        EXPECT_EQ(last.tx, c.last_tx);
        EXPECT_EQ(last.ty, c.last_ty);
    }
}

TEST(SampleFile, EmptyRecordTakesFourBytesAndNegativeCountsReadNothing)
{
    std::string bytes = sample_record({});
    bytes += sample_record({{5, 6}, {7, 8}});
    put_word(bytes, -5);
    bytes += sample_record({{1, 2}});
    FILE* f = memory_stream(bytes);
    sample_path = "test";
    read_sample(f);
    EXPECT_EQ(sample_count, 0);
    read_sample(f);
    ASSERT_EQ(sample_count, 2);
    EXPECT_EQ(sample_point[1].x, 7);
    EXPECT_EQ(sample_point[1].y, 8);
    read_sample(f);
    EXPECT_EQ(sample_count, -5);
    read_sample(f);  // the -5 read no points, so the next record follows directly
    ASSERT_EQ(sample_count, 1);
    EXPECT_EQ(sample_point[0].x, 1);
    read_sample(f);  // past the end
    EXPECT_EQ(sample_count, -1);
    fclose(f);
}

TEST(SampleFileDeath, MalformedRecordsAreRefusedWithTheirCharacter)
{
    std::string too_many;
    put_word(too_many, MAX_POINT + 1);
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"count above 1800", too_many, "bad sample file test: record 10 \\('A'\\) has 1801 points"},
        {"row 300", sample_record({{300, 5}}), "point 0 at \\(300, 5\\) is outside"},
        {"column -1", sample_record({{5, -1}}), "point 0 at \\(5, -1\\) is outside"},
        {"cut short", sample_record({{1, 1}, {2, 2}}).substr(0, 16), "ends after 1 of its 2 points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                stdout_to_stderr();
                sample_path = "test";
                sample_char = 10;
                read_sample(memory_stream(c.bytes));
            },
            ::testing::ExitedWithCode(GLYPHON_FATAL_STATUS), c.message);
    }
}
