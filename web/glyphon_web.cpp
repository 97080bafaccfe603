// The module of the web pages (glyphon.js): the few entry points that the pages' workers call,
// each a thin layer over the core and the pad's code. Everything that names the core's state is
// in this file.
//
// The demo: glyphon_demo runs run_recognition on the offscreen framebuffer (the window's panels,
// pixel for pixel those of glyphon-batch --png), and after every recognised image calls
// Module.onFrame so that the worker can send the framebuffer to the page. The run's lines go to
// standard output (Module.print), as the window prints them.
//
// The pad: the strokes of one character come as numbers (below) and are read as glyphon-pad reads
// them (read_drawing). A reading can be split over several workers: each computes the energies of
// a range of the candidates (glyphon_pad_energies), every training from the generator state it
// has in the reading in one piece, and one worker then ranks them all and bends the best sample
// (glyphon_pad_read with the energies). The result is the same as the reading in one piece.
//
// Strokes: [S, n1, h, v, h, v, ..., n2, h, v, ...] (S strokes of n points, pad pixels).
// Drawings: [D, then per drawing: character code, round (0, 1, ...), its strokes as above].
// Results: JSON text that stays valid until the next call.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/pad/pad.h"
#include "energy/energy.h"
#include "matching/matching.h"
#include "pattern/pattern.h"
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

void after_image()
{
    notify_frame(image_number);
}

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

// ---- Sample sets -------------------------------------------------------------------------------

// The sample sets read so far, by path: reading one takes about 20 ms in WebAssembly, longer than
// a share of a reading. glyphon_samples_check reads a file anew (the page calls it for every
// file it writes); the readings take the set read last.
std::map<std::string, std::vector<sample_record>> sample_sets;

const std::vector<sample_record>* sample_records(const std::string& path, std::string* error)
{
    auto known = sample_sets.find(path);
    if (known != sample_sets.end())
        return &known->second;
    sample_set set;
    if (!load_sample_set(path, set, *error))
        return nullptr;
    return &(sample_sets[path] = std::move(set.records));
}

// ---- A reading split over workers -------------------------------------------------------------

// The energies a split reading gathered, handed to the ranking through energies_hook.
std::vector<float> gathered;
const std::vector<sample_record>* gathered_records;   // the sample set they belong to

// The generator state before each candidate's training in a reading in one piece: the reading
// seeds the generator, and every candidate that the point-count filter lets through trains on
// EPOCHS * input_count draws (one shuffle of the inputs an epoch).
void set_candidate_generators(const std::vector<sample_record>& records, int32_t blocks)
{
    for (int32_t b = 0; b < blocks; ++b)
        for (int32_t c = 0; c < MAX_CHAR; ++c) {
            const size_t k = static_cast<size_t>(b) * MAX_CHAR + c;
            candidate_generator[b][c] = generator;
            if (point_filter_passes(static_cast<int32_t>(records[k].size()), input_count))
                skip_random(static_cast<uint64_t>(EPOCHS) * input_count);
        }
}

// energies_hook of a split reading: called once the image is thinned and the generator seeded.
const float* gathered_energies()
{
    const random_state seeded = generator;
    set_candidate_generators(*gathered_records, block_count);
    generator = seeded;
    return gathered.data();
}

// The input points of the strokes' image, as a reading thins them: input_point_count sets the
// state up as a reading does (120 x 120 images into the pad's buffer, nothing drawn, no run
// lines) and counts them; then the image is thinned again, its points kept in input_data.
uint32_t thin_strokes(const trajectory& strokes)
{
    if (input_point_count(strokes) == 0)
        return 0;
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    std::copy(image.begin(), image.end(), source_image);
    generate_pattern(source_image);
    return input_count;
}

}  // namespace

extern "C" {

// The framebuffer of the demo: OFFSCREEN_WIDTH x OFFSCREEN_HEIGHT packed RGB pixels.
EMSCRIPTEN_KEEPALIVE const rgb_color* glyphon_framebuffer()
{
    return offscreen_window()->pixels.data();
}

// "Demo": the drawing area cleared to bg_color, then the run of the window program over the
// files (seed below 0: from the clock, as the window seeds).
EMSCRIPTEN_KEEPALIVE int glyphon_demo(const char* samples, const char* images, double seed)
{
    platform_window* window = offscreen_window();
    offscreen_clear(window, bg_color);
    offscreen_set_drawn(window, true);
    notify_frame(-1);   // the cleared area, before the run's pause
    seed_mode = seed < 0 ? SEED_FROM_CLOCK : SEED_ONCE;
    seed_value = seed < 0 ? 0 : static_cast<uint32_t>(seed);
    print_run_lines = true;
    after_rank_hook = after_image;
    const int status = run_recognition(window, samples, MAX_CHAR, images, IMAGE_SIDE, IMAGE_SIDE,
                                       "out", IMAGE_CELL);
    after_rank_hook = nullptr;
    return status;
}

// A sample file checked as the pad checks one: {"blocks": N} or {"error": "..."}.
EMSCRIPTEN_KEEPALIVE const char* glyphon_samples_check(const char* path)
{
    sample_sets.erase(path);
    std::string error;
    const std::vector<sample_record>* records = sample_records(path, &error);
    if (records == nullptr)
        answer = "{\"error\":" + quoted(error) + "}";
    else
        answer = "{\"blocks\":" +
                 std::to_string(std::min(static_cast<int>(records->size() / MAX_CHAR), MAX_BLOCK)) + "}";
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
    const std::vector<sample_record>* records = nullptr;
    if (!take_strokes(values, length, &at, strokes) ||
        (records = sample_records(path, &error)) == nullptr || blocks < 1 ||
        blocks > static_cast<int>(records->size() / MAX_CHAR) || first < 0 ||
        last > blocks * MAX_CHAR || first > last)
        return nullptr;
    const random_state kept = generator;
    if (thin_strokes(strokes) == 0)
        return nullptr;
    seed_random(static_cast<uint32_t>(seed));
    set_candidate_generators(*records, blocks);
    energies.assign(static_cast<size_t>(last - first) * 9, 10000.0f);
    FILE* stream = open_data_file(path, "rb");
    long offset = 0;
    shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
    for (int k = 0; k < last; ++k) {
        const int32_t count = static_cast<int32_t>((*records)[k].size());
        const long next = offset + 4 + 8L * count;
        if (k >= first && point_filter_passes(count, input_count)) {
            // The steps of a candidate in the run's driver: its record, its statistics, the
            // normalised sample trained from its generator state, and the nine energies.
            fseek(stream, offset, SEEK_SET);
            sample_char = k % MAX_CHAR;
            sample_block = k / MAX_CHAR;
            read_sample(stream);
            compute_sample_statistics(IMAGE_CELL);
            normalize_sample();
            generator = candidate_generator[sample_block][sample_char];
            train_sample();
            float* e = energies.data() + 9 * static_cast<size_t>(k - first);
            check_energy_global1(&e[0], &e[1], &e[2]);
            check_energy_local(&e[3], &e[4], &e[5]);
            check_energy_topology(&e[6], &e[7], &e[8]);
        }
        offset = next;
    }
    free(shuffle_order);
    shuffle_order = nullptr;
    fclose(stream);
    free(input_data);
    input_count = 0;
    generator = kept;
    return energies.data();
}

// The reading of glyphon-pad: the strokes against the first `blocks` blocks of the sample file
// from `seed`; with energies (blocks * 62 * 9 floats from glyphon_pad_energies), the candidates
// are not trained again but ranked from them. JSON: read, best, rank, block, points, image (the
// 120 x 120 image as hexadecimal bytes), input and bent ([column, row, ...] on the image), ms.
EMSCRIPTEN_KEEPALIVE const char* glyphon_pad_read(const double* values, int length, const char* path,
                                                  int blocks, double seed, const float* energies)
{
    trajectory strokes;
    int at = 0;
    if (!take_strokes(values, length, &at, strokes))
        return "{\"read\":false}";
    if (energies != nullptr) {
        std::string error;
        gathered_records = sample_records(path, &error);
        if (gathered_records == nullptr ||
            blocks > static_cast<int>(gathered_records->size() / MAX_CHAR))
            return "{\"read\":false}";
        gathered.assign(energies, energies + static_cast<size_t>(blocks) * MAX_CHAR * 9);
        energies_hook = gathered_energies;
    }
    const reading_result r = read_drawing(strokes, path, blocks, static_cast<uint32_t>(seed));
    energies_hook = nullptr;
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
    // The reading keeps its input points until the next one; a blank image lets them go, so
    // that a share of a later reading (glyphon_pad_energies) thins its own in their place.
    memset(source_image, 0, IMAGE_BYTES);
    recognise_image(path, blocks);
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
    sample_set shipped;
    std::string error;
    const std::vector<sample_record>* records = sample_records(shipped_path, &error);
    if (records == nullptr) {
        answer = "{\"error\":" + quoted(error) + "}";
        return answer.c_str();
    }
    shipped.records = *records;
    const std::string base = folder;
    const sample_set mine = personal_samples(drawings, shipped);
    if (!replace_text_file(base + "/strokes.uji", drawings_text(drawings)) ||
        !replace_sample_file(base + "/samples.pos", mine)) {
        answer = "{\"error\":\"cannot write the files in " + base + "\"}";
        return answer.c_str();
    }
    answer = "{\"blocks\":" + std::to_string(mine.blocks()) + "}";
    return answer.c_str();
}

}  // extern "C"
