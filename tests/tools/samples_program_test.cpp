// glyphon-samples as a program: a record of more points than the recogniser reads is refused
// when it is asked for, with one line and status 255, and no sample file is written; a record
// of exactly MAX_POINT points is written and read back by the recogniser's reader. A medians
// file with a bad line is refused the same way. Variants (--variants, SOURCE@VARIANT): the same
// bytes every run, the records first and then each variant's, a bad variant refused with one line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// glyphon-samples on the excerpt's i and j (40 points each) with these extra arguments: its
// status and first line of output; the sample file is out.pos in the folder.
int run_samples(const scratch_folder& scratch, const std::string& choices, const std::string& extra,
                std::string& out)
{
    EXPECT_TRUE(write_file(scratch.path("choices"), choices));
    const std::string command = std::string(GLYPHON_SAMPLES) + " --any-order --choices " +
                                scratch.path("choices") + " --uji " + TOOLS_TEST_DATA +
                                "/UJIpenchars-w01-excerpt -o " + scratch.path("out.pos") + " " +
                                extra + " >" + scratch.path("stdout") + " 2>&1";
    const int status = std::system(command.c_str());
    out = read_file(scratch.path("stdout"));
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
}

int32_t word_at(const std::string& bytes, size_t at)
{
    uint32_t w = 0;
    for (int k = 3; k >= 0; --k)
        w = w << 8 | static_cast<unsigned char>(bytes[at + k]);
    return static_cast<int32_t>(w);
}

std::vector<std::string> records_of(const std::string& bytes)
{
    std::vector<std::string> records;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint32_t count = static_cast<uint32_t>(word_at(bytes, at));
        records.push_back(bytes.substr(at, 4 + 8 * static_cast<size_t>(count)));
        at += 4 + 8 * static_cast<size_t>(count);
    }
    return records;
}

// The covariance of a record's rows (downwards) and columns (rightwards), in grid units squared.
double row_column_covariance(const std::string& record)
{
    const int32_t n = word_at(record, 0);
    double sx = 0, sy = 0, sxy = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double x = word_at(record, 4 + 8 * k), y = word_at(record, 8 + 8 * k);
        sx += x;
        sy += y;
        sxy += x * y;
    }
    return sxy / n - (sx / n) * (sy / n);
}

TEST(SamplesVariants, TheRecordsThenEachVariantsRecordsTheSameEveryRun)
{
    const scratch_folder scratch;
    const std::string choices = "i uji:1:0 40\nj uji:1:0 40\n";
    const std::string variants = "--variants shear:0.3,rotate:-10+aspect:0.8";
    std::string out;
    ASSERT_EQ(run_samples(scratch, choices, "", out), 0) << out;
    const std::vector<std::string> plain = records_of(read_file(scratch.path("out.pos")));
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(run_samples(scratch, choices, variants, out), 0) << out;
    const std::string first = read_file(scratch.path("out.pos"));
    ASSERT_EQ(run_samples(scratch, choices, variants, out), 0) << out;
    EXPECT_EQ(read_file(scratch.path("out.pos")), first) << "deterministic";
    const std::vector<std::string> varied = records_of(first);
    ASSERT_EQ(varied.size(), 6u);
    EXPECT_EQ(varied[0], plain[0]);
    EXPECT_EQ(varied[1], plain[1]);
    for (size_t k = 2; k < 6; ++k) {
        EXPECT_EQ(varied[k].size(), plain[k % 2].size()) << "record " << k << ": its original's count";
        EXPECT_NE(varied[k], plain[k % 2]) << "record " << k << " is varied";
    }
    EXPECT_NE(varied[2], varied[4]);
    // The same variant named in the choices file gives the same record.
    ASSERT_EQ(run_samples(scratch, "j uji:1:0@rotate:-10+aspect:0.8 40\n", "", out), 0) << out;
    EXPECT_EQ(read_file(scratch.path("out.pos")), varied[5]);
    // shear:0.3 moves the ink below the middle rightwards: the column grows more with the row.
    EXPECT_GT(row_column_covariance(varied[2]), row_column_covariance(plain[0]) + 100);
}

struct bad_variant {
    const char* name;
    const char* choices;
    const char* option;     // --variants' value, or nullptr
    const char* message;    // the one line printed
};

void PrintTo(const bad_variant& c, std::ostream* os)
{
    *os << c.name;
}

class SamplesBadVariant : public testing::TestWithParam<bad_variant> {};

TEST_P(SamplesBadVariant, IsRefusedWithOneLineAndNoFile)
{
    const bad_variant& c = GetParam();
    const scratch_folder scratch;
    std::string out;
    const std::string extra = c.option != nullptr ? std::string("--variants '") + c.option + "'" : "";
    EXPECT_EQ(run_samples(scratch, c.choices, extra, out), 255);
    EXPECT_EQ(out, std::string(c.message) + "\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path("out.pos")));
}

INSTANTIATE_TEST_SUITE_P(
    Values, SamplesBadVariant,
    testing::Values(
        bad_variant{"shear_too_far", "i uji:1:0 40\n", "shear:1.5",
                    "bad variant \"shear:1.5\": shear 1.5 is outside -1 .. 1"},
        bad_variant{"rotate_too_far", "i uji:1:0 40\n", "rotate:-46",
                    "bad variant \"rotate:-46\": rotate -46 is outside -45 .. 45"},
        bad_variant{"aspect_zero", "i uji:1:0 40\n", "aspect:0",
                    "bad variant \"aspect:0\": aspect 0 is outside 0.5 .. 2"},
        bad_variant{"not_a_number", "i uji:1:0 40\n", "shear:0.2x",
                    "bad variant \"shear:0.2x\": \"0.2x\" is not a number"},
        bad_variant{"no_amount", "i uji:1:0 40\n", "shear:",
                    "bad variant \"shear:\": \"\" is not a number"},
        bad_variant{"unknown_kind", "i uji:1:0 40\n", "tilt:3",
                    "bad variant \"tilt:3\": \"tilt:3\" is not KIND:AMOUNT with KIND shear, "
                    "rotate or aspect"},
        bad_variant{"empty_step", "i uji:1:0 40\n", "shear:0.2+",
                    "bad variant \"shear:0.2+\": \"\" is not KIND:AMOUNT with KIND shear, "
                    "rotate or aspect"},
        bad_variant{"empty_in_list", "i uji:1:0 40\n", "shear:0.2,",
                    "bad variant \"\": empty (give KIND:AMOUNT, KIND shear, rotate or aspect)"},
        bad_variant{"in_the_choices", "i uji:1:0@aspect:3 40\n", nullptr,
                    "i: bad variant \"aspect:3\": aspect 3 is outside 0.5 .. 2"}),
    [](const testing::TestParamInfo<bad_variant>& info) { return std::string(info.param.name); });

}  // namespace
