// Plain scans: see reference.h. Every loop runs over the whole sample in ascending index order
// with strict comparisons, so the earliest candidate wins every tie.
#include "tests/reference/reference.h"

#include <cstdlib>

#include "energy/energy.h"
#include "recognition/state.h"

namespace reference {

// ---- Matching ---------------------------------------------------------------------------------

double point_distance(const recogniser& r, int32_t i, int32_t j)
{
    const double dx = static_cast<double>(r.input_data[i].x) - static_cast<double>(r.sample_point[j].tx);
    const double dy = static_cast<double>(r.input_data[i].y) - static_cast<double>(r.sample_point[j].ty);
    return dx * dx + dy * dy;
}

// Finds the sample point whose trained position lies nearest to input i, testing just the points
// whose grid position falls in a window round the place where the input lands in the sample. It
// hands back a grid position, not an index, because update_neighbors centres its own window on
// that. When no point in the window is nearer than the starting limit, the result is (0, 0).
void find_winner(const recogniser& r, int32_t i, int32_t* x, int32_t* y)
{
    const InputPoint& in = r.input_data[i];
    const int32_t row = static_cast<int32_t>(static_cast<double>(r.sample_extent_x) * static_cast<double>(in.x) +
                                             static_cast<double>(r.sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(r.sample_extent_y) * static_cast<double>(in.y) +
                                           static_cast<double>(r.sample_mean_y));
    // The window is inclusive at both ends and clipped to the sample's bounds. An input landing
    // far outside leaves it empty: row 200 with search_x 10 and sample_max_x 180 gives 190 to 180,
    // which no point satisfies.
    const int32_t row_lo = row - r.search_x > r.sample_min_x ? row - r.search_x : r.sample_min_x;
    const int32_t row_hi = row + r.search_x < r.sample_max_x ? row + r.search_x : r.sample_max_x;
    const int32_t col_lo = c - r.search_y > r.sample_min_y ? c - r.search_y : r.sample_min_y;
    const int32_t col_hi = c + r.search_y < r.sample_max_y ? c + r.search_y : r.sample_max_y;

    double best = 1000000.0;
    int32_t best_x = 0;
    int32_t best_y = 0;
    for (int32_t j = 0; j < r.sample_count; ++j) {
        const SamplePoint& p = r.sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        const double d = point_distance(r, i, j);
        if (d < best) {
            best = d;
            best_x = p.x;
            best_y = p.y;
        }
    }
    *x = best_x;
    *y = best_y;
}

// Pulls the sample points in a square window round grid position (x, y) towards input i. The
// window is tested on the fixed x and y while just tx and ty move, so grid neighbours stay
// neighbours throughout training.
void update_neighbors(recogniser& r, int32_t i, int32_t x, int32_t y)
{
    const int32_t h = r.neighbor_size / 2;
    const int32_t row_lo = x - h > r.sample_min_x ? x - h : r.sample_min_x;
    const int32_t row_hi = x + h < r.sample_max_x ? x + h : r.sample_max_x;
    const int32_t col_lo = y - h > r.sample_min_y ? y - h : r.sample_min_y;
    const int32_t col_hi = y + h < r.sample_max_y ? y + h : r.sample_max_y;
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    const double rate = r.learning_rate;
    for (int32_t j = 0; j < r.sample_count; ++j) {
        SamplePoint& p = r.sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        // Each coordinate covers the fraction `rate` of its gap: tx 0.5, input 1.0 and rate 0.4
        // give 0.7.
        p.tx = static_cast<float>((xi - static_cast<double>(p.tx)) * rate + static_cast<double>(p.tx));
        p.ty = static_cast<float>((yi - static_cast<double>(p.ty)) * rate + static_cast<double>(p.ty));
    }
}

// Trains in 50 epochs, each presenting every input once in a newly shuffled order. An update moves
// positions that the next find_winner reads, so the result depends on the order and thus on the
// state of r.generator. r.epoch is the loop counter itself and is left at 50.
void train_sample(recogniser& r)
{
    for (uint32_t k = 0; k < r.input_count; ++k)
        r.shuffle_order[k] = static_cast<int32_t>(k);
    for (r.epoch = 0; r.epoch < 50; ++r.epoch) {
        // Both shrink linearly: epoch 0 has size 75, reaching 37 either side, and rate 0.4. Epoch
        // 49 has 75 - 73.5 = 1.5, cut to 1, which halves to a reach of 0, so the last pass moves
        // the winner alone at rate 0.008.
        r.neighbor_size = static_cast<int32_t>(75.0 - 1.5 * r.epoch);
        r.learning_rate = static_cast<float>(0.4 - 0.008 * r.epoch);
        for (uint32_t k = 0; k < r.input_count; ++k) {
            // One draw per position, taken from the whole range and not from the part still
            // unshuffled. A different number or order of draws would give another sequence from
            // the same generator state.
            const uint32_t drawn = static_cast<uint32_t>(next_random(r.generator)) % r.input_count;
            const int32_t kept = r.shuffle_order[k];
            r.shuffle_order[k] = r.shuffle_order[drawn];
            r.shuffle_order[drawn] = kept;
        }
        for (uint32_t k = 0; k < r.input_count; ++k) {
            const int32_t i = r.shuffle_order[k];
            int32_t x;
            int32_t y;
            find_winner(r, i, &x, &y);
            update_neighbors(r, i, x, y);
        }
    }
}

// ---- Energy summary ---------------------------------------------------------------------------

static float mean_of(const float* values, int32_t n)
{
    // The sum is rounded to float at each step, so it depends on the order of the values. n must
    // not be 0, which energy_summary checks first.
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        sum = sum + values[i];
    return static_cast<float>(static_cast<double>(sum) / n);
}

// Reduces the first count1 energy terms to three means: of them all, of the largest count1 / 3 + 1
// and of the largest count1 / 10 + 1. For 10 terms the last two cover 4 and 2. One descending list
// in r.top_energy serves both, the shorter being a prefix of the longer.
bool energy_summary(recogniser& r, int32_t count1, const char* check, float* all_mean,
                    float* third_mean, float* tenth_mean)
{
    if (count1 == 0)
        return fail(r, "divide by 0 : count1 in %s\n", check);
    *all_mean = mean_of(r.energy_term, count1);
    const int32_t s3 = count1 / 3 + 1;
    for (int32_t k = 0; k < s3; ++k)
        r.top_energy[k] = 0.0f;
    for (int32_t i = 0; i < count1; ++i) {
        const float t = r.energy_term[i];
        int32_t k = 0;
        while (k < s3 && !(t > r.top_energy[k]))
            ++k;
        if (k == s3)
            continue;
        // Shifting from the tail copies each value before it is overwritten and drops the
        // smallest: with 9, 5, 2, 0 and t = 6, k is 1 and the list becomes 9, 6, 5, 2.
        for (int32_t m = s3 - 1; m > k; --m)
            r.top_energy[m] = r.top_energy[m - 1];
        r.top_energy[k] = t;
    }
    *third_mean = mean_of(r.top_energy, s3);
    *tenth_mean = mean_of(r.top_energy, count1 / 10 + 1);
    return true;
}

// ---- Global energy ----------------------------------------------------------------------------

// The global energy has no index to replace: one term per point from its own fields, so a plain
// version could only restate the program's; energy_test checks it against values worked out by
// hand instead.
bool check_energy_global1(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    return ::check_energy_global1(r, all_mean, third_mean, tenth_mean);
}

// ---- Local energy -----------------------------------------------------------------------------

// The flood's work, on the stack of the check (recognisers on several threads share nothing):
// the cluster label of each point (0 = not yet assigned) and the queue of points to examine.
struct flood {
    int32_t block[MAX_POINT];
    int32_t next[MAX_POINT];
    int32_t next_length;
};

static bool linked(const recogniser& r, int32_t a, int32_t b)
{
    // Points link up to 20 grid units apart, limit included: offsets 12 and 16 give 144 + 256 =
    // 400.
    const int32_t dx = r.sample_point[a].x - r.sample_point[b].x;
    const int32_t dy = r.sample_point[a].y - r.sample_point[b].y;
    return dx * dx + dy * dy <= 400;
}

// Labels each free neighbour of s as it is queued, not when it is examined later, so no point can
// enter the queue twice.
static void examine(const recogniser& r, flood& f, int32_t s, int32_t label)
{
    for (int32_t i = 0; i < r.sample_count; ++i) {
        if (i != s && f.block[i] == 0 && linked(r, i, s)) {
            f.next[f.next_length++] = i;
            f.block[i] = label;
        }
    }
}

// Splits the sample into clusters of points linked at rest, then measures how far each point's
// trained offset from its cluster's centre departs from its rest offset. Shifting a whole cluster
// costs nothing, and a cluster of one point gives 0. Each point yields one term, so the summary
// fails for want of terms just when the sample is empty.
bool check_energy_local(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    flood f;
    for (int32_t i = 0; i < r.sample_count; ++i)
        f.block[i] = 0;
    int32_t count1 = 0;
    for (int32_t label = 1;; ++label) {
        int32_t seed = 0;
        while (seed < r.sample_count && f.block[seed] != 0)
            ++seed;
        if (seed >= r.sample_count)
            break;
        f.block[seed] = label;
        f.next_length = 0;
        examine(r, f, seed, label);
        // examine appends to the end while the head is still in place; the shift afterwards
        // removes the head.
        while (f.next_length > 0) {
            examine(r, f, f.next[0], label);
            for (int32_t k = 1; k < f.next_length; ++k)
                f.next[k - 1] = f.next[k];
            --f.next_length;
        }

        int32_t n = 0;
        float sum_x = 0.0f, sum_y = 0.0f, sum_tx = 0.0f, sum_ty = 0.0f;
        for (int32_t i = 0; i < r.sample_count; ++i) {
            if (f.block[i] != label)
                continue;
            ++n;
            sum_x = static_cast<float>(static_cast<double>(sum_x) + r.sample_point[i].x);
            sum_y = static_cast<float>(static_cast<double>(sum_y) + r.sample_point[i].y);
            sum_tx = static_cast<float>(static_cast<double>(sum_tx) + r.sample_point[i].tx);
            sum_ty = static_cast<float>(static_cast<double>(sum_ty) + r.sample_point[i].ty);
        }
        const float center_o[2] = {static_cast<float>(static_cast<double>(sum_x) / n),
                                   static_cast<float>(static_cast<double>(sum_y) / n)};
        const float center_t[2] = {static_cast<float>(static_cast<double>(sum_tx) / n),
                                   static_cast<float>(static_cast<double>(sum_ty) / n)};

        for (int32_t i = 0; i < r.sample_count; ++i) {
            if (f.block[i] != label)
                continue;
            const SamplePoint& p = r.sample_point[i];
            // Rest offsets are divided by the extent to match the trained units: x 120, centre 110
            // and extent 40 give 0.25, so a trained offset of 0.35 leaves about 0.1.
            const float dr = static_cast<float>(
                (static_cast<double>(p.tx) - static_cast<double>(center_t[0])) -
                (static_cast<double>(p.x) - static_cast<double>(center_o[0])) / r.sample_extent_x);
            const float dc = static_cast<float>(
                (static_cast<double>(p.ty) - static_cast<double>(center_t[1])) -
                (static_cast<double>(p.y) - static_cast<double>(center_o[1])) / r.sample_extent_y);
            r.energy_term[count1++] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
        }
    }
    return reference::energy_summary(r, count1, "check_energy_local", all_mean, third_mean, tenth_mean);
}

// ---- Topology energy --------------------------------------------------------------------------

int direction_of(float dr, float dc)
{
    // A zero dc gets a slope outside -1 to 1, so the sign of dr decides, and two equal points give
    // 3. Slopes of exactly 1 or -1 go by the sign of dc: (5, -5) gives 0, while (-6, 5) gives 2.
    const float slope = dc == 0.0f ? 10000000.0f : static_cast<float>(static_cast<double>(dr) / dc);
    if (slope >= -1.0f && slope <= 1.0f)
        return dc < 0.0f ? 0 : 1;
    return dr < 0.0f ? 2 : 3;
}

// For each point and each of four directions, finds the nearest neighbour at rest and the nearest
// after training, and takes the squared rest distance between those two as the term, 0 when they
// share a grid position. A direction without a rest neighbour gives no term, so a point adds
// between none and four.
bool check_energy_topology(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    float mapped_coor[MAX_POINT][2];   // trained positions in the input image's pixel frame
    for (int32_t i = 0; i < r.sample_count; ++i) {
        mapped_coor[i][0] = static_cast<float>(static_cast<double>(r.input_extent_x) * r.sample_point[i].tx +
                                               static_cast<double>(r.input_mean_x));
        mapped_coor[i][1] = static_cast<float>(static_cast<double>(r.input_extent_y) * r.sample_point[i].ty +
                                               static_cast<double>(r.input_mean_y));
    }

    int32_t count1 = 0;
    for (int32_t i = 0; i < r.sample_count; ++i) {
        for (int d = 0; d < 4; ++d) {
            // Starts above the limit of 400, so the first candidate in range is taken. Row -1
            // marks nothing found, which requires that no sample point has that row.
            float rest_best = 10000.0f;
            int32_t cur_i = -1, cur_j = 0;
            for (int32_t j = 0; j < r.sample_count; ++j) {
                if (j == i)
                    continue;
                const int32_t dr = r.sample_point[j].x - r.sample_point[i].x;
                const int32_t dc = r.sample_point[j].y - r.sample_point[i].y;
                const float s = static_cast<float>(dr * dr + dc * dc);
                if (s <= 400.0f && direction_of(static_cast<float>(dr), static_cast<float>(dc)) == d &&
                    s < rest_best) {
                    rest_best = s;
                    cur_i = r.sample_point[j].x;
                    cur_j = r.sample_point[j].y;
                }
            }

            float mapped_best = 1000000.0f;
            int32_t mi = -1, mj = 0;
            for (int32_t j = 0; j < r.sample_count; ++j) {
                if (j == i)
                    continue;
                const float mr = static_cast<float>(static_cast<double>(mapped_coor[j][0]) - mapped_coor[i][0]);
                const float mc = static_cast<float>(static_cast<double>(mapped_coor[j][1]) - mapped_coor[i][1]);
                const double dist = static_cast<double>(mr) * mr + static_cast<double>(mc) * mc;
                // Not the same test as direction_of: agreeing in sign with direction[d] on either
                // axis is enough. A neighbour at zero offset fails for every d, since both
                // products are 0.
                if (dist <= 100.0 &&
                    (direction[d][0] * static_cast<double>(mr) > 0 || direction[d][1] * static_cast<double>(mc) > 0) &&
                    static_cast<float>(dist) < mapped_best) {
                    mapped_best = static_cast<float>(dist);
                    mi = r.sample_point[j].x;
                    mj = r.sample_point[j].y;
                }
            }

            if (cur_i == -1)
                continue;
            // With no trained neighbour within 10 pixels there is no distance to take, so a fixed
            // term is used.
            if (mi == -1) {
                r.energy_term[count1++] = 324.0f;
            } else {
                const int32_t er = cur_i - mi;
                const int32_t ec = cur_j - mj;
                r.energy_term[count1++] = static_cast<float>(er * er + ec * ec);
            }
        }
    }
    return reference::energy_summary(r, count1, "check_energy_topology", all_mean, third_mean, tenth_mean);
}

}  // namespace reference
