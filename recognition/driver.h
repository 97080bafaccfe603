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

// ---- The pieces of a run split between processes (tools/batch/jobs.cpp) ------------------------

// The point-count filter: whether a sample of count points (taken as unsigned) is matched
// against inputs input points, which is when inputs <= count < 5 * inputs.
bool point_filter_passes(int32_t count, uint32_t inputs);

// block_count from prototype_count and the blocks that the sample file holds (record_offset
// noted when there are several); a file without the blocks asked for ends the process with one
// line naming sample_path. Leaves the stream at its start.
void choose_blocks(FILE* sample_stream);

// block_energy[0 .. block_count - 1][0 .. char_count - 1] (and char_energy, which ends with the
// last block's rows) for the current input: for every candidate, reads its record, draws it,
// and trains and measures it when the filter lets it through (10000.0 nine times otherwise).
// With energies not null, candidate (b, c) takes energies[9 * (b * char_count + c) ..] instead,
// the records still read and drawn; without a main_window, not even read. Needs the run configuration of state.h, block_count and
// record_offset, and a shuffle_order of input_count entries.
void match_candidates(FILE* sample_stream, int32_t cell, const float* energies);

// ---- One image at a time (a program that recognises what the user just wrote) ----------------
//
// The caller sets image_width, image_height, bytes_per_row, allocates source_image and points
// main_window at a window (an offscreen one draws nothing anyone sees), seeds the generator
// once (seed_random; recognise_image does not seed), clears print_run_lines (or "matched : "
// goes to standard output), and then for each image:
//
//     count_sample_blocks(path)      whole blocks of 62 samples in the file, -1 if unreadable:
//                                    check a file with it before handing it on
//     recognise_image(path, K)       K blocks (0: all); the three best characters are
//                                    min_char[0..2], their rank sums min_rank[0..2], the blocks
//                                    of their samples min_block[0..2]; the input points stay
//                                    in input_data / input_count until the next call
//     train_result(r)                sample_point[0 .. sample_count - 1] then holds the sample
//                                    behind place r, its trained positions in tx, ty (the
//                                    same positions that gave its energies) and grid x, y
//
// Rank sums run from 0 to 15 x (62 K - 1). A sample file that is missing, malformed or holds
// fewer than K blocks ends the process with one line, as in a run.

constexpr int32_t IMAGE_CELL = 4;   // search window divisor of the demo run

// Whole blocks of MAX_CHAR records in the file at path (up to MAX_BLOCK + 1); -1 when it
// cannot be opened or is a directory.
int32_t count_sample_blocks(const char* path);

// Thins source_image and, when it has input points, matches them against the first `blocks`
// blocks of sample_file (0: every whole block) and ranks the candidates (char_count = 62).
// Returns input_count: 0 when there is nothing to recognise (then nothing is matched).
uint32_t recognise_image(const char* sample_file, int32_t blocks);

// Trains again the candidate behind place (0 .. 2) of the last recognise_image, from the
// generator state its training started from, so that sample_point holds the trained positions
// that gave its energies. The generator is left as it was.
void train_result(int32_t place);
