// glyphon-batch --jobs where there is no fork: every run is matched in the one process.
#include "recognition/fatal.h"
#include "tools/batch/jobs.h"

std::vector<job_worker> job_workers;

bool jobs_supported()
{
    return false;
}

int available_cores()
{
    return 1;
}

bool run_with_jobs(int, platform_window*, const char*, int32_t, const char*, int32_t, int32_t, int32_t)
{
    fatal("glyphon-batch: this build cannot start worker processes\n");
}

void receive_answers() {}
