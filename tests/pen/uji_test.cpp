// The UJI Pen Characters reader: the committed excerpt of writer 1 read whole, and every kind of
// faulty line refused with the file, the line and the drawing, coordinates that are not finite
// or lie beyond the limit among them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <string>
#include <vector>

#include "pen/uji.h"
#include "scratch.h"

namespace {

const std::string data = std::string(GLYPHON_SOURCE_DIR) + "/tests/tools/data";

TEST(UjiReader, ReadsSegmentsStrokesAndPoints)
{
    // The excerpt holds "i" (one stroke of 20 points), "j" (20 and 10), "k" (45 and 11).
    const parse_result<std::vector<uji_sample>> read =
        read_uji_file(data + "/UJIpenchars-w01-excerpt");
    ASSERT_TRUE(read.ok()) << read.error->message;
    const std::vector<uji_sample>& samples = read.value;
    ASSERT_EQ(samples.size(), 3u);
    const char labels[] = "ijk";
    const std::vector<std::vector<size_t>> points = {{20}, {20, 10}, {45, 11}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(samples[k].label, labels[k]);
        EXPECT_EQ(samples[k].writer, 1);
        EXPECT_EQ(samples[k].index, 0);
        ASSERT_EQ(samples[k].strokes.size(), points[k].size());
        for (size_t s = 0; s < points[k].size(); ++s)
            EXPECT_EQ(samples[k].strokes[s].size(), points[k][s]);
    }
    EXPECT_EQ(samples[0].strokes[0][0].h, 559);
    EXPECT_EQ(samples[0].strokes[0][0].v, 921);
    EXPECT_EQ(samples[1].strokes[1][0].h, 400);
    EXPECT_EQ(samples[1].strokes[1][0].v, 752);
}

TEST(UjiReader, CountsRepeatedCharactersAsSecondIndexAndDropsEmptyStrokes)
{
    const std::string text = ".SEGMENT CHARACTER 0 ? \"a\"\r\n.PEN_DOWN\r\n 1 2\r\n.PEN_UP\r\n"
                             ".PEN_DOWN\n.PEN_UP\n"
                             ".SEGMENT CHARACTER 1 ? \"a\"\n.PEN_DOWN\n 3 4\n -5.5 6e2\n.PEN_UP\n"
                             " 99 99\n";   // a point outside any stroke is not read
    const parse_result<std::vector<uji_sample>> read = parse_uji(text, 4, "text");
    ASSERT_TRUE(read.ok()) << read.error->message;
    const std::vector<uji_sample>& samples = read.value;
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].index, 0);
    EXPECT_EQ(samples[0].strokes.size(), 1u);
    EXPECT_EQ(samples[1].index, 1);
    EXPECT_EQ(samples[1].writer, 4);
    ASSERT_EQ(samples[1].strokes.size(), 1u);
    ASSERT_EQ(samples[1].strokes[0].size(), 2u);
    EXPECT_EQ(samples[1].strokes[0][1].h, -5.5);
    EXPECT_EQ(samples[1].strokes[0][1].v, 600);
}

TEST(UjiReader, WriterNumberFromTheLastDigitsOfTheFileName)
{
    const struct {
        const char* path;
        int writer;
    } cases[] = {{"UJIpenchars-w07", 7}, {"data/UJIpenchars-w11", 11}, {"w3.txt", 3},
                 {"strokes.uji", 0}, {"dir9/strokes", 0}, {"w123456", 3456}};
    for (const auto& c : cases)
        EXPECT_EQ(uji_writer_from_name(c.path), c.writer) << c.path;
}

// One faulty line in an otherwise good file: "a" (drawing 0 of 'a', file drawing 0) and a
// second "a" (drawing 1 of 'a', file drawing 1), the fault on line 9 in the second one.
const std::string good_start = ".SEGMENT CHARACTER 0 ? \"a\"\n.PEN_DOWN\n 1 2\n 3 4\n.PEN_UP\n"
                               ".SEGMENT CHARACTER 1 ? \"a\"\n.PEN_DOWN\n 5 6\n";

struct fault_case {
    const char* name;
    std::string text;
    int line;
    int drawing;          // -1: the message names none
    std::string message;  // the whole line
};

void PrintTo(const fault_case& c, std::ostream* os)
{
    *os << c.name;
}

class UjiFaults : public testing::TestWithParam<fault_case> {};

TEST_P(UjiFaults, AreRefusedNamingTheFileTheLineAndTheDrawing)
{
    const fault_case& c = GetParam();
    const parse_result<std::vector<uji_sample>> read = parse_uji(c.text, 1, "w01.uji");
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error->file, "w01.uji");
    EXPECT_EQ(read.error->line, c.line);
    EXPECT_EQ(read.error->drawing, c.drawing);
    EXPECT_EQ(read.error->message, c.message);
}

// The message of a point line of the second "a" on line 9, and of a line outside any drawing.
std::string in_drawing(const std::string& point, const char* reason)
{
    return "bad UJI file w01.uji: line 9 (drawing 1 of 'a'): \"" + point + "\" " + reason;
}
const char* const NOT_FINITE = "is not two finite coordinates within +-1000000";
const char* const NOT_TWO = "is not two coordinates";
const std::string outside = "bad UJI file w01.uji: line ";

INSTANTIATE_TEST_SUITE_P(
    Lines, UjiFaults,
    testing::Values(
        fault_case{"nan", good_start + " nan 7\n", 9, 1, in_drawing(" nan 7", NOT_FINITE)},
        fault_case{"inf", good_start + " 7 inf\n", 9, 1, in_drawing(" 7 inf", NOT_FINITE)},
        fault_case{"minus_infinity", good_start + " -infinity 7\n", 9, 1,
                   in_drawing(" -infinity 7", NOT_FINITE)},
        fault_case{"1e300", good_start + " 1e300 7\n", 9, 1, in_drawing(" 1e300 7", NOT_FINITE)},
        fault_case{"overflowing_to_inf", good_start + " 5 -1e999\n", 9, 1,
                   in_drawing(" 5 -1e999", NOT_FINITE)},
        fault_case{"just_beyond_the_limit", good_start + " 1000000.5 0\n", 9, 1,
                   in_drawing(" 1000000.5 0", NOT_FINITE)},
        fault_case{"one_number", good_start + " 17\n", 9, 1, in_drawing(" 17", NOT_TWO)},
        fault_case{"three_numbers", good_start + " 1 2 3\n", 9, 1, in_drawing(" 1 2 3", NOT_TWO)},
        fault_case{"nul_byte_cut_from_the_message", good_start + std::string(" 1\0 2\n", 6), 9, 1,
                   in_drawing(" 1", NOT_TWO)},
        fault_case{"no_character", good_start + ".SEGMENT CHARACTER 2 ? \"\"\n", 9, -1,
                   outside + "9: no character in \".SEGMENT CHARACTER 2 ? \"\"\""},
        fault_case{"character_outside_the_set", good_start + ".SEGMENT CHARACTER 2 ? \"#\"\n", 9,
                   -1, outside + "9: character '#' is not one of 0-9, A-Z, a-z"},
        fault_case{"pen_down_first", ".COMMENT x\n.PEN_DOWN\n 1 2\n", 2, -1,
                   outside + "2: .PEN_DOWN before any .SEGMENT"}),
    [](const testing::TestParamInfo<fault_case>& info) { return std::string(info.param.name); });

TEST(UjiReader, CoordinatesAtTheLimitAreRead)
{
    const std::string text = ".SEGMENT CHARACTER 0 ? \"x\"\n.PEN_DOWN\n -1000000 1000000\n"
                             " 0.000001 -0\n";
    const parse_result<std::vector<uji_sample>> read = parse_uji(text, 0, "limit");
    ASSERT_TRUE(read.ok()) << read.error->message;
    ASSERT_EQ(read.value.size(), 1u);
    EXPECT_EQ(read.value[0].strokes[0][0].h, -PEN_COORDINATE_LIMIT);
    EXPECT_EQ(read.value[0].strokes[0][0].v, PEN_COORDINATE_LIMIT);
}

// Through the one whole-file read (platform/files.h): only a name with nothing behind it is
// missing; a dangling link, a path through a file, a folder and a FIFO are unreadable, each with
// its reason, and the FIFO is refused without waiting for a writer.
TEST(UjiReader, AFileThatCannotBeReadIsAnErrorNotAnEmptyFile)
{
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("UJIpenchars-w02"), ".SEGMENT CHARACTER 0 ? \"a\"\n"));
    ASSERT_EQ(symlink("nowhere", scratch.path("dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
        bool missing;
    } cases[] = {
        {scratch.path("missing"), "cannot open file " + scratch.path("missing"), true},
        {scratch.path("dangling"),
         "cannot read " + scratch.path("dangling") + ": it is a symbolic link to a file that does not exist",
         false},
        {scratch.path("UJIpenchars-w02/x"), "cannot read " + scratch.path("UJIpenchars-w02/x") + ": Not a directory",
         false},
        {scratch.dir, "cannot read " + scratch.dir + ": it is not a plain file", false},
        {scratch.path("fifo"), "cannot read " + scratch.path("fifo") + ": it is not a plain file", false}};
    for (const auto& c : cases) {
        // A read that waits on the FIFO is let go after 10 s (a writer comes and goes) and fails.
        auto reading = std::async(std::launch::async, [&c] { return read_uji_file(c.path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << ": the read waited for a writer";
            const int writer = open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        const parse_result<std::vector<uji_sample>> read = reading.get();
        ASSERT_FALSE(read.ok()) << c.path;
        EXPECT_EQ(read.error->line, 0);
        EXPECT_EQ(read.error->missing, c.missing) << c.path;
        EXPECT_EQ(read.error->message, c.message);
    }
    // An empty file is an empty list.
    ASSERT_TRUE(write_file(scratch.path("empty"), ""));
    const parse_result<std::vector<uji_sample>> empty = read_uji_file(scratch.path("empty"));
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value.empty());
}

}  // namespace
