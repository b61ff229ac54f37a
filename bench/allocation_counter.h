#pragma once
// Counts heap allocations, so a run shows what a step allocates. Include from
// exactly one source of a benchmark program: it replaces the global operators.
// The replaced pair is malloc-backed on both sides, which the checker cannot see.
#include <atomic>
#include <cstdlib>
#include <new>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
