// Lists of numbers on the tools' command lines: "--writers 1-9,11" and the like.
#pragma once

#include <string>
#include <vector>

#include "pen/text_input.h"

// Each item is one number ("3") or an inclusive range ("7-11"); the numbers in item order, a
// range ascending. An item that starts with no number is refused with the line
// "bad number or range "w7"" (file and line left empty: it is no file's), and a range of more
// than 100000 numbers with "range "1-999999" is too long".
parse_result<std::vector<int>> parse_ranges(const std::vector<std::string>& items);
