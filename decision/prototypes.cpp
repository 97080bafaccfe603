// Ranking of several samples per character (see prototypes.h); the one-sample ranking is
// decision/ranking.cpp, which this reduces to for one block.
#include "decision/prototypes.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "decision/vote.h"
#include "recognition/characters.h"

#include "recognition/observer.h"
#include "recognition/state.h"

// Stable sort of place_column with place_order alongside: row i goes before the first row
// j < i whose value it is strictly below, so equal values keep candidate order, as the
// one-sample sort places them. Without a NaN that is a stable ascending sort, done in
// O(n log n) (the lists hold up to MAX_BLOCK * MAX_CHAR candidates); with one, whose
// comparisons order nothing, the insertion itself, which gives the same places for any values.
static void sort_places(recogniser& r, int32_t count)
{
    float* column = r.place_column;
    int32_t* order = r.place_order;
    bool any_nan = false;
    for (int32_t i = 0; i < count; ++i)
        any_nan = any_nan || column[i] != column[i];
    if (!any_nan) {
        std::vector<std::pair<float, int32_t>> rows(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            rows[static_cast<size_t>(i)] = {column[i], order[i]};
        std::stable_sort(rows.begin(), rows.end(),
                         [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) {
                             return a.first < b.first;
                         });
        for (int32_t i = 0; i < count; ++i) {
            column[i] = rows[static_cast<size_t>(i)].first;
            order[i] = rows[static_cast<size_t>(i)].second;
        }
        return;
    }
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

int32_t rank_candidate_list(recogniser& r, const int32_t* ids, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        r.candidate_rank[ids[i]] = 0;
    for (int e = 0; e < 9; ++e) {
        for (int32_t i = 0; i < count; ++i) {
            r.place_column[i] = r.block_energy[ids[i] / r.char_count][ids[i] % r.char_count][e];
            r.place_order[i] = ids[i];
        }
        sort_places(r, count);
        for (int32_t p = 0; p < count; ++p)
            r.candidate_rank[r.place_order[p]] += p * energy_weight[e];
    }

    // Candidates by rank sum, ties to the earlier in the list (a stable sort). ids may be
    // by_rank itself.
    if (ids != r.by_rank)
        std::copy(ids, ids + count, r.by_rank);
    std::stable_sort(r.by_rank, r.by_rank + count,
                     [&r](int32_t a, int32_t b) { return r.candidate_rank[a] < r.candidate_rank[b]; });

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
    return next;
}

// Prints "matched : " when print_run_lines is set and tells the observer places 0, 1 and 2.
static void announce_result(recogniser& r)
{
    if (r.print_run_lines)
        fputs("matched : ", stdout);
    if (r.observer != nullptr)
        for (int32_t place = 0; place < 3; ++place)
            r.observer->result_placed(r, place, char_table[r.min_char[place]]);
}

void rank_prototypes(recogniser& r)
{
    const int32_t count = r.block_count * r.char_count;
    for (int32_t n = 0; n < count; ++n)
        r.by_rank[n] = n;   // the list of every candidate; rank_candidate_list reorders it
    rank_candidate_list(r, r.by_rank, count);
    announce_result(r);
}

// Moves the places holding the characters of best (in that order) to the front of min_char,
// with their min_rank and min_block; the other places keep their order behind them.
static void bring_forward(recogniser& r, const std::vector<char>& best, int32_t places)
{
    int32_t front = 0;
    for (const char wanted : best) {
        const int32_t c = char_index(wanted);
        int32_t at = front;
        while (at < places && r.min_char[at] != c)
            ++at;
        if (at == places)
            continue;
        const int32_t kept_char = r.min_char[at], kept_rank = r.min_rank[at], kept_block = r.min_block[at];
        for (int32_t m = at; m > front; --m) {
            r.min_char[m] = r.min_char[m - 1];
            r.min_rank[m] = r.min_rank[m - 1];
            r.min_block[m] = r.min_block[m - 1];
        }
        r.min_char[front] = kept_char;
        r.min_rank[front] = kept_rank;
        r.min_block[front] = kept_block;
        ++front;
    }
}

void decide_candidates(recogniser& r)
{
    const int32_t total = r.block_count * r.char_count;
    // The candidates decided among: every matched candidate of a shortlisted character (with
    // the shortlist), else every candidate. shortlist_order's first entries are the list.
    std::vector<int32_t> ids(static_cast<size_t>(total));
    int32_t count = 0;
    if (shortlist_active(r)) {
        bool listed[MAX_CHAR] = {};
        for (int32_t k = 0; k < r.shortlist && k < r.char_count; ++k)
            listed[r.shortlist_order[k]] = true;
        for (int32_t n = 0; n < total; ++n)
            if (listed[n % r.char_count])
                ids[count++] = n;
    } else {
        for (int32_t n = 0; n < total; ++n)
            ids[count++] = n;
    }
    int32_t placed = rank_candidate_list(r, ids.data(), count);
    if (placed < r.char_count) {
        // The characters the shortlist left out follow in the first stage's order, with the
        // rank sums and blocks of that stage.
        bool seen[MAX_CHAR] = {};
        for (int32_t p = 0; p < placed; ++p)
            seen[r.min_char[p]] = true;
        for (int32_t k = 0; k < r.char_count && placed < r.char_count; ++k) {
            const int32_t c = r.shortlist_order[k];
            if (seen[c])
                continue;
            r.min_char[placed] = c;
            r.min_rank[placed] = r.shortlist_rank[k];
            r.min_block[placed] = r.shortlist_block[k];
            ++placed;
        }
    }
    std::vector<char> best;
    if (r.vote > 1) {
        std::vector<vote_candidate> ranked(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k)
            ranked[static_cast<size_t>(k)] = {char_table[r.by_rank[k] % r.char_count],
                                              r.by_rank[k] / r.char_count >= r.own_from_block ? r.own_weight : 1};
        best = vote_best_three(ranked, r.vote);
    } else {
        for (int32_t p = 0; p < 3 && p < placed; ++p)
            best.push_back(char_table[r.min_char[p]]);
    }
    if (r.case_rule != nullptr && r.relative_size > 0) {
        std::vector<char> sized = apply_case_rule(best, r.relative_size, *r.case_rule, r.aspect_ratio,
                                                     r.stroke_count);
        // Only a character the run tries may become the answer.
        if (!sized.empty() && char_index(sized[0]) >= 0 && char_index(sized[0]) < r.char_count)
            best = sized;
    }
    bring_forward(r, best, placed);
    announce_result(r);
}
