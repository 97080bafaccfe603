// Reading one drawing: the strokes become a 120 x 120 image as glyphon-stream draws pen
// trajectories, and the recognition core thins it, matches it against the blocks of the sample
// set and ranks the candidates (recognise_image); the best one is trained again to show it
// bent onto the input points (train_result).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/pad/pad.h"
#include "pattern/pattern.h"
#include "recognition/driver.h"
#include "recognition/random.h"
#include "recognition/sample_file.h"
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

// The set as the core reads it, from the records' bytes (pen/sample_writer.h).
sample_set core_samples(const record_set& set)
{
    const std::string bytes = sample_file_bytes(set.records);
    sample_set core;
    parse_sample_set(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "the samples", core);
    return core;
}

}  // namespace

uint32_t input_point_count(const trajectory& strokes)
{
    std::unique_ptr<recogniser> r = image_recogniser();
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    if (!thin_pattern(*r, image.data()))
        return 0;
    return r->input_count;
}

reading_result read_drawing(const trajectory& strokes, const record_set& set, int32_t blocks,
                            uint32_t seed, int threads, const reading_setup& setup)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    result.strokes = strokes.size();
    recogniser& r = reader();
    r.vote = setup.vote;
    r.shortlist = setup.shortlist;
    r.own_from_block = setup.own_from_block;
    r.own_weight = setup.own_weight;
    r.case_rule = setup.case_rule;
    r.relative_size = setup.relative_size;
    const sample_set samples = core_samples(set);
    result.image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    memcpy(r.source_image, result.image.data(), IMAGE_BYTES);
    // Every reading from the same seed: the same drawing reads the same.
    seed_random(r.generator, seed);
    uint32_t points = 0;
    if (!recognise_image(r, samples, blocks, &points, threads) || points == 0)
        return result;
    for (uint32_t i = 0; i < r.input_count; ++i)
        result.input.push_back(on_image(r, r.input_data[i].x, r.input_data[i].y));
    for (int place = 0; place < 3; ++place) {
        result.best[place] = char_table[r.min_char[place]];
        result.rank_sum[place] = r.min_rank[place];
    }
    result.best_block = r.min_block[0];
    result.read = true;
    // The best sample bent: trained again from the generator state that gave its energies.
    if (train_result(r, 0))
        for (int32_t j = 0; j < r.sample_count; ++j)
            result.bent.push_back(on_image(r, r.sample_point[j].tx, r.sample_point[j].ty));
    r.samples = nullptr;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}
