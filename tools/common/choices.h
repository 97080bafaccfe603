// Choices files (glyphon-samples --choices, glyphon-select --candidates, --start, --evaluate,
// scripts/*.choices): one drawing a line, "C SOURCE [COUNT]", '#' starting a comment, blank
// lines ignored. C is one character of 0-9, A-Z, a-z; SOURCE names a drawing (uji:W:I or
// font:NAME); COUNT is the point count of its sample.
#pragma once

#include <string>
#include <vector>

#include "pen/text_input.h"

struct choice_line {
    char label;
    std::string source;
    int count;   // 0 when the line gives none
};

// Every line of the text, in file order; name is used for messages only. A malformed line is
// refused with its number: a label that is not one character of 0-9, A-Z, a-z, no source, a
// third field that is not a whole number that fits an int, a negative count, or no count where
// count_required: "bad choices file F: line 3 is "...", not "C SOURCE [COUNT]"". Fields after
// the count are not read.
parse_result<std::vector<choice_line>> parse_choices(const std::string& text,
                                                     const std::string& name, bool count_required);

// Reads and parses the choices file at path (parse_file: read_whole_file, then parse_choices).
parse_result<std::vector<choice_line>> read_choice_lines(const std::string& path,
                                                         bool count_required);
