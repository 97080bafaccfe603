// The module of the web pages (glyphon.js): the few entry points that the pages' workers call,
// each a thin layer over the core and the pad's code, on recognisers of the module's own.
//
// The demo: glyphon_demo runs run_recognition on the offscreen framebuffer (the window's panels,
// pixel for pixel those of glyphon-batch --png), and after every recognised image tells the page
// (notify_frame) so that the worker can send the framebuffer to it. The run's lines go to
// standard output (Module.print), as the window prints them, and so does the line of a failure.
//
// The pad: the strokes of one character come as numbers (below) and are read as glyphon-pad reads
// them (pad/reading.cpp: the image drawn by render_trajectory, seeded, recognise_image with
// the decision of the set's parameter file, the best sample trained again by train_result). The
// library's reader checks each set and every reading's settings (glyphon::reader::check), finds
// and reads the parameter file beside a set (glyphon::accurate_settings), and its rule says what
// is too little ink (glyphon::min_input_points, min_relative_size): a reading shared out goes
// below the reader, since the reader reads an image in one piece. A
// reading can be split over several workers: each computes the energies of a list of the
// candidates (glyphon_pad_energies, each candidate from the generator state that the reading in
// one piece has there); with a shortlist, the first stage's energies name the characters whose
// candidates of the further blocks are matched (glyphon_pad_shortlist); one worker then decides
// from them all and bends the best sample (glyphon_pad_read with the energies, handed to the core
// through given_energies). The result is the same as the reading in one piece.
//
// Strokes: [S, n1, h, v, h, v, ..., n2, h, v, ...] (S strokes of n points, pad pixels).
// Drawings: [D, then per drawing: character code, round (0, 1, ...), its strokes as above].
// Every count, index and length the page gives is checked against the numbers there are before
// anything is read, and refused with one line (page_numbers below).
// Results: JSON text that stays valid until the next call.
#include "web/glyphon_web.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decision/prototypes.h"
#include "decision/vote.h"
#include "display/display.h"
#include "glyphon/glyphon.h"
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

namespace {

std::string answer;       // the text of the last result
std::string last_error;   // the line of the last refusal of glyphon_pad_energies

// ---- The page's numbers ------------------------------------------------------------------------

// The numbers the page hands over (values[0 .. length - 1]), read front to back. A count or an
// index must be a whole number in its range and a coordinate a finite number; what is asked of
// the numbers left is checked before they are read.
class page_numbers {
public:
    page_numbers(const double* values, int length)
        : values_(values), length_(values != nullptr && length > 0 ? static_cast<size_t>(length) : 0)
    {
    }

    size_t left() const { return length_ - at_; }

    // The next number as a whole number in least .. most; false when none is left or it is not
    // one (a fraction, NaN, infinite, out of range).
    bool whole(double least, double most, size_t& value)
    {
        if (at_ >= length_)
            return false;
        const double v = values_[at_++];
        if (!(v >= least && v <= most) || v != std::floor(v))
            return false;
        value = static_cast<size_t>(v);
        return true;
    }

    // The next two numbers as a point; false when fewer are left or one is not finite.
    bool point(pen_point& p)
    {
        if (left() < 2 || !std::isfinite(values_[at_]) || !std::isfinite(values_[at_ + 1]))
            return false;
        p = {values_[at_], values_[at_ + 1]};
        at_ += 2;
        return true;
    }

private:
    const double* values_;
    size_t length_;
    size_t at_ = 0;
};

// Pad pixels are whole numbers of a small area; anything within this is drawn as the pad draws
// it, and keeps the image arithmetic far from overflow.
constexpr double MAX_COORDINATE = 1e6;

// The strokes at the numbers' front; false with the one line in error when they are not strokes
// (a count that is not a whole number, a stroke without points, more points than numbers left,
// a coordinate that is not a finite pad position).
bool take_strokes(page_numbers& in, trajectory& strokes, std::string& error)
{
    strokes.clear();
    size_t count = 0;
    if (!in.whole(0, static_cast<double>(in.left()) / 3, count)) {
        error = "the strokes' count is not a whole number of strokes that the numbers hold";
        return false;
    }
    for (size_t s = 0; s < count; ++s) {
        size_t points = 0;
        if (!in.whole(1, static_cast<double>(in.left()) / 2, points)) {
            error = "a stroke's point count is not a whole number from 1 to the points the numbers hold";
            return false;
        }
        pen_stroke stroke;
        stroke.reserve(points);
        for (size_t k = 0; k < points; ++k) {
            pen_point p;
            if (!in.point(p) || std::fabs(p.h) > MAX_COORDINATE || std::fabs(p.v) > MAX_COORDINATE) {
                error = "a point of the strokes is not a pad position";
                return false;
            }
            stroke.push_back(p);
        }
        strokes.push_back(std::move(stroke));
    }
    return true;
}

std::string json_string(const std::string& text)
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

const char* error_answer(const std::string& error, bool reading = false)
{
    std::string line = error;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    answer = std::string("{") + (reading ? "\"read\":false," : "") + "\"error\":" + json_string(line) + "}";
    return answer.c_str();
}

void add_points(std::string& out, const std::vector<pen_point>& points)
{
    char number[64];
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

// A sample file as the pad has it: its whole blocks (load_sample_set), for teaching, the same
// records as the core reads them (what read_drawing matches) and as the library's reader takes
// them, and the reader's settings: the decision of the parameter file beside it (FILE.params
// beside FILE.pos), as glyphon-pad reads its shipped file, or the plain ranking.
struct kept_set {
    record_set records;
    sample_set core;
    glyphon::samples library;
    glyphon::settings with;
    bool decided = false;              // with the parameter file's decision
    case_rule_params rule;             // with's case rule as the core takes it
    int32_t own_from_block = MAX_BLOCK;   // the writer's blocks from here on (mixed sets)
    int32_t own_weight = 1;            // their weight in the vote (the parameter file's)
};

// The sample sets read so far, by path: reading one takes about 20 ms in WebAssembly, longer than
// a share of a reading. glyphon_samples_check reads a file anew (the page calls it for every
// file it writes); the readings and teaching take the set as read then.
std::map<std::string, kept_set> sample_sets;

// The writer's median ink size (the kept drawings', as the case rule measures it), 0 when fewer
// than five drawings are kept; set by glyphon_pad_teach.
std::vector<ink_extent> writer_extents;

const kept_set* kept_samples(const std::string& path, std::string& error)
{
    auto known = sample_sets.find(path);
    if (known != sample_sets.end())
        return &known->second;
    kept_set set;
    if (!load_sample_set(path, set.records, error))
        return nullptr;
    const std::string bytes = sample_file_bytes(set.records.records);
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "the samples",
                     set.core);
    glyphon::result made = glyphon::samples::parse(bytes.data(), bytes.size(), path, set.library);
    if (made && std::filesystem::exists(glyphon::parameter_file(path))) {
        made = glyphon::accurate_settings(path, set.with);
        set.decided = made.ok();
        set.own_weight = set.with.own_weight;   // the writer's drawings' weight when read with these
    }
    if (made)
        made = glyphon::reader::check(set.library, set.with);
    if (!made) {
        error = made.message;
        return nullptr;
    }
    set.rule.measure = set.with.sizes.by_height ? size_measure::height : size_measure::side;
    set.rule.margin = set.with.sizes.margin;
    set.rule.groups = set.with.sizes.groups;
    for (const glyphon::size_model& m : set.with.sizes.models)
        set.rule.models.push_back({m.character, m.mean, m.sd});
    return &(sample_sets[path] = std::move(set));
}

// Blocks that a reading of the set may ask for.
int readable_blocks(const kept_set& set)
{
    return std::min(set.records.blocks(), MAX_BLOCK);
}

// The set's decision on a reader: its parameters' vote, shortlist and case rule (with the size
// of the ink relative to the writer's kept drawings), or the plain ranking.
void set_decision(recogniser& r, const kept_set& set, const trajectory& strokes)
{
    r.vote = 1;
    r.shortlist = 0;
    r.case_rule = nullptr;
    r.relative_size = 0;
    r.own_from_block = MAX_BLOCK;
    r.own_weight = 1;
    if (!set.decided)
        return;
    r.vote = set.with.vote;
    r.shortlist = set.with.shortlist;
    r.case_rule = &set.rule;
    r.own_from_block = set.own_from_block;
    r.own_weight = set.own_weight;
    if (writer_extents.size() < 5)
        return;
    const size_measure measure = set.rule.measure;
    std::vector<double> sizes;
    for (const ink_extent& e : writer_extents)
        sizes.push_back(ink_size(measure, e.width, e.height));
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    const double median = sizes[sizes.size() / 2];
    const ink_extent e = trajectory_extent(strokes);
    const double size = ink_size(measure, e.width, e.height);
    r.relative_size = median > 0 && size > 0 ? size / median : 0;
}

// The reader's rule of too little ink, on the input the strokes thinned into (r.input_count) and
// the ink's size relative to the writer's (0: unknown): the reader's line, or empty when there
// is enough ink to read.
std::string too_little_ink(const recogniser& r, double relative_size)
{
    char line[120];
    if (relative_size > 0 && relative_size < glyphon::min_relative_size) {
        snprintf(line, sizeof line, "too little ink to read: %.3g of the writer's size, under %.3g",
                 relative_size, glyphon::min_relative_size);
        return line;
    }
    if (r.input_count < glyphon::min_input_points)
        return r.input_count == 0 ? "no ink to read" : "too little ink to read: a dot or a speck";
    return "";
}

// The strokes' image into the reader's source_image, thinned; false with the line in error when
// it is too little ink to read.
bool thin_strokes(recogniser& r, const trajectory& strokes, std::string& error)
{
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    memcpy(r.source_image, image.data(), IMAGE_BYTES);
    if (!generate_pattern(r, r.source_image))
        r.input_count = 0;
    error = too_little_ink(r, r.relative_size);
    return error.empty();
}

// Normalised input-space coordinates back on the image: (column, row).
pen_point on_image(const recogniser& r, float row, float column)
{
    return {static_cast<double>(column) * r.input_extent_y + r.input_mean_y,
            static_cast<double>(row) * r.input_extent_x + r.input_mean_x};
}

// What the page shows of a reading beyond glyphon-pad's result: with a vote, the votes of the
// three shown (among the `vote` best samples, the writer's weighed as theirs), and whether the
// case rule changed the vote's first answer.
struct vote_shown {
    int voters = 0;          // 0: no vote
    int votes[3] = {0, 0, 0};
    bool by_size = false;
};

vote_shown votes_of(const recogniser& r)
{
    vote_shown shown;
    if (r.vote <= 1)
        return shown;
    int32_t count = 0;   // the candidates decided among (decide_candidates' list)
    bool listed[MAX_CHAR] = {};
    for (int32_t k = 0; k < r.char_count; ++k)
        listed[k] = !shortlist_active(r);
    for (int32_t k = 0; shortlist_active(r) && k < r.shortlist && k < r.char_count; ++k)
        listed[r.shortlist_order[k]] = true;
    for (int32_t n = 0; n < r.block_count * r.char_count; ++n)
        count += listed[n % r.char_count];
    std::vector<vote_candidate> ranked;
    // The candidate at place k of the ranking gives its character (vote - k) times its weight.
    for (int32_t k = 0; k < count && k < r.vote; ++k) {
        const int32_t n = r.by_rank[k];
        const int weight = n / r.char_count >= r.own_from_block ? r.own_weight : 1;
        ranked.push_back({char_table[n % r.char_count], weight});
        for (int place = 0; place < 3; ++place)
            if (char_table[r.min_char[place]] == char_table[n % r.char_count])
                shown.votes[place] += (r.vote - k) * weight;
    }
    shown.voters = std::min(count, r.vote);
    const std::vector<char> voted = vote_best_three(ranked, r.vote);
    shown.by_size = !voted.empty() && voted[0] != char_table[r.min_char[0]];
    return shown;
}

// The reading of glyphon-pad (read_drawing) on the pad's reader, from the kept set; with
// energies not null, the candidates take them (a split reading) instead of being trained.
reading_result read_strokes(const trajectory& strokes, const kept_set& set, int32_t blocks,
                            uint32_t seed, const float* energies, vote_shown& shown,
                            std::string& error)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    recogniser& r = pad_reader();
    set_decision(r, set, strokes);
    result.image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    result.outcome = reading_outcome::no_ink;
    std::string ink;
    if (!thin_strokes(r, strokes, ink)) {
        free_input(r);
        result.message = ink;
        return result;
    }
    free_input(r);
    memcpy(r.source_image, result.image.data(), IMAGE_BYTES);
    seed_random(r.generator, seed);
    // With the energies given, the generator state before the matching, from which the best
    // candidate's own is found (below).
    random_state before_matching = r.generator;
    if (energies != nullptr)
        r.given_energies = [energies, &before_matching](recogniser& g) {
            before_matching = g.generator;
            return energies;
        };
    uint32_t points = 0;
    r.error.clear();
    const bool recognised = recognise_image(r, set.core, blocks, &points);
    r.given_energies = nullptr;
    if (recognised && points > 0 && energies != nullptr) {
        // The generator state before the best candidate's training, as a match of them all in
        // order leaves it, for train_result to bend it.
        const int32_t n = r.min_block[0] * r.char_count + r.min_char[0];
        random_state state = before_matching;
        skip_random(state, candidate_draws(r, 0, n));
        r.candidate_generator[r.min_block[0]][r.min_char[0]] = state;
    }
    if (!recognised) {
        error = r.error;
        result.outcome = reading_outcome::failed;
    }
    if (recognised && points > 0) {
        for (uint32_t i = 0; i < r.input_count; ++i)
            result.input.push_back(on_image(r, r.input_data[i].x, r.input_data[i].y));
        for (int place = 0; place < 3; ++place) {
            result.best[place] = char_table[r.min_char[place]];
            result.rank_sum[place] = r.min_rank[place];
        }
        result.best_block = r.min_block[0];
        result.read = true;
        result.outcome = reading_outcome::read;
        shown = votes_of(r);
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

// The drawings at the numbers (D, then per drawing: character code, round, strokes) as the pad
// keeps them: per character in the order of their rounds (a round given twice keeps the later
// drawing; a round left out lets the next one take its place). Also the writer's ink sizes for
// the case rule. False with the one line in error when the numbers are not drawings.
bool take_drawings(const double* values, int length, teach_drawings& drawings, std::string& error)
{
    std::vector<std::pair<size_t, trajectory>> taught[MAX_CHAR];
    page_numbers in(values, length);
    size_t count = 0;
    if (!in.whole(0, static_cast<double>(in.left()) / 5, count)) {
        error = "the drawings' count is not a whole number of drawings that the numbers hold";
        return false;
    }
    for (size_t d = 0; d < count; ++d) {
        size_t code = 0, round = 0;
        trajectory strokes;
        const std::string which = "drawing " + std::to_string(d);
        if (!in.whole(0, 255, code) || char_index(static_cast<char>(code)) < 0) {
            error = which + " is not of a character of 0-9, A-Z, a-z";
            return false;
        }
        if (!in.whole(0, 9007199254740992.0, round)) {
            error = which + "'s round is not a whole number from 0";
            return false;
        }
        if (!take_strokes(in, strokes, error)) {
            error = which + ": " + error;
            return false;
        }
        if (strokes.empty()) {
            error = which + " has no strokes";
            return false;
        }
        taught[char_index(static_cast<char>(code))].emplace_back(round, std::move(strokes));
    }
    writer_extents.clear();
    for (int c = 0; c < MAX_CHAR; ++c) {
        auto& mine = taught[c];
        std::stable_sort(mine.begin(), mine.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < mine.size(); ++k) {
            if (k + 1 < mine.size() && mine[k + 1].first == mine[k].first)
                continue;   // the later drawing of the same round
            writer_extents.push_back(trajectory_extent(mine[k].second));
            drawings.drawing[c].push_back(std::move(mine[k].second));
        }
    }
    return true;
}

// The set at path with `blocks` of its blocks asked for, or null with the line in error.
const kept_set* readable_set(const char* path, int blocks, std::string& error)
{
    const kept_set* set = kept_samples(path != nullptr ? path : "", error);
    if (set == nullptr)
        return nullptr;
    if (blocks < 1 || blocks > readable_blocks(*set)) {
        error = "blocks " + std::to_string(blocks) + " asked for; the set has 1 to " +
                std::to_string(readable_blocks(*set));
        return nullptr;
    }
    // The reader's own check of the reading's settings.
    glyphon::settings with = set->with;
    with.blocks = blocks;
    const glyphon::result checked = glyphon::reader::check(set->library, with);
    if (!checked) {
        error = checked.message;
        return nullptr;
    }
    return set;
}

}  // namespace

extern "C" {

GLYPHON_WEB_EXPORT const rgb_color* glyphon_framebuffer()
{
    return offscreen_window()->pixels.data();
}

// The three best of every image of the last demo run: JSON [[stream index, "abc"], ...].
std::string demo_answers;

GLYPHON_WEB_EXPORT int glyphon_demo(const char* samples, const char* images, double seed)
{
    recogniser& r = demo_recogniser();
    demo_answers.clear();
    platform_window* window = offscreen_window();
    offscreen_clear(window, bg_color);
    offscreen_set_drawn(window, true);
    notify_frame(-1);   // the cleared area, before the run's pause
    // A seed is a whole number of 32 bits; anything else seeds from the clock, as the window does.
    const bool given = seed >= 0 && seed <= 4294967295.0;
    r.seed_mode = given ? SEED_ONCE : SEED_FROM_CLOCK;
    r.seed_value = given ? static_cast<uint32_t>(seed) : 0;
    r.print_run_lines = true;
    r.after_rank = [](recogniser& run) {
        demo_answers += (demo_answers.empty() ? "[" : ",");
        demo_answers += "[" + std::to_string(run.stream_index) + ",\"";
        for (int place = 0; place < 3; ++place)
            demo_answers += char_table[run.min_char[place]];
        demo_answers += "\"]";
        notify_frame(run.image_number);
    };
    r.error.clear();
    const int status = run_recognition(r, window, samples, MAX_CHAR, images, IMAGE_SIDE, IMAGE_SIDE,
                                       "out", IMAGE_CELL);
    r.after_rank = nullptr;
    if (status != 0)
        fputs(r.error.c_str(), stdout);
    fflush(stdout);
    return status;
}

GLYPHON_WEB_EXPORT const char* glyphon_demo_answers()
{
    answer = demo_answers.empty() ? "[]" : demo_answers + "]";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const char* glyphon_samples_check(const char* path)
{
    if (path == nullptr)
        return error_answer("no sample file named");
    sample_sets.erase(path);
    std::string error;
    const kept_set* set = kept_samples(path, error);
    if (set == nullptr)
        return error_answer(error);
    const int blocks = readable_blocks(*set);
    const recogniser& r = pad_reader();
    answer = "{\"blocks\":" + std::to_string(blocks) + ",\"vote\":" + std::to_string(set->with.vote) +
             ",\"shortlist\":" + std::to_string(set->with.shortlist) +
             ",\"first_blocks\":" + std::to_string(r.shortlist_blocks) + "}";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const float* glyphon_pad_energies(const double* values, int length,
                                                     const char* path, int blocks, double seed,
                                                     const double* ids, int id_count)
{
    static std::vector<float> energies;
    trajectory strokes;
    page_numbers in(values, length);
    last_error.clear();
    if (!take_strokes(in, strokes, last_error))
        return nullptr;
    const kept_set* set = readable_set(path, blocks, last_error);
    if (set == nullptr)
        return nullptr;
    // The candidates: ascending numbers below blocks * 62.
    const int32_t total = blocks * MAX_CHAR;
    page_numbers listed(ids, id_count);
    std::vector<int32_t> numbers;
    for (size_t n = 0; listed.left() > 0; ++n) {
        size_t id = 0;
        if (!listed.whole(numbers.empty() ? 0 : numbers.back() + 1, total - 1, id)) {
            last_error = "candidate " + std::to_string(n) + " of the list is not a candidate of " +
                         std::to_string(blocks) + " blocks after the one before it";
            return nullptr;
        }
        numbers.push_back(static_cast<int32_t>(id));
    }
    if (numbers.empty() || id_count < 0) {
        last_error = "no candidates asked for";
        return nullptr;
    }
    recogniser& r = pad_reader();
    // The configuration recognise_image gives the reading: every character of `blocks` blocks.
    r.prototype_count = blocks;
    r.char_count = MAX_CHAR;
    r.samples = &set->core;
    r.error.clear();
    set_decision(r, *set, strokes);
    bool ok = check_samples(set->core, MAX_CHAR, blocks, &r.block_count, r.error);
    if (ok && !thin_strokes(r, strokes, r.error))
        ok = false;
    if (ok) {
        seed_random(r.generator, static_cast<uint32_t>(seed));
        r.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
        ok = r.shuffle_order != nullptr;
        // Each run of consecutive candidates from where the reading in one piece reaches it.
        int32_t at = 0;
        for (size_t k = 0; ok && k < numbers.size();) {
            size_t end = k + 1;
            while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1)
                ++end;
            skip_random(r.generator, candidate_draws(r, at, numbers[k]));
            ok = match_candidate_range(r, IMAGE_CELL, numbers[k], numbers[end - 1] + 1);
            at = numbers[end - 1] + 1;
            k = end;
        }
        free(r.shuffle_order);
        r.shuffle_order = nullptr;
    }
    if (ok) {
        energies.resize(numbers.size() * 9);
        for (size_t k = 0; k < numbers.size(); ++k)
            std::copy_n(r.block_energy[numbers[k] / MAX_CHAR][numbers[k] % MAX_CHAR], 9,
                        energies.data() + 9 * k);
    } else {
        last_error = r.error;
    }
    free_input(r);
    r.samples = nullptr;
    return ok ? energies.data() : nullptr;
}

GLYPHON_WEB_EXPORT const char* glyphon_pad_shortlist(const char* path, int blocks,
                                                     const float* energies, int energy_count)
{
    std::string error;
    const kept_set* set = readable_set(path, blocks, error);
    if (set == nullptr)
        return error_answer(error);
    recogniser& r = pad_reader();
    r.char_count = MAX_CHAR;
    r.block_count = blocks;
    r.shortlist = set->decided ? set->with.shortlist : 0;
    const int32_t first = r.shortlist_blocks * MAX_CHAR;
    if (!shortlist_active(r))
        return error_answer("the set reads without a shortlist");
    if (energies == nullptr || energy_count != 9 * first)
        return error_answer("the first stage has " + std::to_string(9 * first) + " energies, not " +
                            std::to_string(energy_count));
    for (int32_t n = 0; n < first; ++n)
        std::copy_n(energies + 9 * n, 9, r.block_energy[n / MAX_CHAR][n % MAX_CHAR]);
    std::vector<int32_t> ids(static_cast<size_t>(first));
    for (int32_t n = 0; n < first; ++n)
        ids[n] = n;
    const int32_t placed = rank_candidate_list(r, ids.data(), first);
    // Characters without a candidate there follow in character order, as the reading lists them.
    std::vector<int32_t> order(r.min_char, r.min_char + placed);
    for (int32_t c = 0; c < MAX_CHAR; ++c)
        if (std::find(order.begin(), order.end(), c) == order.end())
            order.push_back(c);
    answer = "{\"shortlist\":[";
    for (int32_t k = 0; k < r.shortlist && k < MAX_CHAR; ++k)
        answer += (k == 0 ? "" : ",") + std::to_string(order[k]);
    answer += "]}";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const char* glyphon_pad_read(const double* values, int length, const char* path,
                                                int blocks, double seed, const float* energies,
                                                int energy_count)
{
    trajectory strokes;
    std::string error;
    page_numbers in(values, length);
    if (!take_strokes(in, strokes, error))
        return error_answer(error, true);
    const kept_set* set = readable_set(path, blocks, error);
    if (set == nullptr)
        return error_answer(error, true);
    if ((energies == nullptr) != (energy_count == 0) ||
        (energies != nullptr && energy_count != 9 * MAX_CHAR * blocks))
        return error_answer("the energies of " + std::to_string(blocks) + " blocks are " +
                                std::to_string(9 * MAX_CHAR * blocks) + " floats, not " +
                                std::to_string(energy_count),
                            true);
    vote_shown shown;
    const reading_result r =
        read_strokes(strokes, *set, blocks, static_cast<uint32_t>(seed), energies, shown, error);
    if (!error.empty())
        return error_answer(error, true);
    if (r.outcome == reading_outcome::no_ink) {
        answer = "{\"read\":false,\"no_ink\":" + json_string(r.message) + "}";
        return answer.c_str();
    }
    char text[200];
    answer = "{\"read\":";
    answer += r.read ? "true" : "false";
    snprintf(text, sizeof text,
             ",\"best\":\"%c%c%c\",\"rank\":[%d,%d,%d],\"voters\":%d,\"votes\":[%d,%d,%d],"
             "\"by_size\":%s,\"block\":%d,\"ms\":%.3f",
             r.read ? r.best[0] : ' ', r.read ? r.best[1] : ' ', r.read ? r.best[2] : ' ',
             r.rank_sum[0], r.rank_sum[1], r.rank_sum[2], shown.voters, shown.votes[0],
             shown.votes[1], shown.votes[2], shown.by_size ? "true" : "false", r.best_block,
             r.milliseconds);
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

GLYPHON_WEB_EXPORT const char* glyphon_pad_teach(const double* values, int length,
                                                 const char* shipped_path, const char* folder)
{
    teach_drawings drawings;
    std::string error;
    if (!take_drawings(values, length, drawings, error))
        return error_answer(error);
    const kept_set* shipped = kept_samples(shipped_path != nullptr ? shipped_path : "", error);
    if (shipped == nullptr)
        return error_answer(error);
    const std::string base = folder != nullptr ? folder : "";
    const record_set mine = personal_samples(drawings, shipped->records);
    if (!replace_file(base + "/strokes.uji", drawings_text(drawings), error) ||
        !replace_sample_file(base + "/samples.pos", mine, error))
        return error_answer(error);
    answer = "{\"blocks\":" + std::to_string(mine.blocks()) + "}";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const char* glyphon_pad_mix(const double* values, int length,
                                               const char* shipped_path, const char* mixed_path)
{
    teach_drawings drawings;
    std::string error;
    if (!take_drawings(values, length, drawings, error))
        return error_answer(error);
    const kept_set* shipped = kept_samples(shipped_path != nullptr ? shipped_path : "", error);
    if (shipped == nullptr)
        return error_answer(error);
    // The shipped blocks first (the shortlist's first stage is their first blocks), then the
    // writer's, weighed as the parameter file says in the vote.
    kept_set mixed;
    mixed.records = shipped->records;
    const record_set own = own_blocks(drawings);
    mixed.records.records.insert(mixed.records.records.end(), own.records.begin(), own.records.end());
    if (mixed.records.blocks() > MAX_BLOCK)
        return error_answer("the shipped blocks and yours are " + std::to_string(mixed.records.blocks()) +
                            " blocks, more than the " + std::to_string(MAX_BLOCK) + " a reading matches");
    const std::string bytes = sample_file_bytes(mixed.records.records);
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "the samples",
                     mixed.core);
    const std::string name = mixed_path != nullptr ? mixed_path : "";
    glyphon::result made = glyphon::samples::parse(bytes.data(), bytes.size(), name, mixed.library);
    mixed.with = shipped->with;
    mixed.with.own_from_block = shipped->records.blocks();
    mixed.decided = shipped->decided;
    mixed.rule = shipped->rule;
    mixed.own_from_block = shipped->records.blocks();
    mixed.own_weight = shipped->own_weight;
    if (made)
        made = glyphon::reader::check(mixed.library, mixed.with);
    if (!made)
        return error_answer(made.message);
    sample_sets[name] = std::move(mixed);
    answer = "{\"blocks\":" + std::to_string(sample_sets[name].records.blocks()) + "}";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const char* glyphon_last_error()
{
    return last_error.c_str();
}

}  // extern "C"
