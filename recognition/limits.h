// The capacity limits of the recognition state (recognition/state.h) and of the files it reads.
#pragma once

#include <cstdint>

constexpr int MAX_POINT = 1800;          // points of one sample, and of the per-point work arrays
constexpr int MAX_CHAR = 62;             // characters of one run
constexpr int MAX_TERM = 4 * MAX_POINT;  // terms of one energy check (topology: 4 per point)
constexpr int SAMPLE_GRID = 300;         // samples lie on rows and columns 0 .. 299
// Blocks of MAX_CHAR samples that one run may match: the shipped file of many drawings with its
// variants (72 blocks) and the writer's own rounds after it (3 blocks a round with its
// variants: 18 rounds beside the shipped file). Each block adds 11.5 KB to the recogniser
// (sizeof: 58.5 MB at 64 blocks, 59.2 MB at 128), which is calloc'd, so only the pages of the
// blocks a run matches are mapped (--accurate's peak resident memory: 40 MB over 24 blocks,
// 43 MB over 64, 59 MB over 72 with its varied first blocks; 54 MB since the further blocks
// pass through one slot and the readers share the set's shape memory, recognition/shape_memory.h).
constexpr int MAX_BLOCK = 128;
// The candidates of the first KEPT_BLOCKS blocks keep what the training and the energy checks
// learn of their grid positions in slots of their own (kept_slot in state.h).
constexpr int32_t KEPT_BLOCKS = 4;
// The slots: one per character of each of those blocks, then one that the candidates of every
// further block pass through (rebuilt for each of them, so that they never push out what the
// first blocks keep).
constexpr int32_t PASSING_SLOT = KEPT_BLOCKS * MAX_CHAR;
constexpr int32_t KEPT_SLOTS = PASSING_SLOT + 1;
// Slant set upright (pattern/upright.h, pen/upright.h): the bound of the slant, in columns per
// row, that glyphon-batch --upright sets upright (a slant beyond it is set upright by this
// much), and the largest bound a reader takes.
constexpr double UPRIGHT_SLANT = 1.0;
constexpr double UPRIGHT_MOST_SLANT = 2.0;
