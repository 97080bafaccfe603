// What a processor other than x86 runs of the matching's builds (recognition/vector_path.h):
// the AVX2 build is generic vector code that compiles for any (WebAssembly with simd128, say),
// and AVX-512 is x86's alone. The build compiles this file where processor_x86.cpp is not.
#include "recognition/vector_path.h"

bool vector_path_available(vector_path_t path)
{
    return path != VECTOR_AVX512;
}
