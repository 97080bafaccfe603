// What an x86 processor runs of the matching's builds (recognition/vector_path.h), asked of
// the processor itself. The build compiles this file on x86, processor_generic.cpp elsewhere.
#include "recognition/vector_path.h"

bool vector_path_available(vector_path_t path)
{
    __builtin_cpu_init();
    switch (path) {
    case VECTOR_PLAIN:
        return true;
    case VECTOR_AVX2:
        return __builtin_cpu_supports("avx2");
    case VECTOR_AVX512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }
    return false;
}
