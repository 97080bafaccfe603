// Ranking of several samples per character: every candidate (block b, character c) of the
// current image is placed by each energy among all block_count x char_count candidates, its
// nine places are summed with energy_weight, and the characters come in the order of their
// best candidates; the result is the first three distinct characters.
//
// All candidates are ranked together rather than each block on its own: a block may leave a
// character out (an empty record, never scored), and a character's places then still count
// every other candidate, so sparse blocks do not lower their characters' sums; and one order
// of all candidates gives rank sums that compare across blocks. With block_count 1 this is
// exactly rank_candidates.
//
// Entry points for a program that recognises one image at a time (recognition/driver.h):
// recognise_image (thin source_image, match the first K blocks, rank) and train_result (the
// trained positions of the sample behind one of the three places).
#pragma once

#include <cstdint>

#include "recognition/state.h"

// Reads block_energy[0 .. block_count - 1][0 .. char_count - 1]. Writes candidate_rank for
// every candidate; per character c its best candidate's sum in total_rank[c]; the characters
// by best sum ascending in min_char, with those sums in min_rank and their blocks in min_block
// (ties: the lower candidate number, so the earlier block, then the lower character). Equal
// energies place the lower candidate number first. Prints "matched : " when print_run_lines
// is set and draws the labels of places 0, 1 and 2, as rank_candidates does.
void rank_prototypes(recogniser& r);
