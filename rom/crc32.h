#pragma once
// The CRC32 of ZIP and PNG (zlib's), which patches and the journal carry and file stamps compare.

#include <cstdint>
#include <span>

uint32_t CRC32Of(std::span<const uint8_t> bytes);
