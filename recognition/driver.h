// One recognition run: every image of the stream against every character of the sample file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "recognition/state.h"

// Opens path with fopen(path, mode); on failure prints "cannot open file <path>" and ends the
// process with -1, so it never returns null. A directory is refused the same way.
FILE* open_data_file(const char* path, const char* mode);

// The nine energies of character c (row c of char_energy) for the current input points: reads
// the next record of sample_stream, draws it, and unless the point-count filter keeps it out
// (10000.0 nine times) normalises and trains it (sample_point then holds its trained positions)
// and measures it. Needs shuffle_order allocated for input_count entries.
void match_character(FILE* sample_stream, int32_t c, int32_t cell);

// Walks the image stream until its end: each image is thinned into input points; each image
// with points is matched against characters 0 .. char_count - 1 and ranked. Draws on window
// as it goes. Refuses a char_count outside 3 .. MAX_CHAR or a cell below 1 (message, exit -1).
// output_path is not used. Returns 0.
int32_t run_recognition(platform_window* window, const char* sample_file, int32_t characters,
                        const char* image_path, int32_t width, int32_t height,
                        const char* output_path, int32_t cell);
