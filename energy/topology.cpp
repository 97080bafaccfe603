// Topology energy: for every point and each of the four directions, the nearest rest neighbour
// (grid positions, within 20 units, in the direction's 90-degree sector) is compared with the
// nearest mapped neighbour (trained positions mapped into input pixels, within 10 pixels, in
// the direction's open half-plane).
//
// Both searches look only at points that can qualify: the rest search at the points in the
// 3 x 3 cells of REST_RANGE grid units around the point, the mapped search at those in the
// 3 x 3 cells of MAPPED_CELL input pixels around its mapped position (an index rebuilt for
// every call), each pair of points measured once for both. One visit of the candidates serves
// all four directions. Among equal distances the lowest point index wins, as in a scan of the
// whole sample in index order.
//
// The rest neighbours depend on the grid positions alone, and a run matches the same samples
// against every image: they are kept per character (in slot kept_slot(), by block and
// sample_char) together with the grid positions they were found for, and found again only when
// those differ.
#include <cmath>

#include "energy/energy.h"
#include "recognition/cell_index.h"
#include "recognition/shape_memory.h"
#include "recognition/state.h"

constexpr float REST_LIMIT = 400.0f;      // squared grid distance of a rest neighbour
constexpr double MAPPED_LIMIT = 100.0;    // squared input-pixel distance of a mapped neighbour
constexpr float MISSING_TERM = 324.0f;    // term of a rest neighbour without a mapped one (18^2)
// Side of a mapped index cell, in input pixels. Above 10 with room to spare: a point within
// 10 pixels (after the rounding of the differences) is always in the same or a next cell.
constexpr double MAPPED_CELL = 12.0;
constexpr int32_t CELLS = TOPOLOGY_CELLS;


int direction_of(float dr, float dc)
{
    const float slope = dc == 0.0f ? 10000000.0f : dr / dc;
    if (slope >= -1.0f && slope <= 1.0f)
        return dc < 0.0f ? 0 : 1;
    return dr < 0.0f ? 2 : 3;
}

// The direction class of every grid displacement within the rest range.

static void fill_rest_direction(recogniser& r)
{
    energy_memory& m = r.energy;
    for (int32_t dr = -REST_RANGE; dr <= REST_RANGE; ++dr)
        for (int32_t dc = -REST_RANGE; dc <= REST_RANGE; ++dc)
            m.rest_direction[dr + REST_RANGE][dc + REST_RANGE] =
                static_cast<int8_t>(direction_of(static_cast<float>(dr), static_cast<float>(dc)));
    m.rest_direction_ready = true;
}

// A bucket index of points over a grid of cells; the points of cell (r, c) are
// point[start[r * columns + c] .. start[r * columns + c + 1] - 1].


// Rest neighbours kept per character: the grid positions of the sample (count and x, y) and,
// per point and class, the neighbour's point index or -1.

// The points sorted by cell (recognition/cell_index.h); cell_row and cell_column hold each
// point's cell.
static void fill_index(recogniser& r, cell_index& index, const int32_t* cell_row, const int32_t* cell_column)
{
    for (int32_t i = 0; i < r.sample_count; ++i)
        index.cell_of_point[i] = cell_row[i] * index.columns + cell_column[i];
    sort_into_cells(r.sample_count, index.cell_of_point, index.rows * index.columns, index.start, index.point);
}

static bool build_rest_cells(recogniser& r)
{
    energy_memory& m = r.energy;
    m.rest_cells.rows = (r.sample_max_x - r.sample_min_x) / REST_RANGE + 1;
    m.rest_cells.columns = (r.sample_max_y - r.sample_min_y) / REST_RANGE + 1;
    if (m.rest_cells.rows > CELLS || m.rest_cells.columns > CELLS)
        return fail(r, "check_energy_topology: sample larger than the 300 x 300 grid\n");
    for (int32_t i = 0; i < r.sample_count; ++i) {
        m.rest_cell_row[i] = (r.sample_point[i].x - r.sample_min_x) / REST_RANGE;
        m.rest_cell_column[i] = (r.sample_point[i].y - r.sample_min_y) / REST_RANGE;
    }
    fill_index(r, m.rest_cells, m.rest_cell_row, m.rest_cell_column);
    return true;
}

// The mapped positions spread over at most CELLS x CELLS cells: the side grows when they are
// spread far (it never shrinks below MAPPED_CELL).
static bool build_mapped_cells(recogniser& r)
{
    energy_memory& m = r.energy;
    float lo[2] = {m.mapped_coor[0][0], m.mapped_coor[0][1]};
    float hi[2] = {lo[0], lo[1]};
    for (int32_t i = 1; i < r.sample_count; ++i) {
        for (int a = 0; a < 2; ++a) {
            if (m.mapped_coor[i][a] < lo[a]) lo[a] = m.mapped_coor[i][a];
            if (m.mapped_coor[i][a] > hi[a]) hi[a] = m.mapped_coor[i][a];
        }
    }
    double side = MAPPED_CELL;
    for (int a = 0; a < 2; ++a) {
        const double spread = static_cast<double>(hi[a]) - lo[a];
        if (spread / side >= CELLS - 1)
            side = spread / (CELLS - 2);
    }
    if (!std::isfinite(side))
        return fail(r, "check_energy_topology: trained positions are not finite\n");
    m.mapped_cells.rows = static_cast<int32_t>((static_cast<double>(hi[0]) - lo[0]) / side) + 1;
    m.mapped_cells.columns = static_cast<int32_t>((static_cast<double>(hi[1]) - lo[1]) / side) + 1;
    for (int32_t i = 0; i < r.sample_count; ++i) {
        m.mapped_cell_row[i] = static_cast<int32_t>((static_cast<double>(m.mapped_coor[i][0]) - lo[0]) / side);
        m.mapped_cell_column[i] = static_cast<int32_t>((static_cast<double>(m.mapped_coor[i][1]) - lo[1]) / side);
    }
    fill_index(r, m.mapped_cells, m.mapped_cell_row, m.mapped_cell_column);
    return true;
}

// The nearest rest neighbour of point i in each class: the slot of class d holds the point
// index, or -1 when there is none.
static void rest_neighbours(recogniser& r, int32_t i, int32_t found[4])
{
    energy_memory& m = r.energy;
    float best[4] = {10000.0f, 10000.0f, 10000.0f, 10000.0f};
    for (int d = 0; d < 4; ++d)
        found[d] = -1;
    const SamplePoint& pi = r.sample_point[i];
    const int32_t row = m.rest_cell_row[i], c = m.rest_cell_column[i];
    for (int32_t cr = row > 0 ? row - 1 : 0; cr <= row + 1 && cr < m.rest_cells.rows; ++cr) {
        for (int32_t cc = c > 0 ? c - 1 : 0; cc <= c + 1 && cc < m.rest_cells.columns; ++cc) {
            const int32_t cell = cr * m.rest_cells.columns + cc;
            for (int32_t k = m.rest_cells.start[cell]; k < m.rest_cells.start[cell + 1]; ++k) {
                const int32_t j = m.rest_cells.point[k];
                const int32_t dr = r.sample_point[j].x - pi.x;
                const int32_t dc = r.sample_point[j].y - pi.y;
                const float s = static_cast<float>(dr * dr + dc * dc);
                if (j == i || !(s <= REST_LIMIT))
                    continue;
                const int d = m.rest_direction[dr + REST_RANGE][dc + REST_RANGE];
                if (s < best[d] || (s == best[d] && j < found[d])) {
                    best[d] = s;
                    found[d] = j;
                }
            }
        }
    }
}

// The nearest mapped neighbours of every point, per class: mapped_found[i][d] is the point
// index or -1. The relation "within 10 pixels" is symmetric and the difference of two floats
// is the negated difference taken the other way round, exactly, so each pair of points is
// measured once and offered to both: to i in the classes of (mr, mc), to j in the opposite
// ones. The candidates come cell by cell, not in index order: nearer wins, of equals the lower
// index, so the result is that of a scan in index order.

static void offer(int d, float s, int32_t j, float* best, int32_t* found)
{
    if (s < best[d] || (s == best[d] && j < found[d])) {
        best[d] = s;
        found[d] = j;
    }
}

// Points i and j (distinct) as each other's mapped neighbours when within the limit.
static void offer_pair(recogniser& r, int32_t i, int32_t j)
{
    energy_memory& m = r.energy;
    const float mr = m.mapped_coor[j][0] - m.mapped_coor[i][0];
    const float mc = m.mapped_coor[j][1] - m.mapped_coor[i][1];
    const double dist = static_cast<double>(mr) * mr + static_cast<double>(mc) * mc;
    if (!(dist <= MAPPED_LIMIT))
        return;
    const float s = static_cast<float>(dist);
    // The classes whose direction has a positive component: left or right (none when mc is
    // 0), and up or down (none when mr is 0); j sees i in the opposite ones.
    if (mc != 0.0f) {
        offer(mc < 0.0f ? 0 : 1, s, j, m.mapped_best[i], m.mapped_found[i]);
        offer(mc < 0.0f ? 1 : 0, s, i, m.mapped_best[j], m.mapped_found[j]);
    }
    if (mr != 0.0f) {
        offer(mr < 0.0f ? 2 : 3, s, j, m.mapped_best[i], m.mapped_found[i]);
        offer(mr < 0.0f ? 3 : 2, s, i, m.mapped_best[j], m.mapped_found[j]);
    }
}

// Every pair of points in the same or neighbouring cells, once: a cell's own pairs, then its
// points against the cells right of it, and below-left, below and below-right of it.
static void find_mapped_neighbours(recogniser& r)
{
    energy_memory& m = r.energy;
    for (int32_t i = 0; i < r.sample_count; ++i) {
        for (int d = 0; d < 4; ++d) {
            m.mapped_best[i][d] = 1000000.0f;
            m.mapped_found[i][d] = -1;
        }
    }
    const int32_t rows = m.mapped_cells.rows, columns = m.mapped_cells.columns;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t cell = row * columns + c;
            const int32_t first = m.mapped_cells.start[cell], last = m.mapped_cells.start[cell + 1];
            for (int32_t k = first; k < last; ++k)
                for (int32_t l = k + 1; l < last; ++l)
                    offer_pair(r, m.mapped_cells.point[k], m.mapped_cells.point[l]);
            const int32_t next[4][2] = {{row, c + 1}, {row + 1, c - 1}, {row + 1, c}, {row + 1, c + 1}};
            for (const auto& n : next) {
                if (n[0] >= rows || n[1] < 0 || n[1] >= columns)
                    continue;
                const int32_t other = n[0] * columns + n[1];
                for (int32_t k = first; k < last; ++k)
                    for (int32_t l = m.mapped_cells.start[other]; l < m.mapped_cells.start[other + 1]; ++l)
                        offer_pair(r, m.mapped_cells.point[k], m.mapped_cells.point[l]);
            }
        }
    }
}

// The rest neighbours of the current sample, from memory when the grid positions are those
// kept for the character.
static const int32_t (*rest_of_sample(recogniser& r))[4]
{
    energy_memory& m = r.energy;
    if (!m.kept_rest_ready) {
        for (rest_memory& k : m.kept_rest)
            k.count = -1;
        m.kept_rest_ready = true;
    }
    shared_shape* shared = shared_entry(r.shapes != nullptr ? &r.shapes->rest : nullptr, r.sample_block, r.sample_char);
    if (shared != nullptr && shape_fits(*shared, r.sample_point, r.sample_count)) {
        for (int32_t i = 0; i < r.sample_count; ++i)
            for (int d = 0; d < 4; ++d)
                m.shared_found[i][d] = shared->value[static_cast<size_t>(4 * i + d)];
        return m.shared_found;
    }
    rest_memory& kept = m.kept_rest[kept_slot(r)];
    bool same = kept.count == r.sample_count;
    for (int32_t i = 0; same && i < r.sample_count; ++i)
        same = kept.x[i] == r.sample_point[i].x && kept.y[i] == r.sample_point[i].y;
    if (!same) {
        if (!build_rest_cells(r))
            return nullptr;
        kept.count = r.sample_count;
        for (int32_t i = 0; i < r.sample_count; ++i) {
            kept.x[i] = r.sample_point[i].x;
            kept.y[i] = r.sample_point[i].y;
            rest_neighbours(r, i, kept.found[i]);
        }
    }
    if (shared != nullptr && claim_shape(*shared, r.sample_point, r.sample_count)) {
        shared->value.resize(static_cast<size_t>(4 * r.sample_count));
        for (int32_t i = 0; i < r.sample_count; ++i)
            for (int d = 0; d < 4; ++d)
                shared->value[static_cast<size_t>(4 * i + d)] = static_cast<int16_t>(kept.found[i][d]);
        publish_shape(*shared);
    }
    return kept.found;
}

bool check_energy_topology(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    energy_memory& m = r.energy;
    if (r.sample_count <= 0) {
        return energy_summary(r, 0, "check_energy_topology", all_mean, third_mean, tenth_mean);
    }
    if (!m.rest_direction_ready)
        fill_rest_direction(r);
    for (int32_t i = 0; i < r.sample_count; ++i) {
        m.mapped_coor[i][0] = static_cast<float>(static_cast<double>(r.input_extent_x) * r.sample_point[i].tx +
                                               static_cast<double>(r.input_mean_x));
        m.mapped_coor[i][1] = static_cast<float>(static_cast<double>(r.input_extent_y) * r.sample_point[i].ty +
                                               static_cast<double>(r.input_mean_y));
    }
    const int32_t (*rest_found)[4] = rest_of_sample(r);
    if (rest_found == nullptr || !build_mapped_cells(r))
        return false;
    find_mapped_neighbours(r);

    int32_t count1 = 0;
    for (int32_t i = 0; i < r.sample_count; ++i) {
        const int32_t* rest = rest_found[i];
        if (rest[0] < 0 && rest[1] < 0 && rest[2] < 0 && rest[3] < 0)
            continue;
        const int32_t* mapped = m.mapped_found[i];
        for (int d = 0; d < 4; ++d) {
            if (rest[d] < 0)
                continue;
            if (mapped[d] < 0) {
                r.energy_term[count1++] = MISSING_TERM;
            } else {
                const int32_t er = r.sample_point[rest[d]].x - r.sample_point[mapped[d]].x;
                const int32_t ec = r.sample_point[rest[d]].y - r.sample_point[mapped[d]].y;
                r.energy_term[count1++] = static_cast<float>(er * er + ec * ec);
            }
        }
    }
    return energy_summary(r, count1, "check_energy_topology", all_mean, third_mean, tenth_mean);
}
