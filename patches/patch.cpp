/*
 * Picks a patch format from a file name's extension or from a patch's leading magic bytes, then
 * dispatches to the BPS or IPS code. Creation goes to CreateBPS or CreateIPS. Application goes to
 * ApplyBPS, or to ParseIPS followed by ApplyIPS. The file variants read their inputs whole and
 * pass the result to WriteFileAtomically only once creation or application has returned, so a
 * throw leaves the output untouched.
 */
#include "patches/patch.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "patches/bps.h"
#include "patches/ips.h"

namespace {
// Either format's largest sensible patch: an IPS patch that rewrites a 16 MiB file several times over, or
// a BPS patch that carries the whole of the largest result it may build.
constexpr size_t MaxPatchFileSize = std::max<size_t>(IPSMaxPatchFileSize, BPSMaxTargetSize + (size_t{1} << 20));
}  // namespace

std::optional<TPatchFormat> PatchFormatForName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The cast to unsigned char keeps bytes above 0x7F out of tolower's undefined negative range;
    // lowering makes ".IPS" and ".Bps" match too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".ips") return TPatchFormat::IPS;
    if (ext == ".bps") return TPatchFormat::BPS;
    return std::nullopt;
}

std::optional<TPatchFormat> PatchFormatOf(const std::vector<uint8_t>& patch) {
    // The size checks come first so that memcmp never reads past a buffer shorter than the magic.
    if (patch.size() >= 5 && std::memcmp(patch.data(), "PATCH", 5) == 0) return TPatchFormat::IPS;
    if (patch.size() >= 4 && std::memcmp(patch.data(), "BPS1", 4) == 0) return TPatchFormat::BPS;
    return std::nullopt;
}

// Any value other than BPS is named as IPS, and PatchExtension below does the same.
const char* PatchFormatName(TPatchFormat format) { return format == TPatchFormat::BPS ? "BPS" : "IPS"; }
const char* PatchExtension(TPatchFormat format) { return format == TPatchFormat::BPS ? ".bps" : ".ips"; }

std::vector<uint8_t> CreatePatch(TPatchFormat format, const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited,
                                 const TPatchProgress& progress) {
    return format == TPatchFormat::BPS ? CreateBPS(clean, edited, progress) : CreateIPS(clean, edited, progress);
}

std::vector<uint8_t> ApplyPatch(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& input, const std::string& name) {
    const std::optional<TPatchFormat> format = PatchFormatOf(patch);
    if (!format)
        throw EditorError((name.empty() ? std::string("This is not") : "\"" + name + "\" is not") +
                          " a patch: it begins neither with \"PATCH\" (IPS) nor with \"BPS1\" (BPS).");
    if (*format == TPatchFormat::BPS) return ApplyBPS(patch, input, name);
    // The IPS records are parsed before ApplyIPS runs, so a malformed patch throws before the
    // input is used.
    return ApplyIPS(ParseIPS(patch, name), input, name);
}

std::vector<uint8_t> CreatePatchOfFiles(TPatchFormat format, const std::string& cleanPath, const std::string& editedPath,
                                        const TPatchProgress& progress) {
    // Only scanned: read without clearing the memory first.
    const TFileBytes clean = ReadRegularFileBytes(cleanPath);
    const TFileBytes edited = ReadRegularFileBytes(editedPath);
    return format == TPatchFormat::BPS ? CreateBPS(clean.Bytes(), edited.Bytes(), progress) : CreateIPS(clean.Bytes(), edited.Bytes(), progress);
}

void CreatePatchFile(TPatchFormat format, const std::string& cleanPath, const std::string& editedPath, const std::string& patchPath,
                     const TPatchProgress& progress) {
    WriteFileAtomically(patchPath, CreatePatchOfFiles(format, cleanPath, editedPath, progress));
}

void ApplyPatchFile(const std::string& patchPath, const std::string& inPath, const std::string& outPath) {
    // Only the patch read is capped at MaxPatchFileSize; the input is read with no cap given.
    const std::vector<uint8_t> patch = ReadRegularFile(patchPath, MaxPatchFileSize);
    // patchPath is passed as the name, so error messages quote the patch file.
    WriteFileAtomically(outPath, ApplyPatch(patch, ReadRegularFile(inPath), patchPath));
}
