// The pad's way out of a fatal error. A reader met a file it cannot read while the pad asked to
// hear of it (pad_catch_fatal): the pad says so and goes on. Anything else ends the process
// with the status, as in the other programs.
#include <cstdlib>

#include "app/pad/pad.h"
#include "recognition/fatal.h"

bool pad_catch_fatal = false;

void fatal_exit(int status)
{
    if (pad_catch_fatal)
        throw pad_file_error{};
    exit(status);
}
