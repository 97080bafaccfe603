// glyphon-batch --jobs: one recognition run whose matching is shared out between threads, with
// the output of the run on one thread, byte for byte, whatever the number of threads.
//
// The stream is read whole into memory first (once, whatever it is: a file, a pipe, a FIFO).
// A survey thins every image as the driver will, which gives each image's input point count;
// from those and the sample set's record counts the survey knows how many draws of the
// generator each image's matching takes (50 * input_count per candidate that the point-count
// filter lets through), so it knows the generator's state when a run on one thread starts
// matching each image (the generator jumps over the draws). Worker threads, each with a
// recogniser of its own and the sample set shared read-only, take the images in stream order
// as they come free, thin them and match them from those states. The run on the calling thread
// then walks the stream as the driver always does and takes every image's energies from the
// workers (given_energies): it draws, prints, ranks and scores in stream order.
//
// With the shortlist (r.shortlist) a worker matches what the run's decision needs
// (match_for_decision): the first stage, then the shortlisted characters' further candidates,
// each from its own state of the full run; the run finds the same shortlist again from the
// first stage's energies, so the survey and the states stay those of a match of every candidate.
//
// An image whose matching failed (an energy check without terms, say) is matched again by the
// run itself from the same generator state, so the run ends where a run on one thread ends,
// with the same lines before it and the same message.
#pragma once

#include <cstdint>
#include <vector>

#include "recognition/driver.h"
#include "recognition/state.h"

// The number of cores this process may run on (its affinity mask where there is one), at least 1.
int available_cores();
// The most threads a run of this build may match on: 256 (--jobs' range), 1 where the build has
// no threads (the web build's glyphon-batch.js).
int thread_limit();

// run_images over the stream bytes with the matching done by up to `threads` worker threads
// (none: matched by the run itself when threads is 1). Reads r.seed_mode and r.seed_value as
// run_images does. False with r.error set on a failure.
bool run_with_jobs(recogniser& r, int threads, platform_window* window, const sample_set& samples,
                   int32_t characters, const std::vector<unsigned char>& stream, int32_t width,
                   int32_t height, int32_t cell);
