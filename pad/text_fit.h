// Texts fitted to the width a window gives them, measured with the window's own font (the
// caller's measure: fl_width in the FLTK pad, GetTextExtentPoint32 on Windows): wrapped at
// spaces into at most max_lines lines; a word wider than the width, or the text left over
// after the last line, shortened with "..." so that nothing is cut at the window's edge.
#pragma once

#include <functional>
#include <string>
#include <vector>

using text_measure = std::function<double(const std::string&)>;

std::vector<std::string> fit_lines(const std::string& text, double width, size_t max_lines,
                                   const text_measure& measure);
// The same lines joined by '\n', for a label.
std::string fit_text(const std::string& text, double width, size_t max_lines,
                     const text_measure& measure);
