#include "decision/ranking.h"

#include <cstdio>

#include "display/display.h"
#include "recognition/state.h"

static void sort_column(int e)
{
    for (int32_t p = 0; p < char_count; ++p)
        energy_order[p][e] = p;
    for (int32_t i = 1; i < char_count; ++i) {
        int32_t j = 0;
        while (j < i && !(char_energy[i][e] < char_energy[j][e]))
            ++j;
        if (j == i)
            continue;
        const float value = char_energy[i][e];
        const int32_t order = energy_order[i][e];
        for (int32_t m = i; m > j; --m) {
            char_energy[m][e] = char_energy[m - 1][e];
            energy_order[m][e] = energy_order[m - 1][e];
        }
        char_energy[j][e] = value;
        energy_order[j][e] = order;
    }
}

void rank_candidates()
{
    for (int e = 0; e < 9; ++e)
        sort_column(e);

    for (int32_t c = 0; c < char_count; ++c) {
        total_rank[c] = 0;
        for (int e = 0; e < 9; ++e) {
            int32_t place = 0;
            while (place < char_count && energy_order[place][e] != c)
                ++place;
            total_rank[c] += place * energy_weight[e];
        }
    }

    for (int32_t k = 0; k < char_count; ++k) {
        min_rank[k] = 10000;
        min_char[k] = k;
    }
    for (int32_t i = 0; i < char_count; ++i) {
        int32_t k = 0;
        while (k < char_count && !(total_rank[i] < min_rank[k]))
            ++k;
        if (k == char_count)
            continue;
        for (int32_t m = char_count - 1; m > k; --m) {
            min_rank[m] = min_rank[m - 1];
            min_char[m] = min_char[m - 1];
        }
        min_rank[k] = total_rank[i];
        min_char[k] = i;
    }

    if (print_run_lines)
        fputs("matched : ", stdout);
    for (int32_t place = 0; place < 3; ++place)
        draw_result(place, char_table[min_char[place]]);
}
