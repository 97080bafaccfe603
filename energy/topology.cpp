// Topology energy: for every point and each of the four directions, the nearest rest neighbour
// (grid positions, within 20 units, in the direction's 90-degree sector) is compared with the
// nearest mapped neighbour (trained positions mapped into input pixels, within 10 pixels, in
// the direction's open half-plane).
#include "energy/energy.h"
#include "recognition/state.h"

constexpr float REST_LIMIT = 400.0f;      // squared grid distance of a rest neighbour
constexpr double MAPPED_LIMIT = 100.0;    // squared input-pixel distance of a mapped neighbour
constexpr float MISSING_TERM = 324.0f;    // term of a rest neighbour without a mapped one (18^2)

static float mapped_coor[MAX_POINT][2];   // trained positions in the input image's pixel frame

int direction_of(float dr, float dc)
{
    const float slope = dc == 0.0f ? 10000000.0f : dr / dc;
    if (slope >= -1.0f && slope <= 1.0f)
        return dc < 0.0f ? 0 : 1;
    return dr < 0.0f ? 2 : 3;
}

void check_energy_topology(float* all_mean, float* third_mean, float* tenth_mean)
{
    for (int32_t i = 0; i < sample_count; ++i) {
        mapped_coor[i][0] = static_cast<float>(static_cast<double>(input_extent_x) * sample_point[i].tx +
                                               static_cast<double>(input_mean_x));
        mapped_coor[i][1] = static_cast<float>(static_cast<double>(input_extent_y) * sample_point[i].ty +
                                               static_cast<double>(input_mean_y));
    }

    int32_t count1 = 0;
    for (int32_t i = 0; i < sample_count; ++i) {
        const SamplePoint& pi = sample_point[i];
        for (int d = 0; d < 4; ++d) {
            float rest_best = 10000.0f;
            int32_t cur_i = -1, cur_j = 0;
            for (int32_t j = 0; j < sample_count; ++j) {
                if (j == i)
                    continue;
                const int32_t dr = sample_point[j].x - pi.x;
                const int32_t dc = sample_point[j].y - pi.y;
                const float s = static_cast<float>(dr * dr + dc * dc);
                if (s <= REST_LIMIT && direction_of(static_cast<float>(dr), static_cast<float>(dc)) == d &&
                    s < rest_best) {
                    rest_best = s;
                    cur_i = sample_point[j].x;
                    cur_j = sample_point[j].y;
                }
            }
            if (cur_i == -1)
                continue;

            float mapped_best = 1000000.0f;
            int32_t mi = -1, mj = 0;
            for (int32_t j = 0; j < sample_count; ++j) {
                if (j == i)
                    continue;
                const float mr = mapped_coor[j][0] - mapped_coor[i][0];
                const float mc = mapped_coor[j][1] - mapped_coor[i][1];
                const double dist = static_cast<double>(mr) * mr + static_cast<double>(mc) * mc;
                if (dist <= MAPPED_LIMIT &&
                    (direction[d][0] * static_cast<double>(mr) > 0 || direction[d][1] * static_cast<double>(mc) > 0) &&
                    static_cast<float>(dist) < mapped_best) {
                    mapped_best = static_cast<float>(dist);
                    mi = sample_point[j].x;
                    mj = sample_point[j].y;
                }
            }
            if (mi == -1) {
                energy_term[count1++] = MISSING_TERM;
            } else {
                const int32_t er = cur_i - mi;
                const int32_t ec = cur_j - mj;
                energy_term[count1++] = static_cast<float>(er * er + ec * ec);
            }
        }
    }
    energy_summary(count1, "check_energy_topology", all_mean, third_mean, tenth_mean);
}
