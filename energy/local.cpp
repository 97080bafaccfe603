// Local energy: the sample's points fall into clusters, the connected groups of points whose
// grid positions are at most 20 units apart; each point's offset from its cluster's centre is
// compared before (grid, scaled by the extents) and after the training (trained position).
#include "energy/energy.h"
#include "recognition/state.h"

constexpr int32_t LINK_LIMIT = 400;  // squared grid distance that links two points (20 units)

static int32_t block[MAX_POINT];     // cluster label of each point; 0 = not yet assigned
static int32_t next[MAX_POINT];      // flood queue, head at entry 0
static int32_t next_length;

static bool linked(int32_t a, int32_t b)
{
    const int32_t dx = sample_point[a].x - sample_point[b].x;
    const int32_t dy = sample_point[a].y - sample_point[b].y;
    return dx * dx + dy * dy <= LINK_LIMIT;
}

static void examine(int32_t s, int32_t label)
{
    for (int32_t i = 0; i < sample_count; ++i) {
        if (i != s && block[i] == 0 && linked(i, s)) {
            next[next_length++] = i;
            block[i] = label;
        }
    }
}

void check_energy_local(float* all_mean, float* third_mean, float* tenth_mean)
{
    for (int32_t i = 0; i < sample_count; ++i)
        block[i] = 0;
    int32_t count1 = 0;
    int32_t seed = 0;
    for (int32_t label = 1;; ++label) {
        while (seed < sample_count && block[seed] != 0)
            ++seed;
        if (seed >= sample_count)
            break;
        block[seed] = label;
        next_length = 0;
        examine(seed, label);
        while (next_length > 0) {
            examine(next[0], label);
            for (int32_t k = 1; k < next_length; ++k)
                next[k - 1] = next[k];
            --next_length;
        }

        int32_t n = 0;
        float sum_x = 0.0f, sum_y = 0.0f, sum_tx = 0.0f, sum_ty = 0.0f;
        for (int32_t i = 0; i < sample_count; ++i) {
            if (block[i] != label)
                continue;
            ++n;
            sum_x = static_cast<float>(static_cast<double>(sum_x) + sample_point[i].x);
            sum_y = static_cast<float>(static_cast<double>(sum_y) + sample_point[i].y);
            sum_tx = sum_tx + sample_point[i].tx;
            sum_ty = sum_ty + sample_point[i].ty;
        }
        const float center_o[2] = {static_cast<float>(static_cast<double>(sum_x) / n),
                                   static_cast<float>(static_cast<double>(sum_y) / n)};
        const float center_t[2] = {static_cast<float>(static_cast<double>(sum_tx) / n),
                                   static_cast<float>(static_cast<double>(sum_ty) / n)};

        for (int32_t i = 0; i < sample_count; ++i) {
            if (block[i] != label)
                continue;
            const SamplePoint& p = sample_point[i];
            const float dr = static_cast<float>(
                (static_cast<double>(p.tx) - static_cast<double>(center_t[0])) -
                (static_cast<double>(p.x) - static_cast<double>(center_o[0])) / sample_extent_x);
            const float dc = static_cast<float>(
                (static_cast<double>(p.ty) - static_cast<double>(center_t[1])) -
                (static_cast<double>(p.y) - static_cast<double>(center_o[1])) / sample_extent_y);
            energy_term[count1++] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
        }
    }
    energy_summary(count1, "check_energy_local", all_mean, third_mean, tenth_mean);
}
