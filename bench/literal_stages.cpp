// The matching and energy entry points of the recognition core, served by the plain scans of
// tests/reference: linked into glyphon-batch-literal in place of the indexed versions.
#include "energy/energy.h"
#include "matching/matching.h"
#include "recognition/state.h"
#include "tests/reference/reference.h"

// The samples of a validated sample set always fit the plain scans.
bool train_sample(recogniser& r)
{
    reference::train_sample(r);
    return true;
}

bool energy_summary(recogniser& r, int32_t count1, const char* check, float* all_mean,
                    float* third_mean, float* tenth_mean)
{
    return reference::energy_summary(r, count1, check, all_mean, third_mean, tenth_mean);
}
bool check_energy_local(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    return reference::check_energy_local(r, all_mean, third_mean, tenth_mean);
}
bool check_energy_topology(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    return reference::check_energy_topology(r, all_mean, third_mean, tenth_mean);
}
int direction_of(float dr, float dc) { return reference::direction_of(dr, dc); }
