// One recognition run: every image of the stream against every character of the sample file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "recognition/state.h"

// Opens path with fopen(path, mode); on failure prints "cannot open file <path>" and ends the
// process with -1, so it never returns null. A directory is refused the same way.
FILE* open_data_file(const char* path, const char* mode);

// Walks the image stream until its end: each image is thinned into input points; each image
// with points is matched against characters 0 .. char_count - 1 and ranked. Draws on window
// as it goes. Refuses a char_count outside 3 .. MAX_CHAR or a cell below 1 (message, exit -1).
// output_path is not used. Returns 0.
int32_t run_recognition(platform_window* window, const char* sample_file, int32_t characters,
                        const char* image_path, int32_t width, int32_t height,
                        const char* output_path, int32_t cell);

// The pieces of an image's matching, for a run split between processes (tools/batch/jobs.cpp).

// The point-count filter: whether a sample of count points (taken as unsigned) is matched
// against inputs input points, which is when inputs <= count < 5 * inputs.
bool point_filter_passes(int32_t count, uint32_t inputs);

// Rows 0 .. char_count - 1 of char_energy for the current input: rewinds the sample file and,
// for every character, reads its record, draws it, and trains and measures it when the filter
// lets it through (10000.0 nine times otherwise). With energies not null, row c is taken from
// energies[9 * c .. 9 * c + 8] instead, the records still read and drawn. Needs the run
// configuration of state.h and a shuffle_order of input_count entries.
void match_characters(FILE* sample_stream, int32_t cell, const float* energies);
