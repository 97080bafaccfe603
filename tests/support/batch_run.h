// Runs the real glyphon-batch binary as a child process, the way the whole-run tests use it.
#pragma once

#include <string>
#include <vector>

// What one run of the binary left behind.
struct batch_result {
    int status = -1;          // exit status as the shell sees it (0..255), or -1 when killed
    int signal = 0;           // the signal that ended it, 0 when it exited
    std::string out;          // standard output
    std::string err;          // standard error
};

// Runs glyphon-batch with the arguments, standard input from /dev/null, standard output and
// error into files of a scratch folder. The run is killed after `limit_seconds` (a hang shows
// as signal SIGALRM).
batch_result run_batch(const std::vector<std::string>& args, int limit_seconds = 120);

// The same, the arguments given as one line of words separated by spaces (no word holds one).
batch_result run_batch(const std::string& words, int limit_seconds = 120);

// Lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
