#pragma once
// Mapping memory's pages in before they are written.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Maps in the whole pages of [p, p + n) in one call, so that writing them takes no page fault: on a virtual
// machine each fault costs about as much as the call does for dozens of pages. Where the kernel cannot,
// the writes fault them in as usual.
inline void PrefaultPages(void* p, size_t n) {
#if defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t Page = 4096;
    const auto at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (at + Page - 1) / Page * Page, last = (at + n) / Page * Page;
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)p, (void)n;
#endif
}
