// Patch creation on the demo ROM (or a fixture ROM without it) against a copy with a few hundred edits and a
// moved 4 KiB block, each as a ratio to copying the ROM with memcpy in the same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "bench_ratios.h"
#include "support/fixtures.h"
#include "patches/bps.h"
#include "patches/ips.h"

namespace {

struct TPatchPair {
    std::vector<uint8_t> clean, edited;
};

const TPatchPair& Pair() {
    static const TPatchPair pair = [] {
        TPatchPair p;
        const std::string demo = std::string(QB_BIN_DIR) + "/demo.nes";
        std::error_code ec;
        p.clean = std::filesystem::exists(demo, ec) ? ReadFileBytes(demo) : BuildTestGame(StandardLevels()).rom.bytes;
        p.edited = p.clean;
        const size_t size = p.clean.size();
        std::mt19937 rng(2024);
        // 300 edits: single bytes, and short runs of one value as a table fill makes them.
        for (int k = 0; k < 300; ++k) {
            const size_t at = 16 + rng() % (size - 32);
            if (k % 3 == 0)
                std::fill_n(p.edited.begin() + static_cast<std::ptrdiff_t>(at), 1 + rng() % 8, static_cast<uint8_t>(rng()));
            else
                p.edited[at] = static_cast<uint8_t>(rng());
        }
        // A 4 KiB block moved: copied to its new place, the old place cleared.
        const size_t from = size / 8, to = size / 2 + 0x123;
        std::copy_n(p.clean.begin() + static_cast<std::ptrdiff_t>(from), 0x1000, p.edited.begin() + static_cast<std::ptrdiff_t>(to));
        std::fill_n(p.edited.begin() + static_cast<std::ptrdiff_t>(from), 0x1000, 0xFF);
        return p;
    }();
    return pair;
}

// A heavy hack of the same ROM: 100 KiB redrawn with new bytes (about one in 256 happens to stay as it
// was), and 20 KiB cleared to one value with a few hundred bytes drawn into it.
const TPatchPair& HeavyPair() {
    static const TPatchPair pair = [] {
        TPatchPair p;
        p.clean = Pair().clean;
        p.edited = p.clean;
        const size_t size = p.clean.size();
        std::mt19937 rng(77);
        const size_t redrawn = std::min<size_t>(100 * 1024, size / 2);
        for (size_t i = 16; i < 16 + redrawn; ++i) p.edited[i] = static_cast<uint8_t>(rng());
        const size_t fill = std::min<size_t>(20 * 1024, size / 8), at = size - fill - 16;
        std::fill_n(p.edited.begin() + static_cast<std::ptrdiff_t>(at), fill, 0xFF);
        for (int k = 0; k < 300; ++k) p.edited[at + rng() % fill] = static_cast<uint8_t>(rng());
        return p;
    }();
    return pair;
}

void MemcpyROM(benchmark::State& state) {
    const std::vector<uint8_t>& src = Pair().clean;
    std::vector<uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * src.size()));
}

std::vector<uint8_t> IPSOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return CreateIPS(a, b); }
std::vector<uint8_t> BPSOf(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { return CreateBPS(a, b); }

template <std::vector<uint8_t> (*Create)(const std::vector<uint8_t>&, const std::vector<uint8_t>&), const TPatchPair& (*Of)() = Pair>
void CreatePatchOfDemo(benchmark::State& state) {
    const TPatchPair& p = Of();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> patch = Create(p.clean, p.edited);
        size = patch.size();
        benchmark::DoNotOptimize(patch.data());
    }
    state.counters["patch_bytes"] = static_cast<double>(size);
    state.counters["rom_bytes"] = static_cast<double>(p.clean.size());
}

const bool registered = [] {
    benchmark::RegisterBenchmark("MemcpyROM", MemcpyROM)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CreateIPSPatch", CreatePatchOfDemo<IPSOf>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CreateBPSPatch", CreatePatchOfDemo<BPSOf>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CreateIPSPatchHeavy", CreatePatchOfDemo<IPSOf, HeavyPair>)->Unit(benchmark::kMicrosecond);
    ExtraRatios().push_back({"IPS patch: ROM, 300 edits, moved 4 KiB", "CreateIPSPatch", "MemcpyROM", ""});
    ExtraRatios().push_back({"BPS patch: the same pair", "CreateBPSPatch", "MemcpyROM", ""});
    ExtraRatios().push_back({"IPS patch: ROM, 100 KiB redrawn, 20 KiB cleared", "CreateIPSPatchHeavy", "MemcpyROM", ""});
    return true;
}();

}  // namespace
