// Standard output in binary mode from the start of every Windows program: lines end in "\n" as
// on Linux, so the two builds' outputs compare byte for byte. Linked as an object file into each
// program, so the initialiser always runs.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct binary_stdout {
    binary_stdout() { _setmode(_fileno(stdout), _O_BINARY); }
};

const binary_stdout at_start;

}  // namespace
