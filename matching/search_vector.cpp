// The AVX2 build of the winner search on x86: the generic vector code (matching/vector_lanes.h)
// compiled for AVX2, in the one function that carries the target, so that nothing else of the
// file needs it. The build compiles this file on x86, search_vector_any.cpp elsewhere.
#include "matching/search_vector.h"

#include "matching/training.h"
#include "matching/vector_lanes.h"
#include "recognition/state.h"

__attribute__((target("avx2"))) int32_t winner_avx2(recogniser& r, int32_t i)
{
    return winner_lanes(r, i);
}

void train_epochs_avx2(recogniser& r)
{
    train_epochs<winner_or_scan<winner_avx2>, update_plain>(r);
}
