// The schedule of a training's epochs and the shuffle of each (matching/schedule.h).
#include "matching/schedule.h"

#include "recognition/random.h"
#include "recognition/state.h"

void set_epoch_schedule(recogniser& r, int32_t e)
{
    r.neighbor_size = static_cast<int32_t>(75.0 - 1.5 * e);
    r.learning_rate = static_cast<float>(0.4 - 0.008 * e);
}

void shuffle_inputs(recogniser& r)
{
    // value % input_count by two multiplications instead of a division: with inverse =
    // ceil(2^64 / input_count) (0 for 1), the remainder of a 32-bit value is the high 64 bits
    // of (inverse * value mod 2^64) * input_count, exactly (D. Lemire, O. Kaser, N. Kurz,
    // "Faster remainder by direct computation", 2019).
    const uint64_t inverse = UINT64_MAX / r.input_count + 1;
    for (uint32_t k = 0; k < r.input_count; ++k) {
        const uint64_t fraction = inverse * static_cast<uint32_t>(next_random(r.generator));
        const uint32_t drawn = static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * r.input_count) >> 64);
        const int32_t kept = r.shuffle_order[k];
        r.shuffle_order[k] = r.shuffle_order[drawn];
        r.shuffle_order[drawn] = kept;
    }
}
