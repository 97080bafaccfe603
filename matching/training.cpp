// The steps of a training that every build shares (matching/training.h): the candidate lists,
// the neighbourhood lists, the scan and the row update, and the portable build's epochs.
#include "matching/training.h"

#include "recognition/cell_index.h"
#include "recognition/state.h"

// The work arrays (recognition/matching_memory.h, r.matching, m below):
//
// - trained_x, trained_y: tx and ty of the sample points while training (float values); one
//   entry more, NO_POINT, an infinitely far position that pads the candidate lists and never wins.
// - Winner search candidates: input i's are candidate_point[candidate_start[i] ..
//   candidate_start[i + 1] - 1], ascending point indices, each list padded with NO_POINT to a
//   multiple of the widest lanes. At most every point for every input.
// - Update neighbourhoods, listed the first time a point wins: point j's are near_point[
//   near_start[j] .. near_end[near_half[j] * near_stride + j] - 1], ordered by Chebyshev grid
//   distance from j (the points at its position first); near_end[h * near_stride + j] ends those
//   within distance h (by h first: an epoch reads one row), for h up to near_half[j] (-1: not
//   listed). The near_ pointers show either the lists of this training (scratch_, at most every
//   point for every point) or those kept for the character.
// - The neighbourhoods depend on the grid positions alone, and a run matches the same samples
//   against every image: a sample of at most KEEP_POINTS points keeps its lists per character
//   (in slot kept_slot(), by block and sample_char), with the grid positions they were listed
//   for, as far as MAX_HALF. The lists of all characters share KEEP_ROOM entries; when they are
//   full, every character starts again.
// - The points by grid row (stable in index): those of row offset r (from sample_min_x) are
//   by_row[row_begin[r] .. row_begin[r + 1] - 1], a cell index (recognition/cell_index.h) whose
//   cells are the rows; the update around (0, 0) goes through them.
// - The points by blocks of BLOCK x BLOCK grid positions over the bounding box (a cell index,
//   row of blocks by row of blocks, stable in index): those of block (r, c) are block_point[
//   block_begin[r * block_columns + c] .. block_begin[r * block_columns + c + 1] - 1]. The
//   neighbourhood listing reads the blocks that its square touches.
void list_candidates(recogniser& r)
{
    matching_memory& m = r.matching;
    int32_t n = 0;
    for (uint32_t i = 0; i < r.input_count; ++i) {
        m.candidate_start[i] = n;
        const grid_window w = winner_window(r, static_cast<int32_t>(i));
        for (int32_t j = 0; j < r.sample_count; ++j) {
            m.candidate_point[n] = j;    // kept only when inside: no branch to mispredict
            n += in_window(r.sample_point[j], w) ? 1 : 0;
        }
        while (n % WIDE_LANES != 0)
            m.candidate_point[n++] = NO_POINT;
    }
    m.candidate_start[r.input_count] = n;
}

static void forget_neighbourhoods(recogniser& r)
{
    matching_memory& m = r.matching;
    for (int32_t j = 0; j < r.sample_count; ++j)
        m.near_half[j] = -1;
    *m.near_used = 0;
}

// Every character's kept lists forgotten; the current one keeps its grid positions and starts
// again with no list.
static void forget_kept_neighbourhoods(recogniser& r)
{
    matching_memory& m = r.matching;
    for (kept_neighbourhoods& k : m.kept_near)
        k.count = -1;
    m.kept_used = 0;
    if (m.keeping != nullptr)
        m.keeping->count = r.sample_count;
}

// Points the near_ lists at the character's kept ones when its sample is small enough (kept
// afresh when its grid positions differ from those kept), and at this training's otherwise.
static void choose_neighbourhoods(recogniser& r)
{
    matching_memory& m = r.matching;
    if (!m.kept_near_ready) {
        for (kept_neighbourhoods& k : m.kept_near)
            k.count = -1;
        m.kept_near_ready = true;
    }
    m.keeping = nullptr;
    if (r.sample_char < 0 || r.sample_char >= MAX_CHAR || r.sample_count > KEEP_POINTS ||
        kept_slot(r) == PASSING_SLOT) {
        m.near_half = m.scratch_half;
        m.near_start = m.scratch_start;
        m.near_end = m.scratch_end;
        m.near_stride = MAX_POINT;
        m.near_point = m.scratch_point;
        m.near_used = &m.scratch_used;
        m.near_room = static_cast<int64_t>(MAX_POINT) * MAX_POINT;
        forget_neighbourhoods(r);
        return;
    }
    kept_neighbourhoods& k = m.kept_near[kept_slot(r)];
    m.keeping = &k;
    m.near_half = k.half;
    m.near_start = k.start;
    m.near_end = k.end;
    m.near_stride = KEEP_POINTS;
    m.near_point = m.kept_point;
    m.near_used = &m.kept_used;
    m.near_room = KEEP_ROOM;
    bool same = k.count == r.sample_count;
    for (int32_t j = 0; same && j < r.sample_count; ++j)
        same = k.x[j] == r.sample_point[j].x && k.y[j] == r.sample_point[j].y;
    if (same)
        return;
    k.count = r.sample_count;
    for (int32_t j = 0; j < r.sample_count; ++j) {
        k.x[j] = r.sample_point[j].x;
        k.y[j] = r.sample_point[j].y;
        k.half[j] = -1;
    }
}

bool sort_by_row(recogniser& r)
{
    matching_memory& m = r.matching;
    const int32_t rows = r.sample_max_x - r.sample_min_x + 1;
    if (rows > SAMPLE_GRID)
        return fail(r, "train_sample: sample spans %d rows, more than %d\n", rows, SAMPLE_GRID);
    for (int32_t j = 0; j < r.sample_count; ++j)
        m.row_of_point[j] = r.sample_point[j].x - r.sample_min_x;
    sort_into_cells(r.sample_count, m.row_of_point, rows, m.row_begin, m.by_row);
    for (int32_t q = 0; q < r.sample_count; ++q) {
        m.row_x[q] = r.sample_point[m.by_row[q]].x;
        m.row_y[q] = r.sample_point[m.by_row[q]].y;
    }
    // The blocks, with row_of_point reused for each point's block.
    const int32_t block_rows = (rows - 1) / BLOCK + 1;
    m.block_columns = (r.sample_max_y - r.sample_min_y) / BLOCK + 1;
    if (m.block_columns > MATCH_BLOCKS)
        return fail(r, "train_sample: sample spans more than %d columns\n", SAMPLE_GRID);
    for (int32_t j = 0; j < r.sample_count; ++j)
        m.row_of_point[j] = (r.sample_point[j].x - r.sample_min_x) / BLOCK * m.block_columns +
                          (r.sample_point[j].y - r.sample_min_y) / BLOCK;
    sort_into_cells(r.sample_count, m.row_of_point, block_rows * m.block_columns, m.block_begin, m.block_point);
    for (int32_t q = 0; q < r.sample_count; ++q) {
        m.block_x[q] = r.sample_point[m.block_point[q]].x;
        m.block_y[q] = r.sample_point[m.block_point[q]].y;
    }
    choose_neighbourhoods(r);
    return true;
}

// Lists point j's neighbourhood as far as `half` (at most MAX_HALF): a counting sort by
// Chebyshev distance of the points in the blocks within `half` of its own, which fills near_end
// on the way. The distances of the first pass are kept for the second; those beyond `half`
// count in a bucket of their own. (Not the cell index of sort_into_cells: it sorts a part of
// the sample by a key that depends on j, keeps the bucket ends, and drops the last bucket.)
void list_neighbourhood(recogniser& r, int32_t j, int32_t half)
{
    matching_memory& m = r.matching;
    // A point is listed again only when a larger half is asked for, which a training never
    // does (h shrinks from epoch to epoch); the tests' single updates may.
    if (*m.near_used + r.sample_count > m.near_room) {
        if (m.keeping != nullptr)
            forget_kept_neighbourhoods(r);
        forget_neighbourhoods(r);
    }
    // Kept lists serve every later training, whatever its epoch.
    if (m.keeping != nullptr)
        half = MAX_HALF;
    const int32_t px = r.sample_point[j].x, py = r.sample_point[j].y;
    // The cells that the square of half-size `half` touches, row of cells by row of cells:
    // each row's cells are one range of block_point.
    const int32_t row_lo = (px - half > r.sample_min_x ? px - half - r.sample_min_x : 0) / BLOCK;
    const int32_t row_hi = ((px + half < r.sample_max_x ? px + half : r.sample_max_x) - r.sample_min_x) / BLOCK;
    const int32_t column_lo = (py - half > r.sample_min_y ? py - half - r.sample_min_y : 0) / BLOCK;
    const int32_t column_hi = ((py + half < r.sample_max_y ? py + half : r.sample_max_y) - r.sample_min_y) / BLOCK;
    int32_t count[MAX_HALF + 2] = {};
    int32_t seen = 0;
    for (int32_t row = row_lo; row <= row_hi; ++row) {
        const int32_t last = m.block_begin[row * m.block_columns + column_hi + 1];
        for (int32_t q = m.block_begin[row * m.block_columns + column_lo]; q < last; ++q) {
            const int32_t dx = m.block_x[q] > px ? m.block_x[q] - px : px - m.block_x[q];
            const int32_t dy = m.block_y[q] > py ? m.block_y[q] - py : py - m.block_y[q];
            const int32_t distance = dx > dy ? dx : dy;
            m.seen_point[seen] = m.block_point[q];
            m.seen_distance[seen] = distance <= half ? distance : half + 1;
            ++count[m.seen_distance[seen]];
            ++seen;
        }
    }
    // end[h * near_stride] becomes the first place after the points within h; each point is put at the
    // place of its distance, which moves on as it fills.
    int32_t* end = m.near_end + j;
    int32_t place[MAX_HALF + 1];
    m.near_start[j] = *m.near_used;
    for (int32_t h = 0; h <= half; ++h) {
        place[h] = *m.near_used;
        *m.near_used += count[h];
        end[h * m.near_stride] = *m.near_used;
    }
    for (int32_t k = 0; k < seen; ++k)
        if (m.seen_distance[k] <= half)
            m.near_point[place[m.seen_distance[k]]++] = m.seen_point[k];
    m.near_half[j] = half;
}

// The winner of input i by a scan of the whole sample, for inputs of more than MAX_INPUTS
// points (images larger than 120 x 120), which have no candidate lists.
int32_t winner_by_scan(recogniser& r, int32_t i)
{
    const grid_window w = winner_window(r, i);
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    double best = 1000000.0;
    int32_t winner = -1;
    for (int32_t j = 0; j < r.sample_count; ++j)
        if (in_window(r.sample_point[j], w))
            offer_point(r, j, xi, yi, &best, &winner);
    return winner;
}

// The update through the points of the window's rows, by_row[row_begin[..] ..], tested by
// column; none when the window lies outside the bounding box.
void update_by_rows(recogniser& r, int32_t i, int32_t winner, int32_t h)
{
    matching_memory& m = r.matching;
    const grid_window w = clipped_window(r, winner >= 0 ? r.sample_point[winner].x : 0,
                                         winner >= 0 ? r.sample_point[winner].y : 0, h, h);
    if (w.row_lo > w.row_hi || w.column_lo > w.column_hi)
        return;
    const double xi = r.input_data[i].x;
    const double yi = r.input_data[i].y;
    const double rate = r.learning_rate;
    for (int32_t q = m.row_begin[w.row_lo - r.sample_min_x]; q < m.row_begin[w.row_hi - r.sample_min_x + 1]; ++q)
        if (m.row_y[q] >= w.column_lo && m.row_y[q] <= w.column_hi)
            move_point(r, m.by_row[q], xi, yi, rate);
}

void train_epochs_plain(recogniser& r)
{
    train_epochs<winner_or_scan<winner_plain>, update_plain>(r);
}
