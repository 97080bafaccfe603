// The matching and the energy checks written as plain scans over the whole sample, exactly as
// the algorithm reads: every winner search and every update tests every sample point against
// its window, and the clustering and the neighbour searches test every pair of points. They
// work on the same recogniser (recognition/state.h) as the program's own versions, which index
// the sample by grid position; the equivalence tests and the benchmarks compare the two. The
// global energy, which has nothing to index, is the program's own (see reference.cpp). Like
// the program's, the energy checks return false with the line in r.error when they have no
// terms.
#pragma once

#include <cstdint>

#include "recognition/state.h"

namespace reference {

double point_distance(const recogniser& r, int32_t i, int32_t j);
void find_winner(const recogniser& r, int32_t i, int32_t* x, int32_t* y);
void update_neighbors(recogniser& r, int32_t i, int32_t x, int32_t y);
void train_sample(recogniser& r);

bool energy_summary(recogniser& r, int32_t count1, const char* check, float* all_mean,
                    float* third_mean, float* tenth_mean);
bool check_energy_global1(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);
bool check_energy_local(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);
bool check_energy_topology(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);
int direction_of(float dr, float dc);

}  // namespace reference
