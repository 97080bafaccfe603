// The shared memory of what a sample set's grid positions give (recognition/shape_memory.h).
#include "recognition/shape_memory.h"

#include "recognition/limits.h"
#include "recognition/state.h"

shared_shape* shared_entry(std::vector<shared_shape>* entries, int32_t block, int32_t c)
{
    if (entries == nullptr || block < 0 || c < 0 || c >= MAX_CHAR)
        return nullptr;
    const size_t at = static_cast<size_t>(block) * MAX_CHAR + static_cast<size_t>(c);
    return at < entries->size() ? &(*entries)[at] : nullptr;
}

bool shape_fits(const shared_shape& e, const SamplePoint* points, int32_t count)
{
    // The state is tested first: the acquire load pairs with the release in publish_shape, so the
    // count and positions are read only once fully written.
    if (e.state.load(std::memory_order_acquire) != SHAPE_READY || e.count != count)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (e.x[static_cast<size_t>(i)] != points[i].x || e.y[static_cast<size_t>(i)] != points[i].y)
            return false;
    return true;
}

// The exchange lets one recogniser through; the others get false and leave e alone. The one that
// gets true fills in the results before it calls publish_shape.
bool claim_shape(shared_shape& e, const SamplePoint* points, int32_t count)
{
    int32_t empty = SHAPE_EMPTY;
    if (!e.state.compare_exchange_strong(empty, SHAPE_WRITING, std::memory_order_acquire))
        return false;
    e.count = count;
    e.x.resize(static_cast<size_t>(count));
    e.y.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // Grid coordinates lie below 300 and fit 16 bits.
        e.x[static_cast<size_t>(i)] = static_cast<int16_t>(points[i].x);
        e.y[static_cast<size_t>(i)] = static_cast<int16_t>(points[i].y);
    }
    return true;
}

// Called last, by the claimer alone: from here on other threads may read e, so nothing in it may
// change.
void publish_shape(shared_shape& e)
{
    e.state.store(SHAPE_READY, std::memory_order_release);
}
