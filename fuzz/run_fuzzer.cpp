// Fuzz target: a whole recognition run on tiny inputs. Input: byte 0 chooses the characters
// tried (3 .. 62), byte 1 the cell divisor (1 .. 16), bytes 2 and 3 the image width and height
// (1 .. 120 each), bytes 4 and 5 (little endian) the length of the sample file; the sample file
// follows and the rest, cut to three images and a partial one, is the image stream (a run's
// time grows with images x characters, and more images add nothing new). Both are handed to
// run_recognition as files
// (memfd, opened by path) and the run is seeded with 1, so every input replays exactly.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/offscreen.h"
#include "recognition/driver.h"
#include "recognition/image_stream.h"
#include "recognition/state.h"

// Every energy of the table before the ranking is finite and not negative (a NaN would make
// the ranking's strict comparisons meaningless).
static void check_energies(recogniser& r)
{
    for (int32_t c = 0; c < r.char_count; ++c)
        for (int e = 0; e < 9; ++e)
            if (!(r.char_energy[c][e] >= 0.0f && r.char_energy[c][e] <= 1.0e30f))
                __builtin_trap();
}

// The three places name three different characters of the run.
static void check_result(recogniser& r)
{
    for (int p = 0; p < 3; ++p)
        if (r.min_char[p] < 0 || r.min_char[p] >= r.char_count)
            __builtin_trap();
    if (r.min_char[0] == r.min_char[1] || r.min_char[0] == r.min_char[2] || r.min_char[1] == r.min_char[2])
        __builtin_trap();
}

// A memory file holding the bytes; its path through /proc/self/fd.
static int memory_file(const uint8_t* data, size_t size, std::string* path)
{
    const int fd = memfd_create("glyphon-fuzz", 0);
    if (fd < 0)
        return -1;
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return -1;
    }
    *path = "/proc/self/fd/" + std::to_string(fd);
    return fd;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    static std::unique_ptr<recogniser> held(new recogniser);
    recogniser& r = *held;
    const int32_t characters = 3 + data[0] % (MAX_CHAR - 2);
    const int32_t cell = 1 + data[1] % 16;
    const int32_t width = 1 + data[2] % IMAGE_SIDE;
    const int32_t height = 1 + data[3] % IMAGE_SIDE;
    size_t sample_size = data[4] | static_cast<size_t>(data[5]) << 8;
    data += 6;
    size -= 6;
    if (sample_size > size)
        sample_size = size;
    const size_t image_size = static_cast<size_t>(width / 8 + (width % 8 != 0)) * height;
    const size_t image_part = std::min(size - sample_size, 4 * image_size - 1);
    std::string sample_file, image_file;
    const int samples = memory_file(data, sample_size, &sample_file);
    const int images = memory_file(data + sample_size, image_part, &image_file);
    if (samples >= 0 && images >= 0) {
        r.seed_mode = SEED_ONCE;
        r.seed_value = 1;
        r.print_run_lines = false;
        r.after_match = check_energies;
        r.after_rank = check_result;
        // A run that fails says why in one line.
        if (run_recognition(r, offscreen_window(), sample_file.c_str(), characters, image_file.c_str(),
                            width, height, "out", cell) != 0 &&
            (r.error.empty() || r.error.back() != '\n'))
            __builtin_trap();
    }
    if (samples >= 0)
        close(samples);
    if (images >= 0)
        close(images);
    return 0;
}
