// The capacity limits of the recognition state (recognition/state.h) and of the files it reads.
#pragma once

#include <cstdint>

constexpr int MAX_POINT = 1800;          // points of one sample, and of the per-point work arrays
constexpr int MAX_CHAR = 62;             // characters of one run
constexpr int MAX_TERM = 4 * MAX_POINT;  // terms of one energy check (topology: 4 per point)
constexpr int SAMPLE_GRID = 300;         // samples lie on rows and columns 0 .. 299
constexpr int MAX_BLOCK = 64;            // blocks of MAX_CHAR samples that one run may match
// The candidates of the first KEPT_BLOCKS blocks keep what the training and the energy checks
// learn of their grid positions in slots of their own (kept_slot in state.h).
constexpr int32_t KEPT_BLOCKS = 4;
