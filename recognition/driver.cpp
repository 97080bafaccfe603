// The run driver: opens the two files, sets the run configuration, and walks images and
// characters, calling each stage in the order of the flow described in state.h.
#include "recognition/driver.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "decision/prototypes.h"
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

// Reads the next image of the stream into source_image and thins it, or takes its input points
// from pattern_hook when the images were thinned ahead of time.
static void next_image(FILE* image_stream)
{
    ++stream_index;
    read_image(image_stream, source_image);
    if (pattern_hook == nullptr) {
        generate_pattern(source_image);
        return;
    }
    pattern_hook();
    if (input_count != 0)
        draw_pattern(source_image);
}

// The stream is over at its end, and also after a read error.
static bool stream_over(FILE* image_stream)
{
    return feof(image_stream) || ferror(image_stream);
}

bool point_filter_passes(int32_t count, uint32_t inputs)
{
    // Integer quotient of the counts, the sample's taken as unsigned: matched exactly when
    // inputs <= count < 5 * inputs.
    const float point_ratio = static_cast<float>(static_cast<uint32_t>(count) / inputs);
    return !(point_ratio < 0.5f || point_ratio > 4.5f);
}

// The nine energies of character c for the current image, or 10000.0 nine times when the
// point-count filter does not let it through, into char_energy[c] and block_energy[block][c].
// The generator as the training found it is kept in candidate_generator[block][c]. With given
// not null, the nine energies are given[0 .. 8] instead (the record still read and drawn).
static void match_character(FILE* sample_stream, int32_t block, int32_t c, int32_t cell,
                            const float* given)
{
    sample_char = c;
    sample_block = block;
    read_sample(sample_stream);
    draw_sample_thumbnail();
    draw_sample_large();
    compute_sample_statistics(cell);
    if (given != nullptr) {
        for (int e = 0; e < 9; ++e)
            block_energy[block][c][e] = char_energy[c][e] = given[e];
        return;
    }
    if (!point_filter_passes(sample_count, input_count)) {
        for (int e = 0; e < 9; ++e)
            block_energy[block][c][e] = char_energy[c][e] = 10000.0f;
        return;
    }
    normalize_sample();
    candidate_generator[block][c] = generator;
    train_sample();
    check_energy_global1(&char_energy[c][0], &char_energy[c][1], &char_energy[c][2]);
    check_energy_local(&char_energy[c][3], &char_energy[c][4], &char_energy[c][5]);
    check_energy_topology(&char_energy[c][6], &char_energy[c][7], &char_energy[c][8]);
    for (int e = 0; e < 9; ++e)
        block_energy[block][c][e] = char_energy[c][e];
}

void match_candidates(FILE* sample_stream, int32_t cell, const float* energies)
{
    if (energies != nullptr && main_window == nullptr) {
        // Nothing to draw and nothing to measure: the records need not be read.
        for (int32_t b = 0; b < block_count; ++b)
            for (int32_t c = 0; c < char_count; ++c)
                for (int e = 0; e < 9; ++e)
                    block_energy[b][c][e] = char_energy[c][e] = energies[9 * (b * char_count + c) + e];
        return;
    }
    rewind(sample_stream);
    for (int32_t b = 0; b < block_count; ++b) {
        if (b > 0)
            fseek(sample_stream, record_offset[b][0], SEEK_SET);
        for (int32_t c = 0; c < char_count; ++c)
            match_character(sample_stream, b, c, cell,
                            energies != nullptr ? energies + 9 * (b * char_count + c) : nullptr);
    }
}

// Matches the current input against every candidate (or takes its energies from energies_hook)
// and ranks them: one block by the one-sample ranking, several by rank_prototypes. Calls the
// two observers around the ranking.
static void match_image(FILE* sample_stream, int32_t cell)
{
    shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
    if (shuffle_order == nullptr)
        fatal("memory allocation error in main\n");
    match_candidates(sample_stream, cell, energies_hook != nullptr ? energies_hook() : nullptr);
    if (after_match_hook != nullptr)
        after_match_hook();
    if (block_count == 1) {
        rank_candidates();
        for (int32_t k = 0; k < char_count; ++k)
            min_block[k] = 0;
    } else {
        rank_prototypes();
    }
    if (print_run_lines)
        fflush(stdout);
    if (after_rank_hook != nullptr)
        after_rank_hook();
    free(shuffle_order);
    shuffle_order = nullptr;
}

void choose_blocks(FILE* sample_stream)
{
    block_count = 1;
    if (prototype_count == 1)
        return;
    const int32_t whole = scan_sample_blocks(sample_stream);
    if (prototype_count == 0 && whole > MAX_BLOCK)
        fatalf("sample file %s holds more than %d blocks of %d samples, the most a run matches\n",
               sample_path, MAX_BLOCK, MAX_CHAR);
    if (whole < 1 || prototype_count > whole)
        fatalf("sample file %s holds %d whole blocks of %d samples, %d asked for\n", sample_path,
               whole, MAX_CHAR, prototype_count == 0 ? 1 : prototype_count);
    block_count = prototype_count == 0 ? whole : prototype_count;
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
        seed_random(static_cast<uint32_t>(time(nullptr)));
    else if (seed_mode == SEED_ONCE)
        seed_random(seed_value);
    main_window = window;
    char_count = characters;
    sample_path = sample_file;
    FILE* sample_stream = open_data_file(sample_file, "rb");
    choose_blocks(sample_stream);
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
        if (print_run_lines) {
            printf("processing image No.%d \n", image_number);
            fflush(stdout);
        }
        match_image(sample_stream, cell);

        ++image_number;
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

// ---- One image at a time ----------------------------------------------------------------------

static std::string image_sample_file;   // the sample file of the last recognise_image
static bool input_kept = false;         // input_data of the last recognise_image is still held

int32_t count_sample_blocks(const char* path)
{
    FILE* stream = fopen(path, "rb");
    struct stat info;
    if (stream == nullptr)
        return -1;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        fclose(stream);
        return -1;
    }
    const int32_t whole = scan_sample_blocks(stream);
    fclose(stream);
    return whole;
}

uint32_t recognise_image(const char* sample_file, int32_t blocks)
{
    if (input_kept)
        free(input_data);
    input_kept = false;
    char_count = MAX_CHAR;
    generate_pattern(source_image);
    if (input_count == 0)
        return 0;
    input_kept = true;
    image_sample_file = sample_file;
    sample_path = image_sample_file.c_str();
    prototype_count = blocks;
    FILE* sample_stream = open_data_file(sample_path, "rb");
    choose_blocks(sample_stream);
    if (block_count == 1)
        scan_sample_blocks(sample_stream);   // record_offset for train_result
    match_image(sample_stream, IMAGE_CELL);
    fclose(sample_stream);
    return input_count;
}

void train_result(int32_t place)
{
    const int32_t b = min_block[place];
    const int32_t c = min_char[place];
    FILE* sample_stream = open_data_file(sample_path, "rb");
    fseek(sample_stream, record_offset[b][c], SEEK_SET);
    sample_char = c;
    sample_block = b;
    read_sample(sample_stream);
    fclose(sample_stream);
    compute_sample_statistics(IMAGE_CELL);
    normalize_sample();
    const random_state kept = generator;
    generator = candidate_generator[b][c];
    shuffle_order = static_cast<int32_t*>(malloc(sizeof(int32_t) * input_count));
    if (shuffle_order == nullptr)
        fatal("memory allocation error in main\n");
    train_sample();
    free(shuffle_order);
    shuffle_order = nullptr;
    generator = kept;
}
