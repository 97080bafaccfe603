// Deformation energies of the trained sample: each check fills energy_term and reduces it with
// energy_summary to three numbers (all-term mean, top-third mean, top-tenth mean). Each returns
// false, with r.error set, when the run cannot go on.
#pragma once

#include <cstdint>

#include "recognition/state.h"

// Reduces energy_term[0 .. count1 - 1]; with no terms fails with "divide by 0 : count1 in
// <check>". Uses top_energy as its buffer.
bool energy_summary(recogniser& r, int32_t count1, const char* check, float* all_mean,
                    float* third_mean, float* tenth_mean);

// Squared distance of each trained position from its rest position (energies 0 to 2).
bool check_energy_global1(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);

// Deformation within clusters of points linked by grid steps of at most 20 (energies 3 to 5).
bool check_energy_local(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);

// Whether each point keeps its rest neighbours on the same sides (energies 6 to 8).
bool check_energy_topology(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean);

// Direction class of a displacement: 0 left, 1 right (at most 45 degrees off the horizontal),
// 2 up, 3 down (steeper; a zero displacement is 3).
int direction_of(float dr, float dc);
