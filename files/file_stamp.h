#pragma once
// What a file on disk was when it was read or written: its size, modification time and CRC32, so that
// a change by another program (a tile editor, an assembler, an import, git) is noticed, and a file that
// was only touched is not taken for a changed one.

#include <cstdint>
#include <span>
#include <string>

#include "rom/crc32.h"

struct TFileStamp {
    bool Exists = false;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;  // nanoseconds since 1970
    uint32_t CRC = 0;
    bool operator==(const TFileStamp&) const = default;
    // The same contents: size and CRC32 (the time alone does not make a change).
    bool SameContents(const TFileStamp& other) const { return Exists == other.Exists && Size == other.Size && CRC == other.CRC; }
};

// The file at path as it is now: read whole (up to maxSize; a larger file is a stamp of its size with CRC 0).
// A missing or unreadable file gives Exists = false.
TFileStamp StampOfFile(const std::string& path);
// The stamp of bytes just read from path or written to it: their size and CRC32, the file's time.
TFileStamp StampOfBytes(const std::string& path, std::span<const uint8_t> bytes);
// Whether the file still has the stamp's size and time, so that its contents are taken as the same
// without reading them (for frequent looks; a save reads the file).
bool LooksUnchanged(const std::string& path, const TFileStamp& stamp);
// The file's modification time in nanoseconds, or 0 when it cannot be read.
int64_t ModifiedTimeOf(const std::string& path);
