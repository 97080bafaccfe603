// The module of the web pages (glyphon.js): the few entry points that the pages' workers call,
// each a thin layer over the core and the pad's code, on recognisers of the module's own.
//
// The demo: glyphon_demo runs run_recognition on the offscreen framebuffer (the window's panels,
// pixel for pixel those of glyphon-batch --png), and after every recognised image calls
// Module.onFrame so that the worker can send the framebuffer to the page. The run's lines go to
// standard output (Module.print), as the window prints them, and so does the line of a failure.
//
// The pad: the strokes of one character come as numbers (below) and are read as glyphon-pad reads
// them (pad/reading.cpp: the image drawn by render_trajectory, seeded, recognise_image, the
// best sample trained again by train_result). A reading can be split over several workers: each
// computes the energies of a range of the candidates (glyphon_pad_energies,
// match_candidate_range from the generator state that the reading in one piece has there), and
// one worker then ranks them all and bends the best sample (glyphon_pad_read with the energies,
// handed to the core through given_energies). The result is the same as the reading in one piece.
//
// Strokes: [S, n1, h, v, h, v, ..., n2, h, v, ...] (S strokes of n points, pad pixels).
// Drawings: [D, then per drawing: character code, round (0, 1, ...), its strokes as above].
// Results: JSON text that stays valid until the next call.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pad/pad.h"
#include "pad/reading.h"
#include "pattern/pattern.h"
#include "pen/render.h"
#include "pen/sample_writer.h"
#include "platform/offscreen.h"
#include "recognition/driver.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

EM_JS(void, notify_frame, (int image), {
    if (Module.onFrame)
        Module.onFrame(image);
});

namespace {

std::string answer;   // the text of the last result

// Reads the strokes at values[*at ..], moving *at past them; false when the numbers run out.
bool take_strokes(const double* values, int length, int* at, trajectory& strokes)
{
    strokes.clear();
    if (*at >= length)
        return false;
    const int count = static_cast<int>(values[(*at)++]);
    for (int s = 0; s < count; ++s) {
        if (*at >= length)
            return false;
        const int points = static_cast<int>(values[(*at)++]);
        if (points < 1 || *at + 2 * points > length)
            return false;
        pen_stroke stroke;
        for (int k = 0; k < points; ++k, *at += 2)
            stroke.push_back({values[*at], values[*at + 1]});
        strokes.push_back(std::move(stroke));
    }
    return true;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        if (static_cast<unsigned char>(ch) >= 32)
            out += ch;
    }
    return out + "\"";
}

void add_points(std::string& out, const std::vector<pen_point>& points)
{
    char number[48];
    out += "[";
    for (size_t k = 0; k < points.size(); ++k) {
        snprintf(number, sizeof number, "%s%.17g,%.17g", k == 0 ? "" : ",", points[k].h, points[k].v);
        out += number;
    }
    out += "]";
}

// ---- Recognisers -------------------------------------------------------------------------------

// The demo's recogniser, made at the first run (a worker of the pad never makes one).
recogniser& demo_recogniser()
{
    static std::unique_ptr<recogniser> r(new recogniser);
    return *r;
}

// The pad's reader, as glyphon-pad's: 120 x 120 images, nothing drawn, no run lines; made at the
// first reading and kept, for what its stages remember of the samples from one reading to the
// next.
recogniser& pad_reader()
{
    static std::unique_ptr<recogniser> r = [] {
        std::unique_ptr<recogniser> made(new recogniser);
        set_image_size(*made, IMAGE_SIDE, IMAGE_SIDE);
        made->source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
        made->main_window = nullptr;
        made->print_run_lines = false;
        return made;
    }();
    return *r;
}

// ---- Sample sets -------------------------------------------------------------------------------

// A sample file as the pad has it: its whole blocks (load_sample_set), for teaching, and the
// same records as the core reads them (what read_drawing matches).
struct kept_set {
    record_set records;
    sample_set core;
};

// The sample sets read so far, by path: reading one takes about 20 ms in WebAssembly, longer than
// a share of a reading. glyphon_samples_check reads a file anew (the page calls it for every
// file it writes); the readings and teaching take the set as read then.
std::map<std::string, kept_set> sample_sets;

const kept_set* kept_samples(const std::string& path, std::string* error)
{
    auto known = sample_sets.find(path);
    if (known != sample_sets.end())
        return &known->second;
    kept_set set;
    if (!load_sample_set(path, set.records, *error))
        return nullptr;
    const std::string bytes = sample_file_bytes(set.records.records);
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "the samples",
                     set.core);
    return &(sample_sets[path] = std::move(set));
}

// Blocks that a reading of the set may ask for.
int readable_blocks(const kept_set& set)
{
    return std::min(set.records.blocks(), MAX_BLOCK);
}

// The strokes' image into the reader's source_image; false when they give no input points.
bool thin_strokes(recogniser& r, const trajectory& strokes, std::vector<uint8_t>* image)
{
    *image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    memcpy(r.source_image, image->data(), IMAGE_BYTES);
    return generate_pattern(r, r.source_image) && r.input_count > 0;
}

// Normalised input-space coordinates back on the image: (column, row).
pen_point on_image(const recogniser& r, float row, float column)
{
    return {static_cast<double>(column) * r.input_extent_y + r.input_mean_y,
            static_cast<double>(row) * r.input_extent_x + r.input_mean_x};
}

// The reading of glyphon-pad (read_drawing) on the pad's reader, from the kept set; with
// energies not null, the candidates take them (a split reading) instead of being trained.
reading_result read_strokes(const trajectory& strokes, const kept_set& set, int32_t blocks,
                            uint32_t seed, const float* energies)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    recogniser& r = pad_reader();
    result.image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    memcpy(r.source_image, result.image.data(), IMAGE_BYTES);
    seed_random(r.generator, seed);
    if (energies != nullptr)
        // The generator state before each candidate's training, as a match of them all in order
        // leaves it, for train_result to bend the best one.
        r.given_energies = [energies](recogniser& g) {
            random_state state = g.generator;
            for (int32_t n = 0; n < g.block_count * g.char_count; ++n) {
                g.candidate_generator[n / g.char_count][n % g.char_count] = state;
                skip_random(state, candidate_draws(g, n, n + 1));
            }
            return energies;
        };
    uint32_t points = 0;
    const bool recognised = recognise_image(r, set.core, blocks, &points);
    r.given_energies = nullptr;
    if (recognised && points > 0) {
        for (uint32_t i = 0; i < r.input_count; ++i)
            result.input.push_back(on_image(r, r.input_data[i].x, r.input_data[i].y));
        for (int place = 0; place < 3; ++place) {
            result.best[place] = char_table[r.min_char[place]];
            result.rank_sum[place] = r.min_rank[place];
        }
        result.best_block = r.min_block[0];
        result.read = true;
        if (train_result(r, 0))
            for (int32_t j = 0; j < r.sample_count; ++j)
                result.bent.push_back(on_image(r, r.sample_point[j].tx, r.sample_point[j].ty));
    }
    free_input(r);
    r.samples = nullptr;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace

extern "C" {

// The framebuffer of the demo: OFFSCREEN_WIDTH x OFFSCREEN_HEIGHT packed RGB pixels.
EMSCRIPTEN_KEEPALIVE const rgb_color* glyphon_framebuffer()
{
    return offscreen_window()->pixels.data();
}

// "Demo": the drawing area cleared to bg_color, then the run of the window program over the
// files (seed below 0: from the clock, as the window seeds). 0, or -1 after the failure's line.
EMSCRIPTEN_KEEPALIVE int glyphon_demo(const char* samples, const char* images, double seed)
{
    recogniser& r = demo_recogniser();
    platform_window* window = offscreen_window();
    offscreen_clear(window, bg_color);
    offscreen_set_drawn(window, true);
    notify_frame(-1);   // the cleared area, before the run's pause
    r.seed_mode = seed < 0 ? SEED_FROM_CLOCK : SEED_ONCE;
    r.seed_value = seed < 0 ? 0 : static_cast<uint32_t>(seed);
    r.print_run_lines = true;
    r.after_rank = [](recogniser& run) { notify_frame(run.image_number); };
    r.error.clear();
    const int status = run_recognition(r, window, samples, MAX_CHAR, images, IMAGE_SIDE, IMAGE_SIDE,
                                       "out", IMAGE_CELL);
    r.after_rank = nullptr;
    if (status != 0)
        fputs(r.error.c_str(), stdout);
    fflush(stdout);
    return status;
}

// A sample file checked as the pad checks one: {"blocks": N} or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* glyphon_samples_check(const char* path)
{
    sample_sets.erase(path);
    std::string error;
    const kept_set* set = kept_samples(path, &error);
    if (set == nullptr)
        answer = "{\"error\":" + quoted(error) + "}";
    else
        answer = "{\"blocks\":" + std::to_string(readable_blocks(*set)) + "}";
    return answer.c_str();
}

// The energies of candidates first .. last - 1 (b * 62 + c) of the reading of the strokes
// against the first `blocks` blocks of the sample file, from `seed`: 9 floats a candidate, or
// null when the strokes give no input points (or the file is not a sample file).
EMSCRIPTEN_KEEPALIVE const float* glyphon_pad_energies(const double* values, int length,
                                                       const char* path, int blocks, double seed,
                                                       int first, int last)
{
    static std::vector<float> energies;
    trajectory strokes;
    std::string error;
    int at = 0;
    const kept_set* set = nullptr;
    if (!take_strokes(values, length, &at, strokes) || (set = kept_samples(path, &error)) == nullptr ||
        blocks < 1 || blocks > readable_blocks(*set) || first < 0 || last > blocks * MAX_CHAR ||
        first > last)
        return nullptr;
    recogniser& r = pad_reader();
    std::vector<uint8_t> image;
    // The configuration recognise_image gives the reading: every character of `blocks` blocks.
    r.prototype_count = blocks;
    r.char_count = MAX_CHAR;
    r.samples = &set->core;
    bool ok = check_samples(set->core, MAX_CHAR, blocks, &r.block_count, r.error) &&
              thin_strokes(r, strokes, &image);
    if (ok) {
        seed_random(r.generator, static_cast<uint32_t>(seed));
        skip_random(r.generator, candidate_draws(r, 0, first));
        r.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
        ok = r.shuffle_order != nullptr && match_candidate_range(r, IMAGE_CELL, first, last);
        free(r.shuffle_order);
        r.shuffle_order = nullptr;
    }
    if (ok) {
        energies.resize(static_cast<size_t>(last - first) * 9);
        for (int n = first; n < last; ++n)
            std::copy_n(r.block_energy[n / MAX_CHAR][n % MAX_CHAR], 9,
                        energies.data() + 9 * static_cast<size_t>(n - first));
    }
    free_input(r);
    r.samples = nullptr;
    return ok ? energies.data() : nullptr;
}

// The reading of glyphon-pad: the strokes against the first `blocks` blocks of the sample file
// from `seed`; with energies (blocks * 62 * 9 floats from glyphon_pad_energies), the candidates
// are not trained again but ranked from them. JSON: read, best, rank, block, points, image (the
// 120 x 120 image as hexadecimal bytes), input and bent ([column, row, ...] on the image), ms.
EMSCRIPTEN_KEEPALIVE const char* glyphon_pad_read(const double* values, int length, const char* path,
                                                  int blocks, double seed, const float* energies)
{
    trajectory strokes;
    std::string error;
    int at = 0;
    const kept_set* set = nullptr;
    if (!take_strokes(values, length, &at, strokes) || (set = kept_samples(path, &error)) == nullptr ||
        blocks > readable_blocks(*set))
        return "{\"read\":false}";
    const reading_result r = read_strokes(strokes, *set, blocks, static_cast<uint32_t>(seed), energies);
    char text[160];
    answer = "{\"read\":";
    answer += r.read ? "true" : "false";
    snprintf(text, sizeof text, ",\"best\":\"%c%c%c\",\"rank\":[%d,%d,%d],\"block\":%d,\"ms\":%.3f",
             r.read ? r.best[0] : ' ', r.read ? r.best[1] : ' ', r.read ? r.best[2] : ' ',
             r.rank_sum[0], r.rank_sum[1], r.rank_sum[2], r.best_block, r.milliseconds);
    answer += text;
    answer += ",\"image\":\"";
    for (const uint8_t byte : r.image) {
        snprintf(text, sizeof text, "%02x", byte);
        answer += text;
    }
    answer += "\",\"input\":";
    add_points(answer, r.input);
    answer += ",\"bent\":";
    add_points(answer, r.bent);
    answer += "}";
    return answer.c_str();
}

// Teach: the drawings written as glyphon-pad writes them, folder/strokes.uji and the personal
// sample set folder/samples.pos (made with the first block of the shipped samples where a
// character has no drawing in a round). JSON: {"blocks": N} or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* glyphon_pad_teach(const double* values, int length,
                                                   const char* shipped_path, const char* folder)
{
    teach_drawings drawings;
    int at = 0;
    const int count = length > 0 ? static_cast<int>(values[at++]) : 0;
    for (int d = 0; d < count; ++d) {
        trajectory strokes;
        if (at + 2 > length) {
            answer = "{\"error\":\"the drawings are cut short\"}";
            return answer.c_str();
        }
        const int c = char_index(static_cast<char>(values[at]));
        const size_t round = static_cast<size_t>(values[at + 1]);
        at += 2;
        if (c < 0 || !take_strokes(values, length, &at, strokes) || strokes.empty()) {
            answer = "{\"error\":\"a drawing is not a character of 0-9, A-Z, a-z with strokes\"}";
            return answer.c_str();
        }
        auto& mine = drawings.drawing[c];
        if (mine.size() <= round)
            mine.resize(round + 1);
        mine[round] = std::move(strokes);
    }
    // A round left out for a character (a drawing not kept) takes its next drawing's place.
    for (auto& mine : drawings.drawing)
        std::erase_if(mine, [](const trajectory& t) { return t.empty(); });
    std::string error;
    const kept_set* shipped = kept_samples(shipped_path, &error);
    if (shipped == nullptr) {
        answer = "{\"error\":" + quoted(error) + "}";
        return answer.c_str();
    }
    const std::string base = folder;
    const record_set mine = personal_samples(drawings, shipped->records);
    if (!replace_file(base + "/strokes.uji", drawings_text(drawings), error) ||
        !replace_sample_file(base + "/samples.pos", mine, error)) {
        answer = "{\"error\":" + quoted(error) + "}";
        return answer.c_str();
    }
    answer = "{\"blocks\":" + std::to_string(mine.blocks()) + "}";
    return answer.c_str();
}

}  // extern "C"
