// The pad's settings file: "key value" lines; keys of another version of the pad are kept.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pad/settings.h"

std::string settings_text(const pad_settings& settings)
{
    char pause[64];
    // 17 significant digits bring any double back unchanged when parse_settings reads it.
    snprintf(pause, sizeof pause, "%.17g", settings.pause);
    std::string text = std::string("pause ") + pause + "\nsamples " + settings.samples + "\n";
    for (const std::string& line : settings.other_lines)
        text += line + "\n";
    return text;
}

bool parse_settings(const std::string& text, pad_settings& settings, std::string& error)
{
    // Values gather in a copy, so a bad line halfway leaves the caller's settings untouched. Keys
    // the text lacks keep the caller's values; of a repeated key the last line counts.
    pad_settings read = settings;
    read.other_lines.clear();
    size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        // Without a final newline find gives npos, and min makes the line end with the text.
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (line.empty())
            continue;
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // A line without a space is all key; "pause" alone thus has an empty value and is refused.
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "pause") {
            char* rest = nullptr;
            const double pause = strtod(value.c_str(), &rest);
            // Text after the number, as in "2s", is refused. The range is written as a negated
            // "inside" test so that NaN, which fails every comparison, is refused too.
            if (value.empty() || *rest != '\0' || !(pause >= 0 && pause <= MAX_PAUSE)) {
                error = "line " + std::to_string(line_number) + ": a pause of 0 to 10 seconds";
                return false;
            }
            read.pause = pause;
        } else if (key == "samples") {
            if (value != SHIPPED_CHOICE && value != MINE_CHOICE && value != BOTH_CHOICE) {
                error = "line " + std::to_string(line_number) +
                        ": samples shipped, mine or mine-and-shipped";
                return false;
            }
            read.samples = value;
        } else {
            // The setting of another version of the pad: kept, to be written back as it was.
            read.other_lines.push_back(line);
        }
    }
    settings = read;
    return true;
}
