// The library's public interface (include/glyphon/glyphon.h) over the recognition core: a
// sample set read once by the core's reader and shared by handle, and a reader that checks its
// settings when it is made, holds one recogniser and runs the steps of a reading as the run
// does (recognise_image over the set's blocks), alone or as image k of a stream.
#include "glyphon/glyphon.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <variant>

#include "decision/prototypes.h"
#include "decision/vote.h"
#include "pattern/pattern.h"
#include "pattern/upright.h"
#include "pen/render.h"
#include "pen/trajectory.h"
#include "pen/upright.h"
#include "platform/data_path.h"
#include "recognition/characters.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
#include "recognition/shape_memory.h"
#include "recognition/state.h"
#include "recognition/run_stream_survey.h"

namespace glyphon {

// Turns the caller's bytes, pixels or pen strokes into a bitmap in the core's source_image, has
// the core match it and copies the answer into a plain reading. The reader's constructor stores
// its outcome in made, and the reading calls return that outcome first when it is a failure, since
// the core may then not exist. A single reading checks its ink, seeds the generator and goes
// through read_current; read_chunk uses the same function but first moves the generator on to the
// image's place in the stream. Values that belong to one reading, such as relative_size, are set
// on the shared recogniser just before it and set back to 0 after it, so the order of those steps
// matters.
static_assert(image_side == IMAGE_SIDE && image_bytes == IMAGE_BYTES);
static_assert(max_blocks == MAX_BLOCK);
static_assert(max_upright == UPRIGHT_MOST_SLANT);
// The extra one is the terminating zero of the string of characters.
static_assert(sizeof characters == MAX_CHAR + 1);

namespace {

constexpr int MOST_THREADS = 256;

// Formats into a fixed buffer of 512 bytes, so longer text is cut, not overrun. Text of unknown
// length, such as a case rule group or a set's name, is therefore joined on with + by the callers.
// The format attribute has the compiler check the arguments against the format string.
std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The core's lines end in a newline; a result's line does not.
std::string one_line(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// A count for the messages' %llu (the same on every platform's printf).
unsigned long long wide(size_t n)
{
    return static_cast<unsigned long long>(n);
}

// Failures in this file are built here, so a message taken over from the core loses its closing
// newline on the way.
result failed(status code, std::string message)
{
    return result{code, one_line(std::move(message))};
}

}  // namespace

struct samples::data {
    sample_set set;
    // What the energy checks learn of the set's grid positions, shared by every reader of it
    // and every thread (recognition/shape_memory.h).
    std::unique_ptr<shape_memory> shapes;
};

// The shared memory of a set just read, one entry a candidate of its whole blocks.
static void add_shape_memory(samples::data& read)
{
    // Sized from whole_blocks, so it has to run after the set is parsed: a set of 3 whole blocks
    // gets 3 * 62 = 186 entries.
    read.shapes.reset(new shape_memory(static_cast<size_t>(read.set.whole_blocks) * MAX_CHAR));
}

const char* version()
{
#define GLYPHON_TEXT(x) #x
// Two macros are needed because # does not expand its argument. This one expands the version
// macros to 1, 0 and 0 first, GLYPHON_TEXT then quotes the numbers, and the adjacent literals join
// to "1.0.0". Quoting directly would give the macro names.
#define GLYPHON_VERSION_TEXT(a, b, c) GLYPHON_TEXT(a) "." GLYPHON_TEXT(b) "." GLYPHON_TEXT(c)
    return GLYPHON_VERSION_TEXT(GLYPHON_VERSION_MAJOR, GLYPHON_VERSION_MINOR, GLYPHON_VERSION_PATCH);
#undef GLYPHON_VERSION_TEXT
#undef GLYPHON_TEXT
}

std::string find_data(const std::string& relative)
{
    return data_path(relative);
}

std::string parameter_file(const std::string& sample_path)
{
    return params_path(sample_path);
}

// ---- Sample sets ------------------------------------------------------------------------------

samples::samples() = default;
samples::~samples() = default;
// A copy shares the parsed set with its original and does not duplicate the records. A moved-from
// handle is empty, which the accessors below and reader::check allow for.
samples::samples(const samples&) = default;
samples& samples::operator=(const samples&) = default;
samples::samples(samples&&) noexcept = default;
samples& samples::operator=(samples&&) noexcept = default;

bool samples::empty() const
{
    return data_ == nullptr;
}

int samples::blocks() const
{
    return data_ ? data_->set.whole_blocks : 0;
}

int samples::records() const
{
    return data_ ? data_->set.records() : 0;
}

namespace {
// What an empty handle answers for its texts: one empty string, made once and never changed.
const std::string& no_text()
{
    static const std::string none;
    return none;
}
}  // namespace

const std::string& samples::path() const
{
    return data_ ? data_->set.path : no_text();
}

int samples::fault_record() const
{
    // An empty handle answers -1, the same as a sound file, so this value alone does not show that
    // a set is loaded.
    return data_ ? data_->set.fault_record : -1;
}

const std::string& samples::fault() const
{
    return data_ ? data_->set.fault : no_text();
}

std::string samples::warning() const
{
    return data_ ? one_line(sample_set_warning(data_->set)) : std::string();
}

// A set that serves a one-block reading (the first block sound and not empty); the line is the
// one glyphon-batch prints for the file.
static result usable(const sample_set& set)
{
    int32_t matched = 0;
    std::string error;
    // Asks for one block only, so a fault in a later block does not refuse the file here.
    // reader::check asks again with the number of blocks its settings name.
    if (!check_samples(set, MAX_CHAR, 1, &matched, error))
        return failed(status::sample_set_fault, error);
    return {};
}

// Builds the new set aside and hands it to out as the last step. On failure out keeps the set it
// had, and other handles on the old set are not affected on success.
result samples::load(const std::string& path, samples& out)
{
    auto read = std::make_shared<data>();
    std::string error;
    if (!read_sample_set(path.c_str(), read->set, error))
        return failed(status::sample_set_fault, error);
    if (result bad = usable(read->set); !bad)
        return bad;
    // Done before the handle is handed over, because readers take the pointer to this memory from
    // the shared data when they are made.
    add_shape_memory(*read);
    out.data_ = std::move(read);
    return {};
}

result samples::parse(const void* bytes, size_t size, const std::string& name, samples& out)
{
    // A null pointer is refused only with a size above 0. Null with size 0 goes on to the parser
    // as an empty file, and usable judges the result.
    if (bytes == nullptr && size > 0)
        return failed(status::bad_input, "no bytes given for the sample set " + name);
    auto read = std::make_shared<data>();
    parse_sample_set(static_cast<const unsigned char*>(bytes), size, name.c_str(), read->set);
    if (result bad = usable(read->set); !bad)
        return bad;
    add_shape_memory(*read);
    out.data_ = std::move(read);
    return {};
}

bool load_samples(const std::string& path, samples& set, std::string& error)
{
    result got = samples::load(path, set);
    // Assigned on success too, so a message from an earlier call does not linger in error.
    error = got.message;
    return got.ok();
}

bool parse_samples(const void* bytes, size_t size, const std::string& name, samples& set,
                   std::string& error)
{
    result got = samples::parse(bytes, size, name, set);
    error = got.message;
    return got.ok();
}

// ---- Settings ---------------------------------------------------------------------------------

result accurate_settings(const std::string& sample_path, settings& with)
{
    decision_params_result read = read_decision_params(params_path(sample_path));
    if (const decision_params_error* bad = std::get_if<decision_params_error>(&read))
        return failed(status::sample_set_fault, bad->message);
    const decision_params& got = std::get<decision_params>(read);
    // 0 stands for every whole block of the set.
    with.blocks = 0;
    with.vote = got.vote;
    with.shortlist = got.shortlist;
    with.own_weight = got.own_weight;
    // Starts from a fresh rule because the models are appended below: a second call on the same
    // settings would otherwise list each character twice, which check_values refuses. It also
    // drops own boxes and an own shape set earlier, so set those after this call.
    with.sizes = case_rule();
    with.sizes.by_height = got.case_rule.measure == size_measure::height;
    with.sizes.margin = got.case_rule.margin;
    with.sizes.groups = got.case_rule.groups;
    for (const case_size_model& m : got.case_rule.models)
        with.sizes.models.push_back({m.character, m.mean, m.sd});
    return {};
}

bool accurate_settings(const std::string& sample_path, settings& with, std::string& error)
{
    result got = accurate_settings(sample_path, with);
    error = got.message;
    return got.ok();
}

double ink_size_of(const case_rule& rule, double width, double height)
{
    return ink_size(rule.by_height ? size_measure::height : size_measure::side, width, height);
}

// Every setting in its range: bad_setting with the line that names it otherwise.
static result check_values(const settings& with)
{
    auto bad = [](std::string line) { return failed(status::bad_setting, std::move(line)); };
    if (with.threads < 1 || with.threads > MOST_THREADS)
        return bad(printed("threads %d: 1 to %d", with.threads, MOST_THREADS));
    if (with.blocks < 0 || with.blocks > MAX_BLOCK)
        return bad(printed("blocks %d: 0 (every whole block) or 1 to %d", with.blocks, MAX_BLOCK));
    if (with.vote < 1 || with.vote > MAX_BLOCK * MAX_CHAR)
        return bad(printed("vote %d: 1 (no vote) to %d", with.vote, MAX_BLOCK * MAX_CHAR));
    // 1 and 2 are refused because a reading names three characters.
    if (with.shortlist != 0 && (with.shortlist < 3 || with.shortlist > MAX_CHAR))
        return bad(printed("shortlist %d: 0 (none) or 3 to %d", with.shortlist, MAX_CHAR));
    // The limit is the last block index, as blocks count from 0. Block 0 cannot be named as the
    // first own block, since 0 means none.
    if (with.own_from_block < 0 || with.own_from_block > MAX_BLOCK - 1)
        return bad(printed("own from block %d: 0 (none) or 1 to %d", with.own_from_block, MAX_BLOCK - 1));
    if (with.own_weight < 1 || with.own_weight > 1000)
        return bad(printed("own weight %d: 1 to 1000", with.own_weight));
    // isfinite comes first because a NaN compares false with everything and would pass both range
    // tests.
    if (!std::isfinite(with.upright) || with.upright < 0 || with.upright > UPRIGHT_MOST_SLANT)
        return bad(printed("upright %g: 0 (off) or a bound of the slant above 0 up to %g", with.upright,
                           UPRIGHT_MOST_SLANT));
    if (!std::isfinite(with.writer_size) || with.writer_size < 0)
        return bad(printed("writer size %g: a finite size, 0 (unknown) or more", with.writer_size));
    const case_rule& rule = with.sizes;
    if (!std::isfinite(rule.margin) || rule.margin < 0)
        return bad(printed("case rule margin %g: a finite margin, 0 or more", rule.margin));
    // Kept across all groups, so a character may occur once in the whole rule. Groups "Cc" and
    // "cO" fail at the second c, and so does a single group "cc".
    std::set<char> grouped;
    for (const std::string& group : rule.groups) {
        if (group.size() < 2)
            return bad("case rule group \"" + group + "\": 2 or more characters");
        for (char c : group) {
            if (char_index(c) < 0)
                return bad("case rule group \"" + group + "\": not all of 0-9, A-Z, a-z");
            if (!grouped.insert(c).second)
                return bad(std::string("case rule: '") + c + "' in two groups or twice");
        }
    }
    std::set<char> modelled;
    for (const size_model& m : rule.models) {
        if (char_index(m.character) < 0)
            return bad("case rule model of a character not of 0-9, A-Z, a-z");
        if (!modelled.insert(m.character).second)
            return bad(std::string("case rule: two models of '") + m.character + "'");
        if (!std::isfinite(m.mean) || !std::isfinite(m.sd) || m.sd <= 0)
            return bad(printed("case rule model of '%c': mean %g, sd %g (finite, sd above 0)",
                               m.character, m.mean, m.sd));
    }
    // Each grouped character needs a model, but a model without a group is accepted. The set is
    // ordered, so the message names the lowest character that lacks one.
    for (char c : grouped)
        if (modelled.count(c) == 0)
            return bad(std::string("case rule: no model of '") + c + "'");
    const own_shape& shape = rule.shape;
    // No isfinite is needed here: NaN fails each comparison and infinity fails the upper bound. 0
    // switches the term off, while a value such as 0.005 is refused.
    auto sd_ok = [](double sd) { return sd == 0 || (sd >= 0.01 && sd <= 10); };
    if (!sd_ok(shape.aspect_sd) || !sd_ok(shape.box_aspect_sd) || !sd_ok(shape.box_size_sd))
        return bad(printed("case rule own shape SDs %g, %g, %g: each 0 (left out) or 0.01 to 10",
                           shape.aspect_sd, shape.box_aspect_sd, shape.box_size_sd));
    if (!std::isfinite(shape.aspect_margin) || shape.aspect_margin < 0 ||
        !std::isfinite(shape.box_margin) || shape.box_margin < 0)
        return bad(printed("case rule own shape margins %g, %g: finite, 0 or more", shape.aspect_margin,
                           shape.box_margin));
    // Written as a negated range so that NaN is refused as well; the plain form "< 0.01 or > 0.5"
    // would let it through.
    if (shape.stroke_p != 0 && !(shape.stroke_p >= 0.01 && shape.stroke_p <= 0.5))
        return bad(printed("case rule own shape stroke change %g: 0 (left out) or 0.01 to 0.5", shape.stroke_p));
    std::set<char> boxed;
    // One box a character at most. A boxed character need not belong to a group or have a model;
    // that is not checked.
    for (const own_box& b : rule.boxes) {
        if (char_index(b.character) < 0)
            return bad("case rule own box of a character not of 0-9, A-Z, a-z");
        if (!boxed.insert(b.character).second)
            return bad(std::string("case rule: two own boxes of '") + b.character + "'");
        if (!std::isfinite(b.log_aspect) || !std::isfinite(b.log_size))
            return bad(printed("case rule own box of '%c': log aspect %g, log size %g (finite)",
                               b.character, b.log_aspect, b.log_size));
        if (b.strokes < 0 || b.strokes > 1000)
            return bad(printed("case rule own box of '%c': %d strokes (0 unknown, up to 1000)", b.character,
                               b.strokes));
    }
    return {};
}

// ---- The reader -------------------------------------------------------------------------------

struct reader::state {
    samples set;                       // kept alive by this reader
    settings with;
    // The outcome of the constructor, which has no return value of its own. Test it before using
    // core: after a failed check core is null.
    result made;
    // The resolved count: when with.blocks is 0 this holds the number check_samples gave for the
    // set. Use it for sizes and candidate numbers, not with.blocks.
    int32_t blocks = 0;                // the blocks a reading matches
    std::unique_ptr<recogniser> core;
    case_rule_params rule;
    // With settings::upright, the set's records set upright, matched instead of the set's own.
    sample_set upright_set;
    // Points into the shared data that set keeps alive, or to upright_set above.
    const sample_set* matched = nullptr;   // the records a reading matches
};

// The empty handle has to be tested first, because check_samples below reads through set.data_.
// The count it finds is dropped here; the constructor asks for it again.
result reader::check(const samples& set, const settings& with)
{
    if (set.empty())
        return failed(status::bad_input, "no sample set (an empty or moved-from handle)");
    if (result bad = check_values(with); !bad)
        return bad;
    int32_t matched = 0;
    std::string error;
    if (!check_samples(set.data_->set, MAX_CHAR, with.blocks, &matched, error))
        return failed(status::sample_set_fault, error);
    return {};
}

// Leaves a usable object even when it fails: the reason is in made and the readings return it.
// After a failed check the rest is skipped, so core stays null and blocks stays 0.
reader::reader(const samples& set, const settings& with) : state_(new state)
{
    state& s = *state_;
    s.set = set;
    s.with = with;
    s.made = check(set, with);
    if (!s.made)
        return;
    int32_t matched = 0;
    std::string ignored;
    // Called again for the count alone. The same arguments have just passed in check, so the error
    // text can be dropped.
    check_samples(set.data_->set, MAX_CHAR, with.blocks, &matched, ignored);
    s.blocks = matched;
    s.rule.measure = with.sizes.by_height ? size_measure::height : size_measure::side;
    s.rule.margin = with.sizes.margin;
    s.rule.groups = with.sizes.groups;
    for (const size_model& m : with.sizes.models)
        s.rule.models.push_back({m.character, m.mean, m.sd});
    const own_shape& shape = with.sizes.shape;
    s.rule.shape = {shape.given, shape.aspect_sd, shape.aspect_margin, shape.box_aspect_sd,
                    shape.box_size_sd, shape.box_margin, shape.stroke_p};
    for (const own_box& b : with.sizes.boxes)
        s.rule.own_boxes.push_back({b.character, b.log_aspect, b.log_size, b.strokes});
    // Taken through the parameter, but s.set shares the same data, so the pointer outlives the
    // caller's handle.
    s.matched = &set.data_->set;
    if (with.upright > 0) {
        // Works on a full copy, because the set itself is shared with other readers that may want
        // other slants or none. An upright reader therefore costs the memory of a second set.
        s.upright_set = set.data_->set;
        upright_sample_set(s.upright_set, with.upright);
        s.matched = &s.upright_set;
    }
    s.core.reset(new recogniser);
    recogniser& r = *s.core;
    r.upright = with.upright;
    set_image_size(r, IMAGE_SIDE, IMAGE_SIDE);
    // One bitmap, overwritten by each reading. Its existence is tested at the end, so a shortage
    // of memory ends up in made and the readings stop before copying into it.
    r.source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
    r.main_window = nullptr;
    r.print_run_lines = false;
    r.vote = with.vote;
    r.shortlist = with.shortlist;
    // The rule is attached when it has groups or a given own shape. Models or own boxes alone do
    // not turn it on, and the core then gets null.
    r.case_rule = with.sizes.groups.empty() && !with.sizes.shape.given ? nullptr : &s.rule;
    // MAX_BLOCK lies past the last block index, so with 0 (none) the test "block >=
    // own_from_block" holds for no block and each candidate weighs 1.
    r.own_from_block = with.own_from_block > 0 ? with.own_from_block : MAX_BLOCK;
    r.own_weight = with.own_weight;
    // Set upright, the records are the reader's own: their grid positions are not the set's.
    r.shapes = s.matched == &set.data_->set ? set.data_->shapes.get() : nullptr;
    if (r.source_image == nullptr)
        s.made = failed(status::internal, "memory allocation error");
}

// Makes the reader aside and moves it to out only when it is sound, so on failure out keeps the
// reader it had. The result is returned by value, as the failed reader is destroyed on return.
result reader::make(const samples& set, const settings& with, std::unique_ptr<reader>& out)
{
    std::unique_ptr<reader> made(new reader(set, with));
    if (!made->made())
        return made->made();
    out = std::move(made);
    return {};
}

reader::~reader() = default;

const result& reader::made() const
{
    return state_->made;
}

const settings& reader::current() const
{
    return state_->with;
}

const samples& reader::set() const
{
    return state_->set;
}

// Normalised input-space coordinates back on the image: x the column, y the row.
static point on_image(const recogniser& r, float row, float column)
{
    return {static_cast<double>(column) * r.input_extent_y + r.input_mean_y,
            static_cast<double>(row) * r.input_extent_x + r.input_mean_x};
}

// The votes behind the three best of the last decision, as decide_candidates counts them: of
// the candidates it decided among (with the shortlist, those of the N characters), the one at
// place p gives its character (vote - p) times its weight.
static void count_votes(const recogniser& r, reading& out)
{
    // With a vote of 1 there is nothing to count, so votes, voters and by_size keep the values of
    // a fresh reading.
    if (r.vote <= 1)
        return;
    bool listed[MAX_CHAR] = {};
    for (int32_t k = 0; k < r.char_count; ++k)
        listed[k] = !shortlist_active(r);
    for (int32_t k = 0; shortlist_active(r) && k < r.shortlist && k < r.char_count; ++k)
        listed[r.shortlist_order[k]] = true;
    // Candidates that could take part: the listed characters times the blocks. A shortlist of 5
    // over 4 blocks gives 20, so a vote of 30 has 20 voters.
    int32_t count = 0;
    for (int32_t n = 0; n < r.block_count * r.char_count; ++n)
        count += listed[n % r.char_count];
    std::vector<vote_candidate> ranked;
    for (int32_t k = 0; k < count && k < r.vote; ++k) {
        // A candidate's number is block * char_count + character, so the remainder is the
        // character and the quotient the block. With 62 characters, 134 is character 10 of block
        // 2.
        const int32_t n = r.by_rank[k];
        const char c = char_table[n % r.char_count];
        const int weight = n / r.char_count >= r.own_from_block ? r.own_weight : 1;
        ranked.push_back({c, weight});
        for (int place = 0; place < 3; ++place)
            if (out.best[place] == c)
                out.votes[place] += static_cast<int64_t>(r.vote - k) * weight;
    }
    out.voters = std::min(count, r.vote);
    // Repeats the vote on the same candidates and compares its winner with the character reported.
    // A difference is recorded as by_size; the best characters themselves are not changed here.
    const std::vector<char> voted = vote_best_three(ranked, r.vote);
    out.by_size = !voted.empty() && voted[0] != out.best[0];
}

// Reads the image in the recogniser's source_image from the generator as it stands, into out;
// with given (not null), the candidates take those energies instead of being trained, and the
// best one's generator state is found for its bending.
static result read_current(reader::state& s, reading& out, bool single, const float* given = nullptr)
{
    recogniser& r = *s.core;
    uint32_t points = 0;
    random_state before_matching = r.generator;
    // The core calls this when it wants the energies. The generator is noted at that moment, so
    // draws made between the start of the reading and the matching are counted in before_matching.
    if (given != nullptr)
        r.given_energies = [given, &before_matching](recogniser& g) {
            before_matching = g.generator;
            return given;
        };
    r.error.clear();
    const bool ok = recognise_image(r, *s.matched, s.with.blocks, &points,
                                    given != nullptr ? 1 : s.with.threads);
    // The function holds references to locals of this call, so it has to be removed before any
    // return; a later reading would otherwise call it with them gone.
    r.given_energies = nullptr;
    out.input_points = points;
    out.relative_size = r.relative_size;
    if (!ok) {
        // Cleared on each way out, so the core keeps no pointer to the records between readings.
        // Whoever needs the records afterwards sets it again, as read_chunk does.
        r.samples = nullptr;
        return failed(status::internal, r.error);
    }
    // No points is a success with out.read left false. That is how a blank image in a stream
    // passes without ending the chunk.
    if (points == 0) {
        r.samples = nullptr;
        return {};
    }
    out.read = true;
    out.blocks = r.block_count;
    for (int p = 0; p < 3; ++p) {
        out.best[p] = char_table[r.min_char[p]];
        out.rank_sum[p] = r.min_rank[p];
        out.block[p] = r.min_block[p];
    }
    if (s.with.energies)
        for (int32_t b = 0; b < r.block_count; ++b)
            for (int32_t c = 0; c < r.char_count; ++c) {
                // Candidates that were not matched have no energies for this input and are left
                // out, so the list can be shorter than blocks * characters. Look entries up by
                // their character and block, not by position.
                if (!r.candidate_matched[b * r.char_count + c])
                    continue;
                candidate k;
                k.character = char_table[c];
                k.block = b;
                memcpy(k.energy, r.block_energy[b][c], sizeof k.energy);
                out.candidates.push_back(k);
            }
    if (single)
        count_votes(r, out);
    if (single && s.with.shapes) {
        if (given != nullptr) {
            // The generator state before the best candidate's training, as a match of them all
            // in order leaves it.
            const int32_t n = r.min_block[0] * r.char_count + r.min_char[0];
            random_state state = before_matching;
            skip_random(state, candidate_draws(r, 0, n));
            r.candidate_generator[r.min_block[0]][r.min_char[0]] = state;
        }
        for (uint32_t i = 0; i < r.input_count; ++i)
            out.input.push_back(on_image(r, r.input_data[i].x, r.input_data[i].y));
        // Trains the best candidate (place 0) once more to get its bent points. If that fails,
        // bent stays empty and the reading still counts as good.
        if (train_result(r, 0))
            for (int32_t j = 0; j < r.sample_count; ++j)
                out.bent.push_back(on_image(r, r.sample_point[j].tx, r.sample_point[j].ty));
    }
    r.samples = nullptr;
    return {};
}

// Too little ink in source_image (thinned into fewer than min_input_points): no_ink with its line.
static result ink_of(recogniser& r, reading& out)
{
    thin_pattern(r, r.source_image);
    const uint32_t points = r.input_count;
    free_input(r);
    if (points < min_input_points) {
        out.input_points = points;
        return failed(status::no_ink, points == 0 ? "no ink to read"
                                                  : "too little ink to read: a dot or a speck");
    }
    return {};
}

// A single reading of source_image: from the seed, refused as too little ink below
// min_input_points.
static result read_single(reader::state& s, reading& out, double relative_size,
                          const float* given = nullptr, double aspect_ratio = 0, int strokes = 0)
{
    recogniser& r = *s.core;
    // Must come before the reading: the core itself takes an image with few points, as read_chunk
    // lets it, and the refusal of single readings is made here.
    if (result thin = ink_of(r, out); !thin)
        return thin;
    // Seeded anew for each single reading, so the same input gives the same random order whatever
    // was read before it.
    seed_random(r.generator, s.with.seed);
    r.relative_size = relative_size;
    r.aspect_ratio = aspect_ratio;
    r.stroke_count = strokes;
    result got = read_current(s, out, true, given);
    // Set back on failure as well, which is why the result is held in got first. A size left
    // behind would be applied to the next reading.
    r.relative_size = 0;
    r.aspect_ratio = 0;
    r.stroke_count = 0;
    return got;
}

result reader::read_image(const uint8_t* bits, size_t size, reading& out)
{
    // Cleared before the checks, so a refused call does not leave an earlier reading in out.
    out = reading();
    if (!state_->made)
        return state_->made;
    if (bits == nullptr || size != IMAGE_BYTES)
        return failed(status::bad_input, printed("an image is %d bytes, not %llu", IMAGE_BYTES, wide(size)));
    memcpy(state_->core->source_image, bits, IMAGE_BYTES);
    return read_single(*state_, out, 0);
}

result reader::read_pixels(const uint8_t* pixels, size_t size, reading& out)
{
    out = reading();
    if (!state_->made)
        return state_->made;
    if (pixels == nullptr || size != static_cast<size_t>(IMAGE_SIDE) * IMAGE_SIDE)
        return failed(status::bad_input,
                      printed("an image is %d pixels, not %llu", IMAGE_SIDE * IMAGE_SIDE, wide(size)));
    unsigned char* image = state_->core->source_image;
    // The loop below only sets bits, so ink of the previous image would stay without this.
    memset(image, 0, IMAGE_BYTES);
    for (int row = 0; row < IMAGE_SIDE; ++row)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            if (pixels[row * IMAGE_SIDE + c] != 0)
                image[row * (IMAGE_SIDE / 8) + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    return read_single(*state_, out, 0);
}

// Strokes are set upright by their points before they are drawn (draw_strokes), so their image
// is thinned as it is: the recogniser's upright is off while one is read.
class plain_thinning {
public:
    // Remembers the slant bound and sets it to 0; the destructor puts it back on each return path,
    // early ones included. Without that, later image readings would be thinned without being set
    // upright.
    explicit plain_thinning(recogniser& r) : r_(r), upright_(r.upright) { r.upright = 0; }
    ~plain_thinning() { r_.upright = upright_; }
    plain_thinning(const plain_thinning&) = delete;
    plain_thinning& operator=(const plain_thinning&) = delete;

private:
    recogniser& r_;
    double upright_;
};

// The strokes drawn into source_image (as glyphon-stream draws them); their size relative to
// the writer's into relative_size and their ink's width / height into aspect_ratio (0 unknown:
// no writer size), the strokes with points into strokes. bad_input for a point that is not finite, no_ink for strokes too small beside
// the writer's.
static result draw_strokes(reader::state& s, const std::vector<stroke>& strokes, double& relative_size,
                           double& aspect_ratio, int& stroke_count)
{
    relative_size = 0;
    aspect_ratio = 0;
    stroke_count = 0;
    trajectory pen;
    for (const stroke& line_of : strokes) {
        pen_stroke line;
        for (const point& p : line_of) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > PEN_COORDINATE_LIMIT ||
                std::fabs(p.y) > PEN_COORDINATE_LIMIT)
                return failed(status::bad_input,
                              "a stroke point is not finite or beyond the coordinate limit");
            line.push_back({p.x, p.y});
        }
        // Strokes without points are dropped, so pen is empty exactly when there is no point at
        // all. That case is not refused here; it is drawn and left to the ink test of the reading.
        if (!line.empty())
            pen.push_back(std::move(line));
    }
    stroke_count = drawn_strokes(pen);
    // Without a writer size, or without points, both values stay 0 for unknown and the size test
    // is skipped.
    if (s.with.writer_size > 0 && !pen.empty()) {
        const ink_extent extent = trajectory_extent(pen);
        // A size of 0 (a level line measured by its height) is no size to judge by: unknown.
        relative_size = ink_size_of(s.with.sizes, extent.width, extent.height) / s.with.writer_size;
        aspect_ratio = ink_aspect(extent.width, extent.height);
        // The first condition lets an unknown size of 0 through; without it, a level line measured
        // by its height would be refused as a speck.
        if (relative_size > 0 && relative_size < min_relative_size)
            return failed(status::no_ink, printed("too little ink to read: %.3g of the writer's size, "
                                                  "under %.3g",
                                                  relative_size, min_relative_size));
    }
    if (s.with.upright > 0)
        pen = upright_trajectory(pen, s.with.upright);
    const std::vector<uint8_t> image = render_trajectory(pen, STREAM_PEN, STREAM_SIZE);
    memcpy(s.core->source_image, image.data(), IMAGE_BYTES);
    return {};
}

result reader::read_strokes(const std::vector<stroke>& strokes, reading& out)
{
    out = reading();
    if (!state_->made)
        return state_->made;
    double relative_size = 0, aspect_ratio = 0;
    int stroke_count = 0;
    if (result drawn = draw_strokes(*state_, strokes, relative_size, aspect_ratio, stroke_count); !drawn)
        return drawn;
    // Has to be a named object: it lasts to the end of the function and so covers the reading. An
    // unnamed one would restore the slant bound at once.
    const plain_thinning drawn_upright(*state_->core);
    return read_single(*state_, out, relative_size, nullptr, aspect_ratio, stroke_count);
}

int reader::blocks() const
{
    return state_->blocks;
}

int reader::shortlist_blocks() const
{
    // core is null in a reader whose settings or set were refused; 0 is the answer then.
    return state_->core ? state_->core->shortlist_blocks : 0;
}

// Matches only the candidates listed and returns nine floats for each, in the order of the list.
// The generator is moved over the candidates left out, so the energies come out as in a reading of
// all of them, and pieces computed apart can be put together for shortlist_from_energies and
// read_strokes_given.
result reader::strokes_energies(const std::vector<stroke>& strokes, const std::vector<int32_t>& candidates,
                                std::vector<float>& energies)
{
    energies.clear();
    state& s = *state_;
    if (!s.made)
        return s.made;
    const int32_t total = s.blocks * MAX_CHAR;
    if (candidates.empty())
        return failed(status::bad_input, "no candidates asked for");
    for (size_t k = 0; k < candidates.size(); ++k)
        if (candidates[k] < (k == 0 ? 0 : candidates[k - 1] + 1) || candidates[k] >= total)
            return failed(status::bad_input,
                          printed("candidate %llu of the list is not a candidate of %d blocks after the one "
                                  "before it",
                                  wide(k), static_cast<int>(s.blocks)));
    double relative_size = 0, aspect_ratio = 0;
    int stroke_count = 0;
    if (result drawn = draw_strokes(s, strokes, relative_size, aspect_ratio, stroke_count); !drawn)
        return drawn;
    recogniser& r = *s.core;
    // The configuration recognise_image gives a reading: every character of the blocks.
    r.prototype_count = s.blocks;
    r.char_count = MAX_CHAR;
    r.block_count = s.blocks;
    r.samples = s.matched;
    r.error.clear();
    const plain_thinning drawn_upright(r);
    // From here failures are kept in ok and do not return at once, so that the clean-up at the end
    // runs for them; the one early return, for too little ink, does its own.
    bool ok = generate_pattern(r, r.source_image);
    if (ok && r.input_count < min_input_points) {
        const uint32_t points = r.input_count;
        free_input(r);
        r.samples = nullptr;
        return failed(status::no_ink, points == 0 ? "no ink to read" : "too little ink to read: a dot or a speck");
    }
    if (ok) {
        seed_random(r.generator, s.with.seed);
        r.shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * r.input_count));
        ok = r.shuffle_order != nullptr;
        if (!ok)
            r.error = "memory allocation error";
        // Each run of consecutive candidates from where the reading in one piece reaches it.
        int32_t at = 0;
        for (size_t k = 0; ok && k < candidates.size();) {
            size_t end = k + 1;
            while (end < candidates.size() && candidates[end] == candidates[end - 1] + 1)
                ++end;
            skip_random(r.generator, candidate_draws(r, at, candidates[k]));
            // The end of the range is exclusive, hence the + 1.
            ok = match_candidate_range(r, IMAGE_CELL, candidates[k], candidates[end - 1] + 1);
            at = candidates[end - 1] + 1;
            k = end;
        }
        free(r.shuffle_order);
        r.shuffle_order = nullptr;
    }
    // Filled only when each run was matched; on failure energies stays empty and holds no partial
    // result.
    if (ok) {
        energies.resize(candidates.size() * 9);
        for (size_t k = 0; k < candidates.size(); ++k)
            std::copy_n(r.block_energy[candidates[k] / MAX_CHAR][candidates[k] % MAX_CHAR], 9,
                        energies.data() + 9 * k);
    }
    free_input(r);
    r.samples = nullptr;
    if (!ok)
        return failed(status::internal, r.error.empty() ? "the candidates could not be matched" : r.error);
    return {};
}

// Takes the energies of the first stage, nine a candidate, and returns the character indices that
// go on to the second stage, best first.
result reader::shortlist_from_energies(const float* energies, size_t count, std::vector<int>& shortlisted)
{
    shortlisted.clear();
    state& s = *state_;
    if (!s.made)
        return s.made;
    recogniser& r = *s.core;
    // Set here because this call may come before any reading, and the ranking below works by these
    // counts.
    r.char_count = MAX_CHAR;
    r.block_count = s.blocks;
    if (!shortlist_active(r))
        return failed(status::bad_setting, "the reader reads without a shortlist");
    // The first stage as the reading in one piece matches it (recognition/driver.cpp): the
    // candidates of the first shortlist_blocks blocks and of the writer's own blocks.
    std::vector<int32_t> ids;
    // The list is built in ascending order, and the caller's energies must follow it. With 6
    // blocks, 2 of them in the first stage and own blocks from 5, it holds 0 to 123 and 310 to
    // 371: 186 candidates, so 1674 energies.
    for (int32_t n = 0; n < s.blocks * MAX_CHAR; ++n)
        if (n < r.shortlist_blocks * MAX_CHAR || n / MAX_CHAR >= r.own_from_block)
            ids.push_back(n);
    const int32_t first = static_cast<int32_t>(ids.size());
    if (energies == nullptr || count != static_cast<size_t>(9 * first))
        return failed(status::bad_input, printed("the first stage has %d energies, not %llu",
                                                 static_cast<int>(9 * first), wide(count)));
    // The energies come packed, while the core looks them up by block and character, so each group
    // of nine is spread to its own place.
    for (int32_t k = 0; k < first; ++k)
        std::copy_n(energies + 9 * k, 9, r.block_energy[ids[k] / MAX_CHAR][ids[k] % MAX_CHAR]);
    const int32_t placed = rank_candidate_list(r, ids.data(), first);
    // Characters without a candidate there follow in character order, as the reading lists them.
    std::vector<int> order(r.min_char, r.min_char + placed);
    for (int c = 0; c < MAX_CHAR; ++c)
        if (std::find(order.begin(), order.end(), c) == order.end())
            order.push_back(c);
    // Cannot lengthen the list: after the loop above it holds each of the 62 characters.
    order.resize(static_cast<size_t>(std::min<int32_t>(r.shortlist, MAX_CHAR)));
    shortlisted = std::move(order);
    return {};
}

// Reads strokes from energies computed elsewhere, for example by strokes_energies. They must
// belong to the same strokes, settings and set; only their number is checked here, 9 * 62 *
// blocks, which is 1674 for 3 blocks. The array is used during the call and not kept.
result reader::read_strokes_given(const std::vector<stroke>& strokes, const float* energies, size_t count,
                                  reading& out)
{
    out = reading();
    state& s = *state_;
    if (!s.made)
        return s.made;
    const size_t want = static_cast<size_t>(9) * MAX_CHAR * s.blocks;
    if (energies == nullptr || count != want)
        return failed(status::bad_input, printed("the energies of %d blocks are %llu floats, not %llu",
                                                 static_cast<int>(s.blocks), wide(want), wide(count)));
    double relative_size = 0, aspect_ratio = 0;
    int stroke_count = 0;
    if (result drawn = draw_strokes(s, strokes, relative_size, aspect_ratio, stroke_count); !drawn)
        return drawn;
    const plain_thinning drawn_upright(*s.core);
    return read_single(s, out, relative_size, energies, aspect_ratio, stroke_count);
}

// The legacy forms: no ink is a reading of nothing.
static bool legacy(const result& got, std::string& error)
{
    error = got.message;
    return got.ok() || got.code == status::no_ink;
}

// Takes no length, so bits must point to at least IMAGE_BYTES readable bytes; the size test of the
// other form cannot catch a shorter buffer here.
bool reader::read_image(const uint8_t* bits, reading& out, std::string& error)
{
    return legacy(read_image(bits, IMAGE_BYTES, out), error);
}

bool reader::read_pixels(const uint8_t* pixels, reading& out, std::string& error)
{
    return legacy(read_pixels(pixels, static_cast<size_t>(IMAGE_SIDE) * IMAGE_SIDE, out), error);
}

bool reader::read_strokes(const std::vector<stroke>& strokes, reading& out, std::string& error)
{
    return legacy(read_strokes(strokes, out), error);
}

// ---- A stream in pieces -----------------------------------------------------------------------

stream_position stream_survey::at(size_t k) const
{
    stream_position p;
    for (size_t i = 0; i < k && i < points.size(); ++i) {
        ++p.image;
        p.number += points[i] > 0 ? 1 : 0;
        p.draws += i < draws.size() ? draws[i] : 0;
    }
    return p;
}

result reader::survey(const uint8_t* stream, size_t size, stream_survey& out) const
{
    out = stream_survey();
    if (!state_->made)
        return state_->made;
    if (stream == nullptr && size > 0)
        return failed(status::bad_input, "no stream bytes given");
    // Uses the records and the resolved block count that the readings use, and the same upright
    // bound. With other ones the draws would not fit, and chunks started from the survey would
    // differ from a run in one piece.
    survey_stream(*state_->matched, MAX_CHAR, state_->blocks, IMAGE_SIDE, IMAGE_SIDE, stream, size,
                  out.points, out.draws, state_->with.upright);
    return {};
}

// Reads images one after another as part of a longer stream that starts at position at. On a
// failure of the core, out keeps the readings before the failing image.
result reader::read_chunk(const uint8_t* images, size_t size, const stream_position& at,
                          std::vector<reading>& out, stream_position* after,
                          const std::vector<double>* relative_sizes,
                          const std::vector<double>* aspect_ratios,
                          const std::vector<int>* stroke_counts)
{
    out.clear();
    state& s = *state_;
    if (!s.made)
        return s.made;
    if ((images == nullptr && size > 0) || size % IMAGE_BYTES != 0)
        return failed(status::bad_input,
                      printed("a chunk is whole images of %d bytes, not %llu bytes", IMAGE_BYTES, wide(size)));
    // Each image with ink is also an image, so number cannot exceed image in a position that came
    // from a survey or an earlier chunk.
    if (at.image < 0 || at.number < 0 || at.number > at.image)
        return failed(status::bad_input, "a stream position with a negative image or number, or "
                                         "more images with ink than images");
    const size_t count = size / IMAGE_BYTES;
    if (relative_sizes != nullptr && relative_sizes->size() != count)
        return failed(status::bad_input, printed("%llu relative sizes for a chunk of %llu images",
                                                 wide(relative_sizes->size()), wide(count)));
    if (aspect_ratios != nullptr && aspect_ratios->size() != count)
        return failed(status::bad_input, printed("%llu aspect ratios for a chunk of %llu images",
                                                 wide(aspect_ratios->size()), wide(count)));
    if (stroke_counts != nullptr && stroke_counts->size() != count)
        return failed(status::bad_input, printed("%llu stroke counts for a chunk of %llu images",
                                                 wide(stroke_counts->size()), wide(count)));
    recogniser& r = *s.core;
    stream_position here = at;
    for (size_t k = 0; k < count; ++k) {
        reading one;
        one.stream_index = here.image;
        memcpy(r.source_image, images + k * IMAGE_BYTES, IMAGE_BYTES);
        // The generator is set from the seed and the draw count for each image, not carried on
        // from the last one. An image's result therefore does not depend on where the stream was
        // cut.
        seed_random(r.generator, s.with.seed);
        skip_random(r.generator, here.draws);
        r.relative_size = relative_sizes != nullptr ? (*relative_sizes)[k] : 0;
        r.aspect_ratio = aspect_ratios != nullptr ? (*aspect_ratios)[k] : 0;
        // A negative stroke count is taken as 0, unknown.
        r.stroke_count = stroke_counts != nullptr ? std::max((*stroke_counts)[k], 0) : 0;
        result got = read_current(s, one, false);
        r.relative_size = 0;
        r.aspect_ratio = 0;
        r.stroke_count = 0;
        if (!got) {
            // here still names the image that failed, because it is advanced after a good reading;
            // a caller can go on from there.
            if (after != nullptr)
                *after = here;
            return got;
        }
        // A blank image moves image on but takes no number and no draws, which matches how
        // stream_survey::at counts.
        if (one.read) {
            one.image_number = here.number++;
            // read_current has cleared the records, and candidate_draws needs them to count.
            r.samples = s.matched;
            // Counts the draws of the full range of candidates, whether or not a shortlist left
            // some unmatched, so the next image starts where the survey puts it.
            here.draws += candidate_draws(r, 0, r.block_count * r.char_count);
            r.samples = nullptr;
        }
        ++here.image;
        out.push_back(std::move(one));
    }
    if (after != nullptr)
        *after = here;
    return {};
}

// ---- glyphon-batch's lines --------------------------------------------------------------------

std::string batch_lines(const reading& r, const line_format& format)
{
    if (!r.read)
        return "";
    std::string text;
    if (format.plain)
        return printed("processing image No.%d \n", static_cast<int>(r.image_number)) + "matched : ";
    text = printed("image %d stream %lld points %u\n", static_cast<int>(r.image_number),
                   static_cast<long long>(r.stream_index), r.input_points);
    if (format.energies)
        for (const candidate& k : r.candidates) {
            text += printed("%d %c", char_index(k.character), k.character);
            // The block column appears only with more than one block, so whoever parses these
            // lines must know the block count.
            if (r.blocks > 1)
                text += printed(" %d", k.block);
            for (int e = 0; e < 9; ++e)
                text += printed(" %.9g", static_cast<double>(k.energy[e]));
            text += '\n';
        }
    text += printed("top %c %c %c\n", r.best[0], r.best[1], r.best[2]);
    return text;
}

std::string batch_lines(const std::vector<reading>& readings, const line_format& format)
{
    std::string text;
    for (const reading& r : readings)
        text += batch_lines(r, format);
    return text;
}

// An empty whole gives 0, so a run without labels prints 0.0% and does not divide by zero.
static double percent(long long part, long long whole)
{
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// Scores readings against labels, one character an image of the stream. images must be the count
// of the whole stream, blank ones included, since the skipped line is the difference. With 10
// images, 8 read and 6 of those labelled, the percentages are over 6 and 2 are reported as
// skipped.
std::string batch_accuracy_lines(const std::vector<reading>& readings, const std::string& labels,
                                 int64_t images)
{
    long long scored = 0, top1 = 0, top3 = 0, folded1 = 0, folded3 = 0, processed = 0;
    for (const reading& r : readings) {
        if (!r.read)
            continue;
        ++processed;
        // The label is found by the image's place in the stream, not in the vector, so missing
        // blank images do not shift the labels. An image past the labels, or with a zero label,
        // counts as processed but is not scored.
        const int64_t s = r.stream_index;
        if (s < 0 || s >= static_cast<int64_t>(labels.size()) || labels[s] == '\0')
            continue;
        const char want = labels[s];
        ++scored;
        top1 += r.best[0] == want;
        top3 += r.best[0] == want || r.best[1] == want || r.best[2] == want;
        // Both sides go through folded_label, so characters it maps to the same value count as a
        // match in the folded figures.
        const char folded = folded_label(want);
        folded1 += folded_label(r.best[0]) == folded;
        folded3 += folded_label(r.best[0]) == folded || folded_label(r.best[1]) == folded ||
                   folded_label(r.best[2]) == folded;
    }
    return printed("accuracy: %lld images, top1 %.1f%%, top3 %.1f%%, folded top1 %.1f%%, top3 %.1f%%\n",
                   scored, percent(top1, scored), percent(top3, scored), percent(folded1, scored),
                   percent(folded3, scored)) +
           printed("skipped: %lld images\n", static_cast<long long>(images) - processed);
}

}  // namespace glyphon
