// Input pattern generation: one image becomes the normalised input points of the state.
#pragma once

// Measures the image's foreground (count, centroid, bounding box), rejects a blank or nearly
// full image (input_count = 0, nothing allocated or drawn), and otherwise thins the foreground
// greedily in row-major order: a pixel becomes an input point unless a point accepted before it
// lies within 5 rows and 5 columns. Writes input_count, a new input_data (the driver frees it)
// and the input statistics; then draws the image's thumbnail and full-size view.
void generate_pattern(const unsigned char* image);

// The two halves of generate_pattern, for a run whose images are thinned ahead of time (the
// batch program's worker processes): thin_pattern writes the input state and draws nothing;
// draw_pattern draws the thumbnail and full-size view of an image with input points.
void thin_pattern(const unsigned char* image);
void draw_pattern(const unsigned char* image);
