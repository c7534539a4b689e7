/*
 * Reads a shared atomic counter; the relaxed load orders no other memory access.
 */
#pragma once
#include <atomic>
#include <cstddef>

namespace lokra::bench {
extern std::atomic<std::size_t> gAllocations;
inline std::size_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace lokra::bench
