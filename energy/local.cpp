// Local energy: the sample's points fall into clusters, the connected groups of points whose
// grid positions are at most 20 units apart; each point's offset from its cluster's centre is
// compared before (grid, scaled by the extents) and after the training (trained position).
//
// The clusters are found by a flood over an index of the grid positions: cells of LINK_RANGE
// x LINK_RANGE grid units over the sample's bounding box, so that every point linked to a point
// lies in its own cell or one of the eight around it. The flood decides only which points
// belong together; clusters are numbered in the order of their lowest point index, and centres
// and terms go through each cluster's points in ascending index, as a flood that scans the
// whole sample for every point would give them.
//
// The clusters depend on the grid positions alone, and a run matches the same samples against
// every image: the labels are kept per character (in slot kept_slot(), by block and
// sample_char) together with the grid positions they were found for, and the flood runs again
// only when those differ.
#include "energy/energy.h"
#include "recognition/cell_index.h"
#include "recognition/shape_memory.h"
#include "recognition/state.h"

constexpr int32_t LINK_LIMIT = 400;  // squared grid distance that links two points (20 units)
constexpr int32_t CELLS = LINK_CELLS;


// Index: the points of cell (r, c) are cell_point[cell_start[r][c] .. cell_start[r][c + 1] - 1]
// (one row of cells after the other), in ascending point index.

// Per cluster, by label: member count, sums in ascending point index, and the first term slot.

// Cluster labels kept per character, with the grid positions they belong to.

static int32_t cell_of(recogniser& r, const SamplePoint& p)
{
    energy_memory& m = r.energy;
    return (p.x - r.sample_min_x) / LINK_RANGE * m.cell_columns + (p.y - r.sample_min_y) / LINK_RANGE;
}

static bool build_cells(recogniser& r)
{
    energy_memory& m = r.energy;
    m.cell_rows = (r.sample_max_x - r.sample_min_x) / LINK_RANGE + 1;
    m.cell_columns = (r.sample_max_y - r.sample_min_y) / LINK_RANGE + 1;
    if (m.cell_rows > CELLS || m.cell_columns > CELLS)
        return fail(r, "check_energy_local: sample larger than the 300 x 300 grid\n");
    for (int32_t i = 0; i < r.sample_count; ++i)
        m.point_cell[i] = cell_of(r, r.sample_point[i]);
    sort_into_cells(r.sample_count, m.point_cell, m.cell_rows * m.cell_columns, m.cell_start, m.cell_point);
    return true;
}

static bool linked(recogniser& r, int32_t a, int32_t b)
{
    const int32_t dx = r.sample_point[a].x - r.sample_point[b].x;
    const int32_t dy = r.sample_point[a].y - r.sample_point[b].y;
    return dx * dx + dy * dy <= LINK_LIMIT;
}

// Labels and queues every unassigned point linked to point s.
static void examine(recogniser& r, int32_t s, int32_t label)
{
    energy_memory& m = r.energy;
    const int32_t row = (r.sample_point[s].x - r.sample_min_x) / LINK_RANGE;
    const int32_t c = (r.sample_point[s].y - r.sample_min_y) / LINK_RANGE;
    for (int32_t cr = row > 0 ? row - 1 : 0; cr <= row + 1 && cr < m.cell_rows; ++cr) {
        for (int32_t cc = c > 0 ? c - 1 : 0; cc <= c + 1 && cc < m.cell_columns; ++cc) {
            const int32_t cell = cr * m.cell_columns + cc;
            for (int32_t k = m.cell_start[cell]; k < m.cell_start[cell + 1]; ++k) {
                const int32_t i = m.cell_point[k];
                if (i != s && m.block[i] == 0 && linked(r, i, s)) {
                    m.next[m.next_length++] = i;
                    m.block[i] = label;
                }
            }
        }
    }
}

// The labels of m.block into the set's shared memory, when this recogniser may write them.
static void share_clusters(recogniser& r, shared_shape* shared, int32_t clusters)
{
    if (shared == nullptr || !claim_shape(*shared, r.sample_point, r.sample_count))
        return;
    shared->clusters = clusters;
    shared->value.resize(static_cast<size_t>(r.sample_count));
    for (int32_t i = 0; i < r.sample_count; ++i)
        shared->value[static_cast<size_t>(i)] = static_cast<int16_t>(r.energy.block[i]);
    publish_shape(*shared);
}

// Labels every point with its cluster (block) and returns the number of clusters (-1 with r.error
// set for a sample larger than the grid): from memory
// when the grid positions are those kept for the character.
static int32_t find_clusters(recogniser& r)
{
    energy_memory& m = r.energy;
    if (!m.kept_clusters_ready) {
        for (cluster_memory& k : m.kept_clusters)
            k.count = -1;
        m.kept_clusters_ready = true;
    }
    shared_shape* shared = shared_entry(r.shapes != nullptr ? &r.shapes->clusters : nullptr, r.sample_block, r.sample_char);
    if (shared != nullptr && shape_fits(*shared, r.sample_point, r.sample_count)) {
        for (int32_t i = 0; i < r.sample_count; ++i)
            m.block[i] = shared->value[static_cast<size_t>(i)];
        return shared->clusters;
    }
    cluster_memory& kept = m.kept_clusters[kept_slot(r)];
    bool same = kept.count == r.sample_count;
    for (int32_t i = 0; same && i < r.sample_count; ++i)
        same = kept.x[i] == r.sample_point[i].x && kept.y[i] == r.sample_point[i].y;
    if (same) {
        for (int32_t i = 0; i < r.sample_count; ++i)
            m.block[i] = kept.label[i];
        share_clusters(r, shared, kept.clusters);
        return kept.clusters;
    }

    if (!build_cells(r))
        return -1;
    for (int32_t i = 0; i < r.sample_count; ++i)
        m.block[i] = 0;
    // Flood every cluster from its lowest unassigned point.
    int32_t clusters = 0;
    for (int32_t seed = 0; seed < r.sample_count; ++seed) {
        if (m.block[seed] != 0)
            continue;
        const int32_t label = ++clusters;
        m.block[seed] = label;
        m.next_head = 0;
        m.next_length = 0;
        examine(r, seed, label);
        while (m.next_head < m.next_length)
            examine(r, m.next[m.next_head++], label);
    }

    kept.count = r.sample_count;
    kept.clusters = clusters;
    for (int32_t i = 0; i < r.sample_count; ++i) {
        kept.x[i] = r.sample_point[i].x;
        kept.y[i] = r.sample_point[i].y;
        kept.label[i] = m.block[i];
    }
    share_clusters(r, shared, clusters);
    return clusters;
}

bool check_energy_local(recogniser& r, float* all_mean, float* third_mean, float* tenth_mean)
{
    energy_memory& m = r.energy;
    if (r.sample_count <= 0) {
        return energy_summary(r, 0, "check_energy_local", all_mean, third_mean, tenth_mean);
    }
    const int32_t clusters = find_clusters(r);
    if (clusters < 0)
        return false;

    // Centres: the sums of each cluster in ascending point index.
    for (int32_t label = 1; label <= clusters; ++label) {
        m.member_count[label] = 0;
        m.sum_x[label] = m.sum_y[label] = m.sum_tx[label] = m.sum_ty[label] = 0.0f;
    }
    for (int32_t i = 0; i < r.sample_count; ++i) {
        const int32_t label = m.block[i];
        const SamplePoint& p = r.sample_point[i];
        ++m.member_count[label];
        m.sum_x[label] = static_cast<float>(static_cast<double>(m.sum_x[label]) + p.x);
        m.sum_y[label] = static_cast<float>(static_cast<double>(m.sum_y[label]) + p.y);
        m.sum_tx[label] = static_cast<float>(static_cast<double>(m.sum_tx[label]) + p.tx);
        m.sum_ty[label] = static_cast<float>(static_cast<double>(m.sum_ty[label]) + p.ty);
    }

    // Terms cluster by cluster in label order, ascending point index within a cluster.
    m.term_start[1] = 0;
    for (int32_t label = 1; label <= clusters; ++label)
        m.term_start[label + 1] = m.term_start[label] + m.member_count[label];
    for (int32_t i = 0; i < r.sample_count; ++i)
        m.by_cluster[m.term_start[m.block[i]]++] = i;

    int32_t count1 = 0;
    for (int32_t label = 1; label <= clusters; ++label) {
        const int32_t n = m.member_count[label];
        const float center_o[2] = {static_cast<float>(static_cast<double>(m.sum_x[label]) / n),
                                   static_cast<float>(static_cast<double>(m.sum_y[label]) / n)};
        const float center_t[2] = {static_cast<float>(static_cast<double>(m.sum_tx[label]) / n),
                                   static_cast<float>(static_cast<double>(m.sum_ty[label]) / n)};
        for (int32_t member = 0; member < n; ++member) {
            const SamplePoint& p = r.sample_point[m.by_cluster[count1]];
            const float dr = static_cast<float>(
                (static_cast<double>(p.tx) - static_cast<double>(center_t[0])) -
                (static_cast<double>(p.x) - static_cast<double>(center_o[0])) / r.sample_extent_x);
            const float dc = static_cast<float>(
                (static_cast<double>(p.ty) - static_cast<double>(center_t[1])) -
                (static_cast<double>(p.y) - static_cast<double>(center_o[1])) / r.sample_extent_y);
            r.energy_term[count1++] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
        }
    }
    return energy_summary(r, count1, "check_energy_local", all_mean, third_mean, tenth_mean);
}
