// Our generator against the C library's rand(): the same sequence for every seed, and jumps
// that land where drawing one by one does. Only the GNU C library's rand() is the sequence the
// generator must reproduce; other C libraries (msvcrt) have other generators.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "recognition/random.h"

TEST(Random, DrawsTheCLibrarySequence)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "rand() here is not the GNU C library's";
#endif
    random_state g;
    const uint32_t seeds[] = {0u, 1u, 2u, 7u, 12345u, 2147483646u, 2147483647u, 2147483648u,
                              3000000000u, 4294967294u, 4294967295u};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        srand(seed);
        seed_random(g, seed);
        for (int k = 0; k < 2000; ++k)
            ASSERT_EQ(next_random(g), rand()) << "draw " << k;
    }
    // Many seeds, a few draws each.
    for (uint32_t seed = 0; seed < 4000000000u; seed += 40000017u) {
        srand(seed);
        seed_random(g, seed);
        for (int k = 0; k < 40; ++k)
            ASSERT_EQ(next_random(g), rand()) << "seed " << seed << " draw " << k;
    }
}

TEST(Random, SkipLandsWhereDrawingDoes)
{
    random_state g;
    const uint64_t counts[] = {0, 1, 2, 30, 31, 32, 123, 124, 125, 1000, 65536, 250000, 1234567};
    for (uint32_t seed : {1u, 7u, 4294967295u}) {
        for (uint64_t n : counts) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " skip " << n);
            seed_random(g, seed);
            for (int k = 0; k < 5; ++k)
                next_random(g);  // from a state that is not a fresh seed
            random_state start = g;
            for (uint64_t k = 0; k < n; ++k)
                next_random(g);
            random_state drawn = g;
            g = start;
            skip_random(g, n);
            EXPECT_EQ(0, memcmp(drawn.word, g.word, sizeof drawn.word));
            for (int k = 0; k < 100; ++k) {
                const int32_t expected = [&] {
                    random_state here = g;
                    g = drawn;
                    const int32_t v = next_random(g);
                    drawn = g;
                    g = here;
                    return v;
                }();
                ASSERT_EQ(expected, next_random(g)) << "draw " << k << " after the jump";
            }
        }
    }
}
