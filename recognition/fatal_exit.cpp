// The programs' way out of a fatal error: the C library's exit, which flushes and closes every
// open stream. Kept apart from fatal.cpp so that the fuzzers can link their own.
#include <cstdlib>

#include "recognition/fatal.h"

void fatal_exit(int status)
{
    exit(status);
}
