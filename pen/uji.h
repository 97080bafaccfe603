// UJI Pen Characters writer files: per character a .SEGMENT line naming it, then its strokes
// between .PEN_DOWN and .PEN_UP, one "h v" point a line. The pad writes its drawings in the same
// format (pad pixels), and glyphon-stream and glyphon-samples read both.
#pragma once

#include <string>
#include <vector>

#include "pen/text_input.h"
#include "pen/trajectory.h"

// One character of a UJI Pen Characters writer file.
struct uji_sample {
    int writer;        // 1 .. 11, from the file name ("UJIpenchars-w07" is writer 7)
    int index;         // 0 for the first drawing of this character in the file, 1 for the second
    char label;        // the character
    trajectory strokes;
};

// Parses a writer file's text; name is used for messages only, writer goes into every sample.
// Repeated points are kept; strokes without points are dropped (a drawing may be left without
// strokes). Refused, with the line (and the drawing, from 0 in file order, where the line is
// inside one): a .SEGMENT line without one character between its quotes, a character not of
// 0-9, A-Z, a-z, .PEN_DOWN before any .SEGMENT, a point line of a stroke that is not two
// numbers, and coordinates that are not finite or lie beyond PEN_COORDINATE_LIMIT. The message
// names the drawing as uji:W:I does: "bad UJI file F: line 12 (drawing 1 of 'a'): ...".
parse_result<std::vector<uji_sample>> parse_uji(const std::string& text, int writer,
                                                const std::string& name);

// The writer number of a file: the last digits of its name, at most four, after its last '/'
// ("UJIpenchars-w07" is 7); 0 when the name ends in none.
int uji_writer_from_name(const std::string& path);

// Reads and parses the writer file at path (parse_file: read_whole_file, then parse_uji with the writer
// from its name).
parse_result<std::vector<uji_sample>> read_uji_file(const std::string& path);
