// What the energy checks (energy/) work in and keep between characters: one per recogniser.
// The comments of summary.cpp, local.cpp and topology.cpp say how each is used.
#pragma once

#include <cstdint>

#include "recognition/limits.h"

constexpr int32_t LINK_RANGE = 20;                        // local: link distance in grid units
constexpr int32_t LINK_CELLS = SAMPLE_GRID / LINK_RANGE + 1;  // local: index cells per side
constexpr int32_t TOPOLOGY_CELLS = 64;                    // topology: index cells per side, at most
constexpr int32_t REST_RANGE = 20;                        // topology: rest neighbour distance

// Cluster labels kept per character (local energy), with the grid positions they belong to.
struct cluster_memory {
    int32_t count;                      // points; -1: nothing kept
    int32_t clusters;
    int32_t x[MAX_POINT], y[MAX_POINT];
    int32_t label[MAX_POINT];
};

// A bucket index of points over a grid of cells (topology energy); the points of cell (r, c)
// are point[start[r * columns + c] .. start[r * columns + c + 1] - 1].
struct cell_index {
    int32_t rows, columns;
    int32_t cell_of_point[MAX_POINT];
    int32_t start[TOPOLOGY_CELLS * TOPOLOGY_CELLS + 1];
    int32_t point[MAX_POINT];
};

// Rest neighbours kept per character (topology energy): the grid positions of the sample and,
// per point and class, the neighbour's point index or -1.
struct rest_memory {
    int32_t count;                      // -1: nothing kept
    int32_t x[MAX_POINT], y[MAX_POINT];
    int32_t found[MAX_POINT][4];
};

struct energy_memory {
    // energy_summary: a copy of the terms, partly sorted.
    float sorted_terms[MAX_TERM];

    // check_energy_local.
    int32_t block[MAX_POINT];           // cluster label of each point; 0 = not yet assigned
    int32_t next[MAX_POINT];            // flood queue: entries next_head .. next_length - 1
    int32_t next_head, next_length;
    int32_t cell_start[LINK_CELLS * LINK_CELLS + 1];
    int32_t cell_point[MAX_POINT];
    int32_t cell_rows, cell_columns;
    int32_t point_cell[MAX_POINT];
    int32_t member_count[MAX_POINT + 1];
    float sum_x[MAX_POINT + 1], sum_y[MAX_POINT + 1], sum_tx[MAX_POINT + 1], sum_ty[MAX_POINT + 1];
    int32_t term_start[MAX_POINT + 2];
    int32_t by_cluster[MAX_POINT];
    cluster_memory kept_clusters[KEPT_SLOTS];
    bool kept_clusters_ready;

    // check_energy_topology.
    float mapped_coor[MAX_POINT][2];    // trained positions in the input image's pixel frame
    int8_t rest_direction[2 * REST_RANGE + 1][2 * REST_RANGE + 1];
    bool rest_direction_ready;
    cell_index rest_cells;              // grid positions, cells of REST_RANGE grid units
    cell_index mapped_cells;            // mapped positions
    int32_t rest_cell_row[MAX_POINT], rest_cell_column[MAX_POINT];
    int32_t mapped_cell_row[MAX_POINT], mapped_cell_column[MAX_POINT];
    rest_memory kept_rest[KEPT_SLOTS];
    bool kept_rest_ready;
    float mapped_best[MAX_POINT][4];
    int32_t mapped_found[MAX_POINT][4];
    int32_t shared_found[MAX_POINT][4];   // the rest neighbours read from the set's shared memory
};
