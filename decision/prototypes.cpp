// Ranking of several samples per character (see prototypes.h); the one-sample ranking is
// decision/ranking.cpp, which this reduces to for one block.
#include "decision/prototypes.h"

#include <cstdio>

#include "display/display.h"
#include "recognition/state.h"

namespace {

constexpr int MAX_CANDIDATE = MAX_BLOCK * MAX_CHAR;

float column[MAX_CANDIDATE];      // one energy of every candidate, sorted ascending in place
int32_t order[MAX_CANDIDATE];     // the candidate at each place of column
int32_t by_rank[MAX_CANDIDATE];   // candidates by rank sum ascending

// Stable insertion sort of column with order alongside: row i goes before the first row j < i
// whose value it is strictly below, so equal values keep candidate order. Written like the
// one-sample sort, whose results it must reproduce for any values, NaN included.
void sort_places(int32_t count)
{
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

}  // namespace

void rank_prototypes()
{
    const int32_t count = block_count * char_count;
    for (int32_t n = 0; n < count; ++n)
        candidate_rank[n] = 0;
    for (int e = 0; e < 9; ++e) {
        for (int32_t n = 0; n < count; ++n) {
            column[n] = block_energy[n / char_count][n % char_count][e];
            order[n] = n;
        }
        sort_places(count);
        for (int32_t p = 0; p < count; ++p)
            candidate_rank[order[p]] += p * energy_weight[e];
    }

    // Candidates by rank sum, ties to the lower number (insertion, stable).
    for (int32_t n = 0; n < count; ++n) {
        int32_t k = n;
        while (k > 0 && candidate_rank[n] < candidate_rank[by_rank[k - 1]]) {
            by_rank[k] = by_rank[k - 1];
            --k;
        }
        by_rank[k] = n;
    }

    // Each character's first appearance in that order is its best candidate.
    bool placed[MAX_CHAR] = {};
    int32_t next = 0;
    for (int32_t k = 0; k < count && next < char_count; ++k) {
        const int32_t c = by_rank[k] % char_count;
        if (placed[c])
            continue;
        placed[c] = true;
        total_rank[c] = candidate_rank[by_rank[k]];
        min_rank[next] = total_rank[c];
        min_char[next] = c;
        min_block[next] = by_rank[k] / char_count;
        ++next;
    }

    if (print_run_lines)
        fputs("matched : ", stdout);
    for (int32_t place = 0; place < 3; ++place)
        draw_result(place, char_table[min_char[place]]);
}
