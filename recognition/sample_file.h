// The sample file and the preparation of one character's sample.
//
// File: per character, in char_table order, a signed 32-bit little-endian point count and that
// many (row, column) pairs of signed 32-bit little-endian integers; no header.
#pragma once

#include <cstdint>
#include <cstdio>

// Next 32-bit little-endian word of the stream; -1 once the end of the file (or an error) is
// reached, whatever bytes were obtained.
int32_t read_word(FILE* stream);

// Reads the record at the stream's position into sample_point and sample_count, gathering the
// coordinate sums (in sample_mean_x/y) and the bounds. A count of 0 or below reads no points.
// A count above MAX_POINT, or a coordinate outside 0..299 (a record cut short reads -1), ends
// the process with a line naming sample_path, the record's character and the fault.
// Reads sample_char for the message.
void read_sample(FILE* stream);

// Means (sums / sample_count), extents and the search window half sizes extent / cell + 1.
void compute_sample_statistics(int32_t cell);

// Rest positions: tx = (x - mean_x) / extent_x, ty likewise, in double, stored as float.
void normalize_sample();

// Walks the records of the sample file from its start and notes in record_offset where each
// record of the first MAX_BLOCK blocks begins. Returns how many whole blocks of MAX_CHAR
// records the file holds, counting no further than MAX_BLOCK + 1: a block is whole when each
// of its records has a count of 0 .. MAX_POINT and all its point pairs. Rewinds the stream.
int32_t scan_sample_blocks(FILE* stream);
