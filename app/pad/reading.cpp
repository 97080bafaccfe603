// Reading one drawing: the strokes become a 120 x 120 image as glyphon-stream draws pen
// trajectories, and the recognition core thins it, matches it against the blocks of the sample
// file and ranks the candidates (recognise_image); the best one is trained again to show it
// bent onto the input points (train_result).
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/pad/pad.h"
#include "pattern/pattern.h"
#include "recognition/driver.h"
#include "recognition/random.h"
#include "recognition/state.h"

namespace {

unsigned char image_buffer[IMAGE_BYTES];   // source_image of every reading

// The configuration of a reading: 120 x 120 images, nothing drawn by the core (the pad draws
// its own views) and no run lines on standard output.
void configure_reading()
{
    image_width = IMAGE_SIDE;
    image_height = IMAGE_SIDE;
    bytes_per_row = (IMAGE_SIDE + 7) / 8;
    source_image = image_buffer;
    main_window = nullptr;
    print_run_lines = false;
}

// Normalised input-space coordinates back on the image: (column, row).
pen_point on_image(float row, float column)
{
    return {static_cast<double>(column) * input_extent_y + input_mean_y,
            static_cast<double>(row) * input_extent_x + input_mean_x};
}

// The current input of the state: recognise_image keeps its input points until its next call.
struct input_state {
    uint32_t count;
    InputPoint* data;
    float mean_x, mean_y;
    int32_t min_x, max_x, min_y, max_y, extent_x, extent_y;
};

input_state current_input()
{
    return {input_count,   input_data,  input_mean_x, input_mean_y,   input_min_x,
            input_max_x,   input_min_y, input_max_y,  input_extent_x, input_extent_y};
}

void restore_input(const input_state& s)
{
    input_count = s.count;
    input_data = s.data;
    input_mean_x = s.mean_x;
    input_mean_y = s.mean_y;
    input_min_x = s.min_x;
    input_max_x = s.max_x;
    input_min_y = s.min_y;
    input_max_y = s.max_y;
    input_extent_x = s.extent_x;
    input_extent_y = s.extent_y;
}

}  // namespace

uint32_t input_point_count(const trajectory& strokes)
{
    configure_reading();
    const input_state kept = current_input();
    const std::vector<uint8_t> image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    generate_pattern(image.data());
    const uint32_t count = input_count;
    if (count != 0)
        free(input_data);
    restore_input(kept);
    return count;
}

reading_result read_drawing(const trajectory& strokes, const std::string& sample_file,
                            int32_t blocks, uint32_t seed)
{
    const auto start = std::chrono::steady_clock::now();
    reading_result result;
    configure_reading();
    result.image = render_trajectory(strokes, STREAM_PEN, STREAM_SIZE);
    memcpy(image_buffer, result.image.data(), IMAGE_BYTES);
    // Every reading from the same seed: the same drawing reads the same.
    seed_random(seed);
    if (recognise_image(sample_file.c_str(), blocks) == 0)
        return result;
    for (uint32_t i = 0; i < input_count; ++i)
        result.input.push_back(on_image(input_data[i].x, input_data[i].y));
    for (int place = 0; place < 3; ++place) {
        result.best[place] = char_table[min_char[place]];
        result.rank_sum[place] = min_rank[place];
    }
    result.best_block = min_block[0];
    result.read = true;
    // The best sample bent: trained again from the generator state that gave its energies.
    train_result(0);
    for (int32_t j = 0; j < sample_count; ++j)
        result.bent.push_back(on_image(sample_point[j].tx, sample_point[j].ty));
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
}
