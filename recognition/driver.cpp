// The run driver: reads the sample file once, sets the run configuration, and walks images and
// characters, calling each stage in the order of the flow described in state.h.
#include "recognition/driver.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "decision/prototypes.h"
#include "decision/ranking.h"
#include "display/display.h"
#include "energy/energy.h"
#include "matching/matching.h"
#include "pattern/pattern.h"
#include "platform/draw.h"
#include "recognition/observer.h"
#include "recognition/worker_crew.h"

FILE* open_data_file(const char* path, const char* mode, std::string& error)
{
    FILE* stream = fopen(path, mode);
    struct stat info;
    if (stream != nullptr && fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(stream);
        stream = nullptr;
    }
    if (stream == nullptr)
        error = std::string("cannot open file ") + path + "\n";
    return stream;
}

// Reads the next image of the stream into source_image and thins it.
static bool next_image(recogniser& r, image_stream& images)
{
    ++r.stream_index;
    read_image(r, images, r.source_image);
    return generate_pattern(r, r.source_image);
}

// The stream is over at its end, and also after a read error.
static bool stream_over(const image_stream& images)
{
    return images.ended || images.failed;
}

bool point_filter_passes(int32_t count, uint32_t inputs)
{
    // Integer quotient of the counts, the sample's taken as unsigned: matched exactly when
    // inputs <= count < 5 * inputs.
    const float point_ratio = static_cast<float>(static_cast<uint32_t>(count) / inputs);
    return !(point_ratio < 0.5f || point_ratio > 4.5f);
}

// The record count of candidate (block, c): -1 for a record past the set's end.
static int32_t record_count(const sample_set& set, int32_t block, int32_t c)
{
    const int32_t index = block * MAX_CHAR + c;
    return index < set.records() ? set.count[index] : -1;
}

// Trains the prepared sample from r.generator (kept in candidate_generator[block][c]) and
// measures it into char_energy[c] and block_energy[block][c].
static bool train_and_measure(recogniser& r, int32_t block, int32_t c)
{
    normalize_sample(r);
    r.candidate_generator[block][c] = r.generator;
    if (!train_sample(r) ||
        !check_energy_global1(r, &r.char_energy[c][0], &r.char_energy[c][1], &r.char_energy[c][2]) ||
        !check_energy_local(r, &r.char_energy[c][3], &r.char_energy[c][4], &r.char_energy[c][5]) ||
        !check_energy_topology(r, &r.char_energy[c][6], &r.char_energy[c][7], &r.char_energy[c][8]))
        return false;
    for (int e = 0; e < 9; ++e)
        r.block_energy[block][c][e] = r.char_energy[c][e];
    return true;
}

static void set_energies(recogniser& r, int32_t block, int32_t c, const float* value)
{
    for (int e = 0; e < 9; ++e)
        r.block_energy[block][c][e] = r.char_energy[c][e] = value != nullptr ? value[e] : 10000.0f;
}

// The nine energies of character c for the current image, or 10000.0 nine times when the
// point-count filter does not let it through. With given not null, the nine energies are
// given[0 .. 8] instead (the record still read and shown).
static bool match_character(recogniser& r, int32_t block, int32_t c, int32_t cell, const float* given)
{
    read_sample(r, *r.samples, block, c);
    if (r.observer != nullptr)
        r.observer->sample_read(r);
    compute_sample_statistics(r, cell);
    if (given != nullptr) {
        set_energies(r, block, c, given);
        return true;
    }
    if (!point_filter_passes(r.sample_count, r.input_count)) {
        set_energies(r, block, c, nullptr);
        return true;
    }
    return train_and_measure(r, block, c);
}

bool match_candidates(recogniser& r, int32_t cell, const float* energies)
{
    if (energies != nullptr && r.observer == nullptr) {
        // Nothing to tell and nothing to measure: the records need not be read.
        for (int32_t b = 0; b < r.block_count; ++b)
            for (int32_t c = 0; c < r.char_count; ++c)
                set_energies(r, b, c, energies + 9 * (b * r.char_count + c));
        return true;
    }
    for (int32_t b = 0; b < r.block_count; ++b)
        for (int32_t c = 0; c < r.char_count; ++c)
            if (!match_character(r, b, c, cell,
                                 energies != nullptr ? energies + 9 * (b * r.char_count + c) : nullptr))
                return false;
    return true;
}

uint64_t candidate_draws(const recogniser& r, int32_t first, int32_t last)
{
    uint64_t draws = 0;
    for (int32_t n = first; n < last; ++n)
        if (point_filter_passes(record_count(*r.samples, n / r.char_count, n % r.char_count), r.input_count))
            draws += static_cast<uint64_t>(EPOCHS) * r.input_count;
    return draws;
}

bool match_candidate_range(recogniser& r, int32_t cell, int32_t first, int32_t last)
{
    for (int32_t n = first; n < last; ++n) {
        const int32_t b = n / r.char_count, c = n % r.char_count;
        read_sample(r, *r.samples, b, c);
        compute_sample_statistics(r, cell);
        if (!point_filter_passes(r.sample_count, r.input_count))
            set_energies(r, b, c, nullptr);
        else if (!train_and_measure(r, b, c))
            return false;
    }
    return true;
}

// The draws before every candidate of the current input: before[n] for candidates 0 .. n - 1,
// before[total] for all of them.
static std::vector<uint64_t> draws_before(const recogniser& r)
{
    const int32_t total = r.block_count * r.char_count;
    std::vector<uint64_t> before(static_cast<size_t>(total) + 1, 0);
    for (int32_t n = 0; n < total; ++n)
        before[n + 1] = before[n] + candidate_draws(r, n, n + 1);
    return before;
}

// Whether candidate n is matched in the first stage: those of the first shortlist_blocks blocks
// and of the writer's own blocks, so that a character the writer drew reaches the second stage.
static bool in_first_stage(const recogniser& r, int32_t n)
{
    return n < r.shortlist_blocks * r.char_count || n / r.char_count >= r.own_from_block;
}

// The first stage's ranking (the candidates in_first_stage) into shortlist_order, shortlist_rank
// and shortlist_block; characters without a candidate there follow in character order.
static void rank_first_stage(recogniser& r)
{
    std::vector<int32_t> ids;
    for (int32_t n = 0; n < r.block_count * r.char_count; ++n)
        if (in_first_stage(r, n))
            ids.push_back(n);
    int32_t placed = rank_candidate_list(r, ids.data(), static_cast<int32_t>(ids.size()));
    bool seen[MAX_CHAR] = {};
    for (int32_t p = 0; p < placed; ++p) {
        seen[r.min_char[p]] = true;
        r.shortlist_order[p] = r.min_char[p];
        r.shortlist_rank[p] = r.min_rank[p];
        r.shortlist_block[p] = r.min_block[p];
    }
    for (int32_t c = 0; c < r.char_count; ++c)
        if (!seen[c]) {
            r.shortlist_order[placed] = c;
            r.shortlist_rank[placed] = 0;
            r.shortlist_block[placed] = 0;
            ++placed;
        }
}

// Whether character c is among the shortlist's characters (after rank_first_stage).
static void shortlisted_characters(const recogniser& r, bool listed[MAX_CHAR])
{
    for (int32_t c = 0; c < MAX_CHAR; ++c)
        listed[c] = false;
    for (int32_t k = 0; k < r.shortlist && k < r.char_count; ++k)
        listed[r.shortlist_order[k]] = true;
}

// Candidate n's energies: given (when not null), else matched from r.generator as it stands.
static bool match_number(recogniser& r, int32_t n, int32_t cell, const float* given)
{
    const int32_t b = n / r.char_count, c = n % r.char_count;
    if (given != nullptr && r.observer == nullptr) {
        set_energies(r, b, c, given + 9 * n);
        return true;
    }
    return match_character(r, b, c, cell, given != nullptr ? given + 9 * n : nullptr);
}

bool match_for_decision(recogniser& r, int32_t cell, const float* energies)
{
    const int32_t total = r.block_count * r.char_count;
    for (int32_t n = 0; n < total; ++n)
        r.candidate_matched[n] = true;
    if (!shortlist_active(r))
        return match_candidates(r, cell, energies);
    const std::vector<uint64_t> before = draws_before(r);
    const random_state start = r.generator;
    // The generator is before[at] draws on from start; each matched candidate starts at its own.
    uint64_t at = 0;
    const auto match_from_its_state = [&](int32_t n) {
        if (energies == nullptr && at != before[n]) {
            if (at > before[n]) {
                r.generator = start;
                at = 0;
            }
            skip_random(r.generator, before[n] - at);
        }
        at = before[n + 1];
        return match_number(r, n, cell, energies);
    };
    for (int32_t n = 0; n < total; ++n)
        if (in_first_stage(r, n) && !match_from_its_state(n))
            return false;
    rank_first_stage(r);
    bool listed[MAX_CHAR];
    shortlisted_characters(r, listed);
    for (int32_t n = r.shortlist_blocks * r.char_count; n < total; ++n) {
        const int32_t b = n / r.char_count, c = n % r.char_count;
        if (in_first_stage(r, n))
            continue;
        if (!listed[c]) {
            set_energies(r, b, c, nullptr);
            r.candidate_matched[n] = false;
            continue;
        }
        if (!match_from_its_state(n))
            return false;
    }
    if (energies == nullptr) {
        r.generator = start;
        skip_random(r.generator, before[total]);
    }
    return true;
}

// The decision over the matched candidates: the one-sample ranking for one block, the ranking
// of several (rank_prototypes), or decide_candidates when a vote, a shortlist or a case rule
// with a size asks for it.
static void decide(recogniser& r)
{
    if (decision_configured(r)) {
        decide_candidates(r);
    } else if (r.block_count == 1) {
        rank_candidates(r);
        for (int32_t k = 0; k < r.char_count; ++k)
            r.min_block[k] = 0;
    } else {
        rank_prototypes(r);
    }
}

// Matches the current input against every candidate (or takes the energies that
// r.given_energies has for it) and ranks them: one block by the one-sample ranking, several by
// rank_prototypes. Calls the two observers around the ranking.
static bool match_image(recogniser& r, int32_t cell)
{
    r.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
    if (r.shuffle_order == nullptr)
        return fail(r, "memory allocation error in main\n");
    const bool matched = match_for_decision(r, cell, r.given_energies ? r.given_energies(r) : nullptr);
    free(r.shuffle_order);
    r.shuffle_order = nullptr;
    if (!matched)
        return false;
    if (r.after_match)
        r.after_match(r);
    decide(r);
    if (r.print_run_lines)
        fflush(stdout);
    if (r.after_rank)
        r.after_rank(r);
    return true;
}

// A run on a window without an observer of its own is watched by the panels.
static void watch(recogniser& r)
{
    if (r.observer == nullptr && r.main_window != nullptr)
        r.observer = &window_panels();
}

void set_image_size(recogniser& r, int32_t width, int32_t height)
{
    r.image_width = width;
    r.image_height = height;
    r.bytes_per_row = width / 8 + (width % 8 != 0 ? 1 : 0);
}

// The checks and settings that every run and every single image start with.
static bool configure(recogniser& r, const sample_set& samples, int32_t characters, int32_t cell)
{
    if (characters < 3 || characters > MAX_CHAR)
        return fail(r, "run_recognition: %d characters asked for, the run needs 3 to %d\n", characters,
                    MAX_CHAR);
    if (cell < 1)
        return fail(r, "run_recognition: cell %d, the search window divisor must be at least 1\n", cell);
    if (vector_path_problem() != nullptr)
        return fail(r, "%s", vector_path_problem());
    r.char_count = characters;
    r.samples = &samples;
    return check_samples(samples, characters, r.prototype_count, &r.block_count, r.error);
}

bool run_images(recogniser& r, platform_window* window, const sample_set& samples,
                int32_t characters, image_stream& images, int32_t width, int32_t height,
                int32_t cell)
{
    if (!configure(r, samples, characters, cell))
        return false;
    if (r.seed_mode == SEED_FROM_CLOCK)
        seed_random(r.generator, static_cast<uint32_t>(time(nullptr)));
    else
        seed_random(r.generator, r.seed_value);
    r.main_window = window;
    watch(r);
    set_image_size(r, width, height);
    free(r.source_image);
    r.source_image = static_cast<unsigned char*>(calloc(static_cast<size_t>(r.bytes_per_row) * r.image_height, 1));
    if (r.source_image == nullptr)
        return fail(r, "memory allocation error in main : source_image\n");
    platform_pause(500);
    if (r.observer != nullptr)
        r.observer->run_started(r);

    bool ok = true;
    r.stream_index = -1;
    ok = next_image(r, images);
    r.image_number = 0;
    while (ok && !stream_over(images)) {
        if (r.input_count == 0) {
            ok = next_image(r, images);
            continue;
        }
        if (r.print_run_lines) {
            printf("processing image No.%d \n", r.image_number);
            fflush(stdout);
        }
        ok = match_image(r, cell);
        if (!ok)
            break;
        ++r.image_number;
        free_input(r);
        ok = next_image(r, images);
    }

    // The input points of the buffer read at the end of the stream are never matched.
    free_input(r);
    free(r.source_image);
    r.source_image = nullptr;
    return ok;
}

int32_t run_recognition(recogniser& r, platform_window* window, const char* sample_file,
                        int32_t characters, const char* image_path, int32_t width, int32_t height,
                        const char* output_path, int32_t cell)
{
    (void)output_path;
    sample_set samples;
    if (!read_sample_set(sample_file, samples, r.error) ||
        !configure(r, samples, characters, cell))
        return -1;
    image_stream images;
    images.file = open_data_file(image_path, "rb", r.error);
    if (images.file == nullptr)
        return -1;
    const bool ok = run_images(r, window, samples, characters, images, width, height, cell);
    fclose(images.file);
    r.samples = nullptr;
    return ok ? 0 : -1;
}

// ---- One image at a time ----------------------------------------------------------------------

// Copies what matching needs of r's current input and configuration into helper.
static void share_input(const recogniser& r, recogniser& helper)
{
    helper.image_width = r.image_width;
    helper.image_height = r.image_height;
    helper.bytes_per_row = r.bytes_per_row;
    helper.char_count = r.char_count;
    helper.block_count = r.block_count;
    helper.samples = r.samples;
    helper.shapes = r.shapes;
    helper.vector_path = r.vector_path;
    helper.vector_path_asked = r.vector_path_asked;
    free_input(helper);
    helper.input_data = static_cast<InputPoint*>(malloc(sizeof(InputPoint) * r.input_count));
    if (helper.input_data != nullptr) {
        for (uint32_t i = 0; i < r.input_count; ++i)
            helper.input_data[i] = r.input_data[i];
        helper.input_count = r.input_count;
    }
    helper.input_mean_x = r.input_mean_x;
    helper.input_mean_y = r.input_mean_y;
    helper.input_min_x = r.input_min_x;
    helper.input_max_x = r.input_max_x;
    helper.input_min_y = r.input_min_y;
    helper.input_max_y = r.input_max_y;
    helper.input_extent_x = r.input_extent_x;
    helper.input_extent_y = r.input_extent_y;
}

// Candidates a thread takes at a time in match_spread: a few, so that threads that drew cheap
// candidates (small samples, or none the filter lets through) take more.
constexpr int32_t SPREAD_CHUNK = 4;

// The energies of the candidates ids (ascending) for the current input, spread over `threads`
// recognisers (r and r.helpers): each takes SPREAD_CHUNK of them at a time, as they come free,
// and matches each from the generator state that a match of all candidates in order reaches at
// it (start advanced by before[n]), so that the energies and candidate_generator are those of
// one recogniser matching them all.
static bool match_spread_list(recogniser& r, int32_t cell, int threads, const std::vector<int32_t>& ids,
                              const random_state& start, const std::vector<uint64_t>& before)
{
    const int32_t count = static_cast<int32_t>(ids.size());
    const int32_t chunks = (count + SPREAD_CHUNK - 1) / SPREAD_CHUNK;
    if (threads > chunks)
        threads = chunks;
    if (threads < 1)
        return true;
    while (static_cast<int>(r.helpers.size()) < threads - 1)
        r.helpers.push_back(std::unique_ptr<recogniser>(new recogniser));
    std::vector<recogniser*> worker(threads);
    worker[0] = &r;
    for (int t = 1; t < threads; ++t) {
        worker[t] = r.helpers[t - 1].get();
        share_input(r, *worker[t]);
        if (worker[t]->input_count != r.input_count)
            return fail(r, "memory allocation error in main\n");
    }
    std::atomic<int32_t> next_chunk{0};
    std::vector<char> ok(threads, 1);   // char, not bool: the threads write their own entries
    std::vector<std::vector<int32_t>> taken(threads);   // the chunks each worker matched
    auto work = [&](int t) {
        recogniser& w = *worker[t];
        w.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
        if (w.shuffle_order == nullptr) {
            ok[t] = false;
            return;
        }
        for (int32_t j; ok[t] && (j = next_chunk.fetch_add(1)) < chunks;) {
            const int32_t last = std::min(count, (j + 1) * SPREAD_CHUNK);
            for (int32_t i = j * SPREAD_CHUNK; ok[t] && i < last; ++i) {
                // Consecutive candidates follow on from each other's draws.
                if (i == j * SPREAD_CHUNK || ids[i] != ids[i - 1] + 1) {
                    w.generator = start;
                    skip_random(w.generator, before[ids[i]]);
                }
                ok[t] = match_candidate_range(w, cell, ids[i], ids[i] + 1);
            }
            taken[t].push_back(j);
        }
        free(w.shuffle_order);
        w.shuffle_order = nullptr;
    };
    if (r.crew == nullptr)
        r.crew.reset(new worker_crew);
    r.crew->run(threads, work);
    bool all = true;
    for (int t = 0; t < threads; ++t) {
        recogniser& w = *worker[t];
        if (!ok[t] && all) {
            all = false;
            r.error = w.error.empty() ? "memory allocation error in main\n" : w.error;
        }
        if (t == 0)
            continue;
        for (const int32_t j : taken[t])
            for (int32_t i = j * SPREAD_CHUNK; i < std::min(count, (j + 1) * SPREAD_CHUNK); ++i) {
                const int32_t b = ids[i] / r.char_count, c = ids[i] % r.char_count;
                for (int e = 0; e < 9; ++e)
                    r.block_energy[b][c][e] = w.block_energy[b][c][e];
                r.candidate_generator[b][c] = w.candidate_generator[b][c];
            }
    }
    return all;
}

// Every candidate's energies for the current input (with the shortlist: those of the first
// stage, then those of the shortlisted characters), spread over `threads` recognisers as
// match_spread_list spreads them. r.generator ends as a match of every candidate in one
// recogniser would leave it.
static bool match_spread(recogniser& r, int32_t cell, int threads)
{
    const int32_t total = r.block_count * r.char_count;
    const std::vector<uint64_t> before = draws_before(r);
    const random_state start = r.generator;
    for (int32_t n = 0; n < total; ++n)
        r.candidate_matched[n] = true;
    std::vector<int32_t> ids;
    const bool two_stages = shortlist_active(r);
    for (int32_t n = 0; n < total; ++n)
        if (!two_stages || in_first_stage(r, n))
            ids.push_back(n);
    bool ok = match_spread_list(r, cell, threads, ids, start, before);
    if (ok && two_stages) {
        rank_first_stage(r);
        bool listed[MAX_CHAR];
        shortlisted_characters(r, listed);
        ids.clear();
        for (int32_t n = r.shortlist_blocks * r.char_count; n < total; ++n) {
            if (in_first_stage(r, n))
                continue;
            if (listed[n % r.char_count]) {
                ids.push_back(n);
            } else {
                set_energies(r, n / r.char_count, n % r.char_count, nullptr);
                r.candidate_matched[n] = false;
            }
        }
        ok = match_spread_list(r, cell, threads, ids, start, before);
    }
    // char_energy ends with the last block's rows, as a match in one recogniser leaves it.
    for (int32_t c = 0; c < r.char_count; ++c)
        for (int e = 0; e < 9; ++e)
            r.char_energy[c][e] = r.block_energy[r.block_count - 1][c][e];
    r.generator = start;
    skip_random(r.generator, before[total]);
    return ok;
}

bool recognise_image(recogniser& r, const sample_set& set, int32_t blocks, uint32_t* points, int threads)
{
    *points = 0;
    r.prototype_count = blocks;
    watch(r);
    if (!configure(r, set, MAX_CHAR, IMAGE_CELL) || !generate_pattern(r, r.source_image))
        return false;
    if (r.input_count == 0)
        return true;
    *points = r.input_count;
    if (threads <= 1 || r.observer != nullptr)   // an observer sees the candidates in order
        return match_image(r, IMAGE_CELL);
    if (!match_spread(r, IMAGE_CELL, threads))
        return false;
    if (r.after_match)
        r.after_match(r);
    decide(r);
    if (r.after_rank)
        r.after_rank(r);
    return true;
}

bool train_result(recogniser& r, int32_t place)
{
    const int32_t b = r.min_block[place];
    const int32_t c = r.min_char[place];
    read_sample(r, *r.samples, b, c);
    compute_sample_statistics(r, IMAGE_CELL);
    normalize_sample(r);
    const random_state kept = r.generator;
    r.generator = r.candidate_generator[b][c];
    r.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
    if (r.shuffle_order == nullptr)
        return fail(r, "memory allocation error in main\n");
    const bool ok = train_sample(r);
    free(r.shuffle_order);
    r.shuffle_order = nullptr;
    r.generator = kept;
    return ok;
}
