// glyphon-samples as a program: a record of more points than the recogniser reads is refused
// when it is asked for, with one line and status 255, and no sample file is written; a record
// of exactly MAX_POINT points is written and read back by the recogniser's reader. A medians
// file with a bad line is refused the same way.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "recognition/sample_file.h"
#include "recognition/state.h"
#include "scratch.h"

namespace {

struct count_case {
    const char* name;
    const char* choices;   // the choices file
    const char* medians;   // the medians file, or "" for none
    bool written;          // whether the sample file is made
};

void PrintTo(const count_case& c, std::ostream* os)
{
    *os << c.name;
}

class SamplesPointCount : public testing::TestWithParam<count_case> {};

TEST_P(SamplesPointCount, RefusesMoreThanTheRecogniserReads)
{
    const count_case& c = GetParam();
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("choices"), c.choices));
    std::string command = std::string(GLYPHON_SAMPLES) + " --any-order --choices " +
                          scratch.path("choices") + " --uji " + TOOLS_TEST_DATA +
                          "/UJIpenchars-w01-excerpt -o " + scratch.path("out.pos");
    if (*c.medians != '\0') {
        ASSERT_TRUE(write_file(scratch.path("medians"), c.medians));
        command += " --medians " + scratch.path("medians");
    }
    command += " >" + scratch.path("stdout") + " 2>" + scratch.path("stderr");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string out = read_file(scratch.path("stdout"));
    if (c.written) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        sample_set set;
        std::string error;
        ASSERT_TRUE(read_sample_set(scratch.path("out.pos").c_str(), set, error)) << error;
        EXPECT_EQ(set.fault, "");
        const std::unique_ptr<recogniser> state(new recogniser);
        recogniser& r = *state;
        read_sample(r, set, 0, 0);
        EXPECT_EQ(r.sample_count, MAX_POINT);
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 255);
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
        EXPECT_NE(out.find("1800"), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(scratch.path("out.pos")));
    }
}

// 2.24 x 804 = 1800.96, rounded 1801; 2.24 x 803.5 = 1799.84, rounded 1800.
INSTANTIATE_TEST_SUITE_P(
    Counts, SamplesPointCount,
    testing::Values(count_case{"given_1801", "i uji:1:0 1801\n", "", false},
                    count_case{"given_1800", "i uji:1:0 1800\n", "", true},
                    count_case{"median_1801", "i uji:1:0\n", "i 804\n", false},
                    count_case{"median_1800", "i uji:1:0\n", "i 803.5\n", true},
                    count_case{"median_overflowing_int", "i uji:1:0\n", "i 1e12\n", false}),
    [](const testing::TestParamInfo<count_case>& info) { return std::string(info.param.name); });

// A medians file is read whole or refused: a line that is not one character and a finite median
// above 0 ends the program with one line naming it, where it once ended the reading there and
// left the characters after it to --count or to "no count".
TEST(SamplesMedians, ALineThatIsNotACharacterAndAMedianIsRefused)
{
    const scratch_folder scratch;
    ASSERT_TRUE(write_file(scratch.path("choices"), "i uji:1:0\n"));
    for (const char* line : {"i nan", "i inf", "i 0", "i -3", "ii 5", "# 5", "i 5 6", "i 5x"}) {
        ASSERT_TRUE(write_file(scratch.path("medians"), std::string("j 40\n") + line + "\n"));
        const std::string command =
            std::string(GLYPHON_SAMPLES) + " --any-order --count 30 --choices " +
            scratch.path("choices") + " --uji " + TOOLS_TEST_DATA +
            "/UJIpenchars-w01-excerpt --medians " + scratch.path("medians") + " -o " +
            scratch.path("out.pos") + " >" + scratch.path("stdout") + " 2>/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 255) << line;
        EXPECT_EQ(read_file(scratch.path("stdout")),
                  "bad medians file " + scratch.path("medians") + ": line 2 is \"" + line +
                      "\", not \"C MEDIAN\"\n");
        EXPECT_FALSE(std::filesystem::exists(scratch.path("out.pos"))) << line;
    }
}

}  // namespace
