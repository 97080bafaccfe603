/*
 * Stands between a fuzzed run and the C library's stream and heap calls, noting in two fixed
 * tables what is open. The wrappers add entries only while watching is set, but drop them at any
 * time. A harness calls watch_run(), does the run, catches fatal_stop if thrown, then calls
 * release_run(), which empties both tables.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "recognition/fatal.h"

extern "C" {
// With --wrap the linker binds these to the C library's own functions; a plain free() inside
// __wrap_free would call the wrapper again without end.
FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(FILE* stream);
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
}

void fatal_exit(int status)
{
    throw fatal_stop{status};
}

namespace {

// A run holds two streams and at most four blocks at a time; room for far more.
constexpr int ROOM = 64;
bool watching = false;
FILE* open_streams[ROOM];
void* open_blocks[ROOM];

void remember(void** table, void* what)
{
    if (!watching || what == nullptr)
        return;
    // Freed slots are null and get reused, so ROOM limits what is open at once, not a run's total.
    for (int k = 0; k < ROOM; ++k)
        if (table[k] == nullptr) {
            table[k] = what;
            return;
        }
    fputs("fuzz_support: more open streams or blocks than expected\n", stderr);
    abort();
}

void forget(void** table, void* what)
{
    if (what == nullptr)
        return;
    for (int k = 0; k < ROOM; ++k)
        if (table[k] == what) {
            table[k] = nullptr;
            return;
        }
}

}  // namespace

extern "C" {

FILE* __wrap_fopen(const char* path, const char* mode)
{
    FILE* stream = __real_fopen(path, mode);
    remember(reinterpret_cast<void**>(open_streams), stream);
    return stream;
}

int __wrap_fclose(FILE* stream)
{
    forget(reinterpret_cast<void**>(open_streams), stream);
    return __real_fclose(stream);
}

void* __wrap_malloc(size_t size)
{
    void* block = __real_malloc(size);
    remember(open_blocks, block);
    return block;
}

void* __wrap_calloc(size_t count, size_t size)
{
    void* block = __real_calloc(count, size);
    remember(open_blocks, block);
    return block;
}

void* __wrap_realloc(void* block, size_t size)
{
    void* moved = __real_realloc(block, size);
    // A failed realloc leaves the old block allocated, so its entry must stay for release_run() to
    // find.
    if (moved != nullptr) {
        forget(open_blocks, block);
        remember(open_blocks, moved);
    }
    return moved;
}

void __wrap_free(void* block)
{
    forget(open_blocks, block);
    __real_free(block);
}

}  // extern "C"

void watch_run()
{
    watching = true;
}

void release_run(bool after_fatal)
{
    watching = false;
    int left = 0;
    for (int k = 0; k < ROOM; ++k) {
        if (open_streams[k] != nullptr) {
            __real_fclose(open_streams[k]);
            open_streams[k] = nullptr;
            ++left;
        }
        if (open_blocks[k] != nullptr) {
            __real_free(open_blocks[k]);
            open_blocks[k] = nullptr;
            ++left;
        }
    }
    // Checked after the sweep: one stream and two blocks make left 3, which is accepted after a
    // fatal stop and aborts otherwise.
    if (left > 0 && !after_fatal) {
        fprintf(stderr, "fuzz_support: a run that returned left %d streams or blocks open\n", left);
        abort();
    }
}
