/*
 * Writes the failure line and flushes it before fatal_exit, since a linked replacement may not
 * flush.
 */
#include "recognition/fatal.h"

#include <cstdarg>
#include <cstdio>

void fatal(const char* line)
{
    fputs(line, stdout);
    fflush(stdout);
    fatal_exit(-1);
}

void fatalf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
    fatal_exit(-1);
}
