// Counts heap allocations, so a benchmark can show that a run allocates
// nothing that grows with its size.
#include "bench/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace lokra::bench {
std::atomic<std::size_t> gAllocations{0};
}

void* operator new(std::size_t size) {
    lokra::bench::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
