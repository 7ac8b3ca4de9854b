#include "fuzz/patch_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rom/Errors.h"
#include "patches/bps.h"
#include "patches/ips.h"
#include "patches/ips_search.h"
#include "patches/patch.h"

namespace {

// Round trips only on small files, so that the fuzzer keeps its pace.
constexpr size_t RoundTripLimit = 4096;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "patch fuzz: %s\n", what);
    std::abort();
}

// Groups set aside while they only coast must change nothing the search finds: with every group set
// aside whenever it can be, and with none, the records are the same.
void CoastingChangesNothing(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited) {
    using When = TIPSClusterSearch::TCoastWhen;
    std::vector<TIPSFound> found[2][2];
    const When whens[] = {When::Never, When::Always};
    for (int w = 0; w < 2; ++w) TIPSClusterSearch(clean, edited, whens[w]).Solve(0, edited.size(), found[w][0], found[w][1]);
    auto same = [](const TIPSFound& a, const TIPSFound& b) { return a.Offset == b.Offset && a.Length == b.Length && a.RLE == b.RLE && a.Value == b.Value; };
    for (int layer = 0; layer < 2; ++layer)
        Check(std::equal(found[0][layer].begin(), found[0][layer].end(), found[1][layer].begin(), found[1][layer].end(), same),
              "the IPS search found other records with groups set aside");
}

void RoundTrip(const std::vector<uint8_t>& clean, const std::vector<uint8_t>& edited) {
    if (clean.size() > RoundTripLimit || edited.size() > RoundTripLimit) return;
    CoastingChangesNothing(clean, edited);
    const std::vector<uint8_t> ips = CreatePatch(TPatchFormat::IPS, clean, edited);
    Check(ApplyPatch(ips, clean) == edited, "an IPS patch we made does not give the edited file");
    const std::vector<uint8_t> bps = CreatePatch(TPatchFormat::BPS, clean, edited);
    Check(ApplyPatch(bps, clean) == edited, "a BPS patch we made does not give the edited file");
    // A BPS patch refuses any other source.
    std::vector<uint8_t> other = clean;
    other.push_back(0);
    try {
        ApplyPatch(bps, other);
        Check(false, "a BPS patch was applied to another file");
    } catch (const EditorError&) {
    }
}

// Applies and, when the patch is accepted, checks what can be checked of the result.
void Apply(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source) {
    try {
        const std::vector<uint8_t> out = ApplyPatch(patch, source);
        if (PatchFormatOf(patch) == TPatchFormat::BPS) {
            const TBPSHeader h = ReadBPSHeader(patch);
            Check(out.size() == h.TargetSize && CRC32(out) == h.TargetCRC, "an accepted BPS patch built another file");
            Check(source.size() == h.SourceSize && CRC32(source) == h.SourceCRC, "a BPS patch was applied to another file");
        }
        RoundTrip(source, out);
    } catch (const EditorError&) {
    }
}

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void SplitPatchFuzzInput(const uint8_t* data, size_t size, std::vector<uint8_t>& patch, std::vector<uint8_t>& source) {
    size_t len = size >= 3 ? (size_t{data[0]} << 16) | (size_t{data[1]} << 8) | data[2] : 0;
    const size_t from = std::min<size_t>(size, 3);
    len = std::min(len, size - from);
    patch.assign(data + from, data + from + len);
    source.assign(data + from + len, data + size);
}

std::vector<uint8_t> MakePatchFuzzInput(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source) {
    std::vector<uint8_t> in = {static_cast<uint8_t>(patch.size() >> 16), static_cast<uint8_t>(patch.size() >> 8), static_cast<uint8_t>(patch.size())};
    in.insert(in.end(), patch.begin(), patch.end());
    in.insert(in.end(), source.begin(), source.end());
    return in;
}

void RunPatchFuzzInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> patch, source;
    SplitPatchFuzzInput(data, size, patch, source);

    // As given: the format from the first bytes, and each reader on its own.
    Apply(patch, source);
    try {
        const TIPSPatch parsed = ParseIPS(patch);
        // Empty RLE records are read but never written.
        const bool writable = std::none_of(parsed.Records.begin(), parsed.Records.end(), [](const TIPSRecord& r) { return r.Length == 0; });
        if (writable) Check(WriteIPS(parsed) == patch, "an IPS patch reads back differently");
        ApplyIPS(parsed, source);
    } catch (const EditorError&) {
    }
    try {
        ApplyBPS(patch, source);
    } catch (const EditorError&) {
    }

    // A BPS patch whose checksums are made right, so that the fuzzer reaches the actions behind them.
    if (patch.size() >= 16 && std::memcmp(patch.data(), "BPS1", 4) == 0) {
        std::vector<uint8_t> fixed = patch;
        PutLe32(fixed.data() + fixed.size() - 12, CRC32(source));
        const uint32_t own = CRC32(std::vector<uint8_t>(fixed.begin(), fixed.end() - 4));
        if (Le32(fixed.data() + fixed.size() - 4) != own || fixed != patch) {
            PutLe32(fixed.data() + fixed.size() - 4, own);
            Apply(fixed, source);
        }
    }

    // Both writers on the two halves of the input.
    RoundTrip(source, patch);
}
