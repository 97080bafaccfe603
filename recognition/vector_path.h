// The builds of the matching's winner search and update (matching/): portable code, AVX2 and
// AVX-512, with the same results to the last bit. A new recogniser takes the widest this
// processor runs, or the one that the environment variable GLYPHON_VECTOR names ("plain",
// "avx2", "avx512"), chosen once for the process. Unless a path was named (GLYPHON_VECTOR or
// use_vector_path), a training with short winner search lists runs the AVX2 code where AVX-512
// is the path (faster there).
#pragma once

struct recogniser;

enum vector_path_t { VECTOR_PLAIN, VECTOR_AVX2, VECTOR_AVX512 };

constexpr int VECTOR_PATHS = 3;
extern const char vector_path_name[VECTOR_PATHS][8];  // characters, not pointers: read-only data

// Whether this processor (and its operating system) can run the path.
bool vector_path_available(vector_path_t path);
// r trains with `path` from now on; false, and nothing changes, when it is not available.
bool use_vector_path(recogniser& r, vector_path_t path);
// The process's choice into r (the recogniser's constructor does this).
void take_default_vector_path(recogniser& r);
// The one line about a GLYPHON_VECTOR that names no path or one this processor cannot run
// (then recognisers take the widest path), or null.
const char* vector_path_problem();
