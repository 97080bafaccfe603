// The library's public interface (include/glyphon/glyphon.h) over the recognition core: a
// sample set read once by the core's reader, and a reader that holds one recogniser and runs
// the steps of a reading as the pad does (recognise_image over the set's blocks).
#include "glyphon/glyphon.h"

#include <cmath>
#include <cstring>
#include <variant>

#include "decision/vote.h"

#include "pen/render.h"
#include "pen/trajectory.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
#include "recognition/state.h"

namespace glyphon {

static_assert(image_side == IMAGE_SIDE && image_bytes == IMAGE_BYTES);

samples::samples() : set_(new sample_set) {}
samples::~samples() = default;
samples::samples(samples&&) noexcept = default;
samples& samples::operator=(samples&&) noexcept = default;

int samples::blocks() const
{
    return set_->whole_blocks;
}

int samples::records() const
{
    return set_->records();
}

// A set that serves a one-block reading (the first block sound and not empty); the line is the
// one glyphon-batch prints for the file.
static bool usable(const sample_set& set, std::string& error)
{
    int32_t matched = 0;
    if (!check_samples(set, MAX_CHAR, 1, &matched, error)) {
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    return true;
}

bool load_samples(const std::string& path, samples& set, std::string& error)
{
    sample_set read;
    if (!read_sample_set(path.c_str(), read, error)) {
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    if (!usable(read, error))
        return false;
    *set.set_ = std::move(read);
    return true;
}

bool parse_samples(const void* bytes, size_t size, const std::string& name, samples& set,
                   std::string& error)
{
    sample_set read;
    parse_sample_set(static_cast<const unsigned char*>(bytes), size, name.c_str(), read);
    if (!usable(read, error))
        return false;
    *set.set_ = std::move(read);
    return true;
}

bool accurate_settings(const std::string& sample_path, settings& with, std::string& error)
{
    std::string path = sample_path + ".params";
    const size_t dot = sample_path.rfind('.'), slash = sample_path.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        sample_path.substr(dot) == ".pos")
        path = sample_path.substr(0, dot) + ".params";
    decision_params_result read = read_decision_params(path);
    if (const decision_params_error* bad = std::get_if<decision_params_error>(&read)) {
        error = bad->message;
        return false;
    }
    const decision_params& got = std::get<decision_params>(read);
    with.blocks = 0;
    with.vote = got.vote;
    with.shortlist = got.shortlist;
    with.sizes = case_rule();
    with.sizes.by_height = got.case_rule.measure == size_measure::height;
    with.sizes.margin = got.case_rule.margin;
    with.sizes.groups = got.case_rule.groups;
    for (const case_size_model& m : got.case_rule.models)
        with.sizes.models.push_back({m.character, m.mean, m.sd});
    return true;
}

double ink_size_of(const case_rule& rule, double width, double height)
{
    return ink_size(rule.by_height ? size_measure::height : size_measure::side, width, height);
}

reader::reader(const samples& set, const settings& with)
    : set_(set), with_(with), state_(new recogniser), rule_(new case_rule_params)
{
    rule_->measure = with.sizes.by_height ? size_measure::height : size_measure::side;
    rule_->margin = with.sizes.margin;
    rule_->groups = with.sizes.groups;
    for (const size_model& m : with.sizes.models)
        rule_->models.push_back({m.character, m.mean, m.sd});
    recogniser& r = *state_;
    set_image_size(r, IMAGE_SIDE, IMAGE_SIDE);
    r.source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
    r.main_window = nullptr;
    r.print_run_lines = false;
}

reader::~reader() = default;

bool reader::read(reading& result, std::string& error)
{
    recogniser& r = *state_;
    result = reading();
    if (r.source_image == nullptr) {
        error = "memory allocation error";
        return false;
    }
    // Every reading from the seed, as a run of one image.
    seed_random(r.generator, with_.seed);
    r.vote = with_.vote;
    r.shortlist = with_.shortlist;
    r.case_rule = with_.sizes.groups.empty() ? nullptr : rule_.get();
    r.relative_size = relative_size_;
    relative_size_ = 0;
    uint32_t points = 0;
    const bool ok = recognise_image(r, *set_.set_, with_.blocks, &points, with_.threads);
    r.samples = nullptr;
    if (!ok) {
        error = r.error;
        if (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    result.input_points = points;
    result.relative_size = r.relative_size;
    if (points == 0)
        return true;
    result.read = true;
    for (int p = 0; p < 3; ++p) {
        result.best[p] = char_table[r.min_char[p]];
        result.rank_sum[p] = r.min_rank[p];
        result.block[p] = r.min_block[p];
    }
    if (with_.energies)
        for (int32_t b = 0; b < r.block_count; ++b)
            for (int32_t c = 0; c < r.char_count; ++c) {
                if (!r.candidate_matched[b * r.char_count + c])
                    continue;
                candidate k;
                k.character = char_table[c];
                k.block = b;
                memcpy(k.energy, r.block_energy[b][c], sizeof k.energy);
                result.candidates.push_back(k);
            }
    return true;
}

bool reader::read_image(const uint8_t* bits, reading& result, std::string& error)
{
    memcpy(state_->source_image, bits, IMAGE_BYTES);
    return read(result, error);
}

bool reader::read_pixels(const uint8_t* pixels, reading& result, std::string& error)
{
    unsigned char* image = state_->source_image;
    memset(image, 0, IMAGE_BYTES);
    for (int row = 0; row < IMAGE_SIDE; ++row)
        for (int c = 0; c < IMAGE_SIDE; ++c)
            if (pixels[row * IMAGE_SIDE + c] != 0)
                image[row * (IMAGE_SIDE / 8) + c / 8] |= static_cast<unsigned char>(0x80 >> (c % 8));
    return read(result, error);
}

bool reader::read_strokes(const std::vector<stroke>& strokes, reading& result, std::string& error)
{
    trajectory pen;
    for (const stroke& s : strokes) {
        pen_stroke line;
        for (const point& p : s) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > PEN_COORDINATE_LIMIT ||
                std::fabs(p.y) > PEN_COORDINATE_LIMIT) {
                error = "a stroke point is not finite or beyond the coordinate limit";
                result = reading();
                return false;
            }
            line.push_back({p.x, p.y});
        }
        if (!line.empty())
            pen.push_back(std::move(line));
    }
    if (with_.writer_size > 0 && !pen.empty()) {
        const ink_extent extent = trajectory_extent(pen);
        relative_size_ = ink_size_of(with_.sizes, extent.width, extent.height) / with_.writer_size;
    }
    const std::vector<uint8_t> image = render_trajectory(pen, STREAM_PEN, STREAM_SIZE);
    memcpy(state_->source_image, image.data(), IMAGE_BYTES);
    return read(result, error);
}

}  // namespace glyphon
