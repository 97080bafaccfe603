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
#include "recognition/fatal.h"
#include "recognition/state.h"

constexpr int32_t LINK_LIMIT = 400;  // squared grid distance that links two points (20 units)
constexpr int32_t LINK_RANGE = 20;   // the same distance, as the side of an index cell
constexpr int32_t CELLS = SAMPLE_GRID / LINK_RANGE + 1;  // cells per side, at most

static int32_t block[MAX_POINT];     // cluster label of each point; 0 = not yet assigned
static int32_t next[MAX_POINT];      // flood queue: entries next_head .. next_length - 1
static int32_t next_head, next_length;

// Index: the points of cell (r, c) are cell_point[cell_start[r][c] .. cell_start[r][c + 1] - 1]
// (one row of cells after the other), in ascending point index.
static int32_t cell_start[CELLS * CELLS + 1];
static int32_t cell_point[MAX_POINT];
static int32_t cell_rows, cell_columns;
static int32_t point_cell[MAX_POINT];  // the cell of each point, for the sort

// Per cluster, by label: member count, sums in ascending point index, and the first term slot.
static int32_t member_count[MAX_POINT + 1];
static float sum_x[MAX_POINT + 1], sum_y[MAX_POINT + 1], sum_tx[MAX_POINT + 1], sum_ty[MAX_POINT + 1];
static int32_t term_start[MAX_POINT + 2];
static int32_t by_cluster[MAX_POINT];  // point indices, cluster by cluster, ascending within

// Cluster labels kept per character, with the grid positions they belong to.
struct cluster_memory {
    int32_t count;                      // points; -1: nothing kept
    int32_t clusters;
    int32_t x[MAX_POINT], y[MAX_POINT];
    int32_t label[MAX_POINT];
};
static cluster_memory kept_clusters[KEPT_BLOCKS * MAX_CHAR];
static bool kept_clusters_ready;

static int32_t cell_of(const SamplePoint& p)
{
    return (p.x - sample_min_x) / LINK_RANGE * cell_columns + (p.y - sample_min_y) / LINK_RANGE;
}

static void build_cells()
{
    cell_rows = (sample_max_x - sample_min_x) / LINK_RANGE + 1;
    cell_columns = (sample_max_y - sample_min_y) / LINK_RANGE + 1;
    if (cell_rows > CELLS || cell_columns > CELLS)
        fatal("check_energy_local: sample larger than the 300 x 300 grid\n");
    for (int32_t i = 0; i < sample_count; ++i)
        point_cell[i] = cell_of(sample_point[i]);
    sort_into_cells(sample_count, point_cell, cell_rows * cell_columns, cell_start, cell_point);
}

static bool linked(int32_t a, int32_t b)
{
    const int32_t dx = sample_point[a].x - sample_point[b].x;
    const int32_t dy = sample_point[a].y - sample_point[b].y;
    return dx * dx + dy * dy <= LINK_LIMIT;
}

// Labels and queues every unassigned point linked to point s.
static void examine(int32_t s, int32_t label)
{
    const int32_t r = (sample_point[s].x - sample_min_x) / LINK_RANGE;
    const int32_t c = (sample_point[s].y - sample_min_y) / LINK_RANGE;
    for (int32_t cr = r > 0 ? r - 1 : 0; cr <= r + 1 && cr < cell_rows; ++cr) {
        for (int32_t cc = c > 0 ? c - 1 : 0; cc <= c + 1 && cc < cell_columns; ++cc) {
            const int32_t cell = cr * cell_columns + cc;
            for (int32_t k = cell_start[cell]; k < cell_start[cell + 1]; ++k) {
                const int32_t i = cell_point[k];
                if (i != s && block[i] == 0 && linked(i, s)) {
                    next[next_length++] = i;
                    block[i] = label;
                }
            }
        }
    }
}

// Labels every point with its cluster (block) and returns the number of clusters: from memory
// when the grid positions are those kept for the character.
static int32_t find_clusters()
{
    if (!kept_clusters_ready) {
        for (cluster_memory& m : kept_clusters)
            m.count = -1;
        kept_clusters_ready = true;
    }
    cluster_memory& m = kept_clusters[kept_slot()];
    bool same = m.count == sample_count;
    for (int32_t i = 0; same && i < sample_count; ++i)
        same = m.x[i] == sample_point[i].x && m.y[i] == sample_point[i].y;
    if (same) {
        for (int32_t i = 0; i < sample_count; ++i)
            block[i] = m.label[i];
        return m.clusters;
    }

    build_cells();
    for (int32_t i = 0; i < sample_count; ++i)
        block[i] = 0;
    // Flood every cluster from its lowest unassigned point.
    int32_t clusters = 0;
    for (int32_t seed = 0; seed < sample_count; ++seed) {
        if (block[seed] != 0)
            continue;
        const int32_t label = ++clusters;
        block[seed] = label;
        next_head = 0;
        next_length = 0;
        examine(seed, label);
        while (next_head < next_length)
            examine(next[next_head++], label);
    }

    m.count = sample_count;
    m.clusters = clusters;
    for (int32_t i = 0; i < sample_count; ++i) {
        m.x[i] = sample_point[i].x;
        m.y[i] = sample_point[i].y;
        m.label[i] = block[i];
    }
    return clusters;
}

void check_energy_local(float* all_mean, float* third_mean, float* tenth_mean)
{
    if (sample_count <= 0) {
        energy_summary(0, "check_energy_local", all_mean, third_mean, tenth_mean);
        return;
    }
    const int32_t clusters = find_clusters();

    // Centres: the sums of each cluster in ascending point index.
    for (int32_t label = 1; label <= clusters; ++label) {
        member_count[label] = 0;
        sum_x[label] = sum_y[label] = sum_tx[label] = sum_ty[label] = 0.0f;
    }
    for (int32_t i = 0; i < sample_count; ++i) {
        const int32_t label = block[i];
        const SamplePoint& p = sample_point[i];
        ++member_count[label];
        sum_x[label] = static_cast<float>(static_cast<double>(sum_x[label]) + p.x);
        sum_y[label] = static_cast<float>(static_cast<double>(sum_y[label]) + p.y);
        sum_tx[label] = static_cast<float>(static_cast<double>(sum_tx[label]) + p.tx);
        sum_ty[label] = static_cast<float>(static_cast<double>(sum_ty[label]) + p.ty);
    }

    // Terms cluster by cluster in label order, ascending point index within a cluster.
    term_start[1] = 0;
    for (int32_t label = 1; label <= clusters; ++label)
        term_start[label + 1] = term_start[label] + member_count[label];
    for (int32_t i = 0; i < sample_count; ++i)
        by_cluster[term_start[block[i]]++] = i;

    int32_t count1 = 0;
    for (int32_t label = 1; label <= clusters; ++label) {
        const int32_t n = member_count[label];
        const float center_o[2] = {static_cast<float>(static_cast<double>(sum_x[label]) / n),
                                   static_cast<float>(static_cast<double>(sum_y[label]) / n)};
        const float center_t[2] = {static_cast<float>(static_cast<double>(sum_tx[label]) / n),
                                   static_cast<float>(static_cast<double>(sum_ty[label]) / n)};
        for (int32_t m = 0; m < n; ++m) {
            const SamplePoint& p = sample_point[by_cluster[count1]];
            const float dr = static_cast<float>(
                (static_cast<double>(p.tx) - static_cast<double>(center_t[0])) -
                (static_cast<double>(p.x) - static_cast<double>(center_o[0])) / sample_extent_x);
            const float dc = static_cast<float>(
                (static_cast<double>(p.ty) - static_cast<double>(center_t[1])) -
                (static_cast<double>(p.y) - static_cast<double>(center_o[1])) / sample_extent_y);
            energy_term[count1++] = static_cast<float>(static_cast<double>(dr) * dr + static_cast<double>(dc) * dc);
        }
    }
    energy_summary(count1, "check_energy_local", all_mean, third_mean, tenth_mean);
}
