// The character lookup and folded classes that scoring and the tools share, and the number
// lists of the tools' command lines. Expected values written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/characters.h"
#include "tools/common/choices.h"
#include "tools/common/ranges.h"
#include "scratch.h"

namespace {

TEST(Characters, IndexFollowsDigitsUpperThenLowerCase)
{
    // Several refused labels sit right at the edges of the letter ranges in ASCII: '@' comes just
    // before 'A', '[' just after 'Z' and '{' just after 'z', so a bound that is off by one shows
    // up.
    const struct {
        char label;
        int index;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {'a', 36}, {'z', 61},
                 {'\0', -1}, {'-', -1}, {'@', -1}, {'[', -1}, {'{', -1}, {' ', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(char_index(c.label), c.index) << "label " << static_cast<int>(c.label);
}

TEST(Characters, FoldedClassesJoinCaseAndZeroWithO)
{
    // Apart from case, only 0 moves to another class: 'l' folds to 'L', not to the digit it
    // resembles.
    const struct {
        char label;
        char folded;
    } cases[] = {{'0', 'O'}, {'o', 'O'}, {'O', 'O'}, {'a', 'A'}, {'A', 'A'}, {'z', 'Z'},
                 {'l', 'L'}, {'1', '1'}, {'5', '5'}, {'9', '9'}};
    for (const auto& c : cases)
        EXPECT_EQ(folded_label(c.label), c.folded) << "label " << c.label;
    // By index: 0 and o (36 + 14 = 50) fold to O (10 + 14 = 24), b (37) to B (11), 7 stays.
    EXPECT_EQ(folded_index(0), 24);
    EXPECT_EQ(folded_index(50), 24);
    EXPECT_EQ(folded_index(37), 11);
    EXPECT_EQ(folded_index(7), 7);
    // 35 classes: 10 digits less the 0, and 26 letters.
    std::vector<bool> seen(62, false);
    // Counts each folded index the first time it appears, which gives the number of distinct
    // classes.
    int classes = 0;
    for (int c = 0; c < 62; ++c)
        if (!seen[folded_index(c)]) {
            seen[folded_index(c)] = true;
            ++classes;
        }
    EXPECT_EQ(classes, 35);
}

TEST(Ranges, NumbersAndInclusiveRangesInItemOrder)
{
    // Items are expanded in the order given, not sorted. A descending range such as 4-2 yields
    // nothing and is no error. In -3--1 the first minus is a sign, the second the separator and
    // the third a sign again.
    const struct {
        std::vector<std::string> items;
        std::vector<int> numbers;
    } cases[] = {{{"7-11", "3"}, {7, 8, 9, 10, 11, 3}},
                 {{"5-5", "0"}, {5, 0}},
                 {{"4-2"}, {}},
                 {{}, {}},
                 {{"-3--1"}, {-3, -2, -1}}};
    for (const auto& c : cases) {
        const parse_result<std::vector<int>> got = parse_ranges(c.items);
        // ASSERT ends the test on failure, so value is compared only after a success; the error is
        // read only when the check fails.
        ASSERT_TRUE(got.ok()) << got.error->message;
        EXPECT_EQ(got.value, c.numbers);
    }
}

TEST(Ranges, AnItemWithoutANumberOrARangeTooLongIsRefused)
{
    // The good 3 before w7 does not save the list. 2147483647 is the largest 32-bit int, so the
    // bound itself fits and it is the length of the range that is refused.
    const struct {
        std::vector<std::string> items;
        const char* message;
    } cases[] = {{{"3", "w7"}, "bad number or range \"w7\""},
                 {{"1-2147483647"}, "range \"1-2147483647\" is too long"}};
    for (const auto& c : cases) {
        const parse_result<std::vector<int>> got = parse_ranges(c.items);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error->message, c.message);
    }
}

TEST(ChoicesFile, LinesWithAndWithoutCountsCommentsAndBlankLines)
{
    const scratch_folder scratch;
    const std::string path = scratch.path("choices");
    // Five lines with three choices: the header comment and the blank line are dropped, leading
    // spaces are skipped, and the word after the count 7 is ignored. The # ends the second choice
    // before any count, so its count reads as 0.
    ASSERT_TRUE(write_file(path, "# header\n0 uji:5:0 141\n\n  A font:futural   # comment\n"
                                 "z uji:11:1 7 trailing\n"));
    const parse_result<std::vector<choice_line>> read = read_choice_lines(path, false);
    ASSERT_TRUE(read.ok()) << read.error->message;
    const std::vector<choice_line>& lines = read.value;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, '0');
    EXPECT_EQ(lines[0].source, "uji:5:0");
    EXPECT_EQ(lines[0].count, 141);
    EXPECT_EQ(lines[1].label, 'A');
    EXPECT_EQ(lines[1].source, "font:futural");
    EXPECT_EQ(lines[1].count, 0);
    EXPECT_EQ(lines[2].count, 7);
}

// Every malformed line is refused with the file and its line; the message is the one line the
// tools print.
TEST(ChoicesFile, MalformedLinesAreRefusedNamingTheFileAndTheLine)
{
    const struct {
        const char* text;
        bool count_required;
    } cases[] = {{"a uji:1:0 5\nab uji:1:0 5\n", false},   // two characters
                 {"a uji:1:0 5\n- uji:1:0 5\n", false},    // not one of 0-9, A-Z, a-z
                 {"a uji:1:0 5\nb\n", false},              // no source
                 {"a uji:1:0 5\nb uji:1:0 x\n", false},    // a count that is no number
                 {"a uji:1:0 5\nb uji:1:0 5x\n", false},   // nor a whole one
                 {"a uji:1:0 5\nb uji:1:0 -3\n", false},   // a negative count
                 {"a uji:1:0 5\nb uji:1:0 99999999999\n", false},   // beyond int
                 {"a uji:1:0 5\nb uji:1:0\n", true}};      // no count where one is needed
    for (const auto& c : cases) {
        const parse_result<std::vector<choice_line>> got =
            parse_choices(c.text, "my.choices", c.count_required);
        ASSERT_FALSE(got.ok()) << c.text;
        EXPECT_EQ(got.error->file, "my.choices");
        EXPECT_EQ(got.error->line, 2) << c.text;
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(got.error->message.rfind("bad choices file my.choices: line 2 is \"", 0), 0u)
            << got.error->message;
        EXPECT_EQ(got.error->message.find('\n'), std::string::npos) << got.error->message;
    }
}

TEST(ChoicesFile, AFileThatCannotBeReadIsAnErrorNotAnEmptyList)
{
    const scratch_folder scratch;
    for (const std::string& path : {scratch.path("missing"), scratch.dir}) {
        const parse_result<std::vector<choice_line>> got = read_choice_lines(path, false);
        ASSERT_FALSE(got.ok()) << path;
        EXPECT_EQ(got.error->line, 0);
        EXPECT_NE(got.error->message.find(path), std::string::npos) << got.error->message;
    }
}

// The shipped choices files parse whole.
TEST(ChoicesFile, TheShippedChoicesFilesParse)
{
    for (const char* name : {"numeng.choices", "numeng-multi.choices"}) {
        const parse_result<std::vector<choice_line>> got =
            read_choice_lines(std::string(SCRIPTS_FOLDER) + "/" + name, true);
        ASSERT_TRUE(got.ok()) << got.error->message;
        // The lines must come in whole blocks of 62, the number of characters. An empty list would
        // pass as well, since 0 % 62 is 0, hence the separate check below.
        EXPECT_EQ(got.value.size() % 62, 0u) << name;
        EXPECT_FALSE(got.value.empty()) << name;
    }
}

}  // namespace
