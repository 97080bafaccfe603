// The run driver: opens the two files, sets the run configuration, and walks images and
// characters, calling each stage in the order of the flow described in state.h.
#include "recognition/driver.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "decision/ranking.h"
#include "display/display.h"
#include "energy/energy.h"
#include "matching/matching.h"
#include "pattern/pattern.h"
#include "platform/draw.h"
#include "recognition/fatal.h"
#include "recognition/image_stream.h"
#include "recognition/sample_file.h"

FILE* open_data_file(const char* path, const char* mode)
{
    FILE* stream = fopen(path, mode);
    struct stat info;
    if (stream != nullptr && fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(stream);
        stream = nullptr;
    }
    if (stream == nullptr)
        fatalf("cannot open file %s\n", path);
    return stream;
}

// Reads the next image of the stream into source_image and thins it.
static void next_image(FILE* image_stream)
{
    ++stream_index;
    read_image(image_stream, source_image);
    generate_pattern(source_image);
}

// The stream is over at its end, and also after a read error.
static bool stream_over(FILE* image_stream)
{
    return feof(image_stream) || ferror(image_stream);
}

void match_character(FILE* sample_stream, int32_t c, int32_t cell)
{
    sample_char = c;
    read_sample(sample_stream);
    draw_sample_thumbnail();
    draw_sample_large();
    compute_sample_statistics(cell);

    // Integer quotient of the counts, the sample's taken as unsigned: matched exactly when
    // input_count <= sample_count < 5 * input_count.
    const float point_ratio = static_cast<float>(static_cast<uint32_t>(sample_count) / input_count);
    if (point_ratio < 0.5f || point_ratio > 4.5f) {
        for (int e = 0; e < 9; ++e)
            char_energy[c][e] = 10000.0f;
        return;
    }
    normalize_sample();
    train_sample();
    check_energy_global1(&char_energy[c][0], &char_energy[c][1], &char_energy[c][2]);
    check_energy_local(&char_energy[c][3], &char_energy[c][4], &char_energy[c][5]);
    check_energy_topology(&char_energy[c][6], &char_energy[c][7], &char_energy[c][8]);
}

int32_t run_recognition(platform_window* window, const char* sample_file, int32_t characters,
                        const char* image_path, int32_t width, int32_t height,
                        const char* output_path, int32_t cell)
{
    (void)output_path;
    if (characters < 3 || characters > MAX_CHAR)
        fatalf("run_recognition: %d characters asked for, the run needs 3 to %d\n", characters,
               MAX_CHAR);
    if (cell < 1)
        fatalf("run_recognition: cell %d, the search window divisor must be at least 1\n", cell);

    if (seed_mode == SEED_FROM_CLOCK)
        srand(static_cast<unsigned>(time(nullptr)));
    else if (seed_mode == SEED_ONCE)
        srand(seed_value);
    main_window = window;
    char_count = characters;
    sample_path = sample_file;
    FILE* sample_stream = open_data_file(sample_file, "rb");
    image_width = width;
    image_height = height;
    bytes_per_row = width / 8 + (width % 8 != 0 ? 1 : 0);
    source_image = static_cast<unsigned char*>(calloc(static_cast<size_t>(bytes_per_row) * image_height, 1));
    if (source_image == nullptr)
        fatal("memory allocation error in main : source_image\n");
    FILE* image_stream = open_data_file(image_path, "rb");
    platform_pause(500);
    draw_headings();

    stream_index = -1;
    next_image(image_stream);
    image_number = 0;
    while (!stream_over(image_stream)) {
        if (input_count == 0) {
            next_image(image_stream);
            continue;
        }
        if (match_stride > 1 && stream_index % match_stride != match_offset) {
            // Another worker's image: numbered as if it were matched here.
            ++image_number;
            free(input_data);
            next_image(image_stream);
            continue;
        }
        if (print_run_lines) {
            printf("processing image No.%d \n", image_number);
            fflush(stdout);
        }
        shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
        if (shuffle_order == nullptr)
            fatal("memory allocation error in main\n");
        rewind(sample_stream);
        if (seed_mode == SEED_PER_IMAGE)
            srand(static_cast<unsigned>(seed_value + static_cast<uint32_t>(stream_index)));

        for (int32_t c = 0; c < char_count; ++c)
            match_character(sample_stream, c, cell);
        if (after_match_hook != nullptr)
            after_match_hook();
        rank_candidates();
        if (print_run_lines)
            fflush(stdout);
        if (after_rank_hook != nullptr)
            after_rank_hook();

        ++image_number;
        free(shuffle_order);
        free(input_data);
        next_image(image_stream);
    }

    if (input_count != 0)
        free(input_data);
    free(source_image);
    fclose(sample_stream);
    fclose(image_stream);
    return 0;
}
