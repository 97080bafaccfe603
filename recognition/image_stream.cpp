#include "recognition/image_stream.h"

#include "recognition/state.h"

void read_image(FILE* stream, unsigned char* buffer)
{
    const int size = bytes_per_row * image_height;
    for (int i = 0; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(getc(stream));
}
