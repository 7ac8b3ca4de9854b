#pragma once
// Hack patches in either format, for the Hack Distribution window and the command line.
//
// IPS is the old, small format: records of bytes at offsets, and nothing that tells whether the patch is
// applied to the right file. BPS builds the result from the source and carries CRC32s of the source, the
// result and itself, so applying it to another file or a damaged patch is refused.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patches/patch_progress.h"

enum class TPatchFormat { IPS, BPS };

// The format a file name asks for by its extension (".ips", ".bps", any case); none for other names.
std::optional<TPatchFormat> PatchFormatForName(const std::string& path);
// The format of a patch, from its first bytes; none when it is neither.
std::optional<TPatchFormat> PatchFormatOf(const std::vector<uint8_t>& patch);
const char* PatchFormatName(TPatchFormat format);  // "IPS", "BPS"
const char* PatchExtension(TPatchFormat format);   // ".ips", ".bps"

// A patch that turns clean into edited. Throws EditorError (files over 16 MiB), or PatchCancelled when
// progress says so.
std::vector<uint8_t> CreatePatch(TPatchFormat format, const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited,
                                 const TPatchProgress& progress = {});
// input with the patch applied, in the patch's own format; throws EditorError with the reason when the patch
// is not well formed or, for BPS, not for this input. name, when given, names the patch in messages.
std::vector<uint8_t> ApplyPatch(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& input, const std::string& name = "");

// The same on files. The output is written whole (temporary file and rename) or not at all, and only after
// every check passed; failures throw EditorError with a message for the user.
void CreatePatchFile(TPatchFormat format, const std::string& cleanPath, const std::string& editedPath, const std::string& patchPath,
                     const TPatchProgress& progress = {});
// The patch of two files, read whole, without writing it: for a caller that writes it only when nobody
// cancelled in the meantime.
std::vector<uint8_t> CreatePatchOfFiles(TPatchFormat format, const std::string& cleanPath, const std::string& editedPath,
                                        const TPatchProgress& progress = {});
void ApplyPatchFile(const std::string& patchPath, const std::string& inPath, const std::string& outPath);
