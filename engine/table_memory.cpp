// Memory for the tables that reads as zero and costs nothing until written.
// Clearing 8 MiB up front made the kernel fault in and zero every page of
// both tables before the first pick, most of the run time of a command that
// picks one oscillator; the system's fresh pages are zero already.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "engine/engine.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <unistd.h>
#else
#include <sys/mman.h>
#endif

namespace lokra {

namespace {

constexpr std::size_t kTableBytes = sizeof(PllCandidate) * kTableSlots;

#if defined(_WIN32)

// Committed pages read as zero; Windows backs each on its first touch.
void* ZeroedPages() { return ::VirtualAlloc(nullptr, kTableBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }
void ReleasePages(void* pages) { ::VirtualFree(pages, 0, MEM_RELEASE); }

#elif defined(__EMSCRIPTEN__)

// WebAssembly memory only grows, and the C library here never gives any of
// it back, so what lies above the break has never been written: it is zero.
// (Its calloc clears whatever it hands out.) Released tables stay with the
// process and are cleared when a later state takes them again.
struct Spare {
    Spare* Next;
};
Spare* gSpare = nullptr;

void* ZeroedPages() {
    if (Spare* spare = gSpare) {
        gSpare = spare->Next;
        std::memset(static_cast<void*>(spare), 0, kTableBytes);
        return spare;
    }
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    void* top = ::sbrk(static_cast<intptr_t>(kTableBytes + kAlign));
    if (top == reinterpret_cast<void*>(-1)) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(top);
    return reinterpret_cast<void*>((address + kAlign - 1) / kAlign * kAlign);
}
void ReleasePages(void* pages) { gSpare = new (pages) Spare{gSpare}; }

#else

// Anonymous pages are zero, and the kernel backs each on its first touch.
void* ZeroedPages() {
    void* pages = ::mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) return nullptr;
#if defined(MADV_NOHUGEPAGE)
    // Where huge pages are the default, the first touch would clear 2 MiB at
    // once; most picks fill a few small pages.
    ::madvise(pages, kTableBytes, MADV_NOHUGEPAGE);
#endif
    return pages;
}
void ReleasePages(void* pages) { ::munmap(pages, kTableBytes); }

#endif

}  // namespace

CandidateArray::CandidateArray() {
    static_assert(std::is_trivially_copyable_v<PllCandidate> && std::is_trivially_default_constructible_v<PllCandidate>);
    void* pages = ZeroedPages();
    if (pages == nullptr) throw std::bad_alloc();
    // All-zero bytes are the empty record (PllCandidate{}): every slot starts empty.
    slots_ = static_cast<PllCandidate*>(pages);
}

CandidateArray::~CandidateArray() { ReleasePages(slots_); }

}  // namespace lokra
