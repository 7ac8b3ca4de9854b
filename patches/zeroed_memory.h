#pragma once
// Zeroed working memory straight from the system, for the patch writers' tables and search state.
//
// On Linux it is mapped in 2 MiB pages wherever it spans whole ones: a search touches all of its tables
// within milliseconds, and faulting them in 4 KiB pages one by one cost as much as the search itself on a
// ROM-sized pair (about 10 us a page on a virtual machine). A block is rounded up to whole large pages
// when that wastes at most an eighth of it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

class TZeroedMemory {
public:
    TZeroedMemory() = default;
    // mapIn: the pages of a block under 2 MiB are mapped in at once, for memory that will all be written
    // (see rom/Prefault.h).
    explicit TZeroedMemory(size_t bytes, bool mapIn = false) {
        if (bytes == 0) return;
#if defined(__linux__)
        constexpr size_t Small = size_t{4} << 10, Large = size_t{2} << 20;
        size_t size = (bytes + Small - 1) / Small * Small;
        if (const size_t whole = (bytes + Large - 1) / Large * Large; whole - bytes <= bytes / 8) size = whole;
        if (size >= Large) {
            // Mapped a large page longer, then cut to start on a large page.
            void* p = ::mmap(nullptr, size + Large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            const auto at = reinterpret_cast<uintptr_t>(p);
            const uintptr_t start = (at + Large - 1) / Large * Large;
            if (start > at) ::munmap(p, start - at);
            if (const uintptr_t end = at + size + Large; end > start + size) ::munmap(reinterpret_cast<void*>(start + size), end - start - size);
            data_ = reinterpret_cast<uint8_t*>(start);
            ::madvise(data_, size, MADV_HUGEPAGE);
        } else {
            void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | (mapIn ? MAP_POPULATE : 0), -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<uint8_t*>(p);
        }
        size_ = size;
#else
        (void)mapIn;
        data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!data_) throw std::bad_alloc();
        size_ = bytes;
#endif
    }
    ~TZeroedMemory() { Release(); }
    TZeroedMemory(TZeroedMemory&& o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    TZeroedMemory& operator=(TZeroedMemory&& o) noexcept {
        if (this != &o) Release(), data_ = o.data_, size_ = o.size_, o.data_ = nullptr, o.size_ = 0;
        return *this;
    }
    TZeroedMemory(const TZeroedMemory&) = delete;
    TZeroedMemory& operator=(const TZeroedMemory&) = delete;

    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    void Release() {
        if (!data_) return;
#if defined(__linux__)
        ::munmap(data_, size_);
#else
        std::free(data_);
#endif
        data_ = nullptr;
    }
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
