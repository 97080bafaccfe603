// Hershey single-stroke fonts (.jhf, as Debian's hershey-fonts-data ships them).
#pragma once

#include <string>
#include <vector>

#include "pen/text_input.h"
#include "pen/trajectory.h"

// The character code of a font's first glyph, the space.
inline constexpr int HERSHEY_FIRST_CODE = 32;

// A Hershey font's text: glyph k is the character of code HERSHEY_FIRST_CODE + k, an empty
// trajectory where the font has no glyph. name is used for messages only. A glyph too short
// for its header or with fewer characters than its vertex count is refused with the line where
// it starts.
parse_result<std::vector<trajectory>> parse_hershey(const std::string& text,
                                                    const std::string& name);
// Reads and parses the font file at path.
parse_result<std::vector<trajectory>> read_hershey_font(const std::string& path);
