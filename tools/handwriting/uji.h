// UJI Pen Characters writer files: per character a .SEGMENT line naming it, then its strokes
// between .PEN_DOWN and .PEN_UP, one "h v" point a line.
#pragma once

#include <string>
#include <vector>

#include "tools/handwriting/trajectory.h"

// One character of a UJI Pen Characters writer file.
struct uji_sample {
    int writer;        // 1 .. 11, from the file name ("UJIpenchars-w07" is writer 7)
    int index;         // 0 for the first drawing of this character in the file, 1 for the second
    char label;        // the character
    trajectory strokes;
};

// Reads a writer file. The writer number comes from the last digits of the file name (0 when
// there are none). Repeated points are kept. Ends the process (fatalf) on a malformed file.
std::vector<uji_sample> read_uji_file(const std::string& path);
// Same from text already in memory; name is used for messages only.
std::vector<uji_sample> parse_uji(const std::string& text, int writer, const std::string& name);
