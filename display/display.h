// The display panels: headings, input strip with result labels, full-size input, half-scale
// sample and the strip of 62 sample thumbnails, drawn on r.main_window while the run goes on.
// Each routine acquires paint_dc at its start and releases it at its end; without a window
// (main_window null) nothing is drawn, and the slot counters advance all the same.
#pragma once

#include <cstdint>

#include "recognition/state.h"

void draw_headings(recogniser& r);                                   // once per run, after the pause
void draw_input_thumbnail(recogniser& r, const unsigned char* image);  // 4:1, into the next input_slot
void draw_input_large(recogniser& r, const unsigned char* image);      // 1:1 at (50, 250)
void draw_sample_thumbnail(recogniser& r);                           // 10:1, into slot sample_slot mod 62
void draw_sample_large(recogniser& r);                               // 2:1 at (550, 250)
void draw_result(recogniser& r, int32_t place, char label);            // place 0..2 under the input column
