// Fatal errors: one line on standard output, then the whole process ends with status -1.
#pragma once

// Prints the line as given (it carries its own line break) and ends the process with -1.
[[noreturn]] void fatal(const char* line);

// Same, printf-style.
[[noreturn]] void fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The way out taken by fatal(): exit(status) in the programs. Defined in its own file,
// recognition/fatal_exit.cpp, so that a fuzzing or test build can link a version that returns
// to its harness instead of ending the process.
[[noreturn]] void fatal_exit(int status);
