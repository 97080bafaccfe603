// What every fuzz target shares: fatal errors that return to the harness, and the clean-up of
// what a run that ended on a fatal error leaves open.
//
// In the programs fatal_exit() is exit(): the C library closes the streams and the process
// takes its heap with it. Under the fuzzer the process goes on, so fatal_exit() throws
// fatal_stop instead, and the harness catches it in LLVMFuzzerTestOneInput. The run's FILE
// streams (locals of run_recognition) and its heap blocks (source_image, input_data,
// shuffle_order, temp_image) would then be lost: the fuzz programs are linked with
// -Wl,--wrap for fopen, fclose, malloc, calloc, realloc and free, and while a run is watched
// (between watch_run() and release_run()) every stream and block it opens and does not close is
// remembered. release_run() closes and frees them, so LeakSanitizer sees nothing left over; a
// run that returned normally must have left nothing, which release_run(false) checks.
#pragma once

#include <cstddef>

struct fatal_stop {
    int status;
};

// Starts remembering the streams and blocks opened from here on.
void watch_run();
// Stops remembering; closes every stream and frees every block still open. When the run ended
// normally (`after_fatal` false) anything still open is a leak of the run: the process aborts.
void release_run(bool after_fatal);
