// The run's pseudo-random generator: our own, drawing exactly the sequence of the GNU C library's
// rand() after srand() (its default generator: additive feedback x[i] = x[i-31] + x[i-3] modulo
// 2^32 on 31 words, seeded by a Lehmer sequence and run 310 draws ahead, each draw the new word
// shifted right by one). Being ours, a seed gives the same run on every platform and C library,
// and the state after any number of draws can be computed without drawing them.
//
// The state is a record of its own: each recogniser holds one (`generator`, recognition/state.h),
// which the training's shuffle alone draws from during a run.
#pragma once

#include <cstdint>

constexpr int RANDOM_WORDS = 31;  // degree of the feedback
constexpr int RANDOM_LAG = 3;     // the second tap: x[i - 3]

struct random_state {
    uint32_t word[RANDOM_WORDS];  // the last 31 values of the feedback sequence, as a ring
    int32_t front;                // the oldest word, x[i - 31]: the next draw adds to it
    int32_t rear;                 // x[i - 3], RANDOM_LAG words behind the next one written
};

// Seeds g as srand(seed) seeds rand(): seed 0 counts as 1.
void seed_random(random_state& g, uint32_t seed);

// The next draw of g, 0 .. 2^31 - 1, as rand() returns it.
inline int32_t next_random(random_state& g)
{
    const uint32_t value = g.word[g.front] += g.word[g.rear];
    if (++g.front == RANDOM_WORDS)
        g.front = 0;
    if (++g.rear == RANDOM_WORDS)
        g.rear = 0;
    return static_cast<int32_t>(value >> 1);
}

// Advances g by `draws` draws in at most 64 steps: the state then is the one that
// many calls of next_random() would leave.
void skip_random(random_state& g, uint64_t draws);
