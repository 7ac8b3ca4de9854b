/*
 * Computes zlib's CRC32 of a span, feeding it in pieces of at most 1 GiB so each length fits
 * zlib's uInt; 3 GiB takes three calls.
 */
#include "rom/crc32.h"

#include <zlib.h>

#include <algorithm>

uint32_t CRC32Of(std::span<const uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    // zlib takes at most 4 GiB a call.
    while (size > 0) {
        const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
        crc = crc32(crc, data, n);
        data += n;
        size -= n;
    }
    return static_cast<uint32_t>(crc);
}
