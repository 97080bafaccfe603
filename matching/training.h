// The steps of a training that every build of the winner search and the update shares
// (training.cpp: the lists, the portable build), used by matching.cpp and by the vector builds
// (search_vector.cpp, search_avx512.cpp). Inside matching/ only.
//
// What is here is static inline: each file compiles its own copy with its own instructions, so
// that no copy built for a wider processor can stand in for another file's.
#pragma once

#include <cstdint>

#include "matching/schedule.h"
#include "recognition/state.h"

constexpr int32_t BLOCK = MATCH_BLOCK;

// A window of grid rows and columns, clipped to the sample's bounding box (which removes no
// point); empty when a lower bound exceeds its upper bound.
struct grid_window {
    int32_t row_lo, row_hi, column_lo, column_hi;
};

static inline grid_window clipped_window(recogniser& r, int32_t row, int32_t column, int32_t half_rows, int32_t half_columns)
{
    grid_window w;
    w.row_lo = row - half_rows > r.sample_min_x ? row - half_rows : r.sample_min_x;
    w.row_hi = row + half_rows < r.sample_max_x ? row + half_rows : r.sample_max_x;
    w.column_lo = column - half_columns > r.sample_min_y ? column - half_columns : r.sample_min_y;
    w.column_hi = column + half_columns < r.sample_max_y ? column + half_columns : r.sample_max_y;
    return w;
}

static inline bool in_window(const SamplePoint& p, const grid_window& w)
{
    return p.x >= w.row_lo && p.x <= w.row_hi && p.y >= w.column_lo && p.y <= w.column_hi;
}

// Where input point i falls on the sample grid (truncated towards zero) and the winner search
// window around it.
static inline grid_window winner_window(recogniser& r, int32_t i)
{
    const int32_t row = static_cast<int32_t>(static_cast<double>(r.sample_extent_x) * static_cast<double>(r.input_data[i].x) +
                                             static_cast<double>(r.sample_mean_x));
    const int32_t column = static_cast<int32_t>(static_cast<double>(r.sample_extent_y) * static_cast<double>(r.input_data[i].y) +
                                                static_cast<double>(r.sample_mean_y));
    return clipped_window(r, row, column, r.search_x, r.search_y);
}

// Point j as the winner of a scan in ascending index: taken when strictly nearer than the best
// so far, so that the earliest of equally near points stays.
static inline void offer_point(recogniser& r, int32_t j, double xi, double yi, double* best, int32_t* winner)
{
    matching_memory& m = r.matching;
    const double dx = xi - m.trained_x[j];
    const double dy = yi - m.trained_y[j];
    const double d = dx * dx + dy * dy;
    if (d < *best) {
        *best = d;
        *winner = j;
    }
}

// The winner of input i among its candidates in portable code: the point index, or -1 when
// there is none. The list is in ascending index, so with a strict comparison the earliest of
// equally near points wins. The distance is (xi - tx)^2 + (yi - ty)^2 in double, the row
// term first; every path computes it so.
static inline int32_t winner_plain(recogniser& r, int32_t i)
{
    matching_memory& m = r.matching;
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t q = m.candidate_start[i]; q < m.candidate_start[i + 1]; ++q)
        offer_point(r, m.candidate_point[q], xi, yi, &best, &winner);
    return winner;
}

static inline void move_point(recogniser& r, int32_t j, double xi, double yi, double rate)
{
    matching_memory& m = r.matching;
    m.trained_x[j] = static_cast<float>((xi - m.trained_x[j]) * rate + m.trained_x[j]);
    m.trained_y[j] = static_cast<float>((yi - m.trained_y[j]) * rate + m.trained_y[j]);
}

// ---- training.cpp ----------------------------------------------------------------------------
// The candidate lists of the winner search (portable build), the points by row and by block
// with the neighbourhood lists chosen (false, r.error set, for a sample the arrays cannot hold).
void list_candidates(recogniser& r);
bool sort_by_row(recogniser& r);
void list_neighbourhood(recogniser& r, int32_t j, int32_t half);
void update_by_rows(recogniser& r, int32_t i, int32_t winner, int32_t h);
int32_t winner_by_scan(recogniser& r, int32_t i);

// The points of the window of half-size h = neighbor_size / 2 around winner's grid position:
// near_point[*first .. *last - 1], listed now if need be. The update around (0, 0) (winner -1)
// and windows larger than the lists hold go through the rows instead: then this makes the
// update itself and returns false.
static inline bool window_list(recogniser& r, int32_t i, int32_t winner, int32_t* first, int32_t* last)
{
    matching_memory& m = r.matching;
    const int32_t h = r.neighbor_size / 2;
    if (winner < 0 || h > MAX_HALF) {
        update_by_rows(r, i, winner, h);
        return false;
    }
    if (m.near_half[winner] < h)
        list_neighbourhood(r, winner, h);
    *first = m.near_start[winner];
    *last = m.near_end[h * m.near_stride + winner];
    return true;
}

// The update around the winner in portable code (the AVX2 path uses it too).
static inline void update_plain(recogniser& r, int32_t i, int32_t winner)
{
    matching_memory& m = r.matching;
    int32_t first, last;
    if (!window_list(r, i, winner, &first, &last))
        return;
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    const double rate = r.learning_rate;
    for (int32_t q = first; q < last; ++q)
        move_point(r, m.near_point[q], xi, yi, rate);
}

// The winner of input i by `search`, or by a scan of the whole sample for an input of more than
// MAX_INPUTS points (which has no candidate lists).
template <int32_t (*search)(recogniser&, int32_t)>
static inline int32_t winner_or_scan(recogniser& r, int32_t i)
{
    if (r.input_count > static_cast<uint32_t>(MAX_INPUTS))
        return winner_by_scan(r, i);
    return search(r, i);
}

// The epochs of one training with one build's winner search and update: the build is fixed for
// the whole training. Each build instantiates it in its own file.
template <int32_t (*winner)(recogniser&, int32_t), void (*update)(recogniser&, int32_t, int32_t)>
static inline void train_epochs(recogniser& r)
{
    for (r.epoch = 0; r.epoch < EPOCHS; ++r.epoch) {
        set_epoch_schedule(r, r.epoch);
        shuffle_inputs(r);
        for (uint32_t k = 0; k < r.input_count; ++k) {
            const int32_t i = r.shuffle_order[k];
            update(r, i, winner(r, i));
        }
    }
}

// The portable build's epochs (training.cpp).
void train_epochs_plain(recogniser& r);
