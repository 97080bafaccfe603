// Pen trajectories, the drawings that the pad, the data tools and the pages start from: strokes
// of (h, v) points, h growing rightwards and v downwards in the source's own units (UJI tablet
// units, pad pixels, Hershey font units); their length, bounds and placement.
#pragma once

#include <vector>

struct pen_point {
    double h;   // rightwards
    double v;   // downwards
};
using pen_stroke = std::vector<pen_point>;
using trajectory = std::vector<pen_stroke>;

// The largest coordinate magnitude a trajectory may have; readers refuse anything beyond it and
// anything not finite. Real drawings stay far inside: UJI tablet units run to a few thousand,
// pad pixels to a few hundred. Within it every difference of two coordinates and its square are
// exact enough, a coordinate converts to int (the pad draws ink at int pixels) and the placed
// points of a drawing stay finite; at 1e300 or inf the placement overflows to NaN, whose
// conversion to int is undefined.
inline constexpr double PEN_COORDINATE_LIMIT = 1e6;

// Total pen-down length of a trajectory, in its own units.
double trajectory_length(const trajectory& strokes);

// Bounding box of every point of a trajectory (min above max when it has no point).
struct trajectory_bounds {
    double min_h = 1e300, max_h = -1e300, min_v = 1e300, max_v = -1e300;
};
trajectory_bounds trajectory_box(const trajectory& strokes);

// The ink's extent of a trajectory before any scaling, in its own units: the width (max h - min
// h) and height (max v - min v) of its bounding box; 0 x 0 without a point. The case rule
// compares it with the writer's other drawings (decision/vote.h).
struct ink_extent {
    double width = 0, height = 0;
};
ink_extent trajectory_extent(const trajectory& strokes);

// The strokes a drawing was drawn with: those with points, at most 1000 (the count the writer's
// own rule compares, for the ink read and for the taught drawings alike).
int drawn_strokes(const trajectory& strokes);

// Where a drawing goes on a picture or the sample grid: a point p lands at
// ((p.h - h0) * scale + centre, (p.v - v0) * scale + centre), so that the box's larger side
// becomes size units and its middle lies at (centre, centre). A box without extent (one point,
// or too small for a finite scale) keeps scale 1. For coordinates within PEN_COORDINATE_LIMIT.
struct placement {
    double scale, h0, v0, centre;
};
placement place_box(const trajectory_bounds& b, double size, double centre);
