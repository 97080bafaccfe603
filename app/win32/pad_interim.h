// Interim: what the pad's model library will carry (settings, texts fitted to a width), until it
// is merged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/pad/pad.h"

std::string default_pad_folder();
using text_measure = std::function<double(const std::string&)>;
std::vector<std::string> fit_lines(const std::string& text, double width, size_t max_lines,
                                   const text_measure& measure);
