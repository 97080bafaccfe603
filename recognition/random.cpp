// Seeding and jumping of the run's generator (recognition/random.h).
#include "recognition/random.h"

void seed_random(random_state& generator, uint32_t seed)
{
    if (seed == 0)
        seed = 1;
    // The Lehmer sequence 16807^i * seed modulo 2^31 - 1 by Schrage's method, in signed 32-bit
    // words as the C library keeps them: a seed above 2^31 - 1 enters as its negative.
    int32_t value = static_cast<int32_t>(seed);
    generator.word[0] = seed;
    for (int i = 1; i < RANDOM_WORDS; ++i) {
        const int64_t hi = value / 127773;
        const int64_t lo = value % 127773;
        value = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (value < 0)
            value += 2147483647;
        generator.word[i] = static_cast<uint32_t>(value);
    }
    generator.front = RANDOM_LAG;
    generator.rear = 0;
    for (int i = 0; i < 10 * RANDOM_WORDS; ++i)
        next_random(generator);
}

// Polynomials over the integers modulo 2^32 of degree below 31, modulo the feedback's
// characteristic polynomial t^31 - t^28 - 1: coefficient k of t^n says how much of x[i + k]
// goes into x[i + n].
struct feedback_poly {
    uint32_t c[RANDOM_WORDS];
};

static constexpr feedback_poly multiply(const feedback_poly& a, const feedback_poly& b)
{
    uint32_t product[2 * RANDOM_WORDS - 1] = {};
    for (int i = 0; i < RANDOM_WORDS; ++i)
        for (int j = 0; j < RANDOM_WORDS; ++j)
            product[i + j] += a.c[i] * b.c[j];
    // t^d = t^(d-3) + t^(d-31) for d >= 31, from the top down.
    for (int d = 2 * RANDOM_WORDS - 2; d >= RANDOM_WORDS; --d) {
        product[d - RANDOM_LAG] += product[d];
        product[d - RANDOM_WORDS] += product[d];
    }
    feedback_poly r = {};
    for (int k = 0; k < RANDOM_WORDS; ++k)
        r.c[k] = product[k];
    return r;
}

// t^(2^k) for every bit k of a jump's length, worked out by the compiler: a jump multiplies
// only the powers of its set bits, without squaring its way up to them.
struct jump_powers {
    feedback_poly of_bit[64];
};

static constexpr jump_powers make_jump_powers()
{
    jump_powers p = {};
    p.of_bit[0].c[1] = 1;
    for (int k = 1; k < 64; ++k)
        p.of_bit[k] = multiply(p.of_bit[k - 1], p.of_bit[k - 1]);
    return p;
}

static constexpr jump_powers JUMP_POWERS = make_jump_powers();

void skip_random(random_state& generator, uint64_t draws)
{
    if (draws < 4 * RANDOM_WORDS) {
        while (draws-- > 0)
            next_random(generator);
        return;
    }
    // t^draws, the product of the powers of its set bits.
    feedback_poly power = {};
    power.c[0] = 1;
    for (int k = 0; k < 64; ++k)
        if ((draws >> k) & 1)
            power = multiply(power, JUMP_POWERS.of_bit[k]);
    // x[m - 31 .. m + 29] in order, m being the index of the next draw.
    uint32_t seq[2 * RANDOM_WORDS - 1];
    for (int k = 0; k < RANDOM_WORDS; ++k)
        seq[k] = generator.word[(generator.front + k) % RANDOM_WORDS];
    for (int k = RANDOM_WORDS; k < 2 * RANDOM_WORDS - 1; ++k)
        seq[k] = seq[k - RANDOM_WORDS] + seq[k - RANDOM_LAG];
    // The ring after the jump: x[m + draws - 31 + k] at front + draws + k.
    const int32_t front = static_cast<int32_t>((generator.front + draws) % RANDOM_WORDS);
    for (int k = 0; k < RANDOM_WORDS; ++k) {
        uint32_t value = 0;
        for (int j = 0; j < RANDOM_WORDS; ++j)
            value += power.c[j] * seq[k + j];
        generator.word[(front + k) % RANDOM_WORDS] = value;
    }
    generator.front = front;
    generator.rear = (front + RANDOM_WORDS - RANDOM_LAG) % RANDOM_WORDS;
}
