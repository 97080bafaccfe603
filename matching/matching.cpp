// Self-organising elastic matching, as a scan of the whole sample for every winner search and
// every update. Reads the current input and sample of state.h; writes the trained positions.
#include "matching/matching.h"

#include <cstdlib>

#include "recognition/state.h"

constexpr int EPOCHS = 50;

double point_distance(int32_t i, int32_t j)
{
    const double dx = static_cast<double>(input_data[i].x) - static_cast<double>(sample_point[j].tx);
    const double dy = static_cast<double>(input_data[i].y) - static_cast<double>(sample_point[j].ty);
    return dx * dx + dy * dy;
}

void find_winner(int32_t i, int32_t* x, int32_t* y)
{
    // Where the input point falls in the sample's own pixel frame (truncated towards zero).
    const int32_t r = static_cast<int32_t>(static_cast<double>(sample_extent_x) * static_cast<double>(input_data[i].x) +
                                           static_cast<double>(sample_mean_x));
    const int32_t c = static_cast<int32_t>(static_cast<double>(sample_extent_y) * static_cast<double>(input_data[i].y) +
                                           static_cast<double>(sample_mean_y));
    const int32_t row_lo = r - search_x > sample_min_x ? r - search_x : sample_min_x;
    const int32_t row_hi = r + search_x < sample_max_x ? r + search_x : sample_max_x;
    const int32_t col_lo = c - search_y > sample_min_y ? c - search_y : sample_min_y;
    const int32_t col_hi = c + search_y < sample_max_y ? c + search_y : sample_max_y;

    double best = 1000000.0;
    int32_t best_x = 0;
    int32_t best_y = 0;
    for (int32_t j = 0; j < sample_count; ++j) {
        const SamplePoint& p = sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        const double d = point_distance(i, j);
        if (d < best) {
            best = d;
            best_x = p.x;
            best_y = p.y;
        }
    }
    *x = best_x;
    *y = best_y;
}

void update_neighbors(int32_t i, int32_t x, int32_t y)
{
    const int32_t h = neighbor_size / 2;
    const int32_t row_lo = x - h > sample_min_x ? x - h : sample_min_x;
    const int32_t row_hi = x + h < sample_max_x ? x + h : sample_max_x;
    const int32_t col_lo = y - h > sample_min_y ? y - h : sample_min_y;
    const int32_t col_hi = y + h < sample_max_y ? y + h : sample_max_y;
    const double xi = input_data[i].x;
    const double yi = input_data[i].y;
    const double rate = learning_rate;
    for (int32_t j = 0; j < sample_count; ++j) {
        SamplePoint& p = sample_point[j];
        if (p.x < row_lo || p.x > row_hi || p.y < col_lo || p.y > col_hi)
            continue;
        p.tx = static_cast<float>((xi - static_cast<double>(p.tx)) * rate + static_cast<double>(p.tx));
        p.ty = static_cast<float>((yi - static_cast<double>(p.ty)) * rate + static_cast<double>(p.ty));
    }
}

void set_epoch_schedule(int32_t e)
{
    neighbor_size = static_cast<int32_t>(75.0 - 1.5 * e);
    learning_rate = static_cast<float>(0.4 - 0.008 * e);
}

void shuffle_inputs()
{
    for (uint32_t k = 0; k < input_count; ++k) {
        const uint32_t r = static_cast<uint32_t>(rand()) % input_count;
        const int32_t kept = shuffle_order[k];
        shuffle_order[k] = shuffle_order[r];
        shuffle_order[r] = kept;
    }
}

void train_sample()
{
    for (uint32_t k = 0; k < input_count; ++k)
        shuffle_order[k] = static_cast<int32_t>(k);
    for (epoch = 0; epoch < EPOCHS; ++epoch) {
        set_epoch_schedule(epoch);
        shuffle_inputs();
        for (uint32_t k = 0; k < input_count; ++k) {
            const int32_t i = shuffle_order[k];
            int32_t x;
            int32_t y;
            find_winner(i, &x, &y);
            update_neighbors(i, x, y);
        }
    }
}
