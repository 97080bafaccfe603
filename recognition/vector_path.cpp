// Which build of the matching a recogniser takes, chosen once for the process (what this
// processor runs: recognition/processor_x86.cpp, or processor_generic.cpp elsewhere).
#include "recognition/vector_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "recognition/state.h"

const char vector_path_name[VECTOR_PATHS][8] = {"plain", "avx2", "avx512"};

bool use_vector_path(recogniser& r, vector_path_t path)
{
    if (!vector_path_available(path))
        return false;
    r.vector_path = path;
    r.vector_path_asked = true;
    return true;
}

namespace {

// The process's choice, made once from the processor and GLYPHON_VECTOR and never changed.
struct path_choice {
    vector_path_t path;
    bool asked;
    std::string problem;   // the one line about an unusable GLYPHON_VECTOR, or empty
};

path_choice choose_path()
{
    path_choice choice;
    choice.path = vector_path_available(VECTOR_AVX512) ? VECTOR_AVX512
                : vector_path_available(VECTOR_AVX2)   ? VECTOR_AVX2
                                                       : VECTOR_PLAIN;
    choice.asked = false;
    const char* asked = getenv("GLYPHON_VECTOR");
    if (asked == nullptr || *asked == '\0')
        return choice;
    int path = 0;
    while (path < VECTOR_PATHS && strcmp(asked, vector_path_name[path]) != 0)
        ++path;
    if (path == VECTOR_PATHS)
        choice.problem = std::string("GLYPHON_VECTOR=") + asked + ": not one of plain, avx2, avx512\n";
    else if (!vector_path_available(static_cast<vector_path_t>(path)))
        choice.problem = std::string("GLYPHON_VECTOR=") + asked + ": this processor cannot run it\n";
    else {
        choice.path = static_cast<vector_path_t>(path);
        choice.asked = true;
    }
    return choice;
}

const path_choice& process_path()
{
    static const path_choice choice = choose_path();
    return choice;
}

}  // namespace

void take_default_vector_path(recogniser& r)
{
    r.vector_path = process_path().path;
    r.vector_path_asked = process_path().asked;
}

const char* vector_path_problem()
{
    return process_path().problem.empty() ? nullptr : process_path().problem.c_str();
}
