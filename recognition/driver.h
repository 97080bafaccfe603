// One recognition run: every image of the stream against every character of the sample set.
//
// Every function that can fail returns false with the one line of the failure in r.error; the
// program prints it and ends with status -1 (the window program shows it as well).
#pragma once

#include <cstdint>
#include <cstdio>

#include "recognition/image_stream.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

// Opens path with fopen(path, mode); null, with "cannot open file <path>" in error, when it
// cannot be opened or is a directory.
FILE* open_data_file(const char* path, const char* mode, std::string& error);

// The run of the window's "Demo": reads the sample file once, opens the image stream and walks
// it to its end (run_images). Refuses a char_count outside 3 .. MAX_CHAR or a cell below 1.
// output_path is not used. Returns 0, or -1 with r.error set.
int32_t run_recognition(recogniser& r, platform_window* window, const char* sample_file,
                        int32_t characters, const char* image_path, int32_t width, int32_t height,
                        const char* output_path, int32_t cell);

// The run over a sample set already read and a stream already open: seeds r's generator
// (r.seed_mode), pauses 500 ms, draws the headings, and walks the stream until its end: each
// image is thinned into input points; each image with points is matched against characters
// 0 .. characters - 1 of the first r.prototype_count blocks (0: every whole block) and ranked.
// Draws on window (null: nothing drawn) as it goes. False with r.error set on a failure.
bool run_images(recogniser& r, platform_window* window, const sample_set& samples,
                int32_t characters, image_stream& images, int32_t width, int32_t height,
                int32_t cell);

// The point-count filter: whether a sample of count points (taken as unsigned) is matched
// against inputs input points, which is when inputs <= count < 5 * inputs.
bool point_filter_passes(int32_t count, uint32_t inputs);

// block_energy[0 .. block_count - 1][0 .. char_count - 1] (and char_energy, which ends with the
// last block's rows) for the current input: for every candidate, reads its record, draws it,
// and trains and measures it when the filter lets it through (10000.0 nine times otherwise).
// With energies not null, candidate (b, c) takes energies[9 * (b * char_count + c) ..] instead,
// the records still read and shown (without an observer, not even read). Needs r.samples,
// char_count, block_count and a shuffle_order of input_count entries.
bool match_candidates(recogniser& r, int32_t cell, const float* energies);

// The energies of candidates first .. last - 1 (numbered b * char_count + c) for the current
// input, into block_energy, with r.generator at the state a match of every candidate in order
// from candidate 0 has when it reaches candidate first (draws: see candidate_draws). Nothing is
// drawn. For a program that spreads one image's candidates over several recognisers.
bool match_candidate_range(recogniser& r, int32_t cell, int32_t first, int32_t last);

// The candidates of the current input that the decision needs, as match_candidates matches
// them (energies as there): every candidate, or with the shortlist (r.shortlist, state.h) the
// candidates of the first r.shortlist_blocks blocks, then, of the further blocks, only those of
// the characters that the first stage's ranking puts among the r.shortlist best; the others
// get 10000.0 nine times and candidate_matched false. Each matched candidate starts from the
// generator state that a match of every candidate in order reaches at it, and r.generator ends
// where that match ends (with energies given, the generator is not used). Also writes
// candidate_matched and, with the shortlist, shortlist_order, shortlist_rank, shortlist_block.
bool match_for_decision(recogniser& r, int32_t cell, const float* energies);

// The generator draws that matching candidates first .. last - 1 of the current input takes:
// 50 * input_count for each that the point-count filter lets through.
uint64_t candidate_draws(const recogniser& r, int32_t first, int32_t last);

// ---- One image at a time (a program that recognises what the user just wrote) ----------------
//
// The caller sets image_width, image_height, bytes_per_row (set_image_size), allocates
// source_image and points main_window at a window or leaves it null, seeds r.generator once
// (seed_random; recognise_image does not seed), clears print_run_lines (or "matched : " goes to
// standard output), reads a sample set once (read_sample_set) and then for each image:
//
//     recognise_image(r, set, K)     K blocks (0: all); the three best characters are
//                                    min_char[0..2], their rank sums min_rank[0..2], the blocks
//                                    of their samples min_block[0..2]; the input points stay
//                                    in input_data / input_count until the next call
//     train_result(r, place)         sample_point[0 .. sample_count - 1] then holds the sample
//                                    behind that place, its trained positions in tx, ty (the
//                                    same positions that gave its energies) and grid x, y
//
// Rank sums run from 0 to 15 x (62 K - 1).
constexpr int32_t IMAGE_CELL = 4;   // search window divisor of the demo run

// image_width, image_height and bytes_per_row for images of width x height.
void set_image_size(recogniser& r, int32_t width, int32_t height);

// Thins source_image and, when it has input points, matches them against the first `blocks`
// blocks of the set (0: every whole block) and ranks the candidates (char_count = 62). Returns
// input_count in *points: 0 when there is nothing to recognise (then nothing is matched). False
// with r.error set when the set does not serve (check_samples) or a stage fails. With threads
// above 1 the candidates are matched by that many recognisers at once, with the same result.
bool recognise_image(recogniser& r, const sample_set& set, int32_t blocks, uint32_t* points,
                     int threads = 1);

// Trains again the candidate behind place (0 .. 2) of the last recognise_image, from the
// generator state its training started from, so that sample_point holds the trained positions
// that gave its energies. The generator is left as it was.
bool train_result(recogniser& r, int32_t place);
