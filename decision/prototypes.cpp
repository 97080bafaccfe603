// Ranking of several samples per character (see prototypes.h); the one-sample ranking is
// decision/ranking.cpp, which this reduces to for one block.
#include "decision/prototypes.h"

#include <cstdio>

#include "display/display.h"
#include "recognition/state.h"

// Stable insertion sort of place_column with place_order alongside: row i goes before the first
// row j < i whose value it is strictly below, so equal values keep candidate order. Written like
// the one-sample sort, whose results it must reproduce for any values, NaN included.
static void sort_places(recogniser& r, int32_t count)
{
    float* column = r.place_column;
    int32_t* order = r.place_order;
    for (int32_t i = 1; i < count; ++i) {
        int32_t j = 0;
        while (j < i && !(column[i] < column[j]))
            ++j;
        if (j == i)
            continue;
        const float value = column[i];
        const int32_t kept = order[i];
        for (int32_t m = i; m > j; --m) {
            column[m] = column[m - 1];
            order[m] = order[m - 1];
        }
        column[j] = value;
        order[j] = kept;
    }
}

void rank_prototypes(recogniser& r)
{
    const int32_t count = r.block_count * r.char_count;
    for (int32_t n = 0; n < count; ++n)
        r.candidate_rank[n] = 0;
    for (int e = 0; e < 9; ++e) {
        for (int32_t n = 0; n < count; ++n) {
            r.place_column[n] = r.block_energy[n / r.char_count][n % r.char_count][e];
            r.place_order[n] = n;
        }
        sort_places(r, count);
        for (int32_t p = 0; p < count; ++p)
            r.candidate_rank[r.place_order[p]] += p * energy_weight[e];
    }

    // Candidates by rank sum, ties to the lower number (insertion, stable).
    for (int32_t n = 0; n < count; ++n) {
        int32_t k = n;
        while (k > 0 && r.candidate_rank[n] < r.candidate_rank[r.by_rank[k - 1]]) {
            r.by_rank[k] = r.by_rank[k - 1];
            --k;
        }
        r.by_rank[k] = n;
    }

    // Each character's first appearance in that order is its best candidate.
    bool placed[MAX_CHAR] = {};
    int32_t next = 0;
    for (int32_t k = 0; k < count && next < r.char_count; ++k) {
        const int32_t c = r.by_rank[k] % r.char_count;
        if (placed[c])
            continue;
        placed[c] = true;
        r.total_rank[c] = r.candidate_rank[r.by_rank[k]];
        r.min_rank[next] = r.total_rank[c];
        r.min_char[next] = c;
        r.min_block[next] = r.by_rank[k] / r.char_count;
        ++next;
    }

    if (r.print_run_lines)
        fputs("matched : ", stdout);
    for (int32_t place = 0; place < 3; ++place)
        draw_result(r, place, char_table[r.min_char[place]]);
}
