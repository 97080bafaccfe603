// Input pattern generation: one image becomes the normalised input points of the state.
#pragma once

#include "recognition/state.h"

// Measures the image's foreground (count, centroid, bounding box), rejects a blank or nearly
// full image (input_count = 0, nothing allocated or drawn), and otherwise thins the foreground
// greedily in row-major order: a pixel becomes an input point unless a point accepted before it
// lies within 5 rows and 5 columns. Writes input_count, a new input_data (the one before is
// released) and the input statistics; then tells the observer (input_thinned) when there are
// input points.
// False (r.error set) when the points cannot be allocated.
bool generate_pattern(recogniser& r, const unsigned char* image);

// With r.upright above 0 the ink is first set upright (pattern/upright.h), and the points are
// those of the upright ink; the observer is still shown the image as it was given.
//
// generate_pattern without the observer: writes the input state and tells nobody.
bool thin_pattern(recogniser& r, const unsigned char* image);

// Releases input_data (input_count 0 afterwards).
void free_input(recogniser& r);
