// The AVX2 build of the winner search: the generic vector code of GCC and Clang, 4 lanes. On
// x86 it is compiled for AVX2 (the function's target, so that nothing else of the file is);
// elsewhere (WebAssembly with simd128, say) the same code compiles as it is.
#include "matching/search_vector.h"

#include <cstring>

#include "matching/training.h"
#include "recognition/state.h"

#if defined(__x86_64__) || defined(__i386__)
#define AVX2_TARGET __attribute__((target("avx2")))
#else
#define AVX2_TARGET
#endif

// Vector types of GCC and Clang.
typedef int32_t lanes_i32 __attribute__((vector_size(4 * LANES)));
typedef int64_t lanes_i64 __attribute__((vector_size(8 * LANES)));
typedef double lanes_f64 __attribute__((vector_size(8 * LANES)));

// The same with AVX2, LANES searches side by side: lane l over places l, l + LANES, ... of the
// list, each keeping its earliest nearest point. (Loading the lanes one by one is faster here
// than AVX2's gathers.)
AVX2_TARGET
int32_t winner_avx2(recogniser& r, int32_t i)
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


void train_epochs_avx2(recogniser& r)
{
    train_epochs<winner_or_scan<winner_avx2>, update_plain>(r);
}
