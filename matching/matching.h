// Self-organising elastic matching: bends the current sample onto the current input points.
// Each sample point is a unit of the map, placed in the lattice by its grid position (x, y);
// its trained position (tx, ty) moves towards the input points presented to it.
#pragma once

#include <cstdint>

// Epochs of one training; each shuffles with input_count draws of the generator.
constexpr int32_t EPOCHS = 50;

// Squared distance between input point i and the trained position of sample point j (double).
double point_distance(int32_t i, int32_t j);

// The nearest sample point, by trained position, among those whose grid position lies within
// (search_x, search_y) of where input point i falls on the sample grid. Reports its grid
// position; (0, 0) when the window holds no sample point. Earliest index wins ties.
void find_winner(int32_t i, int32_t* x, int32_t* y);

// Pulls every sample point whose grid position lies within neighbor_size / 2 of (x, y) by
// learning_rate towards input point i.
void update_neighbors(int32_t i, int32_t x, int32_t y);

// 50 epochs of shuffled presentations of every input point. Reads input_data, input_count,
// the sample and its statistics; writes tx, ty, epoch, neighbor_size, learning_rate and
// shuffle_order; draws 50 * input_count numbers from the run's generator.
void train_sample();

// The schedule of one epoch: neighbor_size and learning_rate.
void set_epoch_schedule(int32_t e);
// The shuffle of one epoch: input_count draws of next_random() % input_count, each swapping position k.
void shuffle_inputs();
