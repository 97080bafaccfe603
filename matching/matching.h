// Self-organising elastic matching: bends the current sample onto the current input points.
// Each sample point is a unit of the map, placed in the lattice by its grid position (x, y);
// its trained position (tx, ty) moves towards the input points presented to it.
#pragma once

#include <cstdint>

#include "matching/schedule.h"
#include "recognition/state.h"

// 50 epochs of shuffled presentations of every input point. Reads input_data, input_count,
// the sample and its statistics; writes tx, ty, epoch, neighbor_size, learning_rate and
// shuffle_order; draws 50 * input_count numbers from r.generator. False (r.error set) for a
// sample the work arrays cannot hold, which a validated sample set never gives.
bool train_sample(recogniser& r);

// ---- The steps of one training, as train_sample takes them (for the tests) -------------------
// begin_training takes the rest positions of sample_point and lists the candidates of every
// input point; winner_of is the winner search of one presentation (the point index, -1 when
// the window holds no point), update_around the update after it (around the winner's grid
// position, or (0, 0) for -1) with neighbor_size and learning_rate; end_training writes the
// trained positions back into sample_point.
bool begin_training(recogniser& r);
int32_t winner_of(recogniser& r, int32_t i);
void update_around(recogniser& r, int32_t i, int32_t winner);
void end_training(recogniser& r);

// ---- Vector instructions ---------------------------------------------------------------------
// The winner search and the update exist three times (portable code, AVX2, AVX-512); which one
// a recogniser trains with, and what this processor runs: recognition/vector_path.h.
