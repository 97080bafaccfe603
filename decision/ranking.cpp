/*
 * Turns the nine energies of each character into one weighted sum of places and lists the
 * characters by that sum, smallest first. Each column has to be sorted before the sums, because
 * places are read off energy_order; the sort moves the values of char_energy, so afterwards a row
 * no longer belongs to one character. The first three then go to the observer, if there is one.
 */
#include "decision/ranking.h"

#include <cstdio>

#include "recognition/observer.h"
#include "recognition/state.h"

static void sort_column(recogniser& r, int e)
{
    for (int32_t p = 0; p < r.char_count; ++p)
        r.energy_order[p][e] = p;
    for (int32_t i = 1; i < r.char_count; ++i) {
        int32_t j = 0;
        // The scan passes equal energies, so the lower character keeps the better place: 5, 3, 5
        // gives the order 1, 0, 2.
        while (j < i && !(r.char_energy[i][e] < r.char_energy[j][e]))
            ++j;
        if (j == i)
            continue;
        const float value = r.char_energy[i][e];
        const int32_t order = r.energy_order[i][e];
        for (int32_t m = i; m > j; --m) {
            r.char_energy[m][e] = r.char_energy[m - 1][e];
            r.energy_order[m][e] = r.energy_order[m - 1][e];
        }
        r.char_energy[j][e] = value;
        r.energy_order[j][e] = order;
    }
}

void rank_candidates(recogniser& r)
{
    for (int e = 0; e < 9; ++e)
        sort_column(r, e);

    for (int32_t c = 0; c < r.char_count; ++c) {
        r.total_rank[c] = 0;
        for (int e = 0; e < 9; ++e) {
            // The place of c counts from 0, so place 2 at weight 3 adds 6.
            int32_t place = 0;
            while (place < r.char_count && r.energy_order[place][e] != c)
                ++place;
            r.total_rank[c] += place * energy_weight[e];
        }
    }

    for (int32_t k = 0; k < r.char_count; ++k) {
        r.min_rank[k] = 10000;
        r.min_char[k] = k;
    }
    for (int32_t i = 0; i < r.char_count; ++i) {
        int32_t k = 0;
        while (k < r.char_count && !(r.total_rank[i] < r.min_rank[k]))
            ++k;
        if (k == r.char_count)
            continue;
        for (int32_t m = r.char_count - 1; m > k; --m) {
            r.min_rank[m] = r.min_rank[m - 1];
            r.min_char[m] = r.min_char[m - 1];
        }
        r.min_rank[k] = r.total_rank[i];
        r.min_char[k] = i;
    }

    if (r.print_run_lines)
        fputs("matched : ", stdout);
    if (r.observer != nullptr)
        for (int32_t place = 0; place < 3; ++place)
            r.observer->result_placed(r, place, char_table[r.min_char[place]]);
}
