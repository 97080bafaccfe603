// The generic vector code (GCC's and Clang's vector types) of the AVX2 build's winner search,
// for search_vector.cpp (x86, compiled for AVX2) and search_vector_any.cpp (other processors,
// WebAssembly's simd128 say). Inside matching/ only.
#pragma once

#include <cstdint>
#include <cstring>

#include "recognition/state.h"

// Vector types of GCC and Clang.
typedef int32_t lanes_i32 __attribute__((vector_size(4 * LANES)));
typedef int64_t lanes_i64 __attribute__((vector_size(8 * LANES)));
typedef double lanes_f64 __attribute__((vector_size(8 * LANES)));

// The winner search of the portable build, LANES searches side by side: lane l over places l,
// l + LANES, ... of the list, each keeping its earliest nearest point. (Loading the lanes one by
// one is faster on x86 than AVX2's gathers.) Always inlined, so that it takes the instructions
// of the function it is inlined into (AVX2's on x86).
__attribute__((always_inline)) static inline int32_t winner_lanes(recogniser& r, int32_t i)
{
    matching_memory& m = r.matching;
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    lanes_f64 best = {1000000.0, 1000000.0, 1000000.0, 1000000.0};
    lanes_f64 winner = {-1.0, -1.0, -1.0, -1.0};
    for (int32_t q = m.candidate_start[i]; q < m.candidate_start[i + 1]; q += LANES) {
        lanes_i32 j;
        memcpy(&j, m.candidate_point + q, sizeof j);
        const lanes_f64 tx = {m.trained_x[j[0]], m.trained_x[j[1]], m.trained_x[j[2]], m.trained_x[j[3]]};
        const lanes_f64 ty = {m.trained_y[j[0]], m.trained_y[j[1]], m.trained_y[j[2]], m.trained_y[j[3]]};
        const lanes_f64 dx = xi - tx;
        const lanes_f64 dy = yi - ty;
        const lanes_f64 d = dx * dx + dy * dy;
        // The comparison gives 64-bit lanes; the point indices go along as doubles (exact),
        // so that both selections use the mask as it comes.
        const lanes_i64 nearer = d < best;
        best = nearer ? d : best;
        winner = nearer ? __builtin_convertvector(j, lanes_f64) : winner;
    }
    // The lanes merged in registers, without branches on which lane won: of the lanes'
    // earliest nearest points the nearest, of equals the lowest index. A lane that found no
    // point is still at the starting 1000000.0, so a nearest of 1000000.0 means no point.
    lanes_f64 spread = best;
    lanes_f64 other = __builtin_shufflevector(spread, spread, 2, 3, 0, 1);
    spread = spread < other ? spread : other;
    other = __builtin_shufflevector(spread, spread, 1, 0, 3, 2);
    spread = spread < other ? spread : other;
    if (!(spread[0] < 1000000.0))
        return -1;
    lanes_f64 lowest = best == spread ? winner : static_cast<double>(NO_POINT);
    other = __builtin_shufflevector(lowest, lowest, 2, 3, 0, 1);
    lowest = lowest < other ? lowest : other;
    other = __builtin_shufflevector(lowest, lowest, 1, 0, 3, 2);
    lowest = lowest < other ? lowest : other;
    return static_cast<int32_t>(lowest[0]);
}
