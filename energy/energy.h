// Deformation energies of the trained sample: each check fills energy_term and reduces it with
// energy_summary to three numbers (all-term mean, top-third mean, top-tenth mean).
#pragma once

#include <cstdint>

// Reduces energy_term[0 .. count1 - 1]; with no terms prints "divide by 0 : count1 in <check>"
// and ends the process with -1. Uses top_energy as its buffer.
void energy_summary(int32_t count1, const char* check, float* all_mean, float* third_mean,
                    float* tenth_mean);

// Squared distance of each trained position from its rest position (energies 0 to 2).
void check_energy_global1(float* all_mean, float* third_mean, float* tenth_mean);

// Deformation within clusters of points linked by grid steps of at most 20 (energies 3 to 5).
void check_energy_local(float* all_mean, float* third_mean, float* tenth_mean);

// Whether each point keeps its rest neighbours on the same sides (energies 6 to 8).
void check_energy_topology(float* all_mean, float* third_mean, float* tenth_mean);

// Direction class of a displacement: 0 left, 1 right (at most 45 degrees off the horizontal),
// 2 up, 3 down (steeper; a zero displacement is 3).
int direction_of(float dr, float dc);

