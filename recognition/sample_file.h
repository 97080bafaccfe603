// The sample file and the preparation of one character's sample.
//
// File: per character, in char_table order, a signed 32-bit little-endian point count and that
// many (row, column) pairs of signed 32-bit little-endian integers; no header. A file may hold
// several blocks of MAX_CHAR records one after another; record c of every block is a sample of
// char_table[c], and the first block alone is an ordinary sample file.
//
// The file is read once, by read_sample_set, into a sample set that every program and every
// image of a run share read-only; the stages then take one record at a time from it
// (read_sample).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "recognition/state.h"

// The records of a sample file as far as they are sound, in file order.
//
// Reading stops at the end of the file, at the first record that is not sound (more than
// MAX_POINT points, cut short, or a point off the 300 x 300 grid: `fault` then holds the one
// line about it and the set ends before it), or after (MAX_BLOCK + 1) * MAX_CHAR records. A
// count of 0 or below is a record without points (count kept as read).
struct sample_set {
    std::string path;                  // the file, for messages
    std::vector<int32_t> count;        // per record: the count as read
    std::vector<uint32_t> first;       // per record: where its points start in `points`
    std::vector<int32_t> points;       // row, column, row, column, ... of every record
    int32_t whole_blocks = 0;          // leading blocks whose MAX_CHAR records all have 0 ..
                                       // MAX_POINT points (at most MAX_BLOCK + 1)
    std::string fault;                 // the line about the first unsound record, or empty
    int32_t fault_record = -1;         // its index in the file, or -1

    int32_t records() const { return static_cast<int32_t>(count.size()); }
};

// Reads the sample file at path once (any file that can be read from start to end: a pipe
// too). False with the one line in error ("cannot open file <path>") when it cannot be opened
// or read, or is a directory; an unsound record is not an error here (see `fault`): what a run
// needs of the set is checked by check_samples.
bool read_sample_set(const char* path, sample_set& set, std::string& error);
// The same from bytes in memory (a file the caller has read); never fails.
void parse_sample_set(const unsigned char* bytes, size_t size, const char* path, sample_set& set);

// Whether the set serves a run of `characters` characters over `blocks` blocks (0: every whole
// block, at most MAX_BLOCK; else 1 .. MAX_BLOCK): false with the one line in error when `blocks`
// is outside 0 .. MAX_BLOCK, when a record the run needs is unsound, when the
// first block has no record with points among them (an empty file, or not a sample file at
// all), or when the set holds fewer whole blocks than asked (with more than one block). Records
// missing at the end of a short file are characters that are never matched. On success,
// *matched holds the blocks the run matches.
bool check_samples(const sample_set& set, int32_t characters, int32_t blocks, int32_t* matched,
                   std::string& error);

// The warning line (ending in a newline) that a program shows for a set whose whole blocks end at
// an unsound record (fault_record >= 0): the fault, naming the file and the record, and the
// whole blocks read before it. Empty for a set sound to its end.
std::string sample_set_warning(const sample_set& set);

// Record c of block b into sample_point and sample_count, gathering the coordinate sums (in
// sample_mean_x/y) and the bounds; sample_char and sample_block name it. A record beyond the
// set's end reads as count -1 without points, as a file cut short at a record boundary reads.
void read_sample(recogniser& r, const sample_set& set, int32_t block, int32_t c);
// Means (sums / sample_count), extents and the search window half sizes extent / cell + 1.
void compute_sample_statistics(recogniser& r, int32_t cell);
// Rest positions: tx = (x - mean_x) / extent_x, ty likewise, in double, stored as float.
void normalize_sample(recogniser& r);

// The records as the bytes of a sample file (the format above).
std::vector<unsigned char> encode_sample_records(const sample_set& set);
