// Deformation energies of the trained sample: each check fills energy_term and reduces it with
// energy_summary to three numbers (all-term mean, top-third mean, top-tenth mean).
#pragma once

#include <cstdint>

#include "recognition/state.h"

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

// What the local and topology checks keep of a sample's grid positions is kept for the
// candidates of the first KEPT_BLOCKS blocks of a sample file apart (the slot of sample_block
// and sample_char); further blocks share the slots, and a slot is rebuilt whenever the grid
// positions differ from those it holds, so the choice of slot changes the speed only.
constexpr int32_t KEPT_BLOCKS = 4;
inline int32_t kept_slot()
{
    const int32_t c = sample_char >= 0 && sample_char < MAX_CHAR ? sample_char : 0;
    const int32_t b = sample_block > 0 ? sample_block % KEPT_BLOCKS : 0;
    return b * MAX_CHAR + c;
}
