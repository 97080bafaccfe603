// The image stream: raw one-bit images of bytes_per_row * image_height bytes back to back, rows
// top first, the most significant bit the leftmost pixel, 1 = ink; no header.
#pragma once

#include <cstdio>

// The images of the window's run, of glyphon-batch and of every stream the data tools make:
// 120 x 120 pixels, 15 bytes a row, 1800 bytes an image.
constexpr int IMAGE_SIDE = 120;
constexpr int IMAGE_BYTES = (IMAGE_SIDE + 7) / 8 * IMAGE_SIDE;

// Reads exactly bytes_per_row * image_height bytes into buffer, one at a time. Past the end of
// the stream each byte reads as 0xFF and the end-of-file indicator is set; a read error leaves
// the error indicator set, which the driver treats like the end of the stream.
void read_image(FILE* stream, unsigned char* buffer);

// The pixel (row r, column c) of an image in that layout: 1 for ink, 0 for background.
inline int image_pixel(const unsigned char* image, int bytes_in_row, int r, int c)
{
    return (image[r * bytes_in_row + c / 8] >> (7 - c % 8)) & 1;
}
