// Counting sort into cells: see cell_index.h.
#include "recognition/cell_index.h"

void sort_into_cells(int32_t count, const int32_t* cell, int32_t cells, int32_t* start, int32_t* point)
{
    for (int32_t k = 0; k <= cells; ++k)
        start[k] = 0;
    for (int32_t i = 0; i < count; ++i)
        ++start[cell[i] + 1];
    for (int32_t k = 0; k < cells; ++k)
        start[k + 1] += start[k];
    for (int32_t i = 0; i < count; ++i)
        point[start[cell[i]]++] = i;
    // Each start has moved on to the next cell's start; move them back.
    for (int32_t k = cells; k > 0; --k)
        start[k] = start[k - 1];
    start[0] = 0;
}
