// Reading the image stream (recognition/image_stream.h).
#include "recognition/image_stream.h"

#include "recognition/state.h"

void read_image(const recogniser& r, image_stream& stream, unsigned char* buffer)
{
    const int size = r.bytes_per_row * r.image_height;
    if (stream.file != nullptr) {
        // Past the end getc returns EOF (-1), which narrows to the same 0xFF the memory branch
        // stores.
        for (int i = 0; i < size; ++i)
            buffer[i] = static_cast<unsigned char>(getc(stream.file));
        stream.ended = stream.ended || feof(stream.file) != 0;
        stream.failed = stream.failed || ferror(stream.file) != 0;
        return;
    }
    for (int i = 0; i < size; ++i) {
        // Taking the last byte leaves ended false: with 3600 bytes and 1800-byte images, only the
        // third read sets it.
        if (stream.at < stream.size) {
            buffer[i] = stream.bytes[stream.at++];
        } else {
            buffer[i] = 0xFF;
            stream.ended = true;
        }
    }
}
