// Numbers written in text files and option values, read the same way everywhere.
#pragma once

#include <string_view>

// A whole decimal number of the classic locale: no sign but a minus, nothing after it, finite.
// std::from_chars for doubles is missing from some C++ libraries (emscripten's), so a stream in
// the classic locale reads it, whatever the program's locale.
bool read_finite_double(std::string_view word, double& value);
