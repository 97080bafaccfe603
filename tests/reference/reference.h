// The matching and the energy checks written as plain scans over the whole sample, exactly as
// the algorithm reads: every winner search and every update tests every sample point against
// its window, and the clustering and the neighbour searches test every pair of points. They
// work on the same recognition state (recognition/state.h) as the program's own versions, which
// index the sample by grid position; the equivalence tests and the benchmarks compare the two.
// The global energy, which has nothing to index, is the program's own (see reference.cpp).
#pragma once

#include <cstdint>

namespace reference {

double point_distance(int32_t i, int32_t j);
void find_winner(int32_t i, int32_t* x, int32_t* y);
void update_neighbors(int32_t i, int32_t x, int32_t y);
void train_sample();

void energy_summary(int32_t count1, const char* check, float* all_mean, float* third_mean,
                    float* tenth_mean);
void check_energy_global1(float* all_mean, float* third_mean, float* tenth_mean);
void check_energy_local(float* all_mean, float* third_mean, float* tenth_mean);
void check_energy_topology(float* all_mean, float* third_mean, float* tenth_mean);
int direction_of(float dr, float dc);

}  // namespace reference
