// Reading one drawing: the strokes become a 120 x 120 image as glyphon-stream draws pen
// trajectories, and the recognition core thins it, matches it against the blocks of the sample
// set and ranks the candidates (recognise_image); the best one is trained again to show it
// bent onto the input points (train_result).
//
// read_drawing below is the one place where the pad meets the reading: the library's reader
// checks the request (reader::check: every setting in its range, the set serving the blocks
// asked for) and its rule of too little ink is the pad's; the core then reads, as the reader
// does, keeping what the pad shows that the reader does not give (the input points' places,
// the best sample bent, the votes, the writer's own blocks weighed in the vote).
#include "pad/reading.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pattern/pattern.h"
#include "pen/render.h"
#include "pen/sample_writer.h"
#include "recognition/driver.h"
#include "recognition/random.h"
#include "recognition/state.h"

namespace {

// A recogniser for 120 x 120 images that draws nothing (the pad draws its own views) and
// prints no run lines.
std::unique_ptr<recogniser> image_recogniser()
{
    std::unique_ptr<recogniser> r(new recogniser);
    set_image_size(*r, IMAGE_SIDE, IMAGE_SIDE);
    r->source_image = static_cast<unsigned char*>(calloc(IMAGE_BYTES, 1));
    r->main_window = nullptr;
    r->print_run_lines = false;
    return r;
}

// The pad's reader: made at the first reading and kept, for what its stages remember of the
// samples from one reading to the next.
recogniser& reader()
{
    static std::unique_ptr<recogniser> r = image_recogniser();
    return *r;
}

// Normalised input-space coordinates back on the image: (column, row).
pen_point on_image(const recogniser& r, float row, float column)
{
    return {static_cast<double>(column) * r.input_extent_y + r.input_mean_y,
            static_cast<double>(row) * r.input_extent_x + r.input_mean_x};
}

// The request's settings as the library's reader takes them, for its check.
glyphon::settings reader_settings(const reading_request& request)
{
    glyphon::settings with;
    with.seed = request.seed;
    with.threads = request.threads;
    with.blocks = request.blocks;
    with.vote = request.setup.vote;
    with.shortlist = request.setup.shortlist;
    if (request.setup.case_rule) {
        const case_rule_params& rule = *request.setup.case_rule;
        with.sizes.by_height = rule.measure == size_measure::height;
        with.sizes.margin = rule.margin;
        with.sizes.groups = rule.groups;
        for (const case_size_model& m : rule.models)
            with.sizes.models.push_back({m.character, m.mean, m.sd});
    }
    return with;
}

// The reader's one line, with a capital and a full stop, for the status line.
std::string as_sentence(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '.'))
        line.pop_back();
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line + ".";
}

// The votes behind the three shown, as decide_candidates counted them (decision/vote.h): the
// candidate at place p of the ranking gives its character (k - p) times its weight.
void count_votes(const recogniser& r, reading_result& result)
{
    const int32_t listed = r.block_count * r.char_count;
    for (int32_t p = 0; p < r.vote && p < listed; ++p) {
        const int32_t n = r.by_rank[p];
        const char c = char_table[n % r.char_count];
        const int weight = n / r.char_count >= r.own_from_block ? r.own_weight : 1;
        for (int place = 0; place < 3; ++place)
            if (result.best[place] == c)
                result.votes[place] += static_cast<int64_t>(r.vote - p) * weight;
    }
}

const char* const TOO_LITTLE_INK = "Too little ink to read: a dot or a speck.";

}  // namespace

std::shared_ptr<const reading_samples> make_reading_samples(record_set records, int32_t own_from_block,
                                                            std::string name)
{
    auto made = std::make_shared<reading_samples>();
    made->records = std::move(records);
    made->own_from_block = own_from_block;
    made->name = std::move(name);
    const std::string bytes = sample_file_bytes(made->records.records);
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "the samples",
                     made->core);
    (void)glyphon::samples::parse(bytes.data(), bytes.size(), made->name.empty() ? "the samples" : made->name,
                                  made->checked);
    return made;
}

uint32_t input_point_count(const trajectory& strokes)
{
    std::unique_ptr<recogniser> r = image_recogniser();
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    if (!thin_pattern(*r, image.data()))
        return 0;
    return r->input_count;
}

reading_result read_drawing(const reading_request& request)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    result.strokes = request.strokes.size();
    result.message = TOO_LITTLE_INK;
    if (request.samples == nullptr) {
        result.outcome = reading_outcome::failed;
        result.message = "No samples to read with.";
        return result;
    }
    // Checked as the library's reader checks it when it is made: one line for what it refuses.
    const glyphon::result checked = glyphon::reader::check(request.samples->checked, reader_settings(request));
    if (!checked.ok()) {
        result.outcome = reading_outcome::failed;
        result.message = as_sentence(checked.message);
        return result;
    }
    result.image = render_trajectory(request.strokes, STREAM_PEN, STREAM_SIZE);
    // Too little ink, by the reader's rule: too small beside the writer's drawings, or too few
    // points after thinning (a dot, a speck).
    if (request.setup.relative_size > 0 && request.setup.relative_size < glyphon::min_relative_size)
        return result;
    if (request.strokes.empty() || input_point_count(request.strokes) < glyphon::min_input_points)
        return result;
    const reading_setup& setup = request.setup;
    recogniser& r = reader();
    r.vote = setup.vote;
    r.shortlist = setup.shortlist;
    r.own_from_block = request.samples->own_from_block;
    r.own_weight = setup.own_weight;
    // The request's own copy, alive for the whole reading.
    r.case_rule = setup.case_rule ? &*setup.case_rule : nullptr;
    r.relative_size = setup.relative_size;
    r.error.clear();
    memcpy(r.source_image, result.image.data(), IMAGE_BYTES);
    // Every reading from the same seed: the same drawing reads the same.
    seed_random(r.generator, request.seed);
    uint32_t points = 0;
    const bool recognised = recognise_image(r, request.samples->core, request.blocks, &points,
                                            request.threads);
    r.case_rule = nullptr;
    if (!recognised) {
        result.outcome = reading_outcome::failed;
        result.message = as_sentence(r.error.empty() ? std::string("the samples cannot be read with") : r.error);
        r.samples = nullptr;
        return result;
    }
    if (points == 0) {
        r.samples = nullptr;
        return result;
    }
    for (uint32_t i = 0; i < r.input_count; ++i)
        result.input.push_back(on_image(r, r.input_data[i].x, r.input_data[i].y));
    for (int place = 0; place < 3; ++place) {
        result.best[place] = char_table[r.min_char[place]];
        result.rank_sum[place] = r.min_rank[place];
    }
    result.vote = setup.vote;
    if (setup.vote > 1) {
        count_votes(r, result);
        result.resized = result.votes[0] < result.votes[1];
    }
    result.best_block = r.min_block[0];
    result.best_is_own = result.best_block >= request.samples->own_from_block;
    result.outcome = reading_outcome::read;
    result.read = true;
    result.message.clear();
    // The best sample bent: trained again from the generator state that gave its energies.
    if (train_result(r, 0))
        for (int32_t j = 0; j < r.sample_count; ++j)
            result.bent.push_back(on_image(r, r.sample_point[j].tx, r.sample_point[j].ty));
    r.samples = nullptr;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}

reading_result read_drawing(const trajectory& strokes, const record_set& set, int32_t blocks,
                            uint32_t seed, int threads, const reading_setup& setup)
{
    reading_request request;
    request.strokes = strokes;
    request.samples = make_reading_samples(set, set.blocks(), "");
    request.blocks = blocks;
    request.seed = seed;
    request.threads = threads;
    request.setup = setup;
    return read_drawing(request);
}
