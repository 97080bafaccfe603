// Candidate ranking: places per energy, weighted rank sums, the best three.
#include <algorithm>

#include "decision/ranking.h"
#include "support.h"

namespace {

void fill_energies(recogniser& r, int count, float value)
{
    r.char_count = count;
    for (int c = 0; c < count; ++c)
        for (int e = 0; e < 9; ++e)
            r.char_energy[c][e] = value;
}

}  // namespace

TEST(Ranking, NoCharacterScoredGivesTheFirstThree)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    fill_energies(r, 62, 10000.0f);
    r.print_run_lines = false;
    rank_candidates(r);
    for (int c = 0; c < 62; ++c)
        EXPECT_EQ(r.total_rank[c], 15 * c);
    EXPECT_EQ(r.min_char[0], 0);
    EXPECT_EQ(r.min_char[1], 1);
    EXPECT_EQ(r.min_char[2], 2);
}

TEST(Ranking, GlobalEnergiesWeighThreeTimes)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // Character 5 is best in the three global energies and last in the six others: 366.
    // Character 7 is at place 10 in all nine: 150, and comes first of the two.
    r.char_count = 62;
    for (int c = 0; c < 62; ++c)
        for (int e = 0; e < 9; ++e)
            r.char_energy[c][e] = 100.0f + static_cast<float>(c);
    for (int e = 0; e < 9; ++e) {
        r.char_energy[5][e] = e < 3 ? 0.0f : 1000.0f;
        r.char_energy[7][e] = e < 3 ? 110.5f : 111.5f;  // behind 5, 0-4, 6, 8-10 or 0-4, 6, 8-11
    }
    r.print_run_lines = false;
    rank_candidates(r);
    EXPECT_EQ(r.total_rank[5], 366);
    EXPECT_EQ(r.total_rank[7], 150);
    int32_t* end = r.min_char + 62;
    EXPECT_LT(std::find(r.min_char, end, 7), std::find(r.min_char, end, 5));
}

TEST(Ranking, TiesGoToTheLowerIndexAndUnscoredStayInOrder)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    r.char_count = 5;
    const float rows[5][9] = {
        {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000},  // not scored
        {2, 2, 2, 2, 2, 2, 20000, 2, 2},        // a topology energy above 10000
        {2, 2, 2, 2, 2, 2, 1, 2, 2},
        {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000},
        {1, 1, 1, 1, 1, 1, 1, 1, 1},
    };
    for (int c = 0; c < 5; ++c)
        for (int e = 0; e < 9; ++e)
            r.char_energy[c][e] = rows[c][e];
    r.print_run_lines = false;
    rank_candidates(r);
    // Column 6: 2 and 4 share 1 (2 first), then the unscored 0 and 3, then 1 with 20000.
    const int column6[5] = {2, 4, 0, 3, 1};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(r.energy_order[p][6], column6[p]) << p;
    EXPECT_EQ(r.char_energy[4][6], 20000.0f);  // sorted in place
    // Column 0: 4, then 1 and 2 tied (1 first), then 0 and 3.
    const int column0[5] = {4, 1, 2, 0, 3};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(r.energy_order[p][0], column0[p]) << p;
    EXPECT_EQ(r.total_rank[1], 1 * 14 + 4);
    EXPECT_EQ(r.total_rank[2], 2 * 14 + 0);
    EXPECT_EQ(r.min_char[0], 4);
    EXPECT_EQ(r.min_char[1], 1);
    EXPECT_EQ(r.min_char[2], 2);
}

TEST(Ranking, EqualRankSumsKeepCharacterOrder)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // Orders per column: global 2 1 0, local 1 2 0, topology 1 0 2: sums 27, 9, 9.
    const int orders[3][3] = {{2, 1, 0}, {1, 2, 0}, {1, 0, 2}};
    r.char_count = 3;
    for (int e = 0; e < 9; ++e)
        for (int p = 0; p < 3; ++p)
            r.char_energy[orders[e / 3][p]][e] = static_cast<float>(p + 1);
    r.print_run_lines = false;
    rank_candidates(r);
    EXPECT_EQ(r.total_rank[0], 27);
    EXPECT_EQ(r.total_rank[1], 9);
    EXPECT_EQ(r.total_rank[2], 9);
    EXPECT_EQ(r.min_char[0], 1);
    EXPECT_EQ(r.min_char[1], 2);
    EXPECT_EQ(r.min_char[2], 0);
}
