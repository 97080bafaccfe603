// Reading one drawing: the strokes become a 120 x 120 image as glyphon-stream draws pen
// trajectories, the recognition core thins it and matches and ranks every block of the sample
// set, and every character keeps its best rank sum over the blocks.
#include <chrono>
#include <cstdlib>

#include "app/pad/pad.h"
#include "decision/ranking.h"
#include "pattern/pattern.h"
#include "recognition/driver.h"
#include "recognition/state.h"

namespace {

// The search window divisor of the window program's run.
constexpr int32_t SEARCH_CELL = 4;

// The run configuration of one reading: 120 x 120 images, 62 characters, nothing drawn by the
// core (the pad draws its own views) and no run lines on standard output.
void configure_reading()
{
    image_width = IMAGE_SIDE;
    image_height = IMAGE_SIDE;
    bytes_per_row = (IMAGE_SIDE + 7) / 8;
    char_count = 62;
    main_window = nullptr;
    print_run_lines = false;
    sample_path = "the pad's samples";
}

void release_input()
{
    if (input_count != 0)
        free(input_data);
    input_data = nullptr;
    input_count = 0;
}

// Normalised input-space coordinates back on the image: (column, row).
pen_point on_image(float row, float column)
{
    return {static_cast<double>(column) * input_extent_y + input_mean_y,
            static_cast<double>(row) * input_extent_x + input_mean_x};
}

}  // namespace

uint32_t input_point_count(const trajectory& strokes)
{
    configure_reading();
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    generate_pattern(image.data());
    const uint32_t count = input_count;
    release_input();
    return count;
}

reading_result read_drawing(const trajectory& strokes, const sample_set& set, uint32_t seed)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    configure_reading();
    result.image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    generate_pattern(result.image.data());
    if (input_count == 0 || set.blocks() == 0) {
        release_input();
        return result;
    }
    for (uint32_t i = 0; i < input_count; ++i)
        result.input.push_back(on_image(input_data[i].x, input_data[i].y));

    std::string bytes = sample_set_bytes(set);
    FILE* samples = fmemopen(bytes.data(), bytes.size(), "rb");
    shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
    if (samples == nullptr || shuffle_order == nullptr) {
        if (samples != nullptr)
            fclose(samples);
        free(shuffle_order);
        release_input();
        return result;
    }
    int32_t best_rank[62];
    int best_block[62] = {};
    std::vector<pen_point> best_shape[62];
    std::vector<pen_point> shape[62];
    for (int32_t c = 0; c < 62; ++c)
        best_rank[c] = INT32_MAX;
    for (int block = 0; block < set.blocks(); ++block) {
        // Each block from the same seed: a block ranks the same alone or among others.
        srand(seed);
        for (int32_t c = 0; c < 62; ++c) {
            match_character(samples, c, SEARCH_CELL);
            shape[c].clear();
            if (char_energy[c][0] != 10000.0f)
                for (int32_t j = 0; j < sample_count; ++j)
                    shape[c].push_back(on_image(sample_point[j].tx, sample_point[j].ty));
        }
        rank_candidates();
        for (int32_t c = 0; c < 62; ++c)
            if (total_rank[c] < best_rank[c]) {
                best_rank[c] = total_rank[c];
                best_block[c] = block;
                best_shape[c] = shape[c];
            }
    }
    fclose(samples);
    free(shuffle_order);
    shuffle_order = nullptr;
    release_input();

    // The three smallest rank sums; of equal sums the earlier character first, as the ranking
    // of one block orders them.
    bool taken[62] = {};
    for (int place = 0; place < 3; ++place) {
        int chosen = -1;
        for (int c = 0; c < 62; ++c)
            if (!taken[c] && (chosen < 0 || best_rank[c] < best_rank[chosen]))
                chosen = c;
        taken[chosen] = true;
        result.best[place] = char_table[chosen];
        result.rank_sum[place] = best_rank[chosen];
        if (place == 0) {
            result.best_block = best_block[chosen];
            result.bent = best_shape[chosen];
        }
    }
    result.read = true;
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}
