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
};

TEST(SampleFile, StatisticsAndRestPositions)
{
    point_list tall;
    for (int r = 10; r <= 209; ++r)
        tall.push_back({r, r % 2 == 0 ? 50 : 52});
    const statistics_case cases[] = {
        {"one point", {{40, 70}}, 40.0f, 70.0f, 1, 1, 1, 1},
        {"rows 10..209, columns 50..52", tall, 109.5f, 51.0f, 200, 3, 51, 1},
        {"corners", {{0, 0}, {299, 299}}, 149.5f, 149.5f, 300, 300, 76, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_sample(c.points);
        EXPECT_EQ(sample_count, static_cast<int32_t>(c.points.size()));
        EXPECT_FLOAT_EQ(sample_mean_x, c.mean_x);
        EXPECT_FLOAT_EQ(sample_mean_y, c.mean_y);
        EXPECT_EQ(sample_extent_x, c.extent_x);
        EXPECT_EQ(sample_extent_y, c.extent_y);
        EXPECT_EQ(search_x, c.search_x);
        EXPECT_EQ(search_y, c.search_y);
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(sample_point[i].tx, static_cast<float>((c.points[i].first - static_cast<double>(c.mean_x)) / c.extent_x));
            EXPECT_EQ(sample_point[i].ty, static_cast<float>((c.points[i].second - static_cast<double>(c.mean_y)) / c.extent_y));
        }
    }
    load_sample({{40, 70}});
    EXPECT_EQ(sample_point[0].tx, 0.0f);
    load_sample({{0, 0}, {299, 299}});
    EXPECT_EQ(sample_point[0].tx, static_cast<float>(-149.5 / 300));
    EXPECT_EQ(sample_point[1].ty, static_cast<float>(149.5 / 300));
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
            ::testing::ExitedWithCode(255), c.message);
    }
}
