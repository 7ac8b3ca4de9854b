// Levels as text on the demo ROM: export and import as ratios to repacking it, each from opening the model,
// in memory (the file writes, which flush every file to the disk, are the same for both and left out).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "bench_ratios.h"
#include "levels/level_text.h"
#include "model/classes_romdata.h"
#include "support/fixtures.h"

namespace {

struct TDemo {
    TTempDir dir;  // the fixture game, when the demo ROM has not been generated
    std::string rom, ini;
    TDemo() {
        rom = std::string(QB_BIN_DIR) + "/demo.nes";
        ini = std::string(QB_BIN_DIR) + "/Data/Quillborn Demo.ini";
        std::error_code ec;
        if (!std::filesystem::exists(rom, ec) || !std::filesystem::exists(ini, ec)) {
            const TTestGame g = BuildTestGame(StandardLevels());
            rom = g.Write(dir);
            ini = g.IniPath(dir);
        }
    }
    std::unique_ptr<TROMData> Open() const {
        auto model = std::make_unique<TROMData>(rom, ini, std::string(QB_BIN_DIR) + "/Data");
        model->LoadObjects();
        return model;
    }
};

const TDemo& Demo() {
    static const TDemo demo;
    return demo;
}

// What repack does before it writes the file.
void RepackDemo(benchmark::State& state) {
    for (auto _ : state) {
        auto rom = Demo().Open();
        rom->SaveEnemies();
        rom->SaveSpecObjs();
        benchmark::DoNotOptimize(rom->Image().Data().data());
    }
}

void ExportDemo(benchmark::State& state) {
    for (auto _ : state) {
        auto rom = Demo().Open();
        const TLevelTextFiles files = ExportLevelText(*rom, {}, "demo.ini");
        benchmark::DoNotOptimize(files.size());
    }
}

void ImportDemo(benchmark::State& state) {
    const TLevelTextFiles files = ExportLevelText(*Demo().Open(), {}, "demo.ini");
    for (auto _ : state) {
        auto rom = Demo().Open();
        ImportLevelText(*rom, files);
        rom->SaveEnemies();
        rom->SaveSpecObjs();
        benchmark::DoNotOptimize(rom->Image().Data().data());
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("RepackDemo", RepackDemo)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ExportDemo", ExportDemo)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ImportDemo", ImportDemo)->Unit(benchmark::kMicrosecond);
    ExtraRatios().push_back({"level folder export: the demo ROM", "ExportDemo", "RepackDemo", "", "repack of the demo ROM in memory"});
    ExtraRatios().push_back({"level folder import: the same folder", "ImportDemo", "RepackDemo", "", "repack of the demo ROM in memory"});
    return true;
}();

}  // namespace
