// The matching and energy entry points of the recognition core, served by the plain scans of
// tests/reference: linked into glyphon-batch-literal in place of the indexed versions.
#include "energy/energy.h"
#include "matching/matching.h"
#include "recognition/state.h"
#include "tests/reference/reference.h"

void train_sample() { reference::train_sample(); }

void energy_summary(int32_t count1, const char* check, float* all_mean, float* third_mean, float* tenth_mean)
{
    reference::energy_summary(count1, check, all_mean, third_mean, tenth_mean);
}
void check_energy_local(float* all_mean, float* third_mean, float* tenth_mean)
{
    reference::check_energy_local(all_mean, third_mean, tenth_mean);
}
void check_energy_topology(float* all_mean, float* third_mean, float* tenth_mean)
{
    reference::check_energy_topology(all_mean, third_mean, tenth_mean);
}
int direction_of(float dr, float dc) { return reference::direction_of(dr, dc); }
