// Choices files (glyphon-samples --choices, glyphon-select --candidates, --start, --evaluate):
// one drawing a line, "C SOURCE [COUNT]", '#' starting a comment, blank lines ignored. C is one
// character of 0-9, A-Z, a-z; SOURCE names a drawing (uji:W:I or font:NAME); COUNT is the point
// count of its sample.
#pragma once

#include <string>
#include <vector>

struct choice_line {
    char label;
    std::string source;
    int count;   // 0 when the line gives none
};

// Every line of the file, in file order. Ends the process with one line naming the file and the
// line when it cannot be opened or a line is malformed: a label that is not one character of
// 0-9, A-Z, a-z, no source, a count that is not a number or is negative, or no count where
// count_required.
std::vector<choice_line> read_choice_lines(const std::string& path, bool count_required);
