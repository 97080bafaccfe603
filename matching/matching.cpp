// Self-organising elastic matching: bends the current sample onto the current input points.
// Reads the current input and sample of state.h; writes the trained positions.
//
// The winner search and the neighbourhood update look only at the sample points whose grid
// position lies in a window, and the grid positions never change during a training. So the
// training lists which points each window can hold, instead of testing the whole sample:
//
// - Winner search: the window of input point i depends only on the input point and the
//   sample's statistics, so it is the same in all 50 epochs. Its points are listed once per
//   training, in ascending index, and a search goes through that list four at a time: each
//   lane keeps the earliest nearest point of its share, and of the lanes' points the nearest
//   wins, of equals the lowest index, as in a scan of the whole sample with strict comparisons.
// - Update: the window is the square of half-size h around the winner's grid position, so it
//   holds exactly the points within Chebyshev grid distance h of the winner. The points are
//   listed by that distance the first time a point wins, and the window of half-size h is a
//   prefix of the list. The update moves each point on its own, so the order does not matter.
//
// While training, the trained positions live in trained_x and trained_y (indexed as
// sample_point) and go back to sample_point at the end. They are held as doubles, each the
// value of a float (every move rounds to float), so the winner search loads them as they are
// compared, without conversions. Nothing is allocated: the lists live in fixed arrays sized
// for the largest sample and input. The update around (0, 0) after a search that found no
// point goes through the points of the window's rows (the points by row serve the listing
// too), and the winner search of an input of more than MAX_INPUT points scans the whole sample.
#include "matching/matching.h"

#include <cstdlib>

#include "recognition/fatal.h"
#include "recognition/random.h"
#include "recognition/state.h"

constexpr int32_t MAX_INPUT = 400;       // input points of a 120 x 120 image at most (larger
                                         // images are served by a scan)
constexpr int32_t MAX_HALF = 37;         // neighbor_size / 2 of the first epoch

// tx and ty of the sample points while training (float values); one entry more, NO_POINT, an infinitely far
// position that pads the candidate lists and never wins.
constexpr int32_t NO_POINT = MAX_POINT;
static double trained_x[MAX_POINT + 1];
static double trained_y[MAX_POINT + 1];

// Winner search candidates: input i's are candidate_point[candidate_start[i] ..
// candidate_start[i + 1] - 1], ascending point indices. At most every point for every input.
static int32_t candidate_start[MAX_INPUT + 1];
// Each list is padded with NO_POINT to a multiple of LANES.
constexpr int32_t LANES = 4;
static int32_t candidate_point[MAX_INPUT * (MAX_POINT + LANES)];

// Update neighbourhoods, listed the first time a point wins: point j's are near_point[
// near_start[j] .. near_end[j][MAX_HALF] - 1], ordered by Chebyshev grid distance from j (the
// points at its position first); near_end[j][h] ends those within distance h. At most every
// point for every point.
static bool near_listed[MAX_POINT];
static int32_t near_start[MAX_POINT];
static int32_t near_end[MAX_POINT][MAX_HALF + 1];
static int32_t near_point[MAX_POINT * MAX_POINT];
static int32_t near_used;                // entries of near_point in use

// The points by grid row (stable in index): those of row offset r (from sample_min_x) are
// by_row[row_begin[r] .. row_begin[r + 1] - 1]. Limits the neighbourhood listing to the rows
// within MAX_HALF.
static int32_t by_row[MAX_POINT];
static int32_t row_begin[SAMPLE_GRID + 1];
static int32_t row_x[MAX_POINT], row_y[MAX_POINT];   // the grid positions of by_row's points
static int32_t row_distance[MAX_POINT];              // working data of list_neighbourhood

double point_distance(int32_t i, int32_t j)
{
    const double dx = static_cast<double>(input_data[i].x) - static_cast<double>(sample_point[j].tx);
    const double dy = static_cast<double>(input_data[i].y) - static_cast<double>(sample_point[j].ty);
    return dx * dx + dy * dy;
}

// A window of grid rows and columns, clipped to the sample's bounding box (which removes no
// point); empty when a lower bound exceeds its upper bound.
struct grid_window {
    int32_t row_lo, row_hi, column_lo, column_hi;
};

static grid_window clipped_window(int32_t row, int32_t column, int32_t half_rows, int32_t half_columns)
{
    grid_window w;
    w.row_lo = row - half_rows > sample_min_x ? row - half_rows : sample_min_x;
    w.row_hi = row + half_rows < sample_max_x ? row + half_rows : sample_max_x;
    w.column_lo = column - half_columns > sample_min_y ? column - half_columns : sample_min_y;
    w.column_hi = column + half_columns < sample_max_y ? column + half_columns : sample_max_y;
    return w;
}

static bool in_window(const SamplePoint& p, const grid_window& w)
{
    return p.x >= w.row_lo && p.x <= w.row_hi && p.y >= w.column_lo && p.y <= w.column_hi;
}

// Where input point i falls on the sample grid (truncated towards zero) and the winner search
// window around it.
static grid_window winner_window(int32_t i)
{
    const int32_t r = static_cast<int32_t>(static_cast<double>(sample_extent_x) * static_cast<double>(input_data[i].x) +
                                           static_cast<double>(sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(sample_extent_y) * static_cast<double>(input_data[i].y) +
                                           static_cast<double>(sample_mean_y));
    return clipped_window(r, c, search_x, search_y);
}

static void list_candidates()
{
    int32_t n = 0;
    for (uint32_t i = 0; i < input_count; ++i) {
        candidate_start[i] = n;
        const grid_window w = winner_window(static_cast<int32_t>(i));
        for (int32_t j = 0; j < sample_count; ++j) {
            candidate_point[n] = j;    // kept only when inside: no branch to mispredict
            n += in_window(sample_point[j], w) ? 1 : 0;
        }
        while (n % LANES != 0)
            candidate_point[n++] = NO_POINT;
    }
    candidate_start[input_count] = n;
}

static void sort_by_row()
{
    const int32_t rows = sample_max_x - sample_min_x + 1;
    if (rows > SAMPLE_GRID)
        fatalf("train_sample: sample spans %d rows, more than %d\n", rows, SAMPLE_GRID);
    for (int32_t r = 0; r <= rows; ++r)
        row_begin[r] = 0;
    for (int32_t j = 0; j < sample_count; ++j)
        ++row_begin[sample_point[j].x - sample_min_x + 1];
    for (int32_t r = 0; r < rows; ++r)
        row_begin[r + 1] += row_begin[r];
    for (int32_t j = 0; j < sample_count; ++j) {
        const int32_t m = row_begin[sample_point[j].x - sample_min_x]++;
        by_row[m] = j;
        row_x[m] = sample_point[j].x;
        row_y[m] = sample_point[j].y;
    }
    // Each entry has moved on to the next row's beginning; move them back.
    for (int32_t r = rows; r > 0; --r)
        row_begin[r] = row_begin[r - 1];
    row_begin[0] = 0;
    for (int32_t j = 0; j < sample_count; ++j)
        near_listed[j] = false;
    near_used = 0;
}

// Lists point j's neighbourhood: a counting sort by Chebyshev distance of the points in the
// rows within MAX_HALF of its own, which fills near_end on the way. The distances of the first
// pass are kept for the second; those beyond MAX_HALF count in a bucket of their own.
static void list_neighbourhood(int32_t j)
{
    const int32_t px = sample_point[j].x, py = sample_point[j].y;
    const int32_t first = row_begin[px - MAX_HALF > sample_min_x ? px - MAX_HALF - sample_min_x : 0];
    const int32_t last = row_begin[(px + MAX_HALF < sample_max_x ? px + MAX_HALF : sample_max_x) - sample_min_x + 1];
    int32_t count[MAX_HALF + 2] = {};
    for (int32_t m = first; m < last; ++m) {
        const int32_t dx = row_x[m] > px ? row_x[m] - px : px - row_x[m];
        const int32_t dy = row_y[m] > py ? row_y[m] - py : py - row_y[m];
        const int32_t distance = dx > dy ? dx : dy;
        row_distance[m] = distance <= MAX_HALF ? distance : MAX_HALF + 1;
        ++count[row_distance[m]];
    }
    // end[h] becomes the first place after the points within h; each point is put at the
    // place of its distance, which moves on as it fills.
    int32_t* end = near_end[j];
    int32_t place[MAX_HALF + 1];
    near_start[j] = near_used;
    for (int32_t h = 0; h <= MAX_HALF; ++h) {
        place[h] = near_used;
        near_used += count[h];
        end[h] = near_used;
    }
    for (int32_t m = first; m < last; ++m)
        if (row_distance[m] <= MAX_HALF)
            near_point[place[row_distance[m]]++] = by_row[m];
    near_listed[j] = true;
}

// Vector types of GCC and Clang: whole registers where the target has them, several
// narrower ones where not. winner_point is also built for AVX2, picked at start-up when the
// processor has it (target_clones); the results are the same.
typedef int32_t lanes_i32 __attribute__((vector_size(4 * LANES)));
typedef int64_t lanes_i64 __attribute__((vector_size(8 * LANES)));
typedef float lanes_f32 __attribute__((vector_size(4 * LANES)));
typedef double lanes_f64 __attribute__((vector_size(8 * LANES)));

// The winner of input i among its candidates: the point index, or -1 when there is none.
__attribute__((target_clones("avx2", "default")))
static int32_t winner_point(int32_t i)
{
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    // LANES searches side by side, lane l over places l, l + LANES, ... of the list, each
    // keeping its earliest nearest point; of those, the nearest wins, and of equals the lowest
    // index. Each lane computes the distance exactly as point_distance does.
    lanes_f64 best = {1000000.0, 1000000.0, 1000000.0, 1000000.0};
    lanes_f64 winner = {-1.0, -1.0, -1.0, -1.0};
    for (int32_t m = candidate_start[i]; m < candidate_start[i + 1]; m += LANES) {
        lanes_i32 j;
        __builtin_memcpy(&j, candidate_point + m, sizeof j);
        const lanes_f64 tx = {trained_x[j[0]], trained_x[j[1]], trained_x[j[2]], trained_x[j[3]]};
        const lanes_f64 ty = {trained_y[j[0]], trained_y[j[1]], trained_y[j[2]], trained_y[j[3]]};
        const lanes_f64 dx = xi - tx;
        const lanes_f64 dy = yi - ty;
        const lanes_f64 d = dx * dx + dy * dy;
        // The comparison gives 64-bit lanes; the point indices go along as doubles (exact),
        // so that both selections use the mask as it comes.
        const lanes_i64 nearer = d < best;
        best = nearer ? d : best;
        winner = nearer ? __builtin_convertvector(j, lanes_f64) : winner;
    }
    int32_t first = 0;
    for (int32_t l = 1; l < LANES; ++l)
        if (best[l] < best[first] || (best[l] == best[first] && winner[l] >= 0.0 && winner[l] < winner[first]))
            first = l;
    return static_cast<int32_t>(winner[first]);
}

static void move_point(int32_t j, double xi, double yi, double rate)
{
    trained_x[j] = static_cast<float>((xi - trained_x[j]) * rate + trained_x[j]);
    trained_y[j] = static_cast<float>((yi - trained_y[j]) * rate + trained_y[j]);
}

// The update around the winner's grid position (winner -1: around (0, 0)).
static void update_around(int32_t i, int32_t winner)
{
    const int32_t h = neighbor_size / 2;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    if (winner >= 0 && h <= MAX_HALF) {
        if (!near_listed[winner])
            list_neighbourhood(winner);
        for (int32_t m = near_start[winner]; m < near_end[winner][h]; ++m)
            move_point(near_point[m], xi, yi, rate);
        return;
    }
    // The points of the window's rows, by_row[row_begin[..] ..], tested by column; none when
    // the window lies outside the bounding box.
    const grid_window w = clipped_window(winner >= 0 ? sample_point[winner].x : 0,
                                         winner >= 0 ? sample_point[winner].y : 0, h, h);
    if (w.row_lo > w.row_hi || w.column_lo > w.column_hi)
        return;
    for (int32_t m = row_begin[w.row_lo - sample_min_x]; m < row_begin[w.row_hi - sample_min_x + 1]; ++m)
        if (row_y[m] >= w.column_lo && row_y[m] <= w.column_hi)
            move_point(by_row[m], xi, yi, rate);
}

static void load_trained_positions()
{
    trained_x[NO_POINT] = __builtin_inf();
    trained_y[NO_POINT] = __builtin_inf();
    for (int32_t j = 0; j < sample_count; ++j) {
        trained_x[j] = sample_point[j].tx;
        trained_y[j] = sample_point[j].ty;
    }
}

static void store_trained_positions()
{
    for (int32_t j = 0; j < sample_count; ++j) {
        sample_point[j].tx = static_cast<float>(trained_x[j]);
        sample_point[j].ty = static_cast<float>(trained_y[j]);
    }
}

static void check_sizes()
{
    if (sample_count > MAX_POINT)
        fatalf("train_sample: %d sample points, more than %d\n", sample_count, MAX_POINT);
}

// The winner of input i by a scan of the whole sample, for inputs of more than MAX_INPUT
// points (images larger than 120 x 120), which have no candidate lists.
static int32_t winner_by_scan(int32_t i)
{
    const grid_window w = winner_window(i);
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t j = 0; j < sample_count; ++j) {
        if (!in_window(sample_point[j], w))
            continue;
        const double dx = xi - trained_x[j];
        const double dy = yi - trained_y[j];
        const double d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            winner = j;
        }
    }
    return winner;
}

void find_winner(int32_t i, int32_t* x, int32_t* y)
{
    const grid_window w = winner_window(i);
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t j = 0; j < sample_count; ++j) {
        if (!in_window(sample_point[j], w))
            continue;
        const double d = point_distance(i, j);
        if (d < best) {
            best = d;
            winner = j;
        }
    }
    *x = winner >= 0 ? sample_point[winner].x : 0;
    *y = winner >= 0 ? sample_point[winner].y : 0;
}

void update_neighbors(int32_t i, int32_t x, int32_t y)
{
    const int32_t h = neighbor_size / 2;
    const grid_window w = clipped_window(x, y, h, h);
    load_trained_positions();
    for (int32_t j = 0; j < sample_count; ++j)
        if (in_window(sample_point[j], w))
            move_point(j, input_data[i].x, input_data[i].y, learning_rate);
    store_trained_positions();
}

void set_epoch_schedule(int32_t e)
{
    neighbor_size = static_cast<int32_t>(75.0 - 1.5 * e);
    learning_rate = static_cast<float>(0.4 - 0.008 * e);
}

void shuffle_inputs()
{
    for (uint32_t k = 0; k < input_count; ++k) {
        const uint32_t r = static_cast<uint32_t>(next_random()) % input_count;
        const int32_t kept = shuffle_order[k];
        shuffle_order[k] = shuffle_order[r];
        shuffle_order[r] = kept;
    }
}

void train_sample()
{
    check_sizes();
    load_trained_positions();
    const bool listed = input_count <= static_cast<uint32_t>(MAX_INPUT);
    if (listed)
        list_candidates();
    sort_by_row();
    for (uint32_t k = 0; k < input_count; ++k)
        shuffle_order[k] = static_cast<int32_t>(k);
    for (epoch = 0; epoch < EPOCHS; ++epoch) {
        set_epoch_schedule(epoch);
        shuffle_inputs();
        for (uint32_t k = 0; k < input_count; ++k) {
            const int32_t i = shuffle_order[k];
            update_around(i, listed ? winner_point(i) : winner_by_scan(i));
        }
    }
    store_trained_positions();
}
