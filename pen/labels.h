// Labels files: the character of every image of a stream, one line per image in stream order
// (glyphon-stream writes them, glyphon-batch --labels and glyphon-select score against them),
// read and written here.
#pragma once

#include <string>
#include <vector>

#include "pen/text_input.h"

// Per line its label: the line's one character of 0-9, A-Z, a-z, or '\0' for an empty line (an
// image without a label). Lines end in "\n" or "\r\n"; a last line without its line break
// counts. Any other line is refused with its number:
// "bad labels file F: line 3 is "ab", not one character of 0-9, A-Z, a-z".
parse_result<std::vector<char>> parse_labels(const std::string& text, const std::string& name);

// Reads and parses the labels file at path (parse_file: read_whole_file, then parse_labels).
parse_result<std::vector<char>> read_labels_file(const std::string& path);

// The text of a labels file: each label on a line of its own, an empty line for '\0'. What
// parse_labels reads back as the same labels.
std::string labels_text(const std::vector<char>& labels);
