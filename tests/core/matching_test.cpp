// Elastic matching: the schedule, the winner search window, the neighbourhood and the draws,
// through the steps that train_sample takes, on every vector path the processor runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "matching/matching.h"
#include "support.h"

namespace {

InputPoint one_input[1];

void use_input(float x, float y)
{
    one_input[0] = {x, y};
    input_data = one_input;
    input_count = 1;
}

float pulled(float from, float to, float rate)
{
    return static_cast<float>((static_cast<double>(to) - from) * rate + from);
}

}  // namespace

TEST(Matching, ScheduleOfTheEpochs)
{
    const struct { int epoch, size; float rate; } table[] = {
        {0, 75, 0.4f}, {1, 73, 0.392f}, {2, 72, 0.384f}, {3, 70, 0.376f}, {10, 60, 0.32f},
        {25, 37, 0.2f}, {47, 4, 0.024f}, {48, 3, 0.016f}, {49, 1, 0.008f},
    };
    for (const auto& row : table) {
        set_epoch_schedule(row.epoch);
        EXPECT_EQ(neighbor_size, row.size) << row.epoch;
        EXPECT_EQ(learning_rate, static_cast<float>(0.4 - 0.008 * row.epoch)) << row.epoch;
        EXPECT_NEAR(learning_rate, row.rate, 1e-7) << row.epoch;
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
int32_t winner_of_input()
{
    begin_training();
    const int32_t winner = winner_of(0);
    end_training();
    return winner;
}

// One update of input 0 around `winner` as a training's presentation makes it.
void update_once(int32_t winner)
{
    begin_training();
    update_around(0, winner);
    end_training();
}

}  // namespace

TEST(Matching, WinnerWindowBoundsAreInclusive)
{
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(path));
        // Rows 0, 100, 200: extent 201, mean 100, search_x 51.
        load_sample({{0, 0}, {100, 0}, {200, 0}});
        ASSERT_EQ(search_x, 51);
        sample_point[2].tx = 0.3f;  // the row-200 point sits on the input point in trained space
        sample_point[2].ty = 0.0f;
        use_input(0.3f, 0.0f);  // falls at row trunc(201 * 0.3 + 100) = 160: window 109 .. 200
        EXPECT_EQ(winner_of_input(), 2);
        // At row 149 the window ends at exactly 200: still a candidate.
        use_input(static_cast<float>(49.5 / 201), 0.0f);
        sample_point[2].tx = one_input[0].x;
        EXPECT_EQ(winner_of_input(), 2);
        // At row 148 the window ends at 199: the row-100 point is the only candidate.
        use_input(static_cast<float>(48.5 / 201), 0.0f);
        sample_point[2].tx = one_input[0].x;
        EXPECT_EQ(winner_of_input(), 1);
    }
}

TEST(Matching, EarliestCandidateWinsATie)
{
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(path));
        load_sample({{10, 10}, {12, 12}, {11, 11}});
        sample_point[0].tx = 0.0f;
        sample_point[0].ty = 0.0f;
        for (int j : {1, 2}) {
            sample_point[j].tx = 0.25f;
            sample_point[j].ty = -0.25f;
        }
        use_input(0.0f, 0.0f);
        EXPECT_EQ(winner_of_input(), 0);  // point 0 is nearest
        sample_point[0].tx = 0.9f;
        EXPECT_EQ(winner_of_input(), 1);  // points 1 and 2 tie: the earlier wins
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
    std::vector<int32_t> order(1);
    for (vector_path_t path : runnable_paths()) {
        ASSERT_TRUE(use_vector_path(path));
        for (const auto& row : table) {
            SCOPED_TRACE(testing::Message() << vector_path_name[path] << ", " << row.what);
            point_list grid;
            for (const point& p : row.points)
                grid.push_back({p.row, 150});
            load_sample(grid);
            ASSERT_EQ(search_x, 75);  // the window of row 145 or so holds rows 100 to 200
            for (size_t j = 0; j < row.points.size(); ++j) {
                sample_point[j].tx = row.points[j].tx;
                sample_point[j].ty = 0.0f;
            }
            use_input(0.0f, 0.0f);
            shuffle_order = order.data();
            seed_random(1);
            train_sample();
            EXPECT_NE(sample_point[row.earlier].tx, row.points[row.earlier].tx);
            EXPECT_LT(std::abs(sample_point[row.earlier].tx), 0.01f);
            EXPECT_EQ(sample_point[row.later].tx, row.points[row.later].tx);
        }
    }
}

TEST(Matching, MappedPositionTruncatesTowardsZero)
{
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(path));
        // Rows 0, 8 and 39: extent 40, search_x 11. An input falling at row -3.7 gives -3, so
        // the window reaches row 8 (it would stop at 7 with -4).
        load_sample({{0, 5}, {8, 5}, {39, 5}});
        const float x = static_cast<float>((-3.7 - static_cast<double>(sample_mean_x)) / 40);
        use_input(x, 0.0f);
        sample_point[1].tx = x;
        sample_point[1].ty = 0.0f;
        EXPECT_EQ(winner_of_input(), 1);
    }
}

TEST(Matching, EmptyWindowUpdatesAroundTheOrigin)
{
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(path));
        // Rows 0 and 299 only: an input at the centre falls at row 149, far from both.
        load_sample({{0, 0}, {299, 0}});
        use_input(0.0f, 0.0f);
        EXPECT_EQ(winner_of_input(), -1);

        // The update after no winner goes around (0, 0): it moves the points whose row and
        // column lie within -h .. h, as the update around a winner at (0, 0) does.
        for (int32_t winner : {-1, 0}) {
            SCOPED_TRACE(winner);
            load_sample({{0, 0}, {30, 30}, {37, 37}, {38, 0}, {0, 38}, {299, 299}});
            SamplePoint before[6];
            std::copy(sample_point, sample_point + 6, before);
            neighbor_size = 75;
            learning_rate = 0.4f;
            update_once(winner);
            for (int j = 0; j < 6; ++j) {
                SCOPED_TRACE(j);
                const bool inside = j < 3;
                EXPECT_EQ(sample_point[j].tx, inside ? pulled(before[j].tx, 0.0f, 0.4f) : before[j].tx);
                EXPECT_EQ(sample_point[j].ty, inside ? pulled(before[j].ty, 0.0f, 0.4f) : before[j].ty);
            }
        }
    }
}

TEST(Matching, LastEpochMovesOnlyTheWinnersGridPosition)
{
    for (vector_path_t path : runnable_paths()) {
        SCOPED_TRACE(vector_path_name[path]);
        ASSERT_TRUE(use_vector_path(path));
        load_sample({{50, 50}, {50, 51}, {50, 50}, {51, 50}});
        SamplePoint before[4];
        std::copy(sample_point, sample_point + 4, before);
        use_input(0.5f, -0.5f);
        set_epoch_schedule(49);
        update_once(0);
        EXPECT_EQ(sample_point[0].tx, pulled(before[0].tx, 0.5f, learning_rate));
        EXPECT_EQ(sample_point[2].ty, pulled(before[2].ty, -0.5f, learning_rate));
        EXPECT_EQ(sample_point[1].tx, before[1].tx);
        EXPECT_EQ(sample_point[3].ty, before[3].ty);
    }
}

// The shuffle swaps position k with position next_random() % input_count, k = 0, 1, ...: the
// same permutation as that written out with the remainder operator, for small and large counts.
TEST(Matching, ShuffleSwapsWithTheDrawModuloTheCount)
{
    for (uint32_t n : {1u, 2u, 3u, 7u, 45u, 250u, 400u, 1800u, 65537u, 1000003u}) {
        SCOPED_TRACE(n);
        std::vector<int32_t> order(n), expected(n);
        for (uint32_t k = 0; k < n; ++k)
            order[k] = expected[k] = static_cast<int32_t>(k);
        seed_random(n);
        for (uint32_t k = 0; k < n; ++k)
            std::swap(expected[k], expected[static_cast<uint32_t>(next_random()) % n]);
        input_count = n;
        shuffle_order = order.data();
        seed_random(n);
        shuffle_inputs();
        EXPECT_EQ(order, expected);
    }
}

TEST(Matching, TrainingDrawsFiftyNumbersPerInputPoint)
{
    point_list stroke;
    for (int r = 0; r < 120; r += 4)
        stroke.push_back({r + 40, 100 + r / 3});
    std::vector<InputPoint> inputs = {{-0.4f, -0.1f}, {0.0f, 0.0f}, {0.4f, 0.1f}};
    std::vector<int32_t> order(3);
    for (uint32_t n : {1u, 3u}) {
        SCOPED_TRACE(n);
        load_sample(stroke);
        input_data = inputs.data();
        input_count = n;
        shuffle_order = order.data();
        seed_random(77);
        train_sample();
        const int after = next_random();
        seed_random(77);
        for (uint32_t k = 0; k < 50 * n; ++k)
            next_random();
        EXPECT_EQ(after, next_random());
        EXPECT_EQ(epoch, 50);
        EXPECT_EQ(neighbor_size, 1);
        if (n == 1) {
            EXPECT_EQ(shuffle_order[0], 0);
        }
        // The order is a permutation of the inputs.
        std::vector<int32_t> sorted(order.begin(), order.begin() + n);
        std::sort(sorted.begin(), sorted.end());
        for (uint32_t k = 0; k < n; ++k)
            EXPECT_EQ(sorted[k], static_cast<int32_t>(k));
    }
}

TEST(Matching, TrainingPullsTheSampleOntoTheInput)
{
    // A vertical stroke trained on a vertical stroke of inputs ends close to them.
    point_list stroke;
    for (int r = 0; r < 200; r += 5)
        stroke.push_back({r + 50, 150});
    load_sample(stroke);
    std::vector<InputPoint> inputs;
    for (int k = 0; k < 20; ++k)
        inputs.push_back({static_cast<float>(-0.45 + 0.9 * k / 19), 0.0f});
    std::vector<int32_t> order(inputs.size());
    input_data = inputs.data();
    input_count = static_cast<uint32_t>(inputs.size());
    shuffle_order = order.data();
    seed_random(5);
    train_sample();
    for (int j = 0; j < sample_count; ++j) {
        EXPECT_NEAR(sample_point[j].ty, 0.0, 1e-6);
        EXPECT_GT(sample_point[j].tx, -0.5f);
        EXPECT_LT(sample_point[j].tx, 0.5f);
    }
    EXPECT_LT(sample_point[0].tx, sample_point[sample_count - 1].tx);  // order along the stroke kept
}
