// The reduction shared by the three energy checks. Sums are held in single precision, largest
// terms first, so the results are the same to the last bit whatever selection method is used.
#include <algorithm>
#include <functional>

#include "energy/energy.h"
#include "recognition/fatal.h"
#include "recognition/state.h"

static float sorted_terms[MAX_TERM];   // a copy of the terms, partly sorted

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

    // top_energy: the s3 largest terms in descending order, selected by partially sorting a
    // copy of the terms. Terms are never negative; one that is not above 0 is stored as 0.0,
    // the value a buffer cleared to 0.0 keeps where no larger term came.
    const int32_t s3 = count1 / 3 + 1;
    std::copy(energy_term, energy_term + count1, sorted_terms);
    std::nth_element(sorted_terms, sorted_terms + (s3 - 1), sorted_terms + count1, std::greater<float>());
    std::sort(sorted_terms, sorted_terms + s3, std::greater<float>());
    for (int32_t k = 0; k < s3; ++k)
        top_energy[k] = sorted_terms[k] > 0.0f ? sorted_terms[k] : 0.0f;

    *third_mean = mean_of(top_energy, s3);
    *tenth_mean = mean_of(top_energy, count1 / 10 + 1);
}
