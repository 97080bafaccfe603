// The data files the tools write and read: sample files, image streams, labels files. Sample
// files are written by pen/sample_writer.h, labels files read and composed by pen/labels.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pen/labels.h"
#include "pen/resample.h"
#include "pen/sample_writer.h"

// Text into a new file, byte for byte; false when it cannot be written.
bool write_whole_file(const std::string& path, const std::string& bytes);

// Reads a whole sample file (for the sheet) with the recogniser's reader: false when it cannot
// be opened. The records end before the first unsound one (a malformed record, one cut short);
// warning is then sample_set_warning's line about it, else empty.
bool read_sample_file(const std::string& path, std::vector<sample_record>& records, std::string& warning);
// Writers; each returns false when the file cannot be written.
bool write_stream(const std::string& path, const std::vector<std::vector<uint8_t>>& images);
// Whole 1800-byte images only: false for a file that cannot be read whole (read_whole_file: a
// folder or a FIFO, say) or one with a partial image.
bool read_stream(const std::string& path, std::vector<std::vector<uint8_t>>& images);
// The labels file (pen/labels.h: labels_text).
bool write_labels(const std::string& path, const std::vector<char>& labels);
