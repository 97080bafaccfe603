// The reduction shared by the three energy checks. Sums are held in single precision, largest
// terms first, so the results are the same to the last bit whatever selection method is used.
#include "energy/energy.h"

#include "recognition/fatal.h"
#include "recognition/state.h"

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

    // Insertion into a descending buffer of the s3 largest terms; a term not strictly greater
    // than any entry (a 0, say) is not stored.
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
