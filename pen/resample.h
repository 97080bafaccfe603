// Sample records made from trajectories (the pad's Teach, glyphon-samples): points spread evenly
// along the strokes, on the 300 x 300 grid of the sample file.
#pragma once

#include <cstdint>
#include <vector>

#include "pen/trajectory.h"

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

// How trajectories become samples (glyphon-samples' defaults, and glyphon-pad's Teach): the
// larger side SAMPLE_SIZE grid units, consecutive points of a stroke at most SAMPLE_MAX_GAP
// apart, and SAMPLE_FACTOR times the character's median input point count as the point count.
inline constexpr double SAMPLE_SIZE = 260.0;
inline constexpr double SAMPLE_MAX_GAP = 12.0;
inline constexpr double SAMPLE_FACTOR = 2.24;

// The sample of a drawing: resample_trajectory with count points (at least one per stroke),
// the count raised by a tenth at a time (at most to MAX_POINT) until no two consecutive points
// of a stroke lie more than max_gap grid units apart. False (record holding the last try) when
// even MAX_POINT points leave a larger gap, or the drawing has more than MAX_POINT strokes
// (record empty).
bool sample_from_trajectory(const trajectory& strokes, int count, double size, double max_gap,
                            sample_record& record);
