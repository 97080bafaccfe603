// The character lookup and folded classes that scoring and the tools share, and the number
// lists of the tools' command lines. Expected values written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/characters.h"
#include "tools/common/ranges.h"

namespace {

TEST(Characters, IndexFollowsDigitsUpperThenLowerCase)
{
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
    EXPECT_EQ(parse_ranges({"7-11", "3"}), (std::vector<int>{7, 8, 9, 10, 11, 3}));
    EXPECT_EQ(parse_ranges({"5-5", "0"}), (std::vector<int>{5, 0}));
    EXPECT_EQ(parse_ranges({"4-2"}), std::vector<int>{});
    EXPECT_EQ(parse_ranges({}), std::vector<int>{});
}

TEST(RangesDeathTest, AnItemWithoutANumberEndsTheProgram)
{
    EXPECT_EXIT(parse_ranges({"3", "w7"}), testing::ExitedWithCode(255), "");
}

}  // namespace
