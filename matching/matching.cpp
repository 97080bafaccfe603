// Self-organising elastic matching: bends the current sample onto the current input points.
// Reads the current input and sample of state.h; writes the trained positions.
//
// The winner search and the neighbourhood update look only at the sample points whose grid
// position lies in a window, and the grid positions never change during a training. So the
// training lists which points each window can hold, instead of testing the whole sample:
//
// - Winner search: the window of input point i depends only on the input point and the
//   sample's statistics, so it is the same in all 50 epochs. Its points are listed once per
//   training, in ascending index, and a search goes through that list several at a time (4 or
//   8 lanes): each lane keeps the earliest nearest point of its share, and of the lanes' points
//   the nearest wins, of equals the lowest index, as in a scan of the whole sample with strict
//   comparisons.
// - Update: the window is the square of half-size h around the winner's grid position, so it
//   holds exactly the points within Chebyshev grid distance h of the winner. The points are
//   listed by that distance the first time a point wins, as far as the h of that epoch (h
//   never grows during a training), and the window of half-size h is a prefix of the list. The
//   update moves each point on its own, so the order does not matter. A sample of at most
//   KEEP_POINTS points keeps its lists (as far as the first epoch's h) from one image to the
//   next, per character, as the energy checks keep what depends on the grid alone.
//
// While training, the trained positions live in trained_x and trained_y (indexed as
// sample_point) and go back to sample_point at the end. They are held as doubles, each the
// value of a float (every move rounds to float), so the winner search loads them as they are
// compared, without conversions. Nothing is allocated: the lists live in fixed arrays sized
// for the largest sample and input. The update around (0, 0) after a search that found no
// point goes through the points of the window's rows (the points by row serve the listing
// too), and the winner search of an input of more than MAX_INPUT points scans the whole sample.
//
// The winner search and the moves come in three builds, chosen once per process (the vector
// path section at the end): portable code, AVX2 (gathers, 4 lanes) and AVX-512 (gathers and
// scatters, 8 lanes). All compute every distance and every move with the same double
// operations in the same order, rounded to float where the portable code rounds, so the
// results are the same to the last bit.
#include "matching/matching.h"

// The AVX2 and AVX-512 builds are x86's; elsewhere (WebAssembly with simd128, say) the AVX2
// search is the same generic vector code without the target attribute, and AVX-512 is never
// available.
#if defined(__x86_64__) || defined(__i386__)
#define GLYPHON_X86 1
#define AVX2_TARGET __attribute__((target("avx2")))
#include <immintrin.h>
#else
#define GLYPHON_X86 0
#define AVX2_TARGET
#endif

#include <cstdlib>
#include <cstring>

#include "recognition/cell_index.h"
#include "recognition/fatal.h"
#include "recognition/random.h"
#include "recognition/state.h"

constexpr int32_t MAX_INPUT = 400;       // input points of a 120 x 120 image at most (larger
                                         // images are served by a scan)
constexpr int32_t MAX_HALF = 37;         // neighbor_size / 2 of the first epoch

// tx and ty of the sample points while training (float values); one entry more, NO_POINT, an infinitely far
// position that pads the candidate lists and never wins.
constexpr int32_t NO_POINT = MAX_POINT;
static double trained_x[MAX_POINT + 1];
static double trained_y[MAX_POINT + 1];

// Winner search candidates: input i's are candidate_point[candidate_start[i] ..
// candidate_start[i + 1] - 1], ascending point indices. At most every point for every input.
static int32_t candidate_start[MAX_INPUT + 1];
// Each list is padded with NO_POINT to a multiple of the widest lanes.
constexpr int32_t LANES = 4;          // lanes of the portable and the AVX2 search
constexpr int32_t WIDE_LANES = 8;     // lanes of the AVX-512 search
static int32_t candidate_point[MAX_INPUT * (MAX_POINT + WIDE_LANES)];

// Update neighbourhoods, listed the first time a point wins: point j's are near_point[
// near_start[j] .. near_end[near_half[j] * near_stride + j] - 1], ordered by Chebyshev grid
// distance from j (the points at its position first); near_end[h * near_stride + j] ends those
// within distance h (by h first: an epoch reads one row), for h up to
// near_half[j] (-1: not listed). The near_ pointers show either the lists of this training
// (scratch_, at most every point for every point) or those kept for the character.
static int32_t scratch_half[MAX_POINT];
static int32_t scratch_start[MAX_POINT];
static int32_t scratch_end[(MAX_HALF + 1) * MAX_POINT];
static int32_t scratch_point[MAX_POINT * MAX_POINT];
static int32_t scratch_used;

// The neighbourhoods depend on the grid positions alone, and a run matches the same samples
// against every image: a sample of at most KEEP_POINTS points keeps its lists per character
// (in slot kept_slot(), by block and sample_char), with the grid positions they were listed
// for, as far as MAX_HALF. The lists of all characters share KEEP_ROOM entries; when they are
// full, every character starts again.
constexpr int32_t KEEP_POINTS = 400;
constexpr int32_t KEEP_ROOM = 1 << 21;   // 8 MB
struct kept_neighbourhoods {
    int32_t count;                        // points; -1: nothing kept
    int32_t x[KEEP_POINTS], y[KEEP_POINTS];
    int32_t half[KEEP_POINTS];
    int32_t start[KEEP_POINTS];
    int32_t end[(MAX_HALF + 1) * KEEP_POINTS];
};
static kept_neighbourhoods kept_near[KEPT_BLOCKS * MAX_CHAR];
static int32_t kept_point[KEEP_ROOM];
static int32_t kept_used;
static bool kept_near_ready;

static int32_t* near_half = scratch_half;
static int32_t* near_start = scratch_start;
static int32_t* near_end = scratch_end;
static int32_t near_stride = MAX_POINT;
static int32_t* near_point = scratch_point;
static int32_t* near_used = &scratch_used;   // entries of near_point in use
static int64_t near_room = static_cast<int64_t>(MAX_POINT) * MAX_POINT;
static kept_neighbourhoods* keeping;         // the character's memory, or null

// The points by grid row (stable in index): those of row offset r (from sample_min_x) are
// by_row[row_begin[r] .. row_begin[r + 1] - 1], a cell index (recognition/cell_index.h) whose
// cells are the rows; the update around (0, 0) goes through them.
static int32_t by_row[MAX_POINT];
static int32_t row_begin[SAMPLE_GRID + 1];
static int32_t row_x[MAX_POINT], row_y[MAX_POINT];   // the grid positions of by_row's points

// The points by blocks of BLOCK x BLOCK grid positions over the bounding box (a cell index,
// row of blocks by row of blocks, stable in index): those of block (r, c) are block_point[
// block_begin[r * block_columns + c] .. block_begin[r * block_columns + c + 1] - 1]. The
// neighbourhood listing reads the blocks that its square touches.
constexpr int32_t BLOCK = 8;
constexpr int32_t BLOCKS = SAMPLE_GRID / BLOCK + 1;  // blocks per side, at most
static int32_t block_begin[BLOCKS * BLOCKS + 1];
static int32_t block_point[MAX_POINT];
static int32_t block_x[MAX_POINT], block_y[MAX_POINT];  // the grid positions of block_point's points
static int32_t block_columns;
static int32_t seen_point[MAX_POINT], seen_distance[MAX_POINT];  // working data of list_neighbourhood
static int32_t row_of_point[MAX_POINT];              // working data of sort_by_row

// A window of grid rows and columns, clipped to the sample's bounding box (which removes no
// point); empty when a lower bound exceeds its upper bound.
struct grid_window {
    int32_t row_lo, row_hi, column_lo, column_hi;
};

static grid_window clipped_window(int32_t row, int32_t column, int32_t half_rows, int32_t half_columns)
{
    grid_window w;
    w.row_lo = row - half_rows > sample_min_x ? row - half_rows : sample_min_x;
    w.row_hi = row + half_rows < sample_max_x ? row + half_rows : sample_max_x;
    w.column_lo = column - half_columns > sample_min_y ? column - half_columns : sample_min_y;
    w.column_hi = column + half_columns < sample_max_y ? column + half_columns : sample_max_y;
    return w;
}

static bool in_window(const SamplePoint& p, const grid_window& w)
{
    return p.x >= w.row_lo && p.x <= w.row_hi && p.y >= w.column_lo && p.y <= w.column_hi;
}

// Where input point i falls on the sample grid (truncated towards zero) and the winner search
// window around it.
static grid_window winner_window(int32_t i)
{
    const int32_t r = static_cast<int32_t>(static_cast<double>(sample_extent_x) * static_cast<double>(input_data[i].x) +
                                           static_cast<double>(sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(sample_extent_y) * static_cast<double>(input_data[i].y) +
                                           static_cast<double>(sample_mean_y));
    return clipped_window(r, c, search_x, search_y);
}

#if GLYPHON_X86
// The grid positions by index, 16 at a time for the AVX-512 listing (room for one vector past
// the last point).
static int32_t grid_x[MAX_POINT + 16], grid_y[MAX_POINT + 16];
#endif

static void list_candidates()
{
    int32_t n = 0;
    for (uint32_t i = 0; i < input_count; ++i) {
        candidate_start[i] = n;
        const grid_window w = winner_window(static_cast<int32_t>(i));
        for (int32_t j = 0; j < sample_count; ++j) {
            candidate_point[n] = j;    // kept only when inside: no branch to mispredict
            n += in_window(sample_point[j], w) ? 1 : 0;
        }
        while (n % WIDE_LANES != 0)
            candidate_point[n++] = NO_POINT;
    }
    candidate_start[input_count] = n;
}

static void forget_neighbourhoods()
{
    for (int32_t j = 0; j < sample_count; ++j)
        near_half[j] = -1;
    *near_used = 0;
}

// Every character's kept lists forgotten; the current one keeps its grid positions and starts
// again with no list.
static void forget_kept_neighbourhoods()
{
    for (kept_neighbourhoods& k : kept_near)
        k.count = -1;
    kept_used = 0;
    if (keeping != nullptr)
        keeping->count = sample_count;
}

// Points the near_ lists at the character's kept ones when its sample is small enough (kept
// afresh when its grid positions differ from those kept), and at this training's otherwise.
static void choose_neighbourhoods()
{
    if (!kept_near_ready) {
        for (kept_neighbourhoods& k : kept_near)
            k.count = -1;
        kept_near_ready = true;
    }
    keeping = nullptr;
    if (sample_char < 0 || sample_char >= MAX_CHAR || sample_count > KEEP_POINTS) {
        near_half = scratch_half;
        near_start = scratch_start;
        near_end = scratch_end;
        near_stride = MAX_POINT;
        near_point = scratch_point;
        near_used = &scratch_used;
        near_room = static_cast<int64_t>(MAX_POINT) * MAX_POINT;
        forget_neighbourhoods();
        return;
    }
    kept_neighbourhoods& k = kept_near[kept_slot()];
    keeping = &k;
    near_half = k.half;
    near_start = k.start;
    near_end = k.end;
    near_stride = KEEP_POINTS;
    near_point = kept_point;
    near_used = &kept_used;
    near_room = KEEP_ROOM;
    bool same = k.count == sample_count;
    for (int32_t j = 0; same && j < sample_count; ++j)
        same = k.x[j] == sample_point[j].x && k.y[j] == sample_point[j].y;
    if (same)
        return;
    k.count = sample_count;
    for (int32_t j = 0; j < sample_count; ++j) {
        k.x[j] = sample_point[j].x;
        k.y[j] = sample_point[j].y;
        k.half[j] = -1;
    }
}

static void sort_by_row()
{
    const int32_t rows = sample_max_x - sample_min_x + 1;
    if (rows > SAMPLE_GRID)
        fatalf("train_sample: sample spans %d rows, more than %d\n", rows, SAMPLE_GRID);
    for (int32_t j = 0; j < sample_count; ++j)
        row_of_point[j] = sample_point[j].x - sample_min_x;
    sort_into_cells(sample_count, row_of_point, rows, row_begin, by_row);
    for (int32_t m = 0; m < sample_count; ++m) {
        row_x[m] = sample_point[by_row[m]].x;
        row_y[m] = sample_point[by_row[m]].y;
    }
    // The blocks, with row_of_point reused for each point's block.
    const int32_t block_rows = (rows - 1) / BLOCK + 1;
    block_columns = (sample_max_y - sample_min_y) / BLOCK + 1;
    if (block_columns > BLOCKS)
        fatalf("train_sample: sample spans more than %d columns\n", SAMPLE_GRID);
    for (int32_t j = 0; j < sample_count; ++j)
        row_of_point[j] = (sample_point[j].x - sample_min_x) / BLOCK * block_columns +
                          (sample_point[j].y - sample_min_y) / BLOCK;
    sort_into_cells(sample_count, row_of_point, block_rows * block_columns, block_begin, block_point);
    for (int32_t m = 0; m < sample_count; ++m) {
        block_x[m] = sample_point[block_point[m]].x;
        block_y[m] = sample_point[block_point[m]].y;
    }
    choose_neighbourhoods();
}

// Lists point j's neighbourhood as far as `half` (at most MAX_HALF): a counting sort by
// Chebyshev distance of the points in the blocks within `half` of its own, which fills near_end
// on the way. The distances of the first pass are kept for the second; those beyond `half`
// count in a bucket of their own. (Not the cell index of sort_into_cells: it sorts a part of
// the sample by a key that depends on j, keeps the bucket ends, and drops the last bucket.)
static void list_neighbourhood(int32_t j, int32_t half)
{
    // A point is listed again only when a larger half is asked for, which a training never
    // does (h shrinks from epoch to epoch); the tests' single updates may.
    if (*near_used + sample_count > near_room) {
        if (keeping != nullptr)
            forget_kept_neighbourhoods();
        forget_neighbourhoods();
    }
    // Kept lists serve every later training, whatever its epoch.
    if (keeping != nullptr)
        half = MAX_HALF;
    const int32_t px = sample_point[j].x, py = sample_point[j].y;
    // The cells that the square of half-size `half` touches, row of cells by row of cells:
    // each row's cells are one range of block_point.
    const int32_t row_lo = (px - half > sample_min_x ? px - half - sample_min_x : 0) / BLOCK;
    const int32_t row_hi = ((px + half < sample_max_x ? px + half : sample_max_x) - sample_min_x) / BLOCK;
    const int32_t column_lo = (py - half > sample_min_y ? py - half - sample_min_y : 0) / BLOCK;
    const int32_t column_hi = ((py + half < sample_max_y ? py + half : sample_max_y) - sample_min_y) / BLOCK;
    int32_t count[MAX_HALF + 2] = {};
    int32_t seen = 0;
    for (int32_t r = row_lo; r <= row_hi; ++r) {
        const int32_t last = block_begin[r * block_columns + column_hi + 1];
        for (int32_t m = block_begin[r * block_columns + column_lo]; m < last; ++m) {
            const int32_t dx = block_x[m] > px ? block_x[m] - px : px - block_x[m];
            const int32_t dy = block_y[m] > py ? block_y[m] - py : py - block_y[m];
            const int32_t distance = dx > dy ? dx : dy;
            seen_point[seen] = block_point[m];
            seen_distance[seen] = distance <= half ? distance : half + 1;
            ++count[seen_distance[seen]];
            ++seen;
        }
    }
    // end[h * near_stride] becomes the first place after the points within h; each point is put at the
    // place of its distance, which moves on as it fills.
    int32_t* end = near_end + j;
    int32_t place[MAX_HALF + 1];
    near_start[j] = *near_used;
    for (int32_t h = 0; h <= half; ++h) {
        place[h] = *near_used;
        *near_used += count[h];
        end[h * near_stride] = *near_used;
    }
    for (int32_t k = 0; k < seen; ++k)
        if (seen_distance[k] <= half)
            near_point[place[seen_distance[k]]++] = seen_point[k];
    near_half[j] = half;
}

// ---- Winner search ----------------------------------------------------------------------------

// Point j as the winner of a scan in ascending index: taken when strictly nearer than the best
// so far, so that the earliest of equally near points stays.
static void offer_point(int32_t j, double xi, double yi, double* best, int32_t* winner)
{
    const double dx = xi - trained_x[j];
    const double dy = yi - trained_y[j];
    const double d = dx * dx + dy * dy;
    if (d < *best) {
        *best = d;
        *winner = j;
    }
}

// The winner of input i among its candidates in portable code: the point index, or -1 when
// there is none. The list is in ascending index, so with a strict comparison the earliest of
// equally near points wins. The distance is (xi - tx)^2 + (yi - ty)^2 in double, the row
// term first; every path computes it so.
static int32_t winner_plain(int32_t i)
{
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t m = candidate_start[i]; m < candidate_start[i + 1]; ++m)
        offer_point(candidate_point[m], xi, yi, &best, &winner);
    return winner;
}

// Vector types of GCC and Clang.
typedef int32_t lanes_i32 __attribute__((vector_size(4 * LANES)));
typedef int64_t lanes_i64 __attribute__((vector_size(8 * LANES)));
typedef double lanes_f64 __attribute__((vector_size(8 * LANES)));

// The same with AVX2, LANES searches side by side: lane l over places l, l + LANES, ... of the
// list, each keeping its earliest nearest point. (Loading the lanes one by one is faster here
// than AVX2's gathers.)
AVX2_TARGET
static int32_t winner_avx2(int32_t i)
{
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    lanes_f64 best = {1000000.0, 1000000.0, 1000000.0, 1000000.0};
    lanes_f64 winner = {-1.0, -1.0, -1.0, -1.0};
    for (int32_t m = candidate_start[i]; m < candidate_start[i + 1]; m += LANES) {
        lanes_i32 j;
        memcpy(&j, candidate_point + m, sizeof j);
        const lanes_f64 tx = {trained_x[j[0]], trained_x[j[1]], trained_x[j[2]], trained_x[j[3]]};
        const lanes_f64 ty = {trained_y[j[0]], trained_y[j[1]], trained_y[j[2]], trained_y[j[3]]};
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

#if GLYPHON_X86
// The same with AVX-512 gathers, 8 lanes. (The masked and zeroing forms of the intrinsics, with
// every lane on, where the plain ones start from an undefined register that GCC 12 warns about.)
constexpr __mmask8 ALL_LANES = 0xFF;

__attribute__((target("avx512f,avx512vl")))
static int32_t winner_avx512(int32_t i)
{
    const __m512d xi = _mm512_set1_pd(input_data[i].x);
    const __m512d yi = _mm512_set1_pd(input_data[i].y);
    const __m512d zero = _mm512_setzero_pd();
    __m512d best = _mm512_set1_pd(1000000.0);
    __m256i winner = _mm256_set1_epi32(-1);
    for (int32_t m = candidate_start[i]; m < candidate_start[i + 1]; m += WIDE_LANES) {
        const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(candidate_point + m));
        const __m512d dx = _mm512_sub_pd(xi, _mm512_mask_i32gather_pd(zero, ALL_LANES, j, trained_x, 8));
        const __m512d dy = _mm512_sub_pd(yi, _mm512_mask_i32gather_pd(zero, ALL_LANES, j, trained_y, 8));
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
#else
static int32_t winner_avx512(int32_t i)
{
    return winner_plain(i);
}
#endif

// The winner of input i by a scan of the whole sample, for inputs of more than MAX_INPUT
// points (images larger than 120 x 120), which have no candidate lists.
static int32_t winner_by_scan(int32_t i)
{
    const grid_window w = winner_window(i);
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t j = 0; j < sample_count; ++j)
        if (in_window(sample_point[j], w))
            offer_point(j, xi, yi, &best, &winner);
    return winner;
}

// ---- Update -----------------------------------------------------------------------------------

static void move_point(int32_t j, double xi, double yi, double rate)
{
    trained_x[j] = static_cast<float>((xi - trained_x[j]) * rate + trained_x[j]);
    trained_y[j] = static_cast<float>((yi - trained_y[j]) * rate + trained_y[j]);
}

// The update through the points of the window's rows, by_row[row_begin[..] ..], tested by
// column; none when the window lies outside the bounding box.
static void update_by_rows(int32_t i, int32_t winner, int32_t h)
{
    const grid_window w = clipped_window(winner >= 0 ? sample_point[winner].x : 0,
                                         winner >= 0 ? sample_point[winner].y : 0, h, h);
    if (w.row_lo > w.row_hi || w.column_lo > w.column_hi)
        return;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    for (int32_t m = row_begin[w.row_lo - sample_min_x]; m < row_begin[w.row_hi - sample_min_x + 1]; ++m)
        if (row_y[m] >= w.column_lo && row_y[m] <= w.column_hi)
            move_point(by_row[m], xi, yi, rate);
}

// The points of the window of half-size h = neighbor_size / 2 around winner's grid position:
// near_point[*first .. *last - 1], listed now if need be. The update around (0, 0) (winner -1)
// and windows larger than the lists hold go through the rows instead: then this makes the
// update itself and returns false.
static bool window_list(int32_t i, int32_t winner, int32_t* first, int32_t* last)
{
    const int32_t h = neighbor_size / 2;
    if (winner < 0 || h > MAX_HALF) {
        update_by_rows(i, winner, h);
        return false;
    }
    if (near_half[winner] < h)
        list_neighbourhood(winner, h);
    *first = near_start[winner];
    *last = near_end[h * near_stride + winner];
    return true;
}

// The update around the winner in portable code (the AVX2 path uses it too).
static void update_plain(int32_t i, int32_t winner)
{
    int32_t first, last;
    if (!window_list(i, winner, &first, &last))
        return;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    for (int32_t m = first; m < last; ++m)
        move_point(near_point[m], xi, yi, rate);
}

#if GLYPHON_X86
// The same with AVX-512, 8 points at a time: gathered, moved as move_point moves them (double
// operations, rounded to float and back) and scattered; the points of a list are distinct.
__attribute__((target("avx512f,avx512vl")))
static void update_avx512(int32_t i, int32_t winner)
{
    int32_t first, last;
    if (!window_list(i, winner, &first, &last))
        return;
    const __m512d xi = _mm512_set1_pd(input_data[i].x);
    const __m512d yi = _mm512_set1_pd(input_data[i].y);
    const __m512d rate = _mm512_set1_pd(learning_rate);
    const __m512d zero = _mm512_setzero_pd();
    for (int32_t m = first; m < last; m += WIDE_LANES) {
        const int32_t left = last - m;
        const __mmask8 lanes = left >= WIDE_LANES ? 0xFF : static_cast<__mmask8>((1u << left) - 1);
        const __m256i j = _mm256_maskz_loadu_epi32(lanes, near_point + m);
        const __m512d tx = _mm512_mask_i32gather_pd(zero, lanes, j, trained_x, 8);
        const __m512d ty = _mm512_mask_i32gather_pd(zero, lanes, j, trained_y, 8);
        const __m512d nx = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(xi, tx), rate), tx);
        const __m512d ny = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(yi, ty), rate), ty);
        const __m512d rounded_x = _mm512_maskz_cvtps_pd(ALL_LANES, _mm512_maskz_cvtpd_ps(ALL_LANES, nx));
        const __m512d rounded_y = _mm512_maskz_cvtps_pd(ALL_LANES, _mm512_maskz_cvtpd_ps(ALL_LANES, ny));
        _mm512_mask_i32scatter_pd(trained_x, lanes, j, rounded_x, 8);
        _mm512_mask_i32scatter_pd(trained_y, lanes, j, rounded_y, 8);
    }
}

// The candidate lists of list_candidates with AVX-512: 16 points tested at a time, those in
// the window stored one after the other (a compress store keeps their order).
__attribute__((target("avx512f,avx512vl")))
static void list_candidates_avx512()
{
    for (int32_t j = 0; j < sample_count; ++j) {
        grid_x[j] = sample_point[j].x;
        grid_y[j] = sample_point[j].y;
    }
    const __m512i place = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    int32_t n = 0;
    for (uint32_t i = 0; i < input_count; ++i) {
        candidate_start[i] = n;
        const grid_window w = winner_window(static_cast<int32_t>(i));
        const __m512i row_lo = _mm512_set1_epi32(w.row_lo), row_hi = _mm512_set1_epi32(w.row_hi);
        const __m512i column_lo = _mm512_set1_epi32(w.column_lo), column_hi = _mm512_set1_epi32(w.column_hi);
        for (int32_t j = 0; j < sample_count; j += 16) {
            const __m512i index = _mm512_add_epi32(place, _mm512_set1_epi32(j));
            const __m512i x = _mm512_loadu_si512(grid_x + j);
            const __m512i y = _mm512_loadu_si512(grid_y + j);
            __mmask16 inside = _mm512_cmplt_epi32_mask(index, _mm512_set1_epi32(sample_count));
            inside &= _mm512_cmpge_epi32_mask(x, row_lo) & _mm512_cmple_epi32_mask(x, row_hi);
            inside &= _mm512_cmpge_epi32_mask(y, column_lo) & _mm512_cmple_epi32_mask(y, column_hi);
            _mm512_mask_compressstoreu_epi32(candidate_point + n, inside, index);
            n += __builtin_popcount(inside);
        }
        while (n % WIDE_LANES != 0)
            candidate_point[n++] = NO_POINT;
    }
    candidate_start[input_count] = n;
}
#else
// Never chosen off x86 (vector_path_available), but named by the path templates.
static void update_avx512(int32_t i, int32_t winner)
{
    update_plain(i, winner);
}

static void list_candidates_avx512()
{
    list_candidates();
}
#endif

// ---- Vector path ------------------------------------------------------------------------------

const char* const vector_path_name[VECTOR_PATHS] = {"plain", "avx2", "avx512"};
static int32_t chosen_path = -1;   // a vector_path_t once chosen
static bool path_asked;            // chosen by GLYPHON_VECTOR or use_vector_path, not by default
// The path of the current training. By default a training whose winner searches have short
// lists, fewer than SHORT_LISTS candidates an input on average, takes the AVX2 code even where
// AVX-512 runs: the 8-lane gathers and the lanes' merge cost more than they save on a few
// dozen candidates (300 UJI images with the shipped samples, about 27 candidates a search: 6 %
// faster on AVX2), while on long lists AVX-512 is 1.4 x AVX2.
constexpr int32_t SHORT_LISTS = 64;
static vector_path_t training_path = VECTOR_PLAIN;

bool vector_path_available(vector_path_t path)
{
#if !GLYPHON_X86
    return path != VECTOR_AVX512;
#else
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
#endif
}

bool use_vector_path(vector_path_t path)
{
    if (!vector_path_available(path))
        return false;
    chosen_path = path;
    path_asked = true;
    return true;
}

vector_path_t current_vector_path()
{
    if (chosen_path >= 0)
        return static_cast<vector_path_t>(chosen_path);
    const char* asked = getenv("GLYPHON_VECTOR");
    if (asked != nullptr && *asked != '\0') {
        int32_t path = 0;
        while (path < VECTOR_PATHS && strcmp(asked, vector_path_name[path]) != 0)
            ++path;
        if (path == VECTOR_PATHS)
            fatalf("GLYPHON_VECTOR=%s: not one of plain, avx2, avx512\n", asked);
        if (!use_vector_path(static_cast<vector_path_t>(path)))
            fatalf("GLYPHON_VECTOR=%s: this processor cannot run it\n", asked);
    } else {
        chosen_path = vector_path_available(VECTOR_AVX512) ? VECTOR_AVX512
                    : vector_path_available(VECTOR_AVX2)   ? VECTOR_AVX2
                                                           : VECTOR_PLAIN;
    }
    return static_cast<vector_path_t>(chosen_path);
}

// The winner search and the update of path P: the one place that picks a build.
template <vector_path_t P>
static int32_t winner_on(int32_t i)
{
    if (input_count > static_cast<uint32_t>(MAX_INPUT))
        return winner_by_scan(i);
    if constexpr (P == VECTOR_AVX512)
        return winner_avx512(i);
    else if constexpr (P == VECTOR_AVX2)
        return winner_avx2(i);
    else
        return winner_plain(i);
}

template <vector_path_t P>
static void update_on(int32_t i, int32_t winner)
{
    if constexpr (P == VECTOR_AVX512)
        update_avx512(i, winner);
    else
        update_plain(i, winner);
}

// ---- Training ---------------------------------------------------------------------------------

static void load_trained_positions()
{
    trained_x[NO_POINT] = __builtin_inf();
    trained_y[NO_POINT] = __builtin_inf();
    for (int32_t j = 0; j < sample_count; ++j) {
        trained_x[j] = sample_point[j].tx;
        trained_y[j] = sample_point[j].ty;
    }
}

void begin_training()
{
    if (sample_count > MAX_POINT)
        fatalf("train_sample: %d sample points, more than %d\n", sample_count, MAX_POINT);
    load_trained_positions();
    training_path = current_vector_path();
    if (input_count <= static_cast<uint32_t>(MAX_INPUT)) {
        training_path == VECTOR_AVX512 ? list_candidates_avx512() : list_candidates();
        if (training_path == VECTOR_AVX512 && !path_asked && vector_path_available(VECTOR_AVX2) &&
            candidate_start[input_count] < static_cast<int64_t>(SHORT_LISTS) * input_count)
            training_path = VECTOR_AVX2;
    }
    sort_by_row();
}

void end_training()
{
    for (int32_t j = 0; j < sample_count; ++j) {
        sample_point[j].tx = static_cast<float>(trained_x[j]);
        sample_point[j].ty = static_cast<float>(trained_y[j]);
    }
}

int32_t winner_of(int32_t i)
{
    switch (training_path) {
    case VECTOR_AVX512:
        return winner_on<VECTOR_AVX512>(i);
    case VECTOR_AVX2:
        return winner_on<VECTOR_AVX2>(i);
    case VECTOR_PLAIN:
        break;
    }
    return winner_on<VECTOR_PLAIN>(i);
}

void update_around(int32_t i, int32_t winner)
{
    switch (training_path) {
    case VECTOR_AVX512:
        update_on<VECTOR_AVX512>(i, winner);
        return;
    case VECTOR_AVX2:
        update_on<VECTOR_AVX2>(i, winner);
        return;
    case VECTOR_PLAIN:
        break;
    }
    update_on<VECTOR_PLAIN>(i, winner);
}

void set_epoch_schedule(int32_t e)
{
    neighbor_size = static_cast<int32_t>(75.0 - 1.5 * e);
    learning_rate = static_cast<float>(0.4 - 0.008 * e);
}

void shuffle_inputs()
{
    // value % input_count by two multiplications instead of a division: with inverse =
    // ceil(2^64 / input_count) (0 for 1), the remainder of a 32-bit value is the high 64 bits
    // of (inverse * value mod 2^64) * input_count, exactly (D. Lemire, O. Kaser, N. Kurz,
    // "Faster remainder by direct computation", 2019).
    const uint64_t inverse = UINT64_MAX / input_count + 1;
    for (uint32_t k = 0; k < input_count; ++k) {
        const uint64_t fraction = inverse * static_cast<uint32_t>(next_random());
        const uint32_t r = static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * input_count) >> 64);
        const int32_t kept = shuffle_order[k];
        shuffle_order[k] = shuffle_order[r];
        shuffle_order[r] = kept;
    }
}

// The epochs on path P: the path is fixed for the whole training.
template <vector_path_t P>
static void train_epochs()
{
    for (epoch = 0; epoch < EPOCHS; ++epoch) {
        set_epoch_schedule(epoch);
        shuffle_inputs();
        for (uint32_t k = 0; k < input_count; ++k) {
            const int32_t i = shuffle_order[k];
            update_on<P>(i, winner_on<P>(i));
        }
    }
}

void train_sample()
{
    begin_training();
    for (uint32_t k = 0; k < input_count; ++k)
        shuffle_order[k] = static_cast<int32_t>(k);
    switch (training_path) {
    case VECTOR_AVX512:
        train_epochs<VECTOR_AVX512>();
        break;
    case VECTOR_AVX2:
        train_epochs<VECTOR_AVX2>();
        break;
    case VECTOR_PLAIN:
        train_epochs<VECTOR_PLAIN>();
        break;
    }
    end_training();
}
