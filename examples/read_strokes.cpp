// An example of the Glyphon library: reads a handwritten "L" given as two pen strokes, and an
// image stream given on the command line, with the shipped samples.
//
//     read_strokes SAMPLE_FILE [IMAGE_STREAM]
#include <glyphon/glyphon.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Both readings use one reader and one glyphon::reading, so the strokes' result is printed before
// r goes to the image loop. A failed call prints its message and exits with 1.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: read_strokes SAMPLE_FILE [IMAGE_STREAM]\n");
        return 2;
    }
    glyphon::samples set;
    if (glyphon::result got = glyphon::samples::load(argv[1], set); !got) {
        fprintf(stderr, "read_strokes: %s\n", got.message.c_str());
        return 1;
    }
    // A warning can come with a successful load, so the run goes on.
    if (!set.warning().empty())
        fprintf(stderr, "read_strokes: %s\n", set.warning().c_str());
    std::unique_ptr<glyphon::reader> reader;
    if (glyphon::result got = glyphon::reader::make(set, {.seed = 7, .threads = 4}, reader); !got) {
        fprintf(stderr, "read_strokes: %s\n", got.message.c_str());
        return 1;
    }
    glyphon::reading r;
    // Down the left side, then along the bottom: an L.
    const std::vector<glyphon::stroke> strokes = {{{10, 10}, {10, 50}, {10, 90}}, {{10, 90}, {40, 90}, {60, 90}}};
    if (glyphon::result got = reader->read_strokes(strokes, r); !got) {
        fprintf(stderr, "read_strokes: %s\n", got.message.c_str());
        return 1;
    }
    printf("strokes: %c %c %c (rank sums %d %d %d)\n", r.best[0], r.best[1], r.best[2],
           r.rank_sum[0], r.rank_sum[1], r.rank_sum[2]);
    if (argc > 2) {
        std::ifstream in(argv[2], std::ios::binary);
        // The extra parentheses round the first iterator keep this from being parsed as a function
        // declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A tail shorter than an image fails the test and is left unread: two and a half images
        // give two passes, an empty file none.
        for (size_t at = 0; at + glyphon::image_bytes <= bytes.size(); at += glyphon::image_bytes) {
            const glyphon::result got = reader->read_image(reinterpret_cast<const uint8_t*>(bytes.data() + at),
                                                           glyphon::image_bytes, r);
            // Tested before the general failure so that an image without ink is skipped, not
            // fatal. Numbers come from the offset: with the second image blank, the lines go from
            // image 0 to image 2.
            if (got.code == glyphon::status::no_ink)
                continue;
            if (!got) {
                fprintf(stderr, "read_strokes: %s\n", got.message.c_str());
                return 1;
            }
            printf("image %zu: %c %c %c\n", at / glyphon::image_bytes, r.best[0], r.best[1], r.best[2]);
        }
    }
    return 0;
}
