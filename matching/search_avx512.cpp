// The AVX-512 build of the winner search, the update and the candidate lists: 8 lanes with
// gathers and scatters. x86 only (the build compiles search_no_avx512.cpp elsewhere); each
// function carries its target, so that the file runs on any x86 until one of them is called.
#include "matching/search_avx512.h"

#include <immintrin.h>

#include "matching/training.h"
#include "recognition/state.h"

// The same with AVX-512 gathers, 8 lanes. (The masked and zeroing forms of the intrinsics, with
// every lane on, where the plain ones start from an undefined register that GCC 12 warns about.)
constexpr __mmask8 ALL_LANES = 0xFF;

__attribute__((target("avx512f,avx512vl")))
int32_t winner_avx512(recogniser& r, int32_t i)
{
    matching_memory& m = r.matching;
    const __m512d xi = _mm512_set1_pd(r.input_data[i].x);
    const __m512d yi = _mm512_set1_pd(r.input_data[i].y);
    const __m512d zero = _mm512_setzero_pd();
    __m512d best = _mm512_set1_pd(1000000.0);
    __m256i winner = _mm256_set1_epi32(-1);
    for (int32_t q = m.candidate_start[i]; q < m.candidate_start[i + 1]; q += WIDE_LANES) {
        const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.candidate_point + q));
        const __m512d dx = _mm512_sub_pd(xi, _mm512_mask_i32gather_pd(zero, ALL_LANES, j, m.trained_x, 8));
        const __m512d dy = _mm512_sub_pd(yi, _mm512_mask_i32gather_pd(zero, ALL_LANES, j, m.trained_y, 8));
        const __m512d d = _mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy));
        const __mmask8 nearer = _mm512_cmp_pd_mask(d, best, _CMP_LT_OQ);
        best = _mm512_mask_mov_pd(best, nearer, d);
        winner = _mm256_mask_mov_epi32(winner, nearer, j);
    }
    // The lanes merged as the AVX2 search merges them: the nearest distance, then the lowest
    // index of the lanes at that distance. A lane that found a point has a best
    // below the starting 1000000.0, so a nearest of 1000000.0 means no point at all.
    typedef double f64x8 __attribute__((vector_size(64)));
    f64x8 spread = best;
    f64x8 other = __builtin_shufflevector(spread, spread, 4, 5, 6, 7, 0, 1, 2, 3);
    spread = spread < other ? spread : other;
    other = __builtin_shufflevector(spread, spread, 2, 3, 0, 1, 6, 7, 4, 5);
    spread = spread < other ? spread : other;
    other = __builtin_shufflevector(spread, spread, 1, 0, 3, 2, 5, 4, 7, 6);
    spread = spread < other ? spread : other;
    const double nearest = spread[0];
    if (!(nearest < 1000000.0))
        return -1;
    const __mmask8 at_nearest = _mm512_cmp_pd_mask(best, _mm512_set1_pd(nearest), _CMP_EQ_OQ);
    __m256i lowest = _mm256_mask_mov_epi32(_mm256_set1_epi32(NO_POINT), at_nearest, winner);
    lowest = _mm256_min_epi32(lowest, _mm256_permute2x128_si256(lowest, lowest, 1));
    lowest = _mm256_min_epi32(lowest, _mm256_shuffle_epi32(lowest, _MM_SHUFFLE(1, 0, 3, 2)));
    lowest = _mm256_min_epi32(lowest, _mm256_shuffle_epi32(lowest, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtsi256_si32(lowest);
}
// The same with AVX-512, 8 points at a time: gathered, moved as move_point moves them (double
// operations, rounded to float and back) and scattered; the points of a list are distinct.
__attribute__((target("avx512f,avx512vl")))
void update_avx512(recogniser& r, int32_t i, int32_t winner)
{
    matching_memory& m = r.matching;
    int32_t first, last;
    if (!window_list(r, i, winner, &first, &last))
        return;
    const __m512d xi = _mm512_set1_pd(r.input_data[i].x);
    const __m512d yi = _mm512_set1_pd(r.input_data[i].y);
    const __m512d rate = _mm512_set1_pd(r.learning_rate);
    const __m512d zero = _mm512_setzero_pd();
    for (int32_t q = first; q < last; q += WIDE_LANES) {
        const int32_t left = last - q;
        const __mmask8 lanes = left >= WIDE_LANES ? 0xFF : static_cast<__mmask8>((1u << left) - 1);
        const __m256i j = _mm256_maskz_loadu_epi32(lanes, m.near_point + q);
        const __m512d tx = _mm512_mask_i32gather_pd(zero, lanes, j, m.trained_x, 8);
        const __m512d ty = _mm512_mask_i32gather_pd(zero, lanes, j, m.trained_y, 8);
        const __m512d nx = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(xi, tx), rate), tx);
        const __m512d ny = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(yi, ty), rate), ty);
        const __m512d rounded_x = _mm512_maskz_cvtps_pd(ALL_LANES, _mm512_maskz_cvtpd_ps(ALL_LANES, nx));
        const __m512d rounded_y = _mm512_maskz_cvtps_pd(ALL_LANES, _mm512_maskz_cvtpd_ps(ALL_LANES, ny));
        _mm512_mask_i32scatter_pd(m.trained_x, lanes, j, rounded_x, 8);
        _mm512_mask_i32scatter_pd(m.trained_y, lanes, j, rounded_y, 8);
    }
}

// The candidate lists of list_candidates with AVX-512: 16 points tested at a time, those in
// the window stored one after the other (a compress store keeps their order).
__attribute__((target("avx512f,avx512vl")))
void list_candidates_avx512(recogniser& r)
{
    matching_memory& m = r.matching;
    for (int32_t j = 0; j < r.sample_count; ++j) {
        m.grid_x[j] = r.sample_point[j].x;
        m.grid_y[j] = r.sample_point[j].y;
    }
    const __m512i place = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t n = 0;
    for (uint32_t i = 0; i < r.input_count; ++i) {
        m.candidate_start[i] = n;
        const grid_window w = winner_window(r, static_cast<int32_t>(i));
        const __m512i row_lo = _mm512_set1_epi32(w.row_lo), row_hi = _mm512_set1_epi32(w.row_hi);
        const __m512i column_lo = _mm512_set1_epi32(w.column_lo), column_hi = _mm512_set1_epi32(w.column_hi);
        for (int32_t j = 0; j < r.sample_count; j += 16) {
            const __m512i index = _mm512_add_epi32(place, _mm512_set1_epi32(j));
            const __m512i x = _mm512_loadu_si512(m.grid_x + j);
            const __m512i y = _mm512_loadu_si512(m.grid_y + j);
            __mmask16 inside = _mm512_cmplt_epi32_mask(index, _mm512_set1_epi32(r.sample_count));
            inside &= _mm512_cmpge_epi32_mask(x, row_lo) & _mm512_cmple_epi32_mask(x, row_hi);
            inside &= _mm512_cmpge_epi32_mask(y, column_lo) & _mm512_cmple_epi32_mask(y, column_hi);
            _mm512_mask_compressstoreu_epi32(m.candidate_point + n, inside, index);
            n += __builtin_popcount(inside);
        }
        while (n % WIDE_LANES != 0)
            m.candidate_point[n++] = NO_POINT;
    }
    m.candidate_start[r.input_count] = n;
}

void train_epochs_avx512(recogniser& r)
{
    train_epochs<winner_or_scan<winner_avx512>, update_avx512>(r);
}
