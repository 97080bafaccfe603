// The schedule of a training: its epochs, the neighbourhood and the learning rate of each, and
// the shuffle that orders each epoch's presentations. Every build of the matching takes them
// from here.
#pragma once

#include <cstdint>

struct recogniser;

// Epochs of one training; each shuffles with input_count draws of the generator.
constexpr int32_t EPOCHS = 50;

// The schedule of one epoch: neighbor_size and learning_rate.
void set_epoch_schedule(recogniser& r, int32_t e);

// The shuffle of one epoch: input_count draws of next_random() % input_count, each swapping
// position k with the drawn one.
void shuffle_inputs(recogniser& r);
