// The constant tables and the recogniser's start values (declared, with comments, in state.h).
#include "recognition/state.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "recognition/vector_path.h"
#include "recognition/worker_crew.h"

const int direction[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
const int energy_weight[9] = {3, 3, 3, 1, 1, 1, 1, 1, 1};

void* recogniser::operator new(size_t size)
{
    void* memory = calloc(1, size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void recogniser::operator delete(void* memory)
{
    free(memory);
}

// Every member not set here starts at zero (operator new). The matching works in its scratch
// lists until a character's kept lists are chosen.
recogniser::recogniser()
{
    take_default_vector_path(*this);
    matching.near_half = matching.scratch_half;
    matching.near_start = matching.scratch_start;
    matching.near_end = matching.scratch_end;
    matching.near_stride = MAX_POINT;
    matching.near_point = matching.scratch_point;
    matching.near_used = &matching.scratch_used;
    matching.near_room = static_cast<int64_t>(MAX_POINT) * MAX_POINT;
}

recogniser::~recogniser()
{
    free(input_data);
    free(source_image);
    free(shuffle_order);
}

bool fail(recogniser& r, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    r.error = line;
    return false;
}
