// glyphon-select: chooses one sample per character from candidate samples by the accuracy the
// recogniser reaches with them, from energy tables that glyphon-batch --energies printed.
//
// Every candidate (a line "C SOURCE COUNT" of --candidates; candidate k is record k mod 62 of
// the k / 62-th energies file) has been matched against every image of one stream, so its nine
// energies on each image are known. The ranking of a set of 62 candidates on an image is then
// the recogniser's ranking (places per energy, ties to the lower character index, weighted place
// sums, ties to the lower index), computed here without matching again. The choice is a greedy
// ascent: for each character in turn, the candidate that gives the most correct answers (top-1
// plus top-3, 62-class plus folded) on the choosing writers' images, until a pass changes
// nothing. Only the shuffle's random numbers differ from a glyphon-batch run of the chosen set,
// so the final figures should be measured with glyphon-batch.
//
// With --skip-own-writer every UJI candidate is left out (as if its record were empty) on all
// images of its own writer, whichever set it is in: each set then has one fixed score, so the
// ascent compares like with like and ends.
//
// --prototypes K chooses several samples per character (blocks of 62, ranked all together as
// glyphon-batch --prototypes ranks them). Block 0 is the one-sample choice above; the further
// samples of character c are medoids of c's images on the choosing writers: the candidate
// cost on an image is the rank sum c gets with that candidate in place of its block-0 sample,
// an image is served by the cheapest chosen candidate, and the chosen ones minimise the summed
// cost (greedy build, then swaps). --allocate fixed gives every character K samples; budget
// gives 62 x K in all, each next sample to the character whose summed cost it lowers most.
// A character with fewer samples than blocks has an empty record there ("C empty 0").
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <vector>

#include "recognition/characters.h"
#include "recognition/fatal.h"
#include "decision/prototypes.h"
#include "decision/ranking.h"
#include "recognition/state.h"
#include "pen/labels.h"
#include "tools/common/choices.h"
#include "tools/common/parsed.h"
#include "tools/common/ranges.h"

namespace {

constexpr int CHARS = 62;
constexpr int ENERGIES = 9;

struct candidate {
    char label;
    std::string source;
    int count;
    int writer;   // UJI writer, 0 for a font
    std::string font;
};

struct select_options {
    std::string candidates;
    std::vector<std::string> energy_files;
    std::string labels;
    std::string writer_list;
    std::vector<int> candidate_writers;   // empty: all
    std::vector<std::string> fonts;       // empty: all; "none": no font
    std::vector<int> choose_writers;
    std::vector<int> test_writers;
    std::string start;                    // choices file to start from
    std::string evaluate;                 // only report this choices file
    std::string output;
    int passes = 4;
    bool skip_own = false;                // UJI candidates left out on their writer's images
    int prototypes = 1;                   // samples per character (blocks)
    std::string allocate = "fixed";       // fixed: K each; budget: 62 x K in all
    std::string medoid_cost = "sum";      // sum: c's rank sum; hinge: how far behind the best other
};

select_options options;
std::vector<candidate> candidates;
std::vector<int> truth;           // per stream image the character index, -1 for none
std::vector<int> image_writer;    // per stream image
int image_count = 0;
std::vector<float> energy;        // [candidate][image][9]
using block_set = std::vector<std::vector<int>>;   // [block][character]: candidate, -1 empty

bool has(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

std::vector<candidate> read_candidates(const std::string& path)
{
    std::vector<candidate> list;
    for (const choice_line& line : parsed_or_exit(read_choice_lines(path, true))) {
        const std::string& source = line.source;
        candidate c{line.label, source, line.count, 0, ""};
        int w, i;
        if (sscanf(source.c_str(), "uji:%d:%d", &w, &i) == 2)
            c.writer = w;
        else if (source.rfind("font:", 0) == 0)
            c.font = source.substr(5);
        list.push_back(c);
    }
    return list;
}

void read_energies()
{
    energy.assign(candidates.size() * image_count * ENERGIES, 10000.0f);
    std::vector<char> seen(image_count, 0);
    for (size_t f = 0; f < options.energy_files.size(); ++f) {
        FILE* in = fopen(options.energy_files[f].c_str(), "r");
        if (in == nullptr)
            fatalf("cannot open file %s\n", options.energy_files[f].c_str());
        char line[1024];
        long long stream = -1;
        while (fgets(line, sizeof line, in) != nullptr) {
            int image;
            long long s;
            unsigned points;
            if (sscanf(line, "image %d stream %lld points %u", &image, &s, &points) == 3) {
                stream = s;
                if (stream < 0 || stream >= image_count)
                    fatalf("%s: stream image %lld beyond the labels\n",
                           options.energy_files[f].c_str(), stream);
                seen[stream] = 1;
                continue;
            }
            int row;
            char label;
            int used = 0;
            if (stream < 0 || sscanf(line, "%d %c%n", &row, &label, &used) != 2)
                continue;
            const size_t k = f * CHARS + row;
            if (row < 0 || row >= CHARS || k >= candidates.size())
                continue;
            char* at = line + used;
            float* out = &energy[(k * image_count + stream) * ENERGIES];
            for (int e = 0; e < ENERGIES; ++e)
                out[e] = strtof(at, &at);
        }
        fclose(in);
    }
    for (int i = 0; i < image_count; ++i)
        if (!seen[i] && truth[i] >= 0)
            truth[i] = -1;   // skipped by the recogniser (no input points): not scored
}

const float unscored_row[ENERGIES] = {10000, 10000, 10000, 10000, 10000,
                                      10000, 10000, 10000, 10000};

// The energies of candidate k on an image, or those of an empty record (k < 0, or k a UJI
// candidate on its own writer's image with --skip-own-writer).
const float* row_of(int k, int image)
{
    if (k < 0 || (options.skip_own && candidates[k].writer > 0 &&
                  candidates[k].writer == image_writer[image]))
        return unscored_row;
    return &energy[(static_cast<size_t>(k) * image_count + image) * ENERGIES];
}

// Whether character a with value va is placed before character b with value vb.
inline bool before(float va, int a, float vb, int b)
{
    return va < vb || (va == vb && a < b);
}

struct score {
    long long images = 0, top1 = 0, top3 = 0, folded1 = 0, folded3 = 0;
    long long total() const;
};

// Weights of top-1, top-3, folded top-1 and folded top-3 in the choosing objective.
std::vector<int> objective_weights = {1, 1, 1, 1};

long long score::total() const
{
    return objective_weights[0] * top1 + objective_weights[1] * top3 +
           objective_weights[2] * folded1 + objective_weights[3] * folded3;
}

void add_result(score& s, int want, const int best[3])
{
    ++s.images;
    s.top1 += best[0] == want;
    s.top3 += best[0] == want || best[1] == want || best[2] == want;
    const int fw = folded_index(want);
    s.folded1 += folded_index(best[0]) == fw;
    s.folded3 += folded_index(best[0]) == fw || folded_index(best[1]) == fw ||
                 folded_index(best[2]) == fw;
}

// The three best characters from rank sums (ties: lower index first).
void best_three(const int total[CHARS], int best[3])
{
    int taken[3] = {-1, -1, -1};
    for (int p = 0; p < 3; ++p) {
        int pick = -1;
        for (int c = 0; c < CHARS; ++c) {
            if (c == taken[0] || c == taken[1])
                continue;
            if (pick < 0 || total[c] < total[pick])
                pick = c;
        }
        taken[p] = pick;
        best[p] = pick;
    }
}

// Rank sums of a whole set on one image.
void rank_sums(const std::vector<int>& set, int image, int total[CHARS])
{
    for (int c = 0; c < CHARS; ++c)
        total[c] = 0;
    for (int e = 0; e < ENERGIES; ++e)
        for (int c = 0; c < CHARS; ++c) {
            const float v = row_of(set[c], image)[e];
            int place = 0;
            for (int d = 0; d < CHARS; ++d)
                if (d != c && before(row_of(set[d], image)[e], d, v, c))
                    ++place;
            total[c] += place * energy_weight[e];
        }
}

// The figures of a set are those of the recogniser's own ranking (decision/): the energies of
// the image go into a recogniser's tables and rank_candidates or rank_prototypes decides, as in
// a run (with its rules for equal and NaN energies). The greedy ascent below keeps its own
// faster count of places (before), which agrees with it wherever no energy is NaN.
recogniser& ranker()
{
    static std::unique_ptr<recogniser> r(new recogniser);
    return *r;
}

// The three best characters of an image with the candidates of blocks (one block: set[c] is
// character c's candidate), ranked by the recogniser.
void ranked_best_three(const std::vector<std::vector<int>>& blocks, int image, int best[3])
{
    recogniser& r = ranker();
    r.char_count = CHARS;
    r.block_count = static_cast<int32_t>(blocks.size());
    r.print_run_lines = false;
    r.main_window = nullptr;
    for (size_t b = 0; b < blocks.size(); ++b)
        for (int c = 0; c < CHARS; ++c) {
            const float* row = row_of(blocks[b][c], image);
            for (int e = 0; e < ENERGIES; ++e)
                r.block_energy[b][c][e] = r.char_energy[c][e] = row[e];
        }
    if (blocks.size() == 1)
        rank_candidates(r);
    else
        rank_prototypes(r);
    for (int p = 0; p < 3; ++p)
        best[p] = r.min_char[p];
}

score evaluate_set(const std::vector<int>& set, const std::vector<int>& writers)
{
    score s;
    const std::vector<std::vector<int>> blocks = {set};
    for (int i = 0; i < image_count; ++i) {
        if (truth[i] < 0 || !has(writers, image_writer[i]))
            continue;
        int best[3];
        ranked_best_three(blocks, i, best);
        add_result(s, truth[i], best);
    }
    return s;
}

void print_score(const char* name, const score& s)
{
    auto pct = [&](long long n) { return s.images > 0 ? 100.0 * n / s.images : 0.0; };
    printf("%s: %lld images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n", name,
           s.images, pct(s.top1), pct(s.top3), pct(s.folded1), pct(s.folded3));
}

bool allowed(const candidate& c)
{
    if (c.writer > 0)
        return options.candidate_writers.empty() || has(options.candidate_writers, c.writer);
    if (options.fonts.size() == 1 && options.fonts[0] == "none")
        return false;
    return options.fonts.empty() ||
           std::find(options.fonts.begin(), options.fonts.end(), c.font) != options.fonts.end();
}

// The candidate of each line of a choices file ("C SOURCE [COUNT]": same source and count),
// 62 lines a block, "C empty 0" for an empty record.
block_set read_blocks(const std::string& path)
{
    const std::vector<candidate> wanted = read_candidates(path);
    if (wanted.empty() || wanted.size() % CHARS != 0)
        fatalf("%s: %zu choices, not blocks of 62\n", path.c_str(), wanted.size());
    block_set blocks(wanted.size() / CHARS, std::vector<int>(CHARS, -1));
    for (size_t j = 0; j < wanted.size(); ++j) {
        const int c = static_cast<int>(j % CHARS);
        if (wanted[j].label != char_table[c])
            fatalf("%s: line %zu is '%c', not '%c'\n", path.c_str(), j + 1, wanted[j].label,
                   char_table[c]);
        if (wanted[j].source == "empty" && j >= CHARS)
            continue;
        int& k_out = blocks[j / CHARS][c];
        for (size_t k = 0; k < candidates.size(); ++k)
            if (candidates[k].label == char_table[c] && candidates[k].source == wanted[j].source &&
                candidates[k].count == wanted[j].count)
                k_out = static_cast<int>(k);
        if (k_out < 0)
            fatalf("%s: '%c' %s %d is not among the candidates\n", path.c_str(), char_table[c],
                   wanted[j].source.c_str(), wanted[j].count);
    }
    return blocks;
}

// Greedy ascent over the characters on the choosing images.
void choose(std::vector<int>& set)
{
    std::vector<int> images;
    for (int i = 0; i < image_count; ++i)
        if (truth[i] >= 0 && has(options.choose_writers, image_writer[i]))
            images.push_back(i);
    // Per image: current rows, places and rank sums of the current set.
    const size_t n = images.size();
    std::vector<float> value(n * CHARS * ENERGIES);
    std::vector<int> total(n * CHARS);
    auto load = [&](size_t m) {
        float* v = &value[m * CHARS * ENERGIES];
        for (int c = 0; c < CHARS; ++c)
            memcpy(v + c * ENERGIES, row_of(set[c], images[m]), sizeof(float) * ENERGIES);
        rank_sums(set, images[m], &total[m * CHARS]);
    };
    for (size_t m = 0; m < n; ++m)
        load(m);

    for (int pass = 0; pass < options.passes; ++pass) {
        int changes = 0;
        for (int c = 0; c < CHARS; ++c) {
            double best_score = -1;
            int best_k = set[c];
            // The current choice first: another must do strictly better to replace it.
            std::vector<int> order{set[c]};
            for (size_t k = 0; k < candidates.size(); ++k)
                if (candidates[k].label == char_table[c] && allowed(candidates[k]) &&
                    static_cast<int>(k) != set[c])
                    order.push_back(static_cast<int>(k));
            for (int k : order) {
                score s;
                for (size_t m = 0; m < n; ++m) {
                    const float* v = &value[m * CHARS * ENERGIES];
                    const float* cand = row_of(k, images[m]);
                    int t[CHARS];
                    memcpy(t, &total[m * CHARS], sizeof t);
                    t[c] = 0;
                    for (int e = 0; e < ENERGIES; ++e) {
                        const float old_v = v[c * ENERGIES + e], new_v = cand[e];
                        int place = 0;
                        for (int d = 0; d < CHARS; ++d) {
                            if (d == c)
                                continue;
                            const float u = v[d * ENERGIES + e];
                            t[d] += energy_weight[e] *
                                    (static_cast<int>(before(new_v, c, u, d)) -
                                     static_cast<int>(before(old_v, c, u, d)));
                            place += before(u, d, new_v, c);
                        }
                        t[c] += place * energy_weight[e];
                    }
                    int best[3];
                    best_three(t, best);
                    add_result(s, truth[images[m]], best);
                }
                const double rate = s.images > 0 ? static_cast<double>(s.total()) / s.images : 0.0;
                if (rate > best_score) {
                    best_k = k;
                    best_score = rate;
                }
            }
            if (best_k != set[c]) {
                set[c] = best_k;
                ++changes;
                for (size_t m = 0; m < n; ++m)
                    load(m);
            }
        }
        const score s = evaluate_set(set, options.choose_writers);
        fprintf(stderr, "pass %d: %d changes, ", pass + 1, changes);
        fflush(stderr);
        print_score("choosing writers", s);
        fflush(stdout);
        if (changes == 0)
            break;
    }
}

// ---- Several samples per character --------------------------------------------------------

score evaluate_blocks(const block_set& blocks, const std::vector<int>& writers)
{
    if (blocks.size() == 1)
        return evaluate_set(blocks[0], writers);
    score s;
    for (int i = 0; i < image_count; ++i) {
        if (truth[i] < 0 || !has(writers, image_writer[i]))
            continue;
        int best[3];
        ranked_best_three(blocks, i, best);
        add_result(s, truth[i], best);
    }
    return s;
}

// Rank sum of character c on an image when candidate k stands in for set[c].
int rank_sum_with(const std::vector<int>& set, int c, int k, int image)
{
    const float* v = row_of(k, image);
    int sum = 0;
    for (int e = 0; e < ENERGIES; ++e) {
        int place = 0;
        for (int d = 0; d < CHARS; ++d)
            if (d != c && before(row_of(set[d], image)[e], d, v[e], c))
                ++place;
        sum += place * energy_weight[e];
    }
    return sum;
}

// How far character c's rank sum is from winning when candidate k stands in for set[c]: the
// sum minus the smallest sum of the other characters (their places shift with k too), plus
// one, and 0 when c is already first.
int hinge_with(const std::vector<int>& set, int c, int k, int image)
{
    std::vector<int> with = set;
    with[c] = k;
    int total[CHARS];
    rank_sums(with, image, total);
    int other = -1;
    for (int d = 0; d < CHARS; ++d)
        if (d != c && (other < 0 || total[d] < other))
            other = total[d];
    return std::max(0, total[c] - other + 1);
}

// The medoid choice of one character on the choosing writers' images of it.
struct medoid_problem {
    std::vector<int> pool;                 // candidates; pool[0] is the block-0 choice
    std::vector<std::vector<int>> cost;    // [pool index][image]
};

medoid_problem make_problem(const std::vector<int>& set, int c)
{
    medoid_problem m;
    m.pool.push_back(set[c]);
    for (size_t k = 0; k < candidates.size(); ++k)
        if (candidates[k].label == char_table[c] && allowed(candidates[k]) &&
            static_cast<int>(k) != set[c])
            m.pool.push_back(static_cast<int>(k));
    std::vector<int> images;
    for (int i = 0; i < image_count; ++i)
        if (truth[i] == c && has(options.choose_writers, image_writer[i]))
            images.push_back(i);
    for (int k : m.pool) {
        std::vector<int> row;
        for (int i : images)
            row.push_back(options.medoid_cost == "hinge" ? hinge_with(set, c, k, i)
                                                          : rank_sum_with(set, c, k, i));
        m.cost.push_back(row);
    }
    return m;
}

long long summed_cost(const medoid_problem& m, const std::vector<int>& chosen)
{
    long long total = 0;
    for (size_t i = 0; i < m.cost[0].size(); ++i) {
        int least = m.cost[chosen[0]][i];
        for (int q : chosen)
            least = std::min(least, m.cost[q][i]);
        total += least;
    }
    return total;
}

// Greedy build from pool[0] up to `count` medoids (pool indexes); gains[j] is what the j-th
// addition lowered the summed cost by.
std::vector<int> build_medoids(const medoid_problem& m, int count, std::vector<long long>* gains)
{
    std::vector<int> chosen{0};
    long long current = summed_cost(m, chosen);
    while (static_cast<int>(chosen.size()) < count && chosen.size() < m.pool.size()) {
        int pick = -1;
        long long pick_cost = 0;
        for (int q = 1; q < static_cast<int>(m.pool.size()); ++q) {
            if (has(chosen, q))
                continue;
            chosen.push_back(q);
            const long long c = summed_cost(m, chosen);
            chosen.pop_back();
            if (pick < 0 || c < pick_cost) {
                pick = q;
                pick_cost = c;
            }
        }
        if (gains != nullptr)
            gains->push_back(current - pick_cost);
        chosen.push_back(pick);
        current = pick_cost;
    }
    return chosen;
}

// Swaps: any medoid but the block-0 one replaced by any other candidate while that lowers the
// summed cost.
void swap_medoids(const medoid_problem& m, std::vector<int>& chosen)
{
    long long current = summed_cost(m, chosen);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t j = 1; j < chosen.size(); ++j)
            for (int q = 1; q < static_cast<int>(m.pool.size()); ++q) {
                if (has(chosen, q))
                    continue;
                const int old = chosen[j];
                chosen[j] = q;
                const long long c = summed_cost(m, chosen);
                if (c < current) {
                    current = c;
                    changed = true;
                } else {
                    chosen[j] = old;
                }
            }
    }
}

// Blocks from the one-sample set: K samples per character, or 62 x K in all.
block_set choose_blocks(const std::vector<int>& set)
{
    const int most = options.prototypes;
    std::vector<medoid_problem> problems;
    std::vector<int> count(CHARS, most);
    for (int c = 0; c < CHARS; ++c)
        problems.push_back(make_problem(set, c));
    if (options.allocate == "budget") {
        // Gains of up to 2 K samples per character; each further sample of the budget goes to
        // the largest next gain (ties: the lower character).
        std::vector<std::vector<long long>> gains(CHARS);
        for (int c = 0; c < CHARS; ++c)
            build_medoids(problems[c], 2 * most, &gains[c]);
        count.assign(CHARS, 1);
        for (int spent = CHARS; spent < CHARS * most; ++spent) {
            int pick = -1;
            for (int c = 0; c < CHARS; ++c) {
                const size_t next = count[c] - 1;
                if (next < gains[c].size() && (pick < 0 || gains[c][next] > gains[pick][count[pick] - 1]))
                    pick = c;
            }
            if (pick < 0)
                break;
            ++count[pick];
        }
    }
    const int blocks = *std::max_element(count.begin(), count.end());
    block_set out(blocks, std::vector<int>(CHARS, -1));
    for (int c = 0; c < CHARS; ++c) {
        std::vector<int> chosen = build_medoids(problems[c], count[c], nullptr);
        swap_medoids(problems[c], chosen);
        for (size_t j = 0; j < chosen.size(); ++j)
            out[j][c] = problems[c].pool[chosen[j]];
    }
    fprintf(stderr, "samples per character:");
    for (int c = 0; c < CHARS; ++c)
        fprintf(stderr, " %c%d", char_table[c], count[c]);
    fputc('\n', stderr);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"glyphon-select: choose samples per character by measured accuracy"};
    app.footer("Accuracy: top1, the first answer is the labelled character; top3, it is one of\n"
               "the three answers; folded, the same in the 35 classes of the UJI Pen Characters\n"
               "data set (a letter whatever its case; 0, O and o one class).");
    std::vector<std::string> cw, chw, tw;
    app.add_option("--candidates", options.candidates, "\"C SOURCE COUNT\" per candidate")
        ->required();
    app.add_option("--energies", options.energy_files, "glyphon-batch --energies outputs")
        ->required();
    app.add_option("--labels", options.labels, "labels of the stream")->required();
    app.add_option("--writer-list", options.writer_list, "writer of every stream image")
        ->required();
    app.add_option("--candidate-writers", cw, "UJI writers that may supply samples")
        ->delimiter(',');
    app.add_option("--fonts", options.fonts, "fonts that may supply samples (none: no font)")
        ->delimiter(',');
    app.add_option("--choose-writers", chw, "writers whose images decide")->delimiter(',');
    app.add_option("--test-writers", tw, "writers whose images measure")->delimiter(',');
    app.add_option("--start", options.start, "choices file to start from");
    app.add_option("--evaluate", options.evaluate, "only measure this choices file");
    app.add_option("-o,--output", options.output, "choices file to write");
    app.add_option("--weights", objective_weights,
                   "objective weights of top-1, top-3, folded top-1, folded top-3")
        ->expected(4)->delimiter(',')->capture_default_str();
    app.add_flag("--skip-own-writer", options.skip_own,
                 "leave every UJI candidate out on all of its writer's images");
    app.add_option("--prototypes", options.prototypes, "samples per character (blocks of 62)")
        ->check(CLI::Range(1, MAX_BLOCK))->capture_default_str();
    app.add_option("--allocate", options.allocate,
                   "with --prototypes: fixed (K each) or budget (62 x K in all)")
        ->check(CLI::IsMember({"fixed", "budget"}))->capture_default_str();
    app.add_option("--medoid-cost", options.medoid_cost,
                   "with --prototypes: sum (the character's rank sum) or hinge (how far from first)")
        ->check(CLI::IsMember({"sum", "hinge"}))->capture_default_str();
    app.add_option("--passes", options.passes, "most passes over the characters")
        ->capture_default_str();
    CLI11_PARSE(app, argc, argv);
    options.candidate_writers = parsed_or_exit(parse_ranges(cw));
    options.choose_writers = parsed_or_exit(parse_ranges(chw));
    options.test_writers = parsed_or_exit(parse_ranges(tw));

    candidates = read_candidates(options.candidates);
    {
        for (char label : parsed_or_exit(read_labels_file(options.labels)))
            truth.push_back(label == '\0' ? -1 : char_index(label));
        std::ifstream win(options.writer_list);
        if (!win)
            fatalf("cannot open file %s\n", options.writer_list.c_str());
        int w;
        while (win >> w)
            image_writer.push_back(w);
        if (image_writer.size() != truth.size())
            fatalf("%zu labels but %zu writers\n", truth.size(), image_writer.size());
        image_count = static_cast<int>(truth.size());
    }
    read_energies();

    block_set blocks;
    if (!options.evaluate.empty()) {
        blocks = read_blocks(options.evaluate);
    } else {
        if (options.choose_writers.empty())
            fatalf("give --choose-writers (or --evaluate)\n");
        std::vector<int> set;
        if (!options.start.empty()) {
            set = read_blocks(options.start)[0];
        } else {
            // Start from the first allowed candidate of each character.
            set.assign(CHARS, -1);
            for (size_t k = candidates.size(); k-- > 0;)
                if (allowed(candidates[k]))
                    set[char_index(candidates[k].label)] = static_cast<int>(k);
            for (int c = 0; c < CHARS; ++c)
                if (set[c] < 0)
                    fatalf("no allowed candidate for '%c'\n", char_table[c]);
        }
        choose(set);
        blocks = options.prototypes > 1 ? choose_blocks(set) : block_set{set};
    }
    if (!options.choose_writers.empty())
        print_score("choosing writers", evaluate_blocks(blocks, options.choose_writers));
    if (!options.test_writers.empty())
        print_score("test writers", evaluate_blocks(blocks, options.test_writers));
    if (!options.output.empty()) {
        FILE* out = fopen(options.output.c_str(), "w");
        if (out == nullptr)
            fatalf("cannot write file %s\n", options.output.c_str());
        for (const std::vector<int>& block : blocks)
            for (int c = 0; c < CHARS; ++c) {
                if (block[c] < 0)
                    fprintf(out, "%c empty 0\n", char_table[c]);
                else
                    fprintf(out, "%c %s %d\n", char_table[c], candidates[block[c]].source.c_str(),
                            candidates[block[c]].count);
            }
        if (fclose(out) != 0)
            fatalf("cannot write file %s\n", options.output.c_str());
    }
    return 0;
}
