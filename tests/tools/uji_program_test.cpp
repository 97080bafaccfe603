// glyphon-stream and glyphon-samples on a UJI writer file with a coordinate that is not finite
// or is absurdly large: each program refuses the file with its one line, naming the file, the
// line and the drawing, and status 255, and writes nothing. (Converted to pixels and grid points
// such coordinates were undefined behaviour; the stream came out with a blank or garbled image.)
// The same file with ordinary coordinates makes its image and its sample. And glyphon-stream
// --show takes its labels through the labels reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch.h"

namespace {

struct coordinate_case {
    const char* name;
    const char* point;   // the second point of the drawing's stroke
    bool accepted;
};

void PrintTo(const coordinate_case& c, std::ostream* os)
{
    *os << c.name;
}

struct program_run {
    int status;
    std::string out;
};

program_run run(const std::string& command, const scratch_folder& scratch)
{
    const int status = std::system((command + " >" + scratch.path("stdout") + " 2>" +
                                    scratch.path("stderr"))
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(scratch.path("stdout"))};
}

class UjiCoordinates : public testing::TestWithParam<coordinate_case> {};

TEST_P(UjiCoordinates, RefusedWithOneLineUnlessFiniteAndWithinTheLimit)
{
    const coordinate_case& c = GetParam();
    const scratch_folder scratch;
    const std::string uji = scratch.path("UJIpenchars-w03");
    ASSERT_TRUE(write_file(uji, std::string(".SEGMENT CHARACTER 0 ? \"a\"\n.PEN_DOWN\n 10 20\n") +
                                    c.point + "\n 30 5\n.PEN_UP\n"));
    ASSERT_TRUE(write_file(scratch.path("choices"), "a uji:3:0 30\n"));
    const struct {
        std::string command;
        std::string output;
    } programs[] = {
        {std::string(GLYPHON_STREAM) + " --uji " + uji + " -o " + scratch.path("a.img"),
         scratch.path("a.img")},
        {std::string(GLYPHON_SAMPLES) + " --any-order --choices " + scratch.path("choices") +
             " --uji " + uji + " -o " + scratch.path("a.pos"),
         scratch.path("a.pos")}};
    for (const auto& p : programs) {
        const program_run r = run(p.command, scratch);
        if (c.accepted) {
            EXPECT_EQ(r.status, 0) << p.command << "\n" << r.out;
            EXPECT_TRUE(std::filesystem::exists(p.output)) << p.command;
            continue;
        }
        EXPECT_EQ(r.status, 255) << p.command;
        EXPECT_EQ(r.out, "bad UJI file " + uji + ": line 4 (drawing 0 of 'a'): \"" + c.point +
                             "\" is not two finite coordinates within +-1000000\n")
            << p.command;
        EXPECT_FALSE(std::filesystem::exists(p.output)) << p.command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, UjiCoordinates,
    testing::Values(coordinate_case{"nan", " nan 7", false},
                    coordinate_case{"inf", " 15 inf", false},
                    coordinate_case{"minus_inf", " -inf 7", false},
                    coordinate_case{"huge", " 1e300 7", false},
                    coordinate_case{"beyond_the_limit", " 15 -2000000", false},
                    coordinate_case{"ordinary", " 15 7", true},
                    coordinate_case{"at_the_limit", " 1000000 -1000000", true}),
    [](const testing::TestParamInfo<coordinate_case>& info) {
        return std::string(info.param.name);
    });

// glyphon-stream --show reads the stream's labels for the captions with the one labels reader
// (glyphon-batch's rules): a file it cannot parse is refused with that reader's line.
TEST(StreamShow, LabelsAreReadByTheLabelsReader)
{
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("two.img"), std::string(2 * 1800, '\0')));
    const struct {
        const char* labels;
        int status;
        std::string out;
    } cases[] = {{"a\n\n", 0, ""},
                 {"a\nbad\n", 255,
                  "bad labels file " + scratch.path("labels") +
                      ": line 2 is \"bad\", not one character of 0-9, A-Z, a-z\n"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(write_file(scratch.path("labels"), c.labels));
        const program_run r = run(std::string(GLYPHON_STREAM) + " --show " +
                                      scratch.path("two.img") + " --labels " +
                                      scratch.path("labels") + " --sheet " + scratch.path("s.png"),
                                  scratch);
        EXPECT_EQ(r.status, c.status) << c.labels;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(std::filesystem::exists(scratch.path("s.png")), c.status == 0) << c.labels;
        std::filesystem::remove(scratch.path("s.png"));
    }
}

// An image stream that cannot be read whole (a folder, one not there) is refused with its line,
// and no sheet is written; a readable one of whole images is shown.
TEST(StreamShow, AStreamThatCannotBeReadIsRefusedNotShownEmpty)
{
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("two.img"), std::string(2 * 1800, '\0')));
    std::filesystem::create_directory(scratch.path("folder.img"));
    const struct {
        const char* stream;
        int status;
    } cases[] = {{"two.img", 0}, {"folder.img", 255}, {"none.img", 255}};
    for (const auto& c : cases) {
        const program_run r = run(std::string(GLYPHON_STREAM) + " --show " + scratch.path(c.stream) +
                                      " --sheet " + scratch.path("s.png"),
                                  scratch);
        EXPECT_EQ(r.status, c.status) << c.stream;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "cannot read image stream " + scratch.path(c.stream) +
                                 " (missing, or not a whole number of images)\n");
        }
        EXPECT_EQ(std::filesystem::exists(scratch.path("s.png")), c.status == 0) << c.stream;
        std::filesystem::remove(scratch.path("s.png"));
    }
}

}  // namespace
