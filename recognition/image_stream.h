// The image stream: raw one-bit images of bytes_per_row * image_height bytes back to back, rows
// top first, the most significant bit the leftmost pixel, 1 = ink; no header.
#pragma once

#include <cstddef>
#include <cstdio>

struct recogniser;

// The images of the window's run, of glyphon-batch and of every stream the data tools make:
// 120 x 120 pixels, 15 bytes a row, 1800 bytes an image.
constexpr int IMAGE_SIDE = 120;
constexpr int IMAGE_BYTES = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;

// A stream being read strictly forward: an open file (any: a pipe too), or bytes in memory
// that a program read ahead.
struct image_stream {
    FILE* file = nullptr;                 // read from when not null
    const unsigned char* bytes = nullptr; // otherwise these
    size_t size = 0;
    size_t at = 0;                        // bytes of `bytes` read
    bool ended = false;                   // a read found no more data (the end-of-file indicator)
    bool failed = false;                  // a read failed (an error that is not the end)
};

// Reads exactly bytes_per_row * image_height bytes into buffer, one at a time. Past the end of
// the stream each byte reads as 0xFF and `ended` is set; a read error sets `failed`, which the
// driver treats like the end of the stream.
void read_image(const recogniser& r, image_stream& stream, unsigned char* buffer);

// The pixel (row r, column c) of an image in that layout: 1 for ink, 0 for background.
inline int image_pixel(const unsigned char* image, int bytes_in_row, int r, int c)
{
    return (image[r * bytes_in_row + c / 8] >> (7 - c % 8)) & 1;
}
