// What the pad remembers between starts, in the writer's folder (SETTINGS_NAME), a "key value"
// line each.
#pragma once

#include <string>
#include <vector>

constexpr const char* SETTINGS_NAME = "settings.txt";
constexpr double MAX_PAUSE = 10;     // seconds

// The values of samples: the shipped ones, the writer's own alone, or both.
constexpr const char* SHIPPED_CHOICE = "shipped";
constexpr const char* MINE_CHOICE = "mine";
constexpr const char* BOTH_CHOICE = "mine-and-shipped";

struct pad_settings {
    double pause = 1.0;              // seconds after pen up that end a character; 0: never
    std::string samples = SHIPPED_CHOICE;
    // Lines of keys this pad does not know (a later version's settings), kept as they were and
    // written back after the known ones.
    std::vector<std::string> other_lines;
};
std::string settings_text(const pad_settings& settings);
// Takes the values of the text into settings; false (settings untouched) with the line at fault
// in error.
bool parse_settings(const std::string& text, pad_settings& settings, std::string& error);
