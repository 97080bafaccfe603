// What the elastic matching (matching/) works in and keeps between trainings: one
// per recogniser. Nothing is allocated while training: the lists live in fixed arrays sized
// for the largest sample and input. The comments of matching.cpp say how each is used.
#pragma once

#include <cstdint>

#include "recognition/limits.h"

constexpr int32_t MAX_INPUTS = 400;       // input points of a 120 x 120 image at most (larger
                                         // images are served by a scan)
constexpr int32_t MAX_HALF = 37;         // neighbor_size / 2 of the first epoch
constexpr int32_t NO_POINT = MAX_POINT;  // an infinitely far position that pads the lists
constexpr int32_t LANES = 4;             // lanes of the portable and the AVX2 search
constexpr int32_t WIDE_LANES = 8;        // lanes of the AVX-512 search
constexpr int32_t KEEP_POINTS = 400;     // samples up to this size keep their neighbourhoods
constexpr int32_t KEEP_ROOM = 1 << 21;   // entries of all kept neighbourhood lists (8 MB)
constexpr int32_t MATCH_BLOCK = 8;       // side of the blocks of grid positions, in grid units
constexpr int32_t MATCH_BLOCKS = SAMPLE_GRID / MATCH_BLOCK + 1;  // blocks per side, at most

// The neighbourhood lists kept for one character, with the grid positions they were listed for.
struct kept_neighbourhoods {
    int32_t count;                        // points; -1: nothing kept
    int32_t x[KEEP_POINTS], y[KEEP_POINTS];
    int32_t half[KEEP_POINTS];
    int32_t start[KEEP_POINTS];
    int32_t end[(MAX_HALF + 1) * KEEP_POINTS];
};

struct matching_memory {
    // Trained positions while training (float values held as doubles), and NO_POINT's.
    double trained_x[MAX_POINT + 1];
    double trained_y[MAX_POINT + 1];
    // Winner search candidates of every input point, padded with NO_POINT to WIDE_LANES.
    int32_t candidate_start[MAX_INPUTS + 1];
    int32_t candidate_point[MAX_INPUTS * (MAX_POINT + WIDE_LANES)];
    // Update neighbourhoods listed by this training (scratch_) ...
    int32_t scratch_half[MAX_POINT];
    int32_t scratch_start[MAX_POINT];
    int32_t scratch_end[(MAX_HALF + 1) * MAX_POINT];
    int32_t scratch_point[MAX_POINT * MAX_POINT];
    int32_t scratch_used;
    // ... or kept per character (kept_slot), sharing KEEP_ROOM entries.
    kept_neighbourhoods kept_near[KEPT_BLOCKS * MAX_CHAR];
    int32_t kept_point[KEEP_ROOM];
    int32_t kept_used;
    bool kept_near_ready;
    // The lists in use: the scratch ones or the character's kept ones.
    int32_t* near_half;
    int32_t* near_start;
    int32_t* near_end;
    int32_t near_stride;
    int32_t* near_point;
    int32_t* near_used;
    int64_t near_room;
    kept_neighbourhoods* keeping;         // the character's memory, or null
    // The points by grid row, and their grid positions.
    int32_t by_row[MAX_POINT];
    int32_t row_begin[SAMPLE_GRID + 1];
    int32_t row_x[MAX_POINT], row_y[MAX_POINT];
    // The points by blocks of MATCH_BLOCK x MATCH_BLOCK grid positions, and their positions.
    int32_t block_begin[MATCH_BLOCKS * MATCH_BLOCKS + 1];
    int32_t block_point[MAX_POINT];
    int32_t block_x[MAX_POINT], block_y[MAX_POINT];
    int32_t block_columns;
    int32_t seen_point[MAX_POINT], seen_distance[MAX_POINT];  // list_neighbourhood's work
    int32_t row_of_point[MAX_POINT];                          // sort_by_row's work
    // The grid positions by index, 16 at a time for the AVX-512 listing.
    int32_t grid_x[MAX_POINT + 16], grid_y[MAX_POINT + 16];
    int32_t training_path;                // the vector_path_t of the current training
};
