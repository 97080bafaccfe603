// Global energy: how far the training moved each point from its rest position. The rest
// position is recomputed from the grid position and kept in double, not rounded to float.
#include "energy/energy.h"
#include "recognition/state.h"

void check_energy_global1(float* all_mean, float* third_mean, float* tenth_mean)
{
    for (int32_t i = 0; i < sample_count; ++i) {
        const SamplePoint& p = sample_point[i];
        const double rest_x = (static_cast<double>(p.x) - static_cast<double>(sample_mean_x)) / sample_extent_x;
        const double rest_y = (static_cast<double>(p.y) - static_cast<double>(sample_mean_y)) / sample_extent_y;
        const float dr = static_cast<float>(static_cast<double>(p.tx) - rest_x);
        const float dc = static_cast<float>(static_cast<double>(p.ty) - rest_y);
        energy_term[i] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
    }
    energy_summary(sample_count, "check_energy_global1", all_mean, third_mean, tenth_mean);
}
