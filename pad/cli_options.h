// The pad's command-line options on a CLI11 command line, with their checks. Header only, so
// that the model library needs no command-line parser of its own: a window's main includes it
// (before any X11 header, whose macros clash with CLI11's names) and adds options of its own
// after these.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "pad/options.h"
#include "pad/settings.h"

// Adds the pad's options to app, read into options. samples_file and default_folder: how this
// platform writes the shipped sample file and the writer's default folder in the help.
inline void add_pad_options(CLI::App& app, pad_options& options, const std::string& samples_file,
                            const std::string& default_folder)
{
    app.add_option("--samples", options.samples,
                   "the shipped sample file (default " + samples_file +
                       ", read with the vote, the shortlist and the case rule of its .params file)");
    app.add_option("--folder", options.folder,
                   "folder of your drawings (strokes.uji) and samples (samples.pos, medians.txt); "
                   "default " + default_folder);
    app.add_option("--pause", options.pause, "seconds after pen up that end a character outside "
                                             "Teach (0: only Enter or the button); default: the "
                                             "Pause menu's setting, at first 1")
        ->check(CLI::Range(0.0, MAX_PAUSE));
    app.add_option("--seed", options.seed, "seed of every reading")->capture_default_str();
    app.add_option("--teach", options.teach, "start teaching these characters (\"all\", \"0-9\")");
    app.add_option("--rounds", options.rounds, "rounds of --teach")->capture_default_str()
        ->check(CLI::Range(1, 20));
}
