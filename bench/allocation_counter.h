#pragma once
// Counts heap allocations (operator new and the malloc family, from any library), so a run
// shows what a step allocates. Include from exactly one source of a benchmark program: it
// replaces the global operators and malloc, calloc and realloc.
// The replaced pair is malloc-backed on both sides, which the checker cannot see.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};
// While set, each allocation prints its call stack to stderr (binary(+offset) lines for
// addr2line -f -C -e): where a frame that should allocate nothing still does.
static std::atomic<bool> traceAllocations{false};

static inline void CountAllocation() {
    ++allocations;
    if (traceAllocations.exchange(false)) {
        void* frames[24];
        const int n = backtrace(frames, 24);
        backtrace_symbols_fd(frames, n, 2);
        static const char kEnd[] = "--\n";
        (void)!write(2, kEnd, sizeof kEnd - 1);
        traceAllocations = true;
    }
}

extern "C" void* malloc(std::size_t size) noexcept {
    CountAllocation();
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    CountAllocation();
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) noexcept {
    CountAllocation();
    return __libc_realloc(p, size);
}
void* operator new(std::size_t size) {
    CountAllocation();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
