// The AVX-512 entry points where there is no AVX-512 (every processor but x86): never chosen
// (vector_path_available says so), they serve the portable build.
#include "matching/search_avx512.h"

#include "matching/training.h"
#include "recognition/state.h"

int32_t winner_avx512(recogniser& r, int32_t i)
{
    return winner_plain(r, i);
}

void update_avx512(recogniser& r, int32_t i, int32_t winner)
{
    update_plain(r, i, winner);
}

void list_candidates_avx512(recogniser& r)
{
    list_candidates(r);
}

void train_epochs_avx512(recogniser& r)
{
    train_epochs<winner_or_scan<winner_plain>, update_plain>(r);
}
