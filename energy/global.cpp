// Global energy: how far the training moved each point from its rest position. The rest
// position is recomputed from the grid position and kept in double, not rounded to float.
#include "energy/energy.h"
#include "recognition/state.h"

bool check_energy_global1(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    for (int32_t i = 0; i < r.sample_count; ++i) {
        const SamplePoint& p = r.sample_point[i];
        const double rest_x = (static_cast<double>(p.x) - static_cast<double>(r.sample_mean_x)) / r.sample_extent_x;
        const double rest_y = (static_cast<double>(p.y) - static_cast<double>(r.sample_mean_y)) / r.sample_extent_y;
        const float dr = static_cast<float>(static_cast<double>(p.tx) - rest_x);
        const float dc = static_cast<float>(static_cast<double>(p.ty) - rest_y);
        r.energy_term[i] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
    }
    return energy_summary(r, r.sample_count, "check_energy_global1", all_mean, third_mean, tenth_mean);
}
