// The AVX-512 build of the winner search, the update and the candidate lists: search_avx512.cpp
// on x86, search_no_avx512.cpp (the portable code, never chosen) elsewhere.
#pragma once

#include <cstdint>

struct recogniser;

int32_t winner_avx512(recogniser& r, int32_t i);
void update_avx512(recogniser& r, int32_t i, int32_t winner);
void list_candidates_avx512(recogniser& r);
// The epochs of one training on this build.
void train_epochs_avx512(recogniser& r);
