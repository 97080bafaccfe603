// The energy summary and the three energy checks.
#include <algorithm>
#include <cmath>
#include <string>

#include "energy/energy.h"
#include "support.h"

namespace {

struct summary { float all, third, tenth; };

summary summarise(recogniser& r, const std::vector<float>& terms)
{
    std::copy(terms.begin(), terms.end(), r.energy_term);
    summary s{};
    EXPECT_TRUE(energy_summary(r, static_cast<int32_t>(terms.size()), "test", &s.all, &s.third, &s.tenth))
        << r.error;
    return s;
}

using energy_check = bool (*)(recogniser&, float*, float*, float*);

summary run_check(recogniser& r, energy_check check)
{
    summary s{-1, -1, -1};
    EXPECT_TRUE(check(r, &s.all, &s.third, &s.tenth)) << r.error;
    return s;
}

// The line of a check that fails, or "" when it does not.
std::string failure_of(recogniser& r, energy_check check)
{
    r.error.clear();
    summary s{-1, -1, -1};
    return check(r, &s.all, &s.third, &s.tenth) ? "" : r.error;
}

}  // namespace

TEST(EnergySummary, MeansOfAllTermsTopThirdAndTopTenth)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    const struct { const char* name; std::vector<float> terms; summary want; } cases[] = {
        {"one term", {2.5f}, {2.5f, 2.5f, 2.5f}},
        {"two terms", {1.0f, 3.0f}, {2.0f, 3.0f, 3.0f}},
        {"zeros and a five", {0.0f, 0.0f, 5.0f}, {5.0f / 3.0f, 2.5f, 5.0f}},
        {"one to ten shuffled", {3, 9, 1, 10, 5, 2, 8, 4, 7, 6}, {5.5f, 8.5f, 9.5f}},
        {"all zero", {0, 0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {"repeated equal terms", {4, 4, 1, 4, 4, 4}, {3.5f, 4.0f, 4.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const summary s = summarise(r, c.terms);
        EXPECT_EQ(s.all, c.want.all);
        EXPECT_EQ(s.third, c.want.third);
        EXPECT_EQ(s.tenth, c.want.tenth);
    }
}

TEST(EnergySummary, SumsInSinglePrecisionLargestFirst)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // 1e8 and six terms of 4: in float every 4 is lost (1e8 + 4 rounds back to 1e8, float steps
    // being 8 there), so the mean is 1e8 / 7 = 14285714.29, rounded to 14285714; a double sum
    // would give 100000024 / 7 = 14285717.7.
    const summary big = summarise(r, {1e8f, 4, 4, 4, 4, 4, 4});
    EXPECT_EQ(big.all, 14285714.0f);
    // (37 k) mod 101 for k = 1 .. 100 is 1 .. 100 shuffled: s3 = 34 and s10 = 11 of the largest,
    // 100 .. 67 (sum 2839) and 100 .. 90 (sum 1045).
    std::vector<float> hundred;
    for (int k = 1; k <= 100; ++k)
        hundred.push_back(static_cast<float>((k * 37) % 101));
    const summary h = summarise(r, hundred);
    EXPECT_EQ(h.all, 50.5f);
    EXPECT_EQ(h.third, 83.5f);
    EXPECT_EQ(h.tenth, 95.0f);
}

// Thirty points whose rest positions are exact in float: rows 0 and 255 (mean 127.5, extent
// 256), columns 17 j and 255 - 17 j (mean 127.5, extent 256).
point_list exact_thirty()
{
    point_list points;
    for (int j = 0; j < 15; ++j) {
        points.push_back({0, 17 * j});
        points.push_back({255, 255 - 17 * j});
    }
    return points;
}

TEST(EnergyGlobal, TermsAreSquaredMovesFromRest)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    load_sample(r, exact_thirty());
    const summary rest = run_check(r, check_energy_global1);
    EXPECT_EQ(rest.all, 0.0f);
    EXPECT_EQ(rest.third, 0.0f);

    // Point 4 (row 0, column 34: rest -0.498046875, -0.3653...) moved by 0.5 rows: term 0.25,
    // the other 29 terms 0; s3 = 11, s10 = 4.
    r.sample_point[4].tx += 0.5f;
    const summary one = run_check(r, check_energy_global1);
    EXPECT_EQ(r.energy_term[4], 0.25f);
    EXPECT_EQ(one.all, static_cast<float>(0.25 / 30));
    EXPECT_EQ(one.third, static_cast<float>(0.25 / 11));
    EXPECT_EQ(one.tenth, 0.0625f);

    // Every point shifted by (0.25, -0.125): every term 0.0625 + 0.015625.
    load_sample(r, exact_thirty());
    for (int k = 0; k < 30; ++k) {
        r.sample_point[k].tx += 0.25f;
        r.sample_point[k].ty -= 0.125f;
    }
    const summary shifted = run_check(r, check_energy_global1);
    EXPECT_EQ(shifted.all, 0.078125f);
    EXPECT_EQ(shifted.third, 0.078125f);
    EXPECT_EQ(shifted.tenth, 0.078125f);
}

TEST(EnergyGlobal, RestIsRecomputedInDoubleNotReadBack)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // Rest positions that float cannot hold (extents 291 and 204): untrained, each term is the
    // square of the float rounding of the stored rest position, at most (2^-25)^2 per
    // coordinate, and not all 0, as they would be were the rounded rest read back.
    point_list thirty;
    for (int k = 0; k < 30; ++k)
        thirty.push_back({10 * k, 7 * k});
    load_sample(r, thirty);
    run_check(r, check_energy_global1);
    float largest = 0;
    for (int k = 0; k < 30; ++k) {
        EXPECT_LE(r.energy_term[k], std::ldexp(2.0f, -50)) << k;
        largest = std::max(largest, r.energy_term[k]);
    }
    EXPECT_GT(largest, 0.0f);
}

TEST(EnergyLocal, ClustersLinkWithinTwentyGridUnits)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    struct link_case { const char* name; point_list points; bool one_cluster; };
    const link_case cases[] = {
        {"distance 20 links", {{0, 0}, {20, 0}}, true},
        {"squared distance 401 does not", {{0, 0}, {20, 1}}, false},
        {"same position links", {{5, 5}, {5, 5}}, true},
        {"chain of 15-unit steps", {{0, 0}, {15, 0}, {30, 0}, {45, 0}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_sample(r, c.points);
        r.sample_point[0].tx += 0.5f;  // bend: only the first point moves
        const summary s = run_check(r, check_energy_local);
        // A point alone in its cluster has a term of 0; in a cluster the move bends it.
        if (c.one_cluster)
            EXPECT_GT(s.all, 0.0f);
        else
            EXPECT_EQ(s.all, 0.0f);
    }
}

TEST(EnergyLocal, ShiftedClusterCostsNothingAndTermsFollowClusters)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    load_sample(r, {{0, 0}, {100, 100}, {10, 0}});
    for (int j = 0; j < 3; ++j)
        r.sample_point[j].tx += 0.375f;  // shifts every cluster as a whole
    EXPECT_NEAR(run_check(r, check_energy_local).all, 0.0, 1e-12);

    // Points 0 and 2 form the first cluster, point 1 the second: terms 0, 2, then 1.
    load_sample(r, {{0, 0}, {100, 100}, {10, 0}});
    r.sample_point[0].tx += 0.5f;
    r.sample_point[1].tx += 0.5f;
    run_check(r, check_energy_local);
    EXPECT_GT(r.energy_term[0], 0.0f);
    EXPECT_FLOAT_EQ(r.energy_term[1], r.energy_term[0]);  // point 2 bent by the same amount
    EXPECT_EQ(r.energy_term[2], 0.0f);                // point 1, alone
}

TEST(EnergyTopology, DirectionClasses)
{
    const struct { float dr, dc; int want; } table[] = {
        {0, 5, 1}, {0, -5, 0}, {5, 0, 3}, {-5, 0, 2}, {5, 5, 1},
        {5, -5, 0}, {6, 5, 3}, {-6, -5, 2}, {0, 0, 3},
    };
    for (const auto& row : table)
        EXPECT_EQ(direction_of(row.dr, row.dc), row.want) << row.dr << ", " << row.dc;
}

TEST(EnergyTopology, TermsCompareRestAndMappedNeighbours)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // Input frame equal to the sample grid: mapped position = extent * t + mean.
    auto as_input = [&r] {
        r.input_extent_x = r.sample_extent_x;
        r.input_extent_y = r.sample_extent_y;
        r.input_mean_x = r.sample_mean_x;
        r.input_mean_y = r.sample_mean_y;
    };

    // Two points at one position: each the other's rest neighbour in class 3 (down) at
    // distance 0. Point 1 is mapped a little below point 0, so point 0's mapped search finds
    // it (term 0) while point 1 finds nothing below it (term 324).
    load_sample(r, {{50, 50}, {50, 50}});
    as_input();
    r.sample_point[1].tx += 0.001f;
    summary s = run_check(r, check_energy_topology);
    EXPECT_EQ(r.energy_term[0], 0.0f);
    EXPECT_EQ(r.energy_term[1], 324.0f);
    EXPECT_EQ(s.all, 162.0f);

    // A rest neighbour 20 units to the right whose mapped position is 15 pixels away: 324.
    load_sample(r, {{50, 50}, {50, 70}});
    as_input();
    r.sample_point[1].ty = static_cast<float>((65.0 - r.sample_mean_y) / r.sample_extent_y);
    r.sample_point[0].ty = static_cast<float>((50.0 - r.sample_mean_y) / r.sample_extent_y);
    s = run_check(r, check_energy_topology);
    EXPECT_EQ(s.all, 324.0f);

    // Squared distance 401: no rest neighbour at all, so no term, and the check cannot divide.
    load_sample(r, {{50, 50}, {70, 51}});
    as_input();
    EXPECT_EQ(failure_of(r, check_energy_topology), "divide by 0 : count1 in check_energy_topology\n");
}

TEST(EnergyTopology, DifferentNeighbourGivesItsSquaredGridDistance)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // Points in a row at columns 0, 10, 20. Trained so that point 2 maps next to point 0 on
    // its right, nearer than point 1: point 0's "right" term is (0-0)^2 + (10-20)^2 = 100.
    load_sample(r, {{50, 0}, {50, 10}, {50, 20}});
    r.input_extent_x = 1;
    r.input_extent_y = 1;
    r.input_mean_x = 0;
    r.input_mean_y = 0;
    r.sample_point[0].tx = 0; r.sample_point[0].ty = 0;
    r.sample_point[1].tx = 0; r.sample_point[1].ty = 5;
    r.sample_point[2].tx = 0; r.sample_point[2].ty = 2;
    run_check(r, check_energy_topology);
    // Terms by point and class: point 0 has a rest neighbour only to the right (class 1).
    EXPECT_EQ(r.energy_term[0], 100.0f);
}

TEST(Energy, ChecksWithoutTermsFailWithTheirLine)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    r.sample_count = 0;
    EXPECT_EQ(failure_of(r, check_energy_global1), "divide by 0 : count1 in check_energy_global1\n");
    EXPECT_EQ(failure_of(r, check_energy_local), "divide by 0 : count1 in check_energy_local\n");
    EXPECT_EQ(failure_of(r, check_energy_topology), "divide by 0 : count1 in check_energy_topology\n");
    float all = -1, third = -1, tenth = -1;
    EXPECT_FALSE(energy_summary(r, 0, "test", &all, &third, &tenth));
    EXPECT_EQ(r.error, "divide by 0 : count1 in test\n");
    EXPECT_EQ(all, -1.0f);
}
