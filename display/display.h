// The display panels: headings, input strip with result labels, full-size input, half-scale
// sample and the strip of 62 sample thumbnails, drawn on r.main_window while the run goes on.
// The stages do not call these routines: they tell the recogniser's observer what they did
// (recognition/observer.h), and the panels' observer (window_panels) draws it.
// Each routine acquires paint_dc at its start and releases it at its end; without a window
// (main_window null) nothing is drawn, and the slot counters advance all the same.
#pragma once

#include <cstdint>

#include "platform/draw.h"
#include "recognition/observer.h"
#include "recognition/state.h"

// ---- The panels' constant tables -------------------------------------------------------------
// The four headings drawn at the start of a run: arrays of characters rather than pointers, so
// that the table is read-only data with nothing for the loader to write.
constexpr int PANEL_TITLE_SIZE = 32;
extern const char panel_title[4][PANEL_TITLE_SIZE];
extern const rgb_color bg_color;          // behind headings, enlarged views and result labels
extern const rgb_color text_color;        // heading text
extern const rgb_color input_color;       // input image pixels
extern const rgb_color sample_color;      // sample pixels and result label text
extern const screen_rect client_rect;     // what "Demo" clears before a run: (0, 0, 800, 600)

// The observer that draws a run on r.main_window: headings at the start, the input's thumbnail
// and full-size view for every image with input points, every candidate's thumbnail and
// half-scale view, and the three result labels. It keeps nothing of its own (its work lives in
// the recogniser), so one serves every recogniser.
run_observer& window_panels();

void draw_headings(recogniser& r);                                   // once per run, after the pause
void draw_input_thumbnail(recogniser& r, const unsigned char* image);  // 4:1, into the next input_slot
void draw_input_large(recogniser& r, const unsigned char* image);      // 1:1 at (50, 250)
void draw_sample_thumbnail(recogniser& r);                           // 10:1, into slot sample_slot mod 62
void draw_sample_large(recogniser& r);                               // 2:1 at (550, 250)
void draw_result(recogniser& r, int32_t place, char label);            // place 0..2 under the input column
