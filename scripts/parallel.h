/*
 * Splits an index range over threads and tallies mismatches. Parallel's threads claim chunks from
 * one shared counter and run the same callback object at once, so a callback keeps its tallies in
 * locals and adds them to a Counts at the end. Report is read after Parallel has joined its
 * threads.
 */
#pragma once
// What the exhaustive checks under scripts/ share: a count of what differs,
// and work split over threads (THREADS=n, default every core).

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

struct Counts {
    std::atomic<std::uint64_t> checked{0}, differ{0};
    void Add(std::uint64_t c, std::uint64_t d) {
        checked += c;
        differ += d;
    }
};

template <typename Work>
void Parallel(std::uint64_t count, Work work) {
    const unsigned threads = std::getenv("THREADS") ? static_cast<unsigned>(std::atoi(std::getenv("THREADS")))
                                                    : std::thread::hardware_concurrency();
    std::atomic<std::uint64_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            constexpr std::uint64_t kChunk = 1 << 16;
            // With a count of 100000 the chunks are 0..65536 and 65536..100000, end excluded.
            for (std::uint64_t begin; (begin = next.fetch_add(kChunk)) < count;)
                work(begin, std::min(count, begin + kChunk));
        });
    for (auto& t : pool) t.join();
}

inline int Report(const char* what, const Counts& c) {
    std::printf("%s: %" PRIu64 " of %" PRIu64 " differ\n", what, c.differ.load(), c.checked.load());
    return c.differ.load() != 0;
}
