// glyphon-batch --jobs: one recognition run whose matching is shared out between worker processes,
// with the output of the run in one process, byte for byte, whatever the number of workers.
//
// The parent thins every image of the stream once, before the run. From the input point counts
// and the sample file's record counts it knows how many draws of the generator each image's
// matching takes (50 * input_count per candidate that the point-count filter lets through), so
// it knows the generator's state when a run in one process starts matching each image (the
// generator jumps over the draws). Workers,
// forked after that survey, inherit the thinned images and those states; each is sent the
// numbers of the images it is to match and sends their energies back. The parent then runs the
// driver as one process would, with the input points from the survey (pattern_hook) and the
// energies from the workers (energies_hook): it draws, prints, ranks and scores in stream order.
//
// An image whose worker ended without answering (a fatal error, a crash) is matched by the
// parent itself from the same generator state, so a fatal error ends the run where a run in one
// process ends it, with the same lines before it and the same message.
//
// jobs.cpp needs fork and is built on Linux; jobs_stub.cpp stands in elsewhere.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "recognition/state.h"

// Whether this build can split a run between processes.
bool jobs_supported();

// The number of cores this process may run on (its affinity mask), at least 1.
int available_cores();

// run_recognition's run (same arguments, less output_path) with the matching done by up to
// `workers` processes: never more than the stream has images to match, none for a stream
// without any. Reads seed_mode and seed_value as run_recognition does. True in the parent after
// the run; false in a worker process once its work is over, which then has nothing more to do
// than to end (returning, so that it ends as cleanly as the parent).
bool run_with_jobs(int workers, platform_window* window, const char* sample_file, int32_t characters,
                   const char* image_path, int32_t width, int32_t height, int32_t cell);

// ---- The parent's table of workers (in jobs.h for the tests) -----------------------------------
struct job_worker {
    pid_t pid;                     // the worker process
    int fd;                        // the parent's end of the worker's socket; -1 once it ended
    bool retired;                  // sent nothing more (a send to it failed)
    std::vector<int64_t> pending;  // images sent to it and not answered, in the order sent
    std::string input;             // bytes received and not yet a whole answer
};
extern std::vector<job_worker> job_workers;

// Waits until at least one worker has written or ended, then takes in what came: whole answers
// become the energies of their images; a worker that ended leaves its pending images to the
// parent. A poll or read that fails (other than by an interruption) ends the process with one
// message and status -1, since a descriptor that keeps failing would be polled for ever.
void receive_answers();
