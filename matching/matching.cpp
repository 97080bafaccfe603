// Self-organising elastic matching: bends the current sample onto the current input points.
// Reads the current input and sample of state.h; writes the trained positions.
//
// Both the winner search and the neighbourhood update look only at sample points whose grid
// position lies in a rectangular window. The grid positions never change during a training,
// so train_sample first sorts the points into an index by grid position: the sample's bounding
// box is cut into strips of STRIP_COLUMNS columns, and within a strip the points are ordered
// by grid row. The points of one strip whose rows lie in a window are then one contiguous run
// of slots, and a window visits the runs of the strips it overlaps instead of the whole sample.
// While training, the trained positions live in the slots (slot_tx, slot_ty) and go back to
// sample_point at the end.
//
// The results are those of a scan of the whole sample in index order: the update moves each
// point on its own, so the order of the visit does not matter, and the winner search keeps,
// among equal distances, the point with the lowest index, as the scan's strict comparison does.
#include "matching/matching.h"

#include <cstdlib>

#include "recognition/fatal.h"
#include "recognition/state.h"

constexpr int EPOCHS = 50;
constexpr int32_t STRIP_COLUMNS = 16;    // columns of the sample grid per strip of the index
constexpr int32_t STRIPS = (SAMPLE_GRID + STRIP_COLUMNS - 1) / STRIP_COLUMNS;

// The index of the current sample, rebuilt by build_index at the start of every training.
// Strip s covers columns sample_min_y + s * STRIP_COLUMNS ...; row offsets count from
// sample_min_x. Slots run strip by strip, and within a strip by row, then by point index.
// The slot arrays have LANES entries more than there can be points: the loops below go through
// a run LANES slots at a time and mask the lanes past its end.
constexpr int32_t LANES = 4;
constexpr int32_t SLOTS = MAX_POINT + LANES;
static int32_t slot_column[SLOTS];       // grid column y
static int32_t slot_point[SLOTS];        // index into sample_point
static float slot_tx[SLOTS];             // trained normalised row, while training
static float slot_ty[SLOTS];             // trained normalised column
// run_start[s][k]: first slot of strip s whose row offset is at least k (k = 0 .. SAMPLE_GRID);
// the slots of strip s with row offsets lo .. hi are run_start[s][lo] .. run_start[s][hi + 1] - 1.
static int32_t run_start[STRIPS][SAMPLE_GRID + 1];
static int32_t strip_count;              // strips covering the sample's columns
static int32_t row_count;                // rows of the sample's bounding box

static int32_t strip_of(int32_t column)
{
    return (column - sample_min_y) / STRIP_COLUMNS;
}

// Counting sort of the sample points by (strip, row), stable in point index.
static void build_index()
{
    if (sample_count <= 0) {
        strip_count = 0;
        row_count = 0;
        return;
    }
    row_count = sample_max_x - sample_min_x + 1;
    strip_count = (sample_max_y - sample_min_y) / STRIP_COLUMNS + 1;
    if (row_count > SAMPLE_GRID || strip_count > STRIPS)
        fatalf("train_sample: sample spans %d rows and %d columns, more than the %d x %d grid\n",
               row_count, sample_max_y - sample_min_y + 1, SAMPLE_GRID, SAMPLE_GRID);

    for (int32_t s = 0; s < strip_count; ++s)
        for (int32_t k = 0; k <= row_count; ++k)
            run_start[s][k] = 0;
    // Count the points of each (strip, row) one entry further on, then accumulate: entry k
    // becomes the number of points before (strip, row k).
    for (int32_t j = 0; j < sample_count; ++j)
        ++run_start[strip_of(sample_point[j].y)][sample_point[j].x - sample_min_x + 1];
    int32_t total = 0;
    for (int32_t s = 0; s < strip_count; ++s) {
        for (int32_t k = 0; k <= row_count; ++k) {
            total += run_start[s][k];
            run_start[s][k] = total;
        }
    }
    // run_start[s][k] now counts the points up to and including row k - 1 of strip s: that is
    // the first free slot of row k. Placing a point moves its row's entry on by one, so after
    // all points entry k holds the first slot of row k + 1; shift back by one row at the end.
    for (int32_t j = 0; j < sample_count; ++j) {
        const SamplePoint& p = sample_point[j];
        const int32_t slot = run_start[strip_of(p.y)][p.x - sample_min_x]++;
        slot_column[slot] = p.y;
        slot_point[slot] = j;
        slot_tx[slot] = p.tx;
        slot_ty[slot] = p.ty;
    }
    for (int32_t s = strip_count - 1; s >= 0; --s) {
        for (int32_t k = row_count; k > 0; --k)
            run_start[s][k] = run_start[s][k - 1];
        run_start[s][0] = s > 0 ? run_start[s - 1][row_count] : 0;
    }
}

// A window of grid rows and columns, clipped to the sample's bounding box; empty when a lower
// bound exceeds its upper bound.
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

static bool window_empty(const grid_window& w)
{
    return w.row_lo > w.row_hi || w.column_lo > w.column_hi;
}

double point_distance(int32_t i, int32_t j)
{
    const double dx = static_cast<double>(input_data[i].x) - static_cast<double>(sample_point[j].tx);
    const double dy = static_cast<double>(input_data[i].y) - static_cast<double>(sample_point[j].ty);
    return dx * dx + dy * dy;
}

// LANES slots at a time: each lane does the arithmetic of one slot exactly as a loop over the
// slots would do it (the same double operations, the same roundings); comparisons yield masks
// of all ones or zeros. GCC and Clang vector types: whole vector registers where the target
// has them, several narrower ones where not. The two loops are also built for AVX2 and the
// processor's kind picks one at start-up (target_clones); the results are the same.
typedef int32_t lanes_i32 __attribute__((vector_size(4 * LANES)));
typedef int64_t lanes_i64 __attribute__((vector_size(8 * LANES)));
typedef float lanes_f32 __attribute__((vector_size(4 * LANES)));
typedef double lanes_f64 __attribute__((vector_size(8 * LANES)));

template <typename V, typename T>
static V load_lanes(const T* from)
{
    V v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
}

// Mask of the lanes k .. k + LANES - 1 that lie before end and whose column is in the window.
static lanes_i32 in_window(int32_t k, int32_t end, const grid_window& w)
{
    const lanes_i32 lane = lanes_i32{0, 1, 2, 3} + k;
    const lanes_i32 column = load_lanes<lanes_i32>(slot_column + k);
    return (lane < end) & (column >= w.column_lo) & (column <= w.column_hi);
}

// The winner among the slots of one window: the smallest distance (the same as point_distance,
// on the slot's trained position), and of equal distances the lowest point index. Returns the
// point index, or -1 when the window holds no point.
__attribute__((target_clones("avx2", "default")))
static int32_t search_slots(const grid_window& w, double xi, double yi)
{
    const int32_t lo = w.row_lo - sample_min_x;
    const int32_t hi = w.row_hi - sample_min_x + 1;
    lanes_f64 best = {1000000.0, 1000000.0, 1000000.0, 1000000.0};
    lanes_i32 best_point = {-1, -1, -1, -1};
    for (int32_t s = strip_of(w.column_lo); s <= strip_of(w.column_hi); ++s) {
        const int32_t end = run_start[s][hi];
        for (int32_t k = run_start[s][lo]; k < end; k += LANES) {
            const lanes_i64 inside = __builtin_convertvector(in_window(k, end, w), lanes_i64);
            const lanes_f64 dx = xi - __builtin_convertvector(load_lanes<lanes_f32>(slot_tx + k), lanes_f64);
            const lanes_f64 dy = yi - __builtin_convertvector(load_lanes<lanes_f32>(slot_ty + k), lanes_f64);
            const lanes_f64 d = dx * dx + dy * dy;
            const lanes_i32 point = load_lanes<lanes_i32>(slot_point + k);
            const lanes_i64 earlier = __builtin_convertvector(point < best_point, lanes_i64);
            const lanes_i64 better = inside & ((d < best) | ((d == best) & earlier));
            best = better ? d : best;
            best_point = __builtin_convertvector(better, lanes_i32) ? point : best_point;
        }
    }
    // A lane that never took a point keeps 1000000.0, which no distance of a point beats.
    int32_t winner = -1;
    double winner_distance = 1000000.0;
    for (int l = 0; l < LANES; ++l) {
        if (best_point[l] < 0)
            continue;
        if (winner < 0 || best[l] < winner_distance || (best[l] == winner_distance && best_point[l] < winner)) {
            winner = best_point[l];
            winner_distance = best[l];
        }
    }
    return winner;
}

// Where input point i falls on the sample grid (truncated towards zero) and the search window
// around it.
static grid_window winner_window(int32_t i)
{
    const int32_t r = static_cast<int32_t>(static_cast<double>(sample_extent_x) * static_cast<double>(input_data[i].x) +
                                           static_cast<double>(sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(sample_extent_y) * static_cast<double>(input_data[i].y) +
                                           static_cast<double>(sample_mean_y));
    return clipped_window(r, c, search_x, search_y);
}

// find_winner on the index: the point index of the winner, or -1 when the window holds no point.
static int32_t winner_point(int32_t i)
{
    const grid_window w = winner_window(i);
    return window_empty(w) ? -1 : search_slots(w, input_data[i].x, input_data[i].y);
}

__attribute__((target_clones("avx2", "default")))
static void update_slots(int32_t i, int32_t x, int32_t y)
{
    const int32_t h = neighbor_size / 2;
    const grid_window w = clipped_window(x, y, h, h);
    if (window_empty(w))
        return;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    const int32_t lo = w.row_lo - sample_min_x;
    const int32_t hi = w.row_hi - sample_min_x + 1;
    for (int32_t s = strip_of(w.column_lo); s <= strip_of(w.column_hi); ++s) {
        const int32_t end = run_start[s][hi];
        for (int32_t k = run_start[s][lo]; k < end; k += LANES) {
            // Lanes outside the window store back the value they read.
            const lanes_i32 inside = in_window(k, end, w);
            const lanes_f32 tx = load_lanes<lanes_f32>(slot_tx + k);
            const lanes_f32 ty = load_lanes<lanes_f32>(slot_ty + k);
            const lanes_f64 wide_tx = __builtin_convertvector(tx, lanes_f64);
            const lanes_f64 wide_ty = __builtin_convertvector(ty, lanes_f64);
            const lanes_f32 moved_tx = __builtin_convertvector((xi - wide_tx) * rate + wide_tx, lanes_f32);
            const lanes_f32 moved_ty = __builtin_convertvector((yi - wide_ty) * rate + wide_ty, lanes_f32);
            const lanes_f32 new_tx = inside ? moved_tx : tx;
            const lanes_f32 new_ty = inside ? moved_ty : ty;
            __builtin_memcpy(slot_tx + k, &new_tx, sizeof new_tx);
            __builtin_memcpy(slot_ty + k, &new_ty, sizeof new_ty);
        }
    }
}

// The trained positions of the slots back into sample_point.
static void store_trained_positions()
{
    for (int32_t k = 0; k < sample_count; ++k) {
        sample_point[slot_point[k]].tx = slot_tx[k];
        sample_point[slot_point[k]].ty = slot_ty[k];
    }
}

void find_winner(int32_t i, int32_t* x, int32_t* y)
{
    build_index();
    const int32_t j = winner_point(i);
    *x = j >= 0 ? sample_point[j].x : 0;
    *y = j >= 0 ? sample_point[j].y : 0;
}

void update_neighbors(int32_t i, int32_t x, int32_t y)
{
    build_index();
    update_slots(i, x, y);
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
        const uint32_t r = static_cast<uint32_t>(rand()) % input_count;
        const int32_t kept = shuffle_order[k];
        shuffle_order[k] = shuffle_order[r];
        shuffle_order[r] = kept;
    }
}

void train_sample()
{
    build_index();
    for (uint32_t k = 0; k < input_count; ++k)
        shuffle_order[k] = static_cast<int32_t>(k);
    for (epoch = 0; epoch < EPOCHS; ++epoch) {
        set_epoch_schedule(epoch);
        shuffle_inputs();
        for (uint32_t k = 0; k < input_count; ++k) {
            const int32_t i = shuffle_order[k];
            const int32_t j = winner_point(i);
            // No point in the search window: the update runs around (0, 0) all the same.
            update_slots(i, j >= 0 ? sample_point[j].x : 0, j >= 0 ? sample_point[j].y : 0);
        }
    }
    store_trained_positions();
}
