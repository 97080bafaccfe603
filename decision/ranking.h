// Candidate ranking: orders the characters by each energy, sums their weighted places and
// shows the three smallest sums, best first.
#pragma once

#include "recognition/state.h"

// Sorts each column of char_energy[0 .. char_count - 1] in place (insertion, stable) with
// energy_order alongside; fills total_rank, min_rank and min_char; prints "matched : " when
// print_run_lines is set; tells the observer places 0, 1 and 2 (result_placed).
void rank_candidates(recogniser& r);
