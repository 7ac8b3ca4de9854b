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
    uint64_t Inode = 0;      // a file renamed over the path is another one
    int64_t TakenNs = 0;     // when the stamp was taken
    // The same contents: size and CRC32 (the time alone does not make a change).
    bool SameContents(const TFileStamp& other) const { return Exists == other.Exists && Size == other.Size && CRC == other.CRC; }
};

// The file at path as it is now, read whole. A missing file gives Exists = false; one that cannot be
// read (too large, no regular file) is known by its size, with CRC 0.
TFileStamp StampOfFile(const std::string& path);
// The stamp of bytes just read from path or written to it: their size and CRC32, the file's time.
TFileStamp StampOfBytes(const std::string& path, std::span<const uint8_t> bytes);
// Whether the file is still the stamp's (the same file, size and time), so that its contents are taken as
// the same without reading them (for frequent looks; a save reads the file). The system keeps times in
// steps of milliseconds: a write in the same step as the stamp keeps the time, so a stamp taken within
// a second of the file's time never says so, and the file is read.
bool LooksUnchanged(const std::string& path, const TFileStamp& stamp);
// The file's modification time in nanoseconds, or 0 when it cannot be read.
int64_t ModifiedTimeOf(const std::string& path);
