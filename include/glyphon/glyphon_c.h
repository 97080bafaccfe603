/* Glyphon's C interface: recognition of handprinted characters (0-9, A-Z, a-z) by elastic
 * matching, for C and for every language with a C foreign-function interface.
 *
 * A program loads a sample set once (glyphon_samples_load), makes a reader over it
 * (glyphon_reader_new) and reads 120 x 120 one-bit images or pen strokes with it. Every call
 * that can fail returns a glyphon_status; the one line that says why is kept on the handle
 * (glyphon_samples_message, glyphon_reader_message) until the handle's next call. Nothing
 * here prints or ends the program. Buffers are the caller's, with their lengths: nothing is
 * read or written past them.
 *
 *     glyphon_samples* set = NULL;
 *     if (glyphon_samples_load("/usr/share/glyphon/data/numeng-multi.pos", &set) != GLYPHON_OK) {
 *         fprintf(stderr, "%s\n", glyphon_samples_message(set));
 *         glyphon_samples_free(set);
 *         return 1;
 *     }
 *     glyphon_settings with;
 *     glyphon_settings_init(&with);
 *     with.seed = 7;
 *     glyphon_reader* reader = NULL;
 *     if (glyphon_reader_new(set, &with, &reader) != GLYPHON_OK) ...
 *     glyphon_reading r;
 *     if (glyphon_read_image(reader, bits, 1800, &r) == GLYPHON_OK)
 *         printf("%c %c %c\n", r.best[0], r.best[1], r.best[2]);
 *     glyphon_reader_free(reader);
 *     glyphon_samples_free(set);     (a reader keeps its set alive: any order will do)
 *
 * A handle is not to be used by two threads at once; readers of one set may run side by side.
 * Link with -lglyphon (pkg-config glyphon; CMake: find_package(glyphon), glyphon::glyphon for
 * the shared library, glyphon::glyphon_static for the static one).
 */
#ifndef GLYPHON_GLYPHON_C_H
#define GLYPHON_GLYPHON_C_H

#include <stddef.h>
#include <stdint.h>

#include "glyphon/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a call came to. The numbers are kept across versions. */
typedef enum glyphon_status {
    GLYPHON_OK = 0,
    GLYPHON_NO_INK = 1,           /* too little ink to read (or none): nothing was read */
    GLYPHON_BAD_SETTING = 2,      /* a setting outside its range: the reader was not made */
    GLYPHON_BAD_INPUT = 3,        /* an argument the call cannot take (a null pointer, a length
                                     that is not an image's, a point not finite, a buffer too
                                     small, ...) */
    GLYPHON_SAMPLE_SET_FAULT = 4, /* the sample set's fault: a file that cannot be read, an
                                     unsound record where the blocks asked for need a sound one */
    GLYPHON_INTERNAL = 5          /* a failure of the core (memory, an energy check without
                                     terms, ...) */
} glyphon_status;

/* The version of the library linked (the macros give the version compiled against):
 * MAJOR * 10000 + MINOR * 100 + PATCH, and as text, "1.0.0". */
unsigned glyphon_version(void);
const char* glyphon_version_string(void);

/* ---- The sample set ----------------------------------------------------------------------- */

typedef struct glyphon_samples glyphon_samples;

/* Reads the sample file at path (or the bytes of one; name is used in messages). *out is
 * always set to a handle (null only when memory ran out), which holds the message on failure;
 * free it with glyphon_samples_free. GLYPHON_SAMPLE_SET_FAULT when the file cannot be read,
 * when its first block has an unsound record, or when it holds no record with points. */
glyphon_status glyphon_samples_load(const char* path, glyphon_samples** out);
glyphon_status glyphon_samples_parse(const void* bytes, size_t size, const char* name,
                                     glyphon_samples** out);
void glyphon_samples_free(glyphon_samples* set);
const char* glyphon_samples_message(const glyphon_samples* set);
/* Whole blocks of 62 records; records read. */
int glyphon_samples_blocks(const glyphon_samples* set);
int glyphon_samples_records(const glyphon_samples* set);
/* The record (counted from 0 over the whole file) whose fault ends the whole blocks, or -1
 * when the file is sound; and the warning line every program shows for it ("" when sound). */
int glyphon_samples_fault_record(const glyphon_samples* set);
const char* glyphon_samples_warning(const glyphon_samples* set);

/* ---- The reader --------------------------------------------------------------------------- */

typedef struct glyphon_settings {
    uint32_t seed;         /* seed of the training's random presentation order (default 1) */
    int threads;           /* 1 .. 256 recognisers side by side for one input (default 1) */
    int blocks;            /* 0 every whole block (default), or 1 .. the set's whole blocks (at
                              most 64) */
    int vote;              /* 1 (default: no vote) .. 64 * 62 */
    int shortlist;         /* 0 (default: none) or 3 .. 62 */
    double writer_size;    /* the writer's median ink size in the strokes' units; 0 unknown */
    int energies;          /* non-zero: the readings keep every candidate's energies */
    int accurate;          /* non-zero: every block and the vote, shortlist and case rule of the
                              parameter file beside the set's file (FILE.params for FILE.pos),
                              in place of blocks, vote and shortlist */
} glyphon_settings;

/* The defaults above. */
void glyphon_settings_init(glyphon_settings* with);

typedef struct glyphon_reader glyphon_reader;

/* A reader over set with the settings (null: the defaults); it keeps the set alive. *out is
 * always set (null only when memory ran out) and holds the message on failure:
 * GLYPHON_BAD_SETTING for a setting out of its range, GLYPHON_SAMPLE_SET_FAULT when the set
 * does not hold the blocks asked for (or its parameter file cannot be read). */
glyphon_status glyphon_reader_new(const glyphon_samples* set, const glyphon_settings* with,
                                  glyphon_reader** out);
void glyphon_reader_free(glyphon_reader* reader);
const char* glyphon_reader_message(const glyphon_reader* reader);

typedef struct glyphon_reading {
    char best[3];            /* the three best characters, best first */
    int rank_sum[3];         /* their weighted rank sums (lower is better) */
    int block[3];            /* the block of the sample behind each */
    unsigned input_points;   /* points the input was thinned into */
    double relative_size;    /* with a writer size: the ink's size / the writer's; else 0 */
} glyphon_reading;

/* A 120 x 120 one-bit image: 15 bytes a row, top row first, most significant bit leftmost,
 * 1 = ink; size must be 1800. */
glyphon_status glyphon_read_image(glyphon_reader* reader, const uint8_t* bits, size_t size,
                                  glyphon_reading* out);
/* One byte a pixel, row by row, non-zero = ink; size must be 14400. */
glyphon_status glyphon_read_pixels(glyphon_reader* reader, const uint8_t* pixels, size_t size,
                                   glyphon_reading* out);
/* Pen strokes: xy holds x0, y0, x1, y1, ... (points pairs); stroke k ends before point
 * stroke_ends[k] (ascending, the last one equal to points). x rightwards, y downwards, any
 * unit: the drawing is scaled to fit, as the pads draw it. */
glyphon_status glyphon_read_strokes(glyphon_reader* reader, const double* xy, size_t points,
                                    const size_t* stroke_ends, size_t strokes,
                                    glyphon_reading* out);

/* ---- A stream read in pieces -------------------------------------------------------------- */

/* Where a chunk of a stream starts: the image's place in the stream, the images with ink
 * before it (glyphon-batch's "image K"), and the generator draws the images before it take
 * from the seed. Three integers: a client carries them as it likes. */
typedef struct glyphon_position {
    int64_t image;
    int64_t number;
    uint64_t draws;
} glyphon_position;

/* The survey of a stream (whole images of 1800 bytes; a partial one at the end is no image):
 * each image's input points and generator draws, without matching. Writes at most capacity
 * entries of points and draws (either may be null) and the stream's images into *images;
 * GLYPHON_BAD_INPUT when capacity is smaller than that. */
glyphon_status glyphon_survey(glyphon_reader* reader, const uint8_t* stream, size_t size,
                              uint32_t* points, uint64_t* draws, size_t capacity, size_t* images);
/* The position of image k from a survey: sums of what the images before it take. */
glyphon_position glyphon_position_at(const uint32_t* points, const uint64_t* draws, size_t k);

/* Lines as glyphon-batch prints them. */
enum {
    GLYPHON_LINES_ENERGIES = 1,   /* --energies */
    GLYPHON_LINES_PLAIN = 2       /* --plain */
};

/* Reads the images of a chunk (whole images, size a multiple of 1800) as the run of
 * glyphon-batch reads them from position at, and writes the lines glyphon-batch prints for
 * them into text (text_size bytes; *written set to the length, with a terminating 0 when it
 * fits). *after (may be null) is the position after the chunk. With relative_sizes (one per
 * image of the chunk, 0 unknown) the case rule of an accurate reader applies. On
 * GLYPHON_BAD_INPUT for a text too small, *written is the size needed (plus 1). On a failure of
 * the core, the lines of the images before it are in text. GLYPHON_LINES_ENERGIES needs a
 * reader made with energies set (without, the energies' lines are left out). */
glyphon_status glyphon_read_chunk(glyphon_reader* reader, const uint8_t* images, size_t size,
                                  const glyphon_position* at, const double* relative_sizes,
                                  int lines, char* text, size_t text_size, size_t* written,
                                  glyphon_position* after);

#ifdef __cplusplus
}
#endif

#endif /* GLYPHON_GLYPHON_C_H */
