// Sample file reading and sample preparation: sample_point and the sample statistics of
// state.h. The driver rewinds the file for every processed image and reads it record by record.
#include "recognition/sample_file.h"

#include "recognition/fatal.h"
#include "recognition/state.h"

int32_t read_word(FILE* stream)
{
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
        int byte = getc(stream);
        word |= static_cast<uint32_t>(byte & 0xFF) << (8 * k);
    }
    if (feof(stream) || ferror(stream))
        return -1;
    return static_cast<int32_t>(word);
}

static char sample_label()
{
    return (sample_char >= 0 && sample_char < MAX_CHAR) ? char_table[sample_char] : '?';
}

void read_sample(FILE* stream)
{
    sample_max_x = 0;
    sample_max_y = 0;
    sample_min_x = 10000;
    sample_min_y = 10000;
    sample_mean_x = 0.0f;
    sample_mean_y = 0.0f;

    sample_count = read_word(stream);
    if (sample_count > MAX_POINT)
        fatalf("bad sample file %s: record %d ('%c') has %d points, more than %d\n", sample_path,
               sample_char, sample_label(), sample_count, MAX_POINT);

    for (int32_t i = 0; i < sample_count; ++i) {
        int32_t x = read_word(stream);
        int32_t y = read_word(stream);
        if (x < 0 || x >= SAMPLE_GRID || y < 0 || y >= SAMPLE_GRID) {
            if (feof(stream) || ferror(stream))
                fatalf("bad sample file %s: record %d ('%c') ends after %d of its %d points\n",
                       sample_path, sample_char, sample_label(), i, sample_count);
            fatalf("bad sample file %s: record %d ('%c') point %d at (%d, %d) is outside the "
                   "300 x 300 grid\n",
                   sample_path, sample_char, sample_label(), i, x, y);
        }
        sample_mean_x = static_cast<float>(static_cast<double>(sample_mean_x) + x);
        sample_mean_y = static_cast<float>(static_cast<double>(sample_mean_y) + y);
        sample_point[i].x = x;
        sample_point[i].y = y;
        if (x > sample_max_x) sample_max_x = x;
        if (x < sample_min_x) sample_min_x = x;
        if (y > sample_max_y) sample_max_y = y;
        if (y < sample_min_y) sample_min_y = y;
    }
}

void compute_sample_statistics(int32_t cell)
{
    sample_mean_x = static_cast<float>(static_cast<double>(sample_mean_x) / sample_count);
    sample_mean_y = static_cast<float>(static_cast<double>(sample_mean_y) / sample_count);
    sample_extent_x = sample_max_x - sample_min_x + 1;
    sample_extent_y = sample_max_y - sample_min_y + 1;
    search_x = sample_extent_x / cell + 1;
    search_y = sample_extent_y / cell + 1;
}

void normalize_sample()
{
    for (int32_t i = 0; i < sample_count; ++i) {
        SamplePoint& p = sample_point[i];
        p.tx = static_cast<float>((static_cast<double>(p.x) - static_cast<double>(sample_mean_x)) /
                                  static_cast<double>(sample_extent_x));
        p.ty = static_cast<float>((static_cast<double>(p.y) - static_cast<double>(sample_mean_y)) /
                                  static_cast<double>(sample_extent_y));
    }
}

int32_t scan_sample_blocks(FILE* stream)
{
    long size = -1;
    if (fseek(stream, 0, SEEK_END) == 0)
        size = ftell(stream);
    rewind(stream);
    int32_t blocks = 0;
    long at = 0;
    while (blocks <= MAX_BLOCK) {
        for (int32_t c = 0; c < MAX_CHAR; ++c) {
            if (fseek(stream, at, SEEK_SET) != 0) {
                rewind(stream);
                return blocks;
            }
            const int32_t count = read_word(stream);
            const long end = at + 4 + 8L * count;
            if (count < 0 || count > MAX_POINT || end > size) {
                rewind(stream);
                return blocks;
            }
            if (blocks < MAX_BLOCK)
                record_offset[blocks][c] = at;
            at = end;
        }
        ++blocks;
    }
    rewind(stream);
    return blocks;
}
