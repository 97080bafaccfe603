// The module of the web pages (glyphon.js): the few entry points that the pages' workers call,
// each a thin layer over the library's reader and the pad's code (the demo: over the run).
//
// The demo: glyphon_demo runs run_recognition on the offscreen framebuffer (the window's panels,
// pixel for pixel those of glyphon-batch --png), and after every recognised image tells the page
// (notify_frame) so that the worker can send the framebuffer to it. The run's lines go to
// standard output (Module.print), as the window prints them, and so does the line of a failure.
//
// The pad: the strokes of one character come as numbers (below) and are read by the library's
// reader (glyphon::reader) as glyphon-pad reads them (pad/reading.cpp): the settings of the set's
// parameter file (glyphon::accurate_settings, the file found by glyphon::parameter_file), the
// writer's median size from the kept drawings, the reader's rule of too little ink and its
// line. A reading can be split over several workers: each computes the energies of a list of
// the candidates (glyphon_pad_energies: reader::strokes_energies, each candidate from the
// generator state that the reading in one piece has there); with a shortlist, the first
// stage's energies name the characters whose candidates of the further blocks are matched
// (glyphon_pad_shortlist: reader::shortlist_from_energies); one worker then decides from them
// all and bends the best sample (glyphon_pad_read with the energies: reader::read_strokes_given).
// The result is the same as the reading in one piece.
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
#include "pad/choice.h"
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

void add_points(std::string& out, const std::vector<glyphon::point>& points)
{
    char number[64];
    out += "[";
    for (size_t k = 0; k < points.size(); ++k) {
        snprintf(number, sizeof number, "%s%.17g,%.17g", k == 0 ? "" : ",", points[k].x, points[k].y);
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

// ---- Sample sets -------------------------------------------------------------------------------

// A sample file as the pad has it: its whole blocks (load_sample_set), for teaching, the same
// records as the library's reader takes them, and the reader's settings: the decision of the
// parameter file beside it (FILE.params beside FILE.pos), as glyphon-pad reads its shipped file,
// or the plain ranking.
struct kept_set {
    record_set records;
    glyphon::samples library;
    glyphon::settings with;
    bool decided = false;              // with the parameter file's decision
};

// The sample sets read so far, by path: reading one takes about 20 ms in WebAssembly, longer than
// a share of a reading. glyphon_samples_check reads a file anew (the page calls it for every
// file it writes); the readings and teaching take the set as read then.
std::map<std::string, kept_set> sample_sets;

// The writer's kept drawings (taken by take_drawings), whose median ink size the case rule
// compares with (pad/choice.h: writer_size).
teach_drawings writer_drawings;

const kept_set* kept_samples(const std::string& path, std::string& error)
{
    auto known = sample_sets.find(path);
    if (known != sample_sets.end())
        return &known->second;
    kept_set set;
    if (!load_sample_set(path, set.records, error))
        return nullptr;
    const std::string bytes = sample_file_bytes(set.records.records);
    glyphon::result made = glyphon::samples::parse(bytes.data(), bytes.size(), path, set.library);
    if (made && std::filesystem::exists(glyphon::parameter_file(path))) {
        made = glyphon::accurate_settings(path, set.with);
        set.decided = made.ok();
    }
    if (made)
        made = glyphon::reader::check(set.library, set.with);
    if (!made) {
        error = made.message;
        return nullptr;
    }
    return &(sample_sets[path] = std::move(set));
}

// Blocks that a reading of the set may ask for.
int readable_blocks(const kept_set& set)
{
    return std::min(set.records.blocks(), MAX_BLOCK);
}

// The writer's median ink size as the set's case rule measures it, as glyphon-pad takes it (0:
// unknown, or the set reads without its parameters).
double writer_median(const kept_set& set)
{
    if (!set.decided)
        return 0;
    return writer_size(writer_drawings,
                       set.with.sizes.by_height ? size_measure::height : size_measure::side);
}

// The library's reader of a reading of the set with `blocks` of its blocks from the seed: made
// as the settings change and kept (a worker reads one share at a time; a reader is large).
glyphon::reader* reader_for(const kept_set& set, int32_t blocks, uint32_t seed, std::string& error)
{
    static std::unique_ptr<glyphon::reader> kept;
    static const glyphon::samples::data* kept_set_data = nullptr;
    glyphon::settings with = set.with;
    with.blocks = blocks;
    with.seed = seed;
    with.threads = 1;
    with.energies = false;
    with.shapes = true;
    with.writer_size = writer_median(set);
    if (kept != nullptr && kept_set_data == set.library.get()) {
        const glyphon::settings& now = kept->current();
        if (now.blocks == with.blocks && now.seed == with.seed && now.writer_size == with.writer_size &&
            now.vote == with.vote && now.shortlist == with.shortlist &&
            now.own_from_block == with.own_from_block && now.own_weight == with.own_weight &&
            now.sizes.groups == with.sizes.groups)
            return kept.get();
    }
    kept.reset();
    kept_set_data = nullptr;
    const glyphon::result made = glyphon::reader::make(set.library, with, kept);
    if (!made) {
        error = made.message;
        return nullptr;
    }
    kept_set_data = set.library.get();
    return kept.get();
}

// The strokes as the library's reader takes them.
std::vector<glyphon::stroke> as_strokes(const trajectory& strokes)
{
    std::vector<glyphon::stroke> out;
    for (const pen_stroke& line : strokes) {
        glyphon::stroke s;
        for (const pen_point& p : line)
            s.push_back({p.h, p.v});
        out.push_back(std::move(s));
    }
    return out;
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
    for (int c = 0; c < MAX_CHAR; ++c) {
        auto& mine = taught[c];
        std::stable_sort(mine.begin(), mine.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t k = 0; k < mine.size(); ++k) {
            if (k + 1 < mine.size() && mine[k + 1].first == mine[k].first)
                continue;   // the later drawing of the same round
            drawings.drawing[c].push_back(std::move(mine[k].second));
        }
    }
    writer_drawings = drawings;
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
    const glyphon::reader* reader = reader_for(*set, blocks, 1, error);
    if (reader == nullptr)
        return error_answer(error);
    answer = "{\"blocks\":" + std::to_string(blocks) + ",\"vote\":" + std::to_string(set->with.vote) +
             ",\"shortlist\":" + std::to_string(set->with.shortlist) +
             ",\"first_blocks\":" + std::to_string(reader->shortlist_blocks()) + "}";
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
    glyphon::reader* reader = reader_for(*set, blocks, static_cast<uint32_t>(seed), last_error);
    if (reader == nullptr)
        return nullptr;
    const glyphon::result got = reader->strokes_energies(as_strokes(strokes), numbers, energies);
    if (!got) {
        last_error = got.message;
        return nullptr;
    }
    return energies.data();
}

GLYPHON_WEB_EXPORT const char* glyphon_pad_shortlist(const char* path, int blocks,
                                                     const float* energies, int energy_count)
{
    std::string error;
    const kept_set* set = readable_set(path, blocks, error);
    if (set == nullptr)
        return error_answer(error);
    glyphon::reader* reader = reader_for(*set, blocks, 1, error);
    if (reader == nullptr)
        return error_answer(error);
    std::vector<int> order;
    const glyphon::result got =
        reader->shortlist_from_energies(energies, energy_count < 0 ? 0 : static_cast<size_t>(energy_count), order);
    if (!got)
        return error_answer(got.message);
    answer = "{\"shortlist\":[";
    for (size_t k = 0; k < order.size(); ++k)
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
    const auto start = std::chrono::steady_clock::now();
    glyphon::reader* reader = reader_for(*set, blocks, static_cast<uint32_t>(seed), error);
    if (reader == nullptr)
        return error_answer(error, true);
    glyphon::reading r;
    const glyphon::result got =
        energies != nullptr ? reader->read_strokes_given(as_strokes(strokes), energies,
                                                         static_cast<size_t>(energy_count), r)
                            : reader->read_strokes(as_strokes(strokes), r);
    if (got.code == glyphon::status::no_ink || (got.ok() && !r.read)) {
        answer = "{\"read\":false,\"no_ink\":" + json_string(got.ok() ? "no ink to read" : got.message) + "}";
        return answer.c_str();
    }
    if (!got)
        return error_answer(got.message, true);
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char text[200];
    answer = "{\"read\":true";
    snprintf(text, sizeof text,
             ",\"best\":\"%c%c%c\",\"rank\":[%d,%d,%d],\"voters\":%d,\"votes\":[%lld,%lld,%lld],"
             "\"by_size\":%s,\"block\":%d,\"ms\":%.3f",
             r.best[0], r.best[1], r.best[2], r.rank_sum[0], r.rank_sum[1], r.rank_sum[2], r.voters,
             static_cast<long long>(r.votes[0]), static_cast<long long>(r.votes[1]),
             static_cast<long long>(r.votes[2]), r.by_size ? "true" : "false", r.block[0], milliseconds);
    answer += text;
    answer += ",\"image\":\"";
    for (const uint8_t byte : render_trajectory(strokes, STREAM_PEN, STREAM_SIZE)) {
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
    // The shipped blocks first, then the writer's rounds with their variants (as many of the
    // newest as fit), weighed as the parameter file says in the vote: as glyphon-pad reads them.
    mixed_set both = mine_and_shipped(shipped->records, drawings);
    kept_set mixed;
    mixed.records = std::move(both.records);
    const std::string bytes = sample_file_bytes(mixed.records.records);
    const std::string name = mixed_path != nullptr ? mixed_path : "";
    glyphon::result made = glyphon::samples::parse(bytes.data(), bytes.size(), name, mixed.library);
    mixed.with = shipped->with;
    mixed.with.own_from_block = both.own_from_block < mixed.records.blocks() ? both.own_from_block : 0;
    mixed.decided = shipped->decided;
    if (made && mixed.decided) {
        // The case rule made the writer's own by the kept drawings' sizes, as glyphon-pad's.
        std::string problem;
        if (std::optional<decision_params> params = params_beside(shipped_path != nullptr ? shipped_path : "", problem)) {
            const case_rule_params rule = own_case_rule(*params, drawings);
            mixed.with.sizes.margin = rule.margin;
            mixed.with.sizes.models.clear();
            for (const case_size_model& m : rule.models)
                mixed.with.sizes.models.push_back({m.character, m.mean, m.sd});
            const own_shape_params& shape = rule.shape;
            mixed.with.sizes.shape = {shape.given, shape.aspect_sd, shape.aspect_margin,
                                      shape.box_aspect_sd, shape.box_size_sd, shape.box_margin, shape.stroke_p};
            mixed.with.sizes.boxes.clear();
            for (const own_box& b : rule.own_boxes)
                mixed.with.sizes.boxes.push_back({b.character, b.log_aspect, b.log_size, b.strokes});
        }
    }
    if (made)
        made = glyphon::reader::check(mixed.library, mixed.with);
    if (!made)
        return error_answer(made.message);
    sample_sets[name] = std::move(mixed);
    answer = "{\"blocks\":" + std::to_string(sample_sets[name].records.blocks()) +
             ",\"rounds\":" + std::to_string(both.rounds) + ",\"rounds_read\":" + std::to_string(both.rounds_read) +
             "}";
    return answer.c_str();
}

GLYPHON_WEB_EXPORT const char* glyphon_last_error()
{
    return last_error.c_str();
}

}  // extern "C"
