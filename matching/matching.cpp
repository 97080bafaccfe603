// Self-organising elastic matching: bends the current sample onto the current input points.
// Reads the current input and sample of state.h; writes the trained positions.
//
// The winner search and the neighbourhood update look only at the sample points whose grid
// position lies in a window, and the grid positions never change during a training. So the
// training lists which points each window can hold, instead of testing the whole sample:
//
// - Winner search: the window of input point i depends only on the input point and the
//   sample's statistics, so it is the same in all 50 epochs. Its points are listed once per
//   training, in ascending index, and a search goes through that list several at a time (4 or
//   8 lanes): each lane keeps the earliest nearest point of its share, and of the lanes' points
//   the nearest wins, of equals the lowest index, as in a scan of the whole sample with strict
//   comparisons.
// - Update: the window is the square of half-size h around the winner's grid position, so it
//   holds exactly the points within Chebyshev grid distance h of the winner. The points are
//   listed by that distance the first time a point wins, as far as the h of that epoch (h
//   never grows during a training), and the window of half-size h is a prefix of the list. The
//   update moves each point on its own, so the order does not matter. A sample of at most
//   KEEP_POINTS points keeps its lists (as far as the first epoch's h) from one image to the
//   next, per character, as the energy checks keep what depends on the grid alone.
//
// While training, the trained positions live in trained_x and trained_y (indexed as
// sample_point) and go back to sample_point at the end. They are held as doubles, each the
// value of a float (every move rounds to float), so the winner search loads them as they are
// compared, without conversions. Nothing is allocated: the lists live in fixed arrays sized
// for the largest sample and input. The update around (0, 0) after a search that found no
// point goes through the points of the window's rows (the points by row serve the listing
// too), and the winner search of an input of more than MAX_INPUTS points scans the whole sample.
//
// The winner search and the moves come in three builds, chosen once per process
// (recognition/vector_path.h): portable code (training.cpp), AVX2 (generic vector code, 4 lanes:
// search_vector.cpp) and AVX-512 (gathers and scatters, 8 lanes: search_avx512.cpp). This file
// holds the entry points; training.cpp the lists and steps every build shares. All compute every distance and every move with the same double
// operations in the same order, rounded to float where the portable code rounds, so the
// results are the same to the last bit.
#include "matching/matching.h"

#include "matching/search_avx512.h"
#include "matching/search_vector.h"
#include "matching/training.h"
#include "recognition/state.h"

// By default a training whose winner searches have short lists, fewer than SHORT_LISTS
// candidates an input on average, takes the AVX2 code even where AVX-512 runs: the 8-lane
// gathers and the lanes' merge cost more than they save on a few dozen candidates (300 UJI
// images with the shipped samples, about 27 candidates a search: 6 % faster on AVX2), while on
// long lists AVX-512 is 1.4 x AVX2.
constexpr int32_t SHORT_LISTS = 64;

// ---- Training ---------------------------------------------------------------------------------

static void load_trained_positions(recogniser& r)
{
    matching_memory& m = r.matching;
    m.trained_x[NO_POINT] = __builtin_inf();
    m.trained_y[NO_POINT] = __builtin_inf();
    for (int32_t j = 0; j < r.sample_count; ++j) {
        m.trained_x[j] = r.sample_point[j].tx;
        m.trained_y[j] = r.sample_point[j].ty;
    }
}

bool begin_training(recogniser& r)
{
    matching_memory& m = r.matching;
    if (r.sample_count > MAX_POINT)
        return fail(r, "train_sample: %d sample points, more than %d\n", r.sample_count, MAX_POINT);
    load_trained_positions(r);
    m.training_path = r.vector_path;
    if (r.input_count <= static_cast<uint32_t>(MAX_INPUTS)) {
        m.training_path == VECTOR_AVX512 ? list_candidates_avx512(r) : list_candidates(r);
        if (m.training_path == VECTOR_AVX512 && !r.vector_path_asked && vector_path_available(VECTOR_AVX2) &&
            m.candidate_start[r.input_count] < static_cast<int64_t>(SHORT_LISTS) * r.input_count)
            m.training_path = VECTOR_AVX2;
    }
    return sort_by_row(r);
}

void end_training(recogniser& r)
{
    matching_memory& m = r.matching;
    for (int32_t j = 0; j < r.sample_count; ++j) {
        r.sample_point[j].tx = static_cast<float>(m.trained_x[j]);
        r.sample_point[j].ty = static_cast<float>(m.trained_y[j]);
    }
}

int32_t winner_of(recogniser& r, int32_t i)
{
    switch (r.matching.training_path) {
    case VECTOR_AVX512:
        return winner_or_scan<winner_avx512>(r, i);
    case VECTOR_AVX2:
        return winner_or_scan<winner_avx2>(r, i);
    case VECTOR_PLAIN:
        break;
    }
    return winner_or_scan<winner_plain>(r, i);
}

void update_around(recogniser& r, int32_t i, int32_t winner)
{
    if (r.matching.training_path == VECTOR_AVX512)
        update_avx512(r, i, winner);
    else
        update_plain(r, i, winner);   // the AVX2 build updates as the portable one
}

bool train_sample(recogniser& r)
{
    matching_memory& m = r.matching;
    if (!begin_training(r))
        return false;
    for (uint32_t k = 0; k < r.input_count; ++k)
        r.shuffle_order[k] = static_cast<int32_t>(k);
    switch (m.training_path) {
    case VECTOR_AVX512:
        train_epochs_avx512(r);
        break;
    case VECTOR_AVX2:
        train_epochs_avx2(r);
        break;
    case VECTOR_PLAIN:
        train_epochs_plain(r);
        break;
    }
    end_training(r);
    return true;
}

