/* An example of Glyphon's C interface: reads an image stream the way glyphon-batch does, in
 * chunks of a few images, each from the position the survey gives it (as a program that
 * shares a stream out between machines would), and prints glyphon-batch's lines. Then a pen
 * drawing of one dot, which is too little ink to read.
 *
 *     read_stream SAMPLE_FILE IMAGE_STREAM [SEED]
 */
#include <glyphon/glyphon_c.h>

#include <stdio.h>
#include <stdlib.h>

enum { CHUNK = 3 };

static unsigned char* read_whole(const char* path, size_t* size)
{
    FILE* in = fopen(path, "rb");
    if (in == NULL)
        return NULL;
    size_t capacity = 1 << 16, used = 0, got;
    unsigned char* bytes = malloc(capacity);
    while (bytes != NULL && (got = fread(bytes + used, 1, capacity - used, in)) > 0) {
        used += got;
        if (used == capacity) {
            unsigned char* more = realloc(bytes, capacity *= 2);
            if (more == NULL)
                free(bytes);
            bytes = more;
        }
    }
    if (ferror(in)) {
        free(bytes);
        bytes = NULL;
    }
    fclose(in);
    *size = used;
    return bytes;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: read_stream SAMPLE_FILE IMAGE_STREAM [SEED]\n");
        return 2;
    }
    if (glyphon_version() / 10000 != GLYPHON_VERSION_MAJOR) {
        fprintf(stderr, "read_stream: built for Glyphon %d, running with %s\n", GLYPHON_VERSION_MAJOR,
                glyphon_version_string());
        return 1;
    }
    glyphon_samples* set = NULL;
    if (glyphon_samples_load(argv[1], &set) != GLYPHON_OK) {
        fprintf(stderr, "read_stream: %s\n", glyphon_samples_message(set));
        glyphon_samples_free(set);
        return 1;
    }
    if (glyphon_samples_fault_record(set) >= 0)
        fprintf(stderr, "read_stream: %s\n", glyphon_samples_warning(set));
    glyphon_settings with;
    glyphon_settings_init(&with);
    with.seed = argc > 3 ? (uint32_t)strtoul(argv[3], NULL, 10) : 7;
    with.blocks = 1;
    glyphon_reader* reader = NULL;
    glyphon_status got = glyphon_reader_new(set, &with, &reader);
    glyphon_samples_free(set); /* the reader keeps the set */
    if (got != GLYPHON_OK) {
        fprintf(stderr, "read_stream: %s\n", glyphon_reader_message(reader));
        glyphon_reader_free(reader);
        return 1;
    }

    size_t size = 0;
    unsigned char* stream = read_whole(argv[2], &size);
    int status = 1;
    size_t images = 0;
    uint32_t* points = NULL;
    uint64_t* draws = NULL;
    char* text = NULL;
    if (stream == NULL) {
        fprintf(stderr, "read_stream: cannot read %s\n", argv[2]);
        goto done;
    }
    /* The survey: how many images, then each one's points and draws. */
    if (glyphon_survey(reader, stream, size, NULL, NULL, 0, &images) != GLYPHON_OK)
        goto failed;
    points = malloc((images + 1) * sizeof *points);
    draws = malloc((images + 1) * sizeof *draws);
    size_t text_size = 4096;
    text = malloc(text_size);
    if (points == NULL || draws == NULL || text == NULL)
        goto done;
    if (glyphon_survey(reader, stream, size, points, draws, images, &images) != GLYPHON_OK)
        goto failed;
    /* The chunks from the last to the first: each reads from its own position. */
    size_t chunks = (images + CHUNK - 1) / CHUNK;
    char** lines = calloc(chunks, sizeof *lines);
    if (lines == NULL)
        goto done;
    for (size_t c = chunks; c-- > 0;) {
        const size_t first = c * CHUNK;
        const size_t count = images - first < CHUNK ? images - first : CHUNK;
        const glyphon_position at = glyphon_position_at(points, draws, first);
        size_t written = 0;
        got = glyphon_read_chunk(reader, stream + first * 1800, count * 1800, &at, NULL, 0, text,
                                 text_size, &written, NULL);
        if (got == GLYPHON_BAD_INPUT && written > text_size) {   /* a larger buffer, once */
            char* larger = realloc(text, written);
            if (larger == NULL)
                break;
            text = larger;
            text_size = written;
            got = glyphon_read_chunk(reader, stream + first * 1800, count * 1800, &at, NULL, 0,
                                     text, text_size, &written, NULL);
        }
        if (got != GLYPHON_OK)
            break;
        lines[c] = malloc(written + 1);
        if (lines[c] == NULL)
            break;
        for (size_t i = 0; i <= written; ++i)
            lines[c][i] = text[i];
    }
    for (size_t c = 0; c < chunks; ++c) {
        if (got == GLYPHON_OK && lines[c] != NULL)
            fputs(lines[c], stdout);
        free(lines[c]);
    }
    free(lines);
    if (got != GLYPHON_OK)
        goto failed;

    /* One dot of a pen: too little ink. */
    const double dot[] = {5, 5};
    const size_t ends[] = {1};
    glyphon_reading r;
    got = glyphon_read_strokes(reader, dot, 1, ends, 1, &r);
    fprintf(stderr, "read_stream: a dot: %s (%d)\n", glyphon_reader_message(reader), (int)got);
    status = got == GLYPHON_NO_INK ? 0 : 1;
    goto done;
failed:
    fprintf(stderr, "read_stream: %s\n", glyphon_reader_message(reader));
done:
    free(text);
    free(points);
    free(draws);
    free(stream);
    glyphon_reader_free(reader);
    return status;
}
