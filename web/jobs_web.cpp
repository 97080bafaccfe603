// glyphon-batch --jobs in the web build, whose modules have no threads: the run matches on the
// one thread it has. The output of a run is the same for any number of jobs, so every --jobs
// gives the output it gives natively.
#include "tools/batch/jobs.h"

int available_cores()
{
    return 1;
}

int thread_limit()
{
    return 1;
}

bool run_with_jobs(recogniser& r, int, platform_window* window, const sample_set& samples,
                   int32_t characters, const std::vector<unsigned char>& stream, int32_t width,
                   int32_t height, int32_t cell)
{
    image_stream images;
    images.bytes = stream.data();
    images.size = stream.size();
    return run_images(r, window, samples, characters, images, width, height, cell);
}
