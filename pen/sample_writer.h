// Sample records into the bytes of a sample file: per record a signed 32-bit little-endian
// point count, then that many (row, column) pairs of the same words (recognition/sample_file.h
// reads them).
#pragma once

#include <string>
#include <vector>

#include "pen/resample.h"

// The bytes of a sample file holding the records in order.
std::string sample_file_bytes(const std::vector<sample_record>& records);

// Writes those bytes into the file at path, created or truncated (not atomically: the pad
// writes into a temporary file that it renames). False when any write or the close fails.
bool write_sample_file(const std::string& path, const std::vector<sample_record>& records);
