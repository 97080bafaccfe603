// The one bucket index of the core: points sorted into the cells of a grid by a counting
// sort, stable in point index. The matching indexes the sample by strips of rows and columns,
// the local energy by cells of the link distance, the topology energy by cells of the rest
// and the mapped neighbour distances; each computes the cell of every point its own way and
// sorts with sort_into_cells. (The local energy's cells and the topology's rest cells are the
// same cells, 20 grid units over the bounding box, but each is built only when its check's
// kept results do not fit the sample, once per character in a run: sharing one would save
// nothing measurable.)
#pragma once

#include <cstdint>

// Reads cell[0 .. count - 1] (each in 0 .. cells - 1). Writes start[0 .. cells] and
// point[0 .. count - 1]: the points of cell k are point[start[k] .. start[k + 1] - 1], in
// ascending index.
void sort_into_cells(int32_t count, const int32_t* cell, int32_t cells, int32_t* start, int32_t* point);
