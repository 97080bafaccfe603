// The generic vector build of the winner search on processors other than x86 (WebAssembly's
// simd128, say): the code of matching/vector_lanes.h as it compiles there. The build compiles
// this file where search_vector.cpp is not.
#include "matching/search_vector.h"

#include "matching/training.h"
#include "matching/vector_lanes.h"
#include "recognition/state.h"

int32_t winner_avx2(recogniser& r, int32_t i)
{
    return winner_lanes(r, i);
}

void train_epochs_avx2(recogniser& r)
{
    train_epochs<winner_or_scan<winner_avx2>, update_plain>(r);
}
