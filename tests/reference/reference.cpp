// Plain scans: see reference.h. Every loop runs over the whole sample in ascending index order
// with strict comparisons, so the earliest candidate wins every tie.
#include "tests/reference/reference.h"

#include <cstdlib>

#include "energy/energy.h"
#include "recognition/fatal.h"
#include "recognition/state.h"

namespace reference {

// ---- Matching ---------------------------------------------------------------------------------

double point_distance(int32_t i, int32_t j)
{
    const double dx = static_cast<double>(input_data[i].x) - static_cast<double>(sample_point[j].tx);
    const double dy = static_cast<double>(input_data[i].y) - static_cast<double>(sample_point[j].ty);
    return dx * dx + dy * dy;
}

void find_winner(int32_t i, int32_t* x, int32_t* y)
{
    const int32_t r = static_cast<int32_t>(static_cast<double>(sample_extent_x) * static_cast<double>(input_data[i].x) +
                                           static_cast<double>(sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(sample_extent_y) * static_cast<double>(input_data[i].y) +
                                           static_cast<double>(sample_mean_y));
    const int32_t row_lo = r - search_x > sample_min_x ? r - search_x : sample_min_x;
    const int32_t row_hi = r + search_x < sample_max_x ? r + search_x : sample_max_x;
    const int32_t col_lo = c - search_y > sample_min_y ? c - search_y : sample_min_y;
    const int32_t col_hi = c + search_y < sample_max_y ? c + search_y : sample_max_y;

    double best = 1000000.0;
    int32_t best_x = 0;
    int32_t best_y = 0;
    for (int32_t j = 0; j < sample_count; ++j) {
        const SamplePoint& p = sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        const double d = point_distance(i, j);
        if (d < best) {
            best = d;
            best_x = p.x;
            best_y = p.y;
        }
    }
    *x = best_x;
    *y = best_y;
}

void update_neighbors(int32_t i, int32_t x, int32_t y)
{
    const int32_t h = neighbor_size / 2;
    const int32_t row_lo = x - h > sample_min_x ? x - h : sample_min_x;
    const int32_t row_hi = x + h < sample_max_x ? x + h : sample_max_x;
    const int32_t col_lo = y - h > sample_min_y ? y - h : sample_min_y;
    const int32_t col_hi = y + h < sample_max_y ? y + h : sample_max_y;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    for (int32_t j = 0; j < sample_count; ++j) {
        SamplePoint& p = sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        p.tx = static_cast<float>((xi - static_cast<double>(p.tx)) * rate + static_cast<double>(p.tx));
        p.ty = static_cast<float>((yi - static_cast<double>(p.ty)) * rate + static_cast<double>(p.ty));
    }
}

void train_sample()
{
    for (uint32_t k = 0; k < input_count; ++k)
        shuffle_order[k] = static_cast<int32_t>(k);
    for (epoch = 0; epoch < 50; ++epoch) {
        neighbor_size = static_cast<int32_t>(75.0 - 1.5 * epoch);
        learning_rate = static_cast<float>(0.4 - 0.008 * epoch);
        for (uint32_t k = 0; k < input_count; ++k) {
            const uint32_t r = static_cast<uint32_t>(next_random()) % input_count;
            const int32_t kept = shuffle_order[k];
            shuffle_order[k] = shuffle_order[r];
            shuffle_order[r] = kept;
        }
        for (uint32_t k = 0; k < input_count; ++k) {
            const int32_t i = shuffle_order[k];
            int32_t x;
            int32_t y;
            find_winner(i, &x, &y);
            update_neighbors(i, x, y);
        }
    }
}

// ---- Energy summary ---------------------------------------------------------------------------

static float mean_of(const float* values, int32_t n)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        sum = sum + values[i];
    return static_cast<float>(static_cast<double>(sum) / n);
}

void energy_summary(int32_t count1, const char* check, float* all_mean, float* third_mean,
                    float* tenth_mean)
{
    if (count1 == 0)
        fatalf("divide by 0 : count1 in %s\n", check);
    *all_mean = mean_of(energy_term, count1);
    const int32_t s3 = count1 / 3 + 1;
    for (int32_t k = 0; k < s3; ++k)
        top_energy[k] = 0.0f;
    for (int32_t i = 0; i < count1; ++i) {
        const float t = energy_term[i];
        int32_t k = 0;
        while (k < s3 && !(t > top_energy[k]))
            ++k;
        if (k == s3)
            continue;
        for (int32_t m = s3 - 1; m > k; --m)
            top_energy[m] = top_energy[m - 1];
        top_energy[k] = t;
    }
    *third_mean = mean_of(top_energy, s3);
    *tenth_mean = mean_of(top_energy, count1 / 10 + 1);
}

// ---- Global energy ----------------------------------------------------------------------------

// The global energy has no index to replace: one term per point from its own fields, so a plain
// version could only restate the program's; energy_test checks it against values worked out by
// hand instead.
void check_energy_global1(float* all_mean, float* third_mean, float* tenth_mean)
{
    ::check_energy_global1(all_mean, third_mean, tenth_mean);
}

// ---- Local energy -----------------------------------------------------------------------------

static int32_t block[MAX_POINT];
static int32_t next[MAX_POINT];
static int32_t next_length;

static bool linked(int32_t a, int32_t b)
{
    const int32_t dx = sample_point[a].x - sample_point[b].x;
    const int32_t dy = sample_point[a].y - sample_point[b].y;
    return dx * dx + dy * dy <= 400;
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
    for (int32_t label = 1;; ++label) {
        int32_t seed = 0;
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
            sum_tx = static_cast<float>(static_cast<double>(sum_tx) + sample_point[i].tx);
            sum_ty = static_cast<float>(static_cast<double>(sum_ty) + sample_point[i].ty);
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

// ---- Topology energy --------------------------------------------------------------------------

static float mapped_coor[MAX_POINT][2];

int direction_of(float dr, float dc)
{
    const float slope = dc == 0.0f ? 10000000.0f : static_cast<float>(static_cast<double>(dr) / dc);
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
        for (int d = 0; d < 4; ++d) {
            float rest_best = 10000.0f;
            int32_t cur_i = -1, cur_j = 0;
            for (int32_t j = 0; j < sample_count; ++j) {
                if (j == i)
                    continue;
                const int32_t dr = sample_point[j].x - sample_point[i].x;
                const int32_t dc = sample_point[j].y - sample_point[i].y;
                const float s = static_cast<float>(dr * dr + dc * dc);
                if (s <= 400.0f && direction_of(static_cast<float>(dr), static_cast<float>(dc)) == d &&
                    s < rest_best) {
                    rest_best = s;
                    cur_i = sample_point[j].x;
                    cur_j = sample_point[j].y;
                }
            }

            float mapped_best = 1000000.0f;
            int32_t mi = -1, mj = 0;
            for (int32_t j = 0; j < sample_count; ++j) {
                if (j == i)
                    continue;
                const float mr = static_cast<float>(static_cast<double>(mapped_coor[j][0]) - mapped_coor[i][0]);
                const float mc = static_cast<float>(static_cast<double>(mapped_coor[j][1]) - mapped_coor[i][1]);
                const double dist = static_cast<double>(mr) * mr + static_cast<double>(mc) * mc;
                if (dist <= 100.0 &&
                    (direction[d][0] * static_cast<double>(mr) > 0 || direction[d][1] * static_cast<double>(mc) > 0) &&
                    static_cast<float>(dist) < mapped_best) {
                    mapped_best = static_cast<float>(dist);
                    mi = sample_point[j].x;
                    mj = sample_point[j].y;
                }
            }

            if (cur_i == -1)
                continue;
            if (mi == -1) {
                energy_term[count1++] = 324.0f;
            } else {
                const int32_t er = cur_i - mi;
                const int32_t ec = cur_j - mj;
                energy_term[count1++] = static_cast<float>(er * er + ec * ec);
            }
        }
    }
    energy_summary(count1, "check_energy_topology", all_mean, third_mean, tenth_mean);
}

}  // namespace reference
