// Pen trajectories, the drawings the data tools start from: strokes of (h, v) points, h growing
// rightwards and v downwards in the source's own units (UJI tablet units, Hershey font units).
#pragma once

#include <vector>

struct pen_point {
    double h;   // rightwards
    double v;   // downwards
};
using pen_stroke = std::vector<pen_point>;
using trajectory = std::vector<pen_stroke>;

// Total pen-down length of a trajectory, in its own units.
double trajectory_length(const trajectory& strokes);

// Bounding box of every point of a trajectory (min above max when it has no point).
struct trajectory_bounds {
    double min_h = 1e300, max_h = -1e300, min_v = 1e300, max_v = -1e300;
};
trajectory_bounds trajectory_box(const trajectory& strokes);

// Where a drawing goes on a picture or the sample grid: a point p lands at
// ((p.h - h0) * scale + centre, (p.v - v0) * scale + centre), so that the box's larger side
// becomes size units and its middle lies at (centre, centre).
struct placement {
    double scale, h0, v0, centre;
};
placement place_box(const trajectory_bounds& b, double size, double centre);
