// The reduction shared by the three energy checks. Sums are held in single precision, largest
// terms first, so the results are the same to the last bit whatever selection method is used.
#include <algorithm>
#include <functional>

#include "energy/energy.h"
#include "recognition/state.h"


static float mean_of(const float* values, int32_t n)
{
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        sum = sum + values[i];
    return static_cast<float>(static_cast<double>(sum) / n);
}

bool energy_summary(recogniser& r, int32_t count1, const char* check, float* all_mean, float* third_mean,
                    float* tenth_mean)
{
    energy_memory& m = r.energy;
    if (count1 == 0)
        return fail(r, "divide by 0 : count1 in %s\n", check);

    *all_mean = mean_of(r.energy_term, count1);

    // top_energy: the s3 largest terms in descending order, selected by partially sorting a
    // copy of the terms. Terms are never negative; one that is not above 0 is stored as 0.0,
    // the value a buffer cleared to 0.0 keeps where no larger term came.
    const int32_t s3 = count1 / 3 + 1;
    std::copy(r.energy_term, r.energy_term + count1, m.sorted_terms);
    std::nth_element(m.sorted_terms, m.sorted_terms + (s3 - 1), m.sorted_terms + count1, std::greater<float>());
    std::sort(m.sorted_terms, m.sorted_terms + s3, std::greater<float>());
    for (int32_t k = 0; k < s3; ++k)
        r.top_energy[k] = m.sorted_terms[k] > 0.0f ? m.sorted_terms[k] : 0.0f;

    *third_mean = mean_of(r.top_energy, s3);
    *tenth_mean = mean_of(r.top_energy, count1 / 10 + 1);
    return true;
}
