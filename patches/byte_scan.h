#pragma once
// Scans over bytes eight at a time, for the patch writers' searches.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Eight bytes at a time: a word of one byte value, and whether a word has a zero byte.
inline constexpr uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
inline uint64_t Broadcast(uint8_t v) { return Ones * v; }
inline uint64_t Load(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline bool HasZeroByte(uint64_t x) { return ((x - Ones) & ~x & Highs) != 0; }

// The first position in [i, end) whose byte is not v; end when none. Blocks go through memcmp, which the
// C library runs wide.
inline size_t FirstNot(const uint8_t* p, size_t i, size_t end, uint8_t v) {
    const uint64_t b = Broadcast(v);
    // Most stretches are short: a few words first, the first other byte found in its word.
    for (int words = 0; i + 8 <= end; i += 8) {
        if (const uint64_t x = Load(p + i) ^ b; x != 0) return i + static_cast<size_t>(__builtin_ctzll(x) >> 3);
        constexpr size_t Block = 256;
        if (++words == 4 && i + 8 + Block <= end) {
            uint8_t pattern[Block];
            std::memset(pattern, v, Block);
            while (i + 8 + Block <= end && std::memcmp(p + i + 8, pattern, Block) == 0) i += Block;
        }
    }
    while (i < end && p[i] == v) ++i;
    return i;
}

// How many bytes from the start a and b have in common, at most limit.
inline size_t SameLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    while (n + 8 <= limit) {
        const uint64_t x = Load(a + n) ^ Load(b + n);
        if (x != 0) return n + static_cast<size_t>(__builtin_ctzll(x) >> 3);
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// The first position at or after i, below end, where a and b differ; end when none. Long equal stretches
// go through memcmp a block at a time.
inline size_t NextDifference(const uint8_t* a, const uint8_t* b, size_t i, size_t end) {
    // Edits mostly lie close together: a few words first.
    const size_t near = SameLength(a + i, b + i, std::min<size_t>(64, end - i));
    if (near < 64) return i + near;
    i += 64;
    while (i + 256 <= end && std::memcmp(a + i, b + i, 256) == 0) i += 256;
    return i + SameLength(a + i, b + i, end - i);
}

// The first position at or after i, below end, where a and b are equal; end when none.
inline size_t NextSame(const uint8_t* a, const uint8_t* b, size_t i, size_t end) {
#if defined(__SSE2__)
    // Heavy rewrites leave few bytes as they were: sixteen at a time.
    for (; i + 16 <= end; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if (const int same = _mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(same)));
    }
#endif
    while (i + 8 <= end && !HasZeroByte(Load(a + i) ^ Load(b + i))) i += 8;
    while (i < end && a[i] != b[i]) ++i;
    return i;
}
