// Sample records made from trajectories: points spread evenly along the strokes, on the
// 300 x 300 grid of the sample file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/handwriting/trajectory.h"

// One sample record: (row, column) grid points.
struct grid_point {
    int32_t x;
    int32_t y;
};
using sample_record = std::vector<grid_point>;

// Resamples a trajectory evenly along its strokes into count points on the 300 x 300 grid: the
// larger side becomes size grid units, centred. Every stroke gets at least one point; the others
// are shared out by stroke length, and each stroke's points are evenly spaced from its start to
// its end. count is at least the number of drawn strokes.
// stroke_sizes, when given, receives how many of the points each stroke got, in order.
sample_record resample_trajectory(const trajectory& strokes, int count, double size,
                                  std::vector<int>* stroke_sizes = nullptr);
// Largest distance between consecutive points of one stroke of a resampled record.
double largest_stroke_gap(const sample_record& record, const std::vector<int>& stroke_sizes);
