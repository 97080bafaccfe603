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
// is set and tells the observer places 0, 1 and 2, as rank_candidates does.
void rank_prototypes(recogniser& r);

// The ranking of the candidates ids[0 .. count - 1] (candidate numbers, ascending) alone, as
// rank_prototypes ranks all of them: each energy's places among just these, weighted sums into
// candidate_rank, the list by sum in by_rank[0 .. count - 1] (ties: the earlier in the list),
// and per character that has a candidate in the list its best sum in total_rank and its place
// in min_char, min_rank, min_block. Returns the number of characters placed. Prints and tells
// nothing. With every candidate in order it is rank_prototypes' ranking.
int32_t rank_candidate_list(recogniser& r, const int32_t* ids, int32_t count);

// Whether r matches its images in two stages (r.shortlist above 0 and more blocks than the
// first stage's r.shortlist_blocks; see state.h).
inline bool shortlist_active(const recogniser& r)
{
    return r.shortlist > 0 && r.block_count > r.shortlist_blocks;
}

// Whether the decision of r differs from the ranking's own (a vote, a shortlist or a case rule
// with a size), so that decide_candidates decides instead of rank_prototypes.
inline bool decision_configured(const recogniser& r)
{
    return r.vote > 1 || shortlist_active(r) || (r.case_rule != nullptr && r.relative_size > 0);
}

// The decision over the candidates of the current image: with the shortlist, the candidates of
// the shortlisted characters (r.shortlist_order) are ranked together (rank_candidate_list),
// else all of them; with r.vote above 1 the vote of the r.vote best gives the three best
// characters; with a case rule and a relative size the case rule may replace the first. The
// three come first in min_char (with their best candidates' sums and blocks), the other
// characters follow in the ranking's order, then those the shortlist left out in the first
// stage's order. Prints and tells as rank_prototypes does.
void decide_candidates(recogniser& r);
