// Lists of numbers on the tools' command lines: "--writers 1-9,11" and the like.
#pragma once

#include <string>
#include <vector>

// Each item is one number ("3") or an inclusive range ("7-11"); the numbers in item order, a
// range ascending. An item that starts with no number ends the process with one line.
std::vector<int> parse_ranges(const std::vector<std::string>& items);
