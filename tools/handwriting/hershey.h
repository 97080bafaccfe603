// Hershey single-stroke fonts (.jhf, as Debian's hershey-fonts-data ships them).
#pragma once

#include <string>
#include <vector>

#include "tools/handwriting/trajectory.h"

// The character code of a font's first glyph, the space.
inline constexpr int HERSHEY_FIRST_CODE = 32;

// A Hershey font: glyph k is the character of code HERSHEY_FIRST_CODE + k. Empty trajectory
// where the font has no glyph. Ends the process on a malformed file.
std::vector<trajectory> read_hershey_font(const std::string& path);
// Same from text already in memory; name is used for messages only.
std::vector<trajectory> parse_hershey(const std::string& text, const std::string& name);
