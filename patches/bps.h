#pragma once
// BPS patches ("beat"): our own writer and reader of the published format.
//
// A patch is "BPS1", the source size, the target size and the metadata size as variable-length numbers, the
// metadata, then actions that build the target from its first byte to its last: SourceRead (bytes of the
// source at the same offset), TargetRead (bytes stored in the patch), SourceCopy and TargetCopy (bytes from
// anywhere in the source, or from the target already built, at an offset relative to where the last copy of
// that kind ended). Three CRC32s close it, little-endian: source, target, and the patch up to there.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "patches/patch_progress.h"

// Patches describe files up to this size, as IPS patches do.
constexpr size_t BPSMaxFileSize = size_t{1} << 24;
// Applying refuses a patch that would build a larger file, before reserving any memory for it.
constexpr uint64_t BPSMaxTargetSize = uint64_t{64} << 20;

uint32_t CRC32(const std::vector<uint8_t>& bytes);
// Appends a number in the format's variable-length encoding.
void PutBPSNumber(std::vector<uint8_t>& out, uint64_t v);

// A small patch that turns source into target, in time and memory that grow with the files' sizes and no
// faster. Throws EditorError when either is larger than BPSMaxFileSize, PatchCancelled when progress says so.
std::vector<uint8_t> CreateBPS(const std::vector<uint8_t>& source, const std::vector<uint8_t>& target, const TPatchProgress& progress = {});
std::vector<uint8_t> CreateBPS(std::span<const uint8_t> source, std::span<const uint8_t> target, const TPatchProgress& progress = {});

struct TBPSHeader {
    uint64_t SourceSize = 0, TargetSize = 0;
    uint32_t SourceCRC = 0, TargetCRC = 0;
    std::string Metadata;
};

// The header and checksums of a patch whose own CRC32 is right. Throws EditorError otherwise; name, when
// given, is the patch's file name for the message.
TBPSHeader ReadBPSHeader(const std::vector<uint8_t>& patch, const std::string& name = "");

// source with the patch applied. Everything is checked before the result is handed back: the patch's own
// CRC32, that source is the file the patch was made for (size and CRC32), every action against the ends of
// both files, and the result's CRC32. Throws EditorError with the reason.
std::vector<uint8_t> ApplyBPS(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source, const std::string& name = "");
