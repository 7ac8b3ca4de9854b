#pragma once
// IPS patches: our own writer and reader of the published format.
//
// A patch is "PATCH", then records, then "EOF", optionally followed by a 3-byte size that truncates the
// result. A record is a 3-byte big-endian offset and a 2-byte size; a size of 0 makes it an RLE record with a
// 2-byte count (never 0) and one value. Records apply in file order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "patches/ips_format.h"
#include "patches/patch_progress.h"

// A patch file is read up to this size: records for every byte of a 16 MiB file, written over each
// other four times, fit in it.
constexpr size_t IPSMaxPatchFileSize = size_t{64} << 20;

struct TIPSRecord {
    uint32_t Offset = 0;
    bool RLE = false;
    uint32_t Length = 0;        // bytes written
    uint8_t Value = 0;           // RLE records
    std::vector<uint8_t> Data;   // plain records

    bool operator==(const TIPSRecord&) const = default;
};

struct TIPSPatch {
    std::vector<TIPSRecord> Records;
    std::optional<uint32_t> TruncateTo;
};


// The smallest patch we can find that turns clean into edited (see ips_search.cpp for the cost model).
// Throws EditorError when either file is larger than IPSMaxFileSize, PatchCancelled when progress says so.
std::vector<uint8_t> CreateIPS(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited, const TPatchProgress& progress = {});
std::vector<uint8_t> CreateIPS(std::span<const uint8_t> clean, std::span<const uint8_t> edited, const TPatchProgress& progress = {});

// The records of a patch. Throws EditorError when the bytes are not a well-formed IPS patch; name, when
// given, is the patch's file name for the message.
TIPSPatch ParseIPS(const std::vector<uint8_t>& patch, const std::string& name = "");
std::vector<uint8_t> WriteIPS(const TIPSPatch& patch);

// input with the patch applied; throws EditorError when the patch is not well formed, or when its
// truncation size lies past the end of the result (the patch is then for another file: it is refused
// rather than padding the file with zeros no record gave). name, when given, names the patch.
std::vector<uint8_t> ApplyIPS(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& input, const std::string& name = "");
std::vector<uint8_t> ApplyIPS(const TIPSPatch& patch, const std::vector<uint8_t>& input, const std::string& name = "");

// The same on files. The output file is written whole (temporary file and rename) or not at all;
// every failure throws EditorError with a message for the user.
void CreateIPSFile(const std::string& cleanPath, const std::string& editedPath, const std::string& patchPath);
void ApplyIPSFile(const std::string& patchPath, const std::string& inPath, const std::string& outPath);
