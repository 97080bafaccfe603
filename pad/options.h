// The pad's command-line options, the same in every window (pad/cli_options.h adds them to a
// command line).
#pragma once

#include <cstdint>
#include <string>

struct pad_options {
    std::string samples;   // the shipped samples; by default data/numeng-all.pos (found beside
                           // the program too), else data/numeng-multi.pos
    std::string folder;    // where the writer's files live
    double pause = -1;     // --pause: seconds after pen up that end a character; -1: the setting
    uint32_t seed = 1;     // every reading seeds the generator with it
    std::string teach;     // start teaching this set at once
    int rounds = 1;        // rounds of that teaching
};
