// Interim: the settings file of the pad, until the model library carries it.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include "app/win32/pad_interim.h"
// ---- Settings ---------------------------------------------------------------------------------

std::string settings_text(const pad_settings& settings)
{
    char pause[64];
    snprintf(pause, sizeof pause, "%.17g", settings.pause);
    return std::string("pause ") + pause + "\nsamples " + settings.samples + "\n";
}

bool parse_settings(const std::string& text, pad_settings& settings, std::string& error)
{
    pad_settings read = settings;
    size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "pause") {
            char* rest = nullptr;
            const double pause = strtod(value.c_str(), &rest);
            if (value.empty() || *rest != '\0' || !(pause >= 0 && pause <= MAX_PAUSE)) {
                error = "line " + std::to_string(line_number) + ": a pause of 0 to 10 seconds";
                return false;
            }
            read.pause = pause;
        } else if (key == "samples") {
            if (value != "shipped" && value != "mine" && value != "mine-and-shipped") {
                error = "line " + std::to_string(line_number) +
                        ": samples shipped, mine or mine-and-shipped";
                return false;
            }
            read.samples = value;
        }
        // Other keys are passed over: the settings of another version of the pad.
    }
    settings = read;
    return true;
}

namespace {

constexpr const char* ELLIPSIS = "...";

// The longest start of text that fits width with "..." after it (a word cut where it must).
std::string shortened(const std::string& text, double width, const text_measure& measure)
{
    if (measure(text) <= width)
        return text;
    std::string kept = text;
    while (!kept.empty() && measure(kept + ELLIPSIS) > width)
        kept.pop_back();
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    return kept + ELLIPSIS;
}

std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t end = space == std::string::npos ? text.size() : space;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

}  // namespace

std::vector<std::string> fit_lines(const std::string& text, double width, size_t max_lines,
                                   const text_measure& measure)
{
    // Every paragraph (a line of the text) wrapped on its own; a word wider than the width is a
    // line of its own, shortened.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line;
        for (const std::string& word : words_of(text.substr(at, end - at))) {
            const std::string longer = line.empty() ? word : line + " " + word;
            if (measure(longer) <= width) {
                line = longer;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            line = measure(word) <= width ? word : std::string();
            if (line.empty())
                lines.push_back(shortened(word, width, measure));
        }
        if (!line.empty())
            lines.push_back(line);
        at = end + 1;
    }
    // More lines than there is room for: the last one takes the rest, shortened.
    if (max_lines > 0 && lines.size() > max_lines) {
        std::string rest;
        for (size_t k = max_lines - 1; k < lines.size(); ++k)
            rest += (rest.empty() ? "" : " ") + lines[k];
        lines.resize(max_lines - 1);
        lines.push_back(shortened(rest, width, measure));
    }
    if (max_lines == 0)
        lines.clear();
    return lines;
}

