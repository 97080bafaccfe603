// Elastic matching: the schedule, the winner search window, the neighbourhood and the draws,
// through the steps that train_sample takes, on every vector path the processor runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "matching/matching.h"
#include "support.h"

namespace {

void use_input(recogniser& r, float x, float y)
{
    use_inputs(r, {{x, y}});
}

float pulled(float from, float to, float rate)
{
    return static_cast<float>((static_cast<double>(to) - from) * rate + from);
}

}  // namespace

TEST(Matching, ScheduleOfTheEpochs)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    const struct { int epoch, size; float rate; } table[] = {
        {0, 75, 0.4f}, {1, 73, 0.392f}, {2, 72, 0.384f}, {3, 70, 0.376f}, {10, 60, 0.32f},
        {25, 37, 0.2f}, {47, 4, 0.024f}, {48, 3, 0.016f}, {49, 1, 0.008f},
    };
    for (const auto& row : table) {
        set_epoch_schedule(r, row.epoch);
        EXPECT_EQ(r.neighbor_size, row.size) << row.epoch;
        EXPECT_EQ(r.learning_rate, static_cast<float>(0.4 - 0.008 * row.epoch)) << row.epoch;
        EXPECT_NEAR(r.learning_rate, row.rate, 1e-7) << row.epoch;
    }
}

namespace {

// The vector paths this processor runs: every test of the winner search and the update runs
// on each of them.
std::vector<vector_path_t> runnable_paths()
{
    std::vector<vector_path_t> paths;
    for (int p = 0; p < VECTOR_PATHS; ++p)
        if (vector_path_available(static_cast<vector_path_t>(p)))
            paths.push_back(static_cast<vector_path_t>(p));
    return paths;
}

// The winner of input 0 as a training's presentation finds it: the point index, -1 for none.
int32_t winner_of_input(recogniser& r)
{
    EXPECT_TRUE(begin_training(r)) << r.error;
    const int32_t winner = winner_of(r, 0);
    end_training(r);
    return winner;
}

// One update of input 0 around `winner` as a training's presentation makes it.
void update_once(recogniser& r, int32_t winner)
{
    EXPECT_TRUE(begin_training(r)) << r.error;
    update_around(r, 0, winner);
    end_training(r);
}

}  // namespace

TEST(Matching, WinnerWindowBoundsAreInclusive)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(r, path));
        // Rows 0, 100, 200: extent 201, mean 100, search_x 51.
        load_sample(r, {{0, 0}, {100, 0}, {200, 0}});
        ASSERT_EQ(r.search_x, 51);
        r.sample_point[2].tx = 0.3f;  // the row-200 point sits on the input point in trained space
        r.sample_point[2].ty = 0.0f;
        use_input(r, 0.3f, 0.0f);  // falls at row trunc(201 * 0.3 + 100) = 160: window 109 .. 200
        EXPECT_EQ(winner_of_input(r), 2);
        // At row 149 the window ends at exactly 200: still a candidate.
        use_input(r, static_cast<float>(49.5 / 201), 0.0f);
        r.sample_point[2].tx = r.input_data[0].x;
        EXPECT_EQ(winner_of_input(r), 2);
        // At row 148 the window ends at 199: the row-100 point is the only candidate.
        use_input(r, static_cast<float>(48.5 / 201), 0.0f);
        r.sample_point[2].tx = r.input_data[0].x;
        EXPECT_EQ(winner_of_input(r), 1);
    }
}

TEST(Matching, EarliestCandidateWinsATie)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(r, path));
        load_sample(r, {{10, 10}, {12, 12}, {11, 11}});
        r.sample_point[0].tx = 0.0f;
        r.sample_point[0].ty = 0.0f;
        for (int j : {1, 2}) {
            r.sample_point[j].tx = 0.25f;
            r.sample_point[j].ty = -0.25f;
        }
        use_input(r, 0.0f, 0.0f);
        EXPECT_EQ(winner_of_input(r), 0); // point 0 is nearest
        r.sample_point[0].tx = 0.9f;
        EXPECT_EQ(winner_of_input(r), 1); // points 1 and 2 tie: the earlier wins
    }
}

// A whole training on one input point at (0, 0) and two candidates at exactly the same
// distance from it (trained rows -0.25 and 0.25), far enough apart on the grid that an update
// around one never moves the other: the earlier in the sample wins the first presentation,
// is pulled nearer and wins all the others, so the later one keeps its starting position. The
// pair sits in neighbouring lanes of the vector searches, or in the same lane with seven
// farther candidates between them.
TEST(Matching, TrainingGivesATieToTheEarlierPoint)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    struct point { int32_t row; float tx; };
    const struct {
        const char* what;
        std::vector<point> points;
        int32_t earlier, later;
    } table[] = {
        {"neighbouring lanes", {{1, -0.9f}, {100, -0.25f}, {200, 0.25f}, {299, 0.9f}}, 1, 2},
        {"neighbouring lanes, the other way", {{1, -0.9f}, {200, 0.25f}, {100, -0.25f}, {299, 0.9f}}, 1, 2},
        {"the same lane",
         {{100, -0.25f}, {140, 0.75f}, {141, 0.75f}, {142, 0.75f}, {143, 0.75f}, {144, 0.75f},
          {145, 0.75f}, {146, 0.75f}, {200, 0.25f}, {1, -0.9f}, {299, 0.9f}},
         0, 8},
        {"the same lane, the other way",
         {{200, 0.25f}, {140, 0.75f}, {141, 0.75f}, {142, 0.75f}, {143, 0.75f}, {144, 0.75f},
          {145, 0.75f}, {146, 0.75f}, {100, -0.25f}, {1, -0.9f}, {299, 0.9f}},
         0, 8},
    };
    for (vector_path_t path : runnable_paths()) {
        ASSERT_TRUE(use_vector_path(r, path));
        for (const auto& row : table) {
            SCOPED_TRACE(testing::Message() << vector_path_name[path] << ", " << row.what);
            point_list grid;
            for (const point& p : row.points)
                grid.push_back({p.row, 150});
            load_sample(r, grid);
            ASSERT_EQ(r.search_x, 75);  // the window of row 145 or so holds rows 100 to 200
            for (size_t j = 0; j < row.points.size(); ++j) {
                r.sample_point[j].tx = row.points[j].tx;
                r.sample_point[j].ty = 0.0f;
            }
            use_input(r, 0.0f, 0.0f);
            seed_random(r.generator, 1);
            ASSERT_TRUE(train_sample(r)) << r.error;
            EXPECT_NE(r.sample_point[row.earlier].tx, row.points[row.earlier].tx);
            EXPECT_LT(std::abs(r.sample_point[row.earlier].tx), 0.01f);
            EXPECT_EQ(r.sample_point[row.later].tx, row.points[row.later].tx);
        }
    }
}

TEST(Matching, MappedPositionTruncatesTowardsZero)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(r, path));
        // Rows 0, 8 and 39: extent 40, search_x 11. An input falling at row -3.7 gives -3, so
        // the window reaches row 8 (it would stop at 7 with -4).
        load_sample(r, {{0, 5}, {8, 5}, {39, 5}});
        const float x = static_cast<float>((-3.7 - static_cast<double>(r.sample_mean_x)) / 40);
        use_input(r, x, 0.0f);
        r.sample_point[1].tx = x;
        r.sample_point[1].ty = 0.0f;
        EXPECT_EQ(winner_of_input(r), 1);
    }
}

TEST(Matching, EmptyWindowUpdatesAroundTheOrigin)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(r, path));
        // Rows 0 and 299 only: an input at the centre falls at row 149, far from both.
        load_sample(r, {{0, 0}, {299, 0}});
        use_input(r, 0.0f, 0.0f);
        EXPECT_EQ(winner_of_input(r), -1);

        // The update after no winner goes around (0, 0): it moves the points whose row and
        // column lie within -h .. h, as the update around a winner at (0, 0) does.
        for (int32_t winner : {-1, 0}) {
            SCOPED_TRACE(winner);
            load_sample(r, {{0, 0}, {30, 30}, {37, 37}, {38, 0}, {0, 38}, {299, 299}});
            SamplePoint before[6];
            std::copy(r.sample_point, r.sample_point + 6, before);
            r.neighbor_size = 75;
            r.learning_rate = 0.4f;
            update_once(r, winner);
            for (int j = 0; j < 6; ++j) {
                SCOPED_TRACE(j);
                const bool inside = j < 3;
                EXPECT_EQ(r.sample_point[j].tx, inside ? pulled(before[j].tx, 0.0f, 0.4f) : before[j].tx);
                EXPECT_EQ(r.sample_point[j].ty, inside ? pulled(before[j].ty, 0.0f, 0.4f) : before[j].ty);
            }
        }
    }
}

TEST(Matching, LastEpochMovesOnlyTheWinnersGridPosition)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(r, path));
        load_sample(r, {{50, 50}, {50, 51}, {50, 50}, {51, 50}});
        SamplePoint before[4];
        std::copy(r.sample_point, r.sample_point + 4, before);
        use_input(r, 0.5f, -0.5f);
        set_epoch_schedule(r, 49);
        update_once(r, 0);
        EXPECT_EQ(r.sample_point[0].tx, pulled(before[0].tx, 0.5f, r.learning_rate));
        EXPECT_EQ(r.sample_point[2].ty, pulled(before[2].ty, -0.5f, r.learning_rate));
        EXPECT_EQ(r.sample_point[1].tx, before[1].tx);
        EXPECT_EQ(r.sample_point[3].ty, before[3].ty);
    }
}

// The shuffle swaps position k with position next_random() % input_count, k = 0, 1, ...: the
// same permutation as that written out with the remainder operator, for small and large counts.
TEST(Matching, ShuffleSwapsWithTheDrawModuloTheCount)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    for (uint32_t n : {1u, 2u, 3u, 7u, 45u, 250u, 400u, 1800u, 65537u, 1000003u}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> expected(n);
        use_inputs(r, std::vector<InputPoint>(n));
        for (uint32_t k = 0; k < n; ++k)
            r.shuffle_order[k] = expected[k] = static_cast<int32_t>(k);
        seed_random(r.generator, n);
        for (uint32_t k = 0; k < n; ++k)
            std::swap(expected[k], expected[static_cast<uint32_t>(next_random(r.generator)) % n]);
        seed_random(r.generator, n);
        shuffle_inputs(r);
        EXPECT_EQ(std::vector<int32_t>(r.shuffle_order, r.shuffle_order + n), expected);
    }
}

TEST(Matching, TrainingDrawsFiftyNumbersPerInputPoint)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    point_list stroke;
    for (int row = 0; row < 120; row += 4)
        stroke.push_back({row + 40, 100 + row / 3});
    std::vector<InputPoint> inputs = {{-0.4f, -0.1f}, {0.0f, 0.0f}, {0.4f, 0.1f}};
    for (uint32_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        load_sample(r, stroke);
        use_inputs(r, std::vector<InputPoint>(inputs.begin(), inputs.begin() + n));
        seed_random(r.generator, 77);
        ASSERT_TRUE(train_sample(r)) << r.error;
        const int after = next_random(r.generator);
        seed_random(r.generator, 77);
        for (uint32_t k = 0; k < 50 * n; ++k)
            next_random(r.generator);
        EXPECT_EQ(after, next_random(r.generator));
        EXPECT_EQ(r.epoch, 50);
        EXPECT_EQ(r.neighbor_size, 1);
        if (n == 1) {
            EXPECT_EQ(r.shuffle_order[0], 0);
        }
        // The order is a permutation of the inputs.
        std::vector<int32_t> sorted(r.shuffle_order, r.shuffle_order + n);
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ(sorted[k], static_cast<int32_t>(k));
    }
}

TEST(Matching, TrainingPullsTheSampleOntoTheInput)
{
    const auto state = new_recogniser();
    recogniser& r = *state;
    // A vertical stroke trained on a vertical stroke of inputs ends close to them.
    point_list stroke;
    for (int row = 0; row < 200; row += 5)
        stroke.push_back({row + 50, 150});
    load_sample(r, stroke);
    std::vector<InputPoint> inputs;
    for (int k = 0; k < 20; ++k)
        inputs.push_back({static_cast<float>(-0.45 + 0.9 * k / 19), 0.0f});
    use_inputs(r, inputs);
    seed_random(r.generator, 5);
    ASSERT_TRUE(train_sample(r)) << r.error;
    for (int j = 0; j < r.sample_count; ++j) {
        EXPECT_NEAR(r.sample_point[j].ty, 0.0, 1e-6);
        EXPECT_GT(r.sample_point[j].tx, -0.5f);
        EXPECT_LT(r.sample_point[j].tx, 0.5f);
    }
    EXPECT_LT(r.sample_point[0].tx, r.sample_point[r.sample_count - 1].tx);  // order along the stroke kept
}
