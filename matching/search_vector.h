// The generic vector (AVX2) build of the winner search (search_vector.cpp); its update is the
// portable one.
#pragma once

#include <cstdint>

struct recogniser;

int32_t winner_avx2(recogniser& r, int32_t i);
// The epochs of one training on this build.
void train_epochs_avx2(recogniser& r);
