// The difference engine on the demo ROM (or a fixture ROM without it) against a copy with a few hundred
// edits all over the file, the full text report included, as a ratio to reading both models from their
// files in the same run.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "bench_ratios.h"
#include "diff/diff.h"
#include "diff/diff_report.h"
#include "model/classes_romdata.h"
#include "support/fixtures.h"

namespace {

struct TDiffPair {
    TTempDir dir;
    std::string old, edited, ini;
    TDiffPair() {
        old = std::string(QB_BIN_DIR) + "/demo.nes";
        ini = std::string(QB_BIN_DIR) + "/Data/Quillborn Demo.ini";
        std::error_code ec;
        if (!std::filesystem::exists(old, ec) || !std::filesystem::exists(ini, ec)) {
            const TTestGame g = BuildTestGame(StandardLevels());
            old = g.Write(dir);
            ini = g.IniPath(dir);
        }
        std::vector<uint8_t> bytes = ReadFileBytes(old);
        // 400 single bytes changed past the header: cells, blocks, tiles, colours, pointers and bytes
        // outside the tables, as a hack touches them. The enemy lists are left alone, so that the copy
        // still reads as a game.
        std::mt19937 rng(23);
        auto model = Open(old);
        const TOffset enemiesFrom = model->StartEnemyData, enemiesTo = model->EndEnemyData;
        for (int k = 0; k < 400;) {
            const TOffset at = 16 + static_cast<TOffset>(rng() % (bytes.size() - 16));
            if (at >= enemiesFrom - 0x200 && at < enemiesTo) continue;
            bytes[static_cast<size_t>(at)] = static_cast<uint8_t>(rng());
            ++k;
        }
        edited = dir.Write("edited.nes", bytes);
    }
    std::unique_ptr<TROMData> Open(const std::string& rom) const {
        auto model = std::make_unique<TROMData>(rom, ini, std::string(QB_BIN_DIR) + "/Data");
        model->LoadObjects();
        return model;
    }
};

const TDiffPair& Pair() {
    static const TDiffPair pair;
    return pair;
}

void ReadBothModels(benchmark::State& state) {
    for (auto _ : state) {
        auto a = Pair().Open(Pair().old);
        auto b = Pair().Open(Pair().edited);
        benchmark::DoNotOptimize(a.get());
        benchmark::DoNotOptimize(b.get());
    }
}

void DiffDemo(benchmark::State& state) {
    auto a = Pair().Open(Pair().old);
    auto b = Pair().Open(Pair().edited);
    size_t changes = 0;
    for (auto _ : state) {
        TDiffEngine engine(*a, *b);
        const std::string report = DiffText(engine.Run());
        changes = engine.Result().Changes.size();
        benchmark::DoNotOptimize(report.data());
    }
    state.counters["changes"] = static_cast<double>(changes);
}

// The editor's compare mode after an edit on one stage.
void RefreshStage(benchmark::State& state) {
    auto a = Pair().Open(Pair().old);
    auto b = Pair().Open(Pair().edited);
    TDiffEngine engine(*a, *b);
    engine.Run();
    for (auto _ : state) benchmark::DoNotOptimize(engine.Refresh(0, 0).Changes.data());
}

const bool registered = [] {
    benchmark::RegisterBenchmark("ReadBothModels", ReadBothModels)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DiffDemo", DiffDemo)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RefreshStage", RefreshStage)->Unit(benchmark::kMicrosecond);
    ExtraRatios().push_back({"diff with its report: demo and an edited copy", "DiffDemo", "ReadBothModels", "", "both models read from their files"});
    ExtraRatios().push_back({"diff refreshed after an edit on one stage", "RefreshStage", "ReadBothModels", "", "both models read from their files"});
    return true;
}();

}  // namespace
