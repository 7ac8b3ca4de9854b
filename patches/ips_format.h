#pragma once
// The limits of the IPS format that both the patch writer and its record search keep to.

#include <cstddef>
#include <cstdint>

// The largest file a patch can describe: offsets have 24 bits.
constexpr size_t IPSMaxFileSize = size_t{1} << 24;
// A record at this offset would read as the "EOF" marker.
constexpr uint32_t IPSEOFOffset = 0x454F46;
constexpr uint32_t IPSMaxRecordLength = 0xFFFF;
