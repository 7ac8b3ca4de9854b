// Patch creation, each as a ratio to reading the two files it is made from: the CRC32 of both, which
// every BPS writer computes, on the same two buffers in the same run. A CRC32 runs at the same speed
// whether the bytes come from the cache or from memory, so the ratios of one kind of pair at 256 KiB and
// at 16 MiB compare: equal ratios mean time that grows as the size does.
//
// Pairs: the demo ROM (or a fixture ROM without it) against a copy with a few hundred edits and a moved
// 4 KiB block, a heavy hack of it (100 KiB redrawn, 20 KiB cleared) and a copy with its tiles redrawn;
// and, at 256 KiB, 1, 4 and 16 MiB, unrelated files, a file shifted by 1000 new bytes with an edit every
// 4 KiB, and repetitive data with 1% of it changed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "support/fixtures.h"
#include "patches/bps.h"
#include "patches/ips.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TPatchPair {
    Bytes clean, edited;
};

Bytes Random(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

const TPatchPair& DemoPair() {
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
        p.clean = DemoPair().clean;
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

// The same ROM with 6 in 10 tiles of its pattern pages redrawn: pictures of up to three rectangles of
// colour, so rows of one value and runs are everywhere, as in drawn tiles.
const TPatchPair& TilesPair() {
    static const TPatchPair pair = [] {
        TPatchPair p;
        p.clean = DemoPair().clean;
        p.edited = p.clean;
        const size_t prg = p.clean.size() > 5 ? size_t{p.clean[4]} * 16384 : 0;
        std::mt19937 rng(3);
        for (size_t t = 16 + prg; t + 16 <= p.edited.size(); t += 16) {
            if (rng() % 10 >= 6) continue;
            uint8_t pixel[8][8] = {};
            for (unsigned r = 0, n = 1 + rng() % 3; r < n; ++r) {
                const unsigned colour = 1 + rng() % 3, x0 = rng() % 8, y0 = rng() % 8, w = 1 + rng() % 7, h = 1 + rng() % 7;
                for (unsigned y = y0; y < std::min(8u, y0 + h); ++y)
                    for (unsigned x = x0; x < std::min(8u, x0 + w); ++x) pixel[y][x] = static_cast<uint8_t>(colour);
            }
            for (int y = 0; y < 8; ++y) {
                uint8_t lo = 0, hi = 0;
                for (int x = 0; x < 8; ++x) lo |= static_cast<uint8_t>((pixel[y][x] & 1) << (7 - x)), hi |= static_cast<uint8_t>((pixel[y][x] >> 1) << (7 - x));
                p.edited[t + y] = lo;
                p.edited[t + 8 + y] = hi;
            }
        }
        return p;
    }();
    return pair;
}

// The same ROM with its 8 KiB banks shuffled and a byte in every 64 changed: nearly every byte differs,
// with the ROM's own fills and tables among them.
const TPatchPair& MovedPair() {
    static const TPatchPair pair = [] {
        TPatchPair p;
        p.clean = DemoPair().clean;
        const size_t banks = (p.clean.size() - 16) / 8192;
        std::vector<size_t> order(banks);
        for (size_t b = 0; b < banks; ++b) order[b] = b;
        std::mt19937 rng(8);
        std::shuffle(order.begin(), order.end(), rng);
        p.edited = p.clean;
        for (size_t b = 0; b < banks; ++b)
            std::copy_n(p.clean.begin() + static_cast<std::ptrdiff_t>(16 + 8192 * order[b]), 8192, p.edited.begin() + static_cast<std::ptrdiff_t>(16 + 8192 * b));
        for (size_t i = 16; i + 64 <= p.edited.size(); i += 64) p.edited[i + rng() % 64] = static_cast<uint8_t>(rng());
        return p;
    }();
    return pair;
}

enum class TKind { Unrelated, Shifted, Repetitive };

// The pairs of one kind and size, made once.
const TPatchPair& SizedPair(TKind kind, size_t size) {
    static std::map<std::pair<TKind, size_t>, TPatchPair> made;
    auto [it, fresh] = made.try_emplace({kind, size});
    TPatchPair& p = it->second;
    if (!fresh) return p;
    const uint32_t seed = static_cast<uint32_t>(size) + static_cast<uint32_t>(kind);
    std::mt19937 rng(seed);
    switch (kind) {
    case TKind::Unrelated:
        p.clean = Random(size, seed);
        p.edited = Random(size, seed + 1);
        break;
    case TKind::Shifted:
        p.clean = Random(size, seed);
        p.edited = Random(1000, seed + 1);
        p.edited.insert(p.edited.end(), p.clean.begin(), p.clean.end() - 1000);
        for (size_t k = 0; k < size / 4096; ++k) p.edited[rng() % size] = static_cast<uint8_t>(rng());
        break;
    case TKind::Repetitive: {
        const Bytes block = Random(64, seed);
        p.clean.resize(size);
        for (size_t i = 0; i < size; ++i) p.clean[i] = block[i % 64];
        for (size_t k = 0; k < size / 1000; ++k) p.clean[rng() % size] = static_cast<uint8_t>(rng());
        p.edited = p.clean;
        for (size_t k = 0; k < size / 100; ++k) p.edited[rng() % size] = static_cast<uint8_t>(rng());
        break;
    }
    }
    return p;
}

void CrcOfBoth(benchmark::State& state, const TPatchPair& p) {
    for (auto _ : state) {
        const uint32_t crc = CRC32(p.clean) ^ CRC32(p.edited);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (p.clean.size() + p.edited.size())));
}

template <bool BPS>
void Create(benchmark::State& state, const TPatchPair& p) {
    size_t size = 0;
    for (auto _ : state) {
        const Bytes patch = BPS ? CreateBPS(p.clean, p.edited) : CreateIPS(p.clean, p.edited);
        size = patch.size();
        benchmark::DoNotOptimize(patch.data());
    }
    state.counters["patch_bytes"] = static_cast<double>(size);
    state.counters["file_bytes"] = static_cast<double>(p.edited.size());
}

const char* const Baseline = "CRC32 of both files";

void Register(const std::string& name, const std::string& label, const TPatchPair& (*pair)(), bool ips = true, bool bps = true) {
    benchmark::RegisterBenchmark(("CrcOfBoth/" + name).c_str(), [pair](benchmark::State& s) { CrcOfBoth(s, pair()); })->Unit(benchmark::kMicrosecond);
    if (ips) {
        benchmark::RegisterBenchmark(("CreateIPS/" + name).c_str(), [pair](benchmark::State& s) { Create<false>(s, pair()); })->Unit(benchmark::kMicrosecond);
        ExtraRatios().push_back({"IPS patch: " + label, "CreateIPS/" + name, "CrcOfBoth/" + name, "", Baseline});
    }
    if (bps) {
        benchmark::RegisterBenchmark(("CreateBPS/" + name).c_str(), [pair](benchmark::State& s) { Create<true>(s, pair()); })->Unit(benchmark::kMicrosecond);
        ExtraRatios().push_back({"BPS patch: " + label, "CreateBPS/" + name, "CrcOfBoth/" + name, "", Baseline});
    }
}

template <TKind Kind, size_t Size>
const TPatchPair& Sized() {
    return SizedPair(Kind, Size);
}

template <TKind Kind>
void RegisterSizes(const char* name, const char* label) {
    const auto one = [&](const char* size, const TPatchPair& (*pair)()) {
        Register(std::string(name) + "/" + size, std::string(label) + ", " + size, pair);
    };
    one("256KiB", Sized<Kind, size_t{256} << 10>);
    one("1MiB", Sized<Kind, size_t{1} << 20>);
    one("4MiB", Sized<Kind, size_t{4} << 20>);
    one("16MiB", Sized<Kind, size_t{16} << 20>);
}

const bool registered = [] {
    Register("Demo", "ROM, 300 edits, moved 4 KiB", DemoPair);
    Register("Heavy", "ROM, 100 KiB redrawn, 20 KiB cleared", HeavyPair);
    Register("Tiles", "ROM, tiles redrawn", TilesPair);
    Register("Moved", "ROM, 8 KiB banks shuffled", MovedPair);
    RegisterSizes<TKind::Unrelated>("Unrelated", "unrelated files");
    RegisterSizes<TKind::Shifted>("Shifted", "shifted by 1000 bytes");
    RegisterSizes<TKind::Repetitive>("Repetitive", "repetitive data");
    return true;
}();

}  // namespace
