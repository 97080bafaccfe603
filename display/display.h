// The display panels: headings, input strip with result labels, full-size input, half-scale
// sample and the strip of 62 sample thumbnails, drawn on main_window while the run goes on.
// Each routine acquires paint_dc at its start and releases it at its end.
#pragma once

#include <cstdint>

void draw_headings();                                   // once per run, after the pause
void draw_input_thumbnail(const unsigned char* image);  // 4:1, into the next input_slot
void draw_input_large(const unsigned char* image);      // 1:1 at (50, 250)
void draw_sample_thumbnail();                           // 10:1, into slot sample_slot mod 62
void draw_sample_large();                               // 2:1 at (550, 250)
void draw_result(int32_t place, char label);            // place 0..2 under the input column
