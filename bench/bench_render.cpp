// quillborn-bench: drawing, patch-making, level-folder and difference speed, each figure as a ratio to its
// own baseline measured in the same run, in the same cache state: the baseline works on the same buffers
// as the measurement, or on buffers as large, so that neither finds more of its bytes in the caches.
// The report prints each ratio with both absolute times and names the baseline.
//
//   build/bin/quillborn-bench [--benchmark_repetitions=N ...]
//
// Works on the demo ROM beside the executable (demo.nes, "Data/Quillborn Demo.ini"); without it,
// on a game from the test fixture builder.

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "model/classes_romdata.h"
#include "render/Renderer.h"
#include "render/map_views.h"
#include "render/stage_sheet.h"
#include "support/fixtures.h"

namespace {

struct TBench {
    TTempDir dir, data;
    std::string source;
    std::unique_ptr<TROMData> rom;
    std::unique_ptr<TRenderer> draw;  // the stage view's, its block cache warm
    TScreenRef view;   // the screen with the most markers
    TScreenRef sheet;  // the stage with the most screens
    int markers = 0;
    long long sheetBytes = 0;
};

TBench* bench = nullptr;

// Marker pictures of the right sizes; their look does not matter here.
void WriteMarkerPictures(const TTempDir& data) {
    auto write = [&](const char* name, int w, int h) {
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37);
        stbi_write_bmp(data.File(name).c_str(), w, h, 3, rgb.data());
    };
    write("numbers.bmp", 128, 8);
    write("blankenemy.bmp", 16, 16);
    write("blankspecobj.bmp", 16, 16);
}

std::unique_ptr<TROMData> OpenGame(TBench& b) {
    const std::string bin = QB_BIN_DIR;
    const std::string demo = bin + "/demo.nes", demoIni = bin + "/Data/Quillborn Demo.ini";
    std::error_code ec;
    if (std::filesystem::exists(demo, ec) && std::filesystem::exists(demoIni, ec)) {
        b.source = "demo ROM " + demo;
        return std::make_unique<TROMData>(demo, demoIni, b.data.Path());
    }
    TLevelSpec level;
    TStageSpec stage;
    stage.width = 8;
    stage.height = 2;
    stage.enemies = {{0, 0x20, 0x40, 1}, {0, 0x60, 0x80, 2}, {0, 0xA0, 0x20, 3}, {3, 0x10, 0x10, 0}};
    stage.objects = {{0, 0x05, 0x40, 0x50, {0, 0, 0, 0}}};
    level.stages = {stage};
    const TTestGame game = BuildTestGame({level});
    b.source = "fixture game (no demo ROM at " + demo + ")";
    return std::make_unique<TROMData>(game.Write(b.dir), game.IniPath(b.dir), b.data.Path());
}

int MarkersOnScreen(const TROMData& rom, const TScreenRef& at) {
    int n = 0;
    for (const auto& e : *rom.Stage(at).Enemies) n += e->Screen == at.Screen;
    for (const auto& o : *rom.Stage(at).SpecObjs) n += o->Screen == at.Screen;
    return n;
}

void Prepare(TBench& b) {
    WriteMarkerPictures(b.data);
    b.rom = OpenGame(b);
    TROMData& rom = *b.rom;
    rom.LoadDefaultPalette();
    rom.LoadObjects();
    int bestMarkers = -1, bestScreens = -1;
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Level(l).Stages.Count(); ++s) {
            const int screens = rom.Stage(l, s).ScreenCount();
            if (screens > bestScreens) bestScreens = screens, b.sheet = {l, s, 0};
            for (int k = 0; k < screens; ++k)
                if (int m = MarkersOnScreen(rom, {l, s, k}); m > bestMarkers) bestMarkers = m, b.view = {l, s, k};
        }
    // The view is measured with markers: give the chosen screen a few when the game has none there.
    for (int i = MarkersOnScreen(rom, b.view); i < 6; ++i) rom.Stage(b.view).Enemies->Emplace(24 + 36 * i, 20 + 24 * i, i & 7, b.view.Screen);
    b.markers = MarkersOnScreen(rom, b.view);
    b.sheetBytes = 4LL * rom.Stage(b.sheet).Width() * 256 * rom.Stage(b.sheet).Height() * 192;
    b.draw = std::make_unique<TRenderer>(rom);
    TBitmap32 view;
    ComposeStageView(*b.draw, b.view, {3, 0, 255, {false, 0}}, view);  // warms the block cache
}

// Writes a picture of `bytes` bytes, as drawing one from small inputs (tiles, blocks) does: the baseline
// of the cold block cache and of the whole stage, which write that many bytes into a picture that large.
void WritePicture(benchmark::State& state, size_t bytes) {
    std::vector<uint32_t> picture(bytes / 4);
    uint32_t v = 0;
    for (auto _ : state) {
        std::fill(picture.begin(), picture.end(), ++v);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The stage view's baseline: its 256x256 picture copied out of the same warm block cache it is composed
// from, into a picture of its size.
void CopyViewFromCache(benchmark::State& state) {
    const TBitmap32& cache = bench->draw->BlockCache(bench->view.Level, bench->view.Stage);
    constexpr size_t bytes = size_t{ViewSize} * ViewSize * 4;
    TBitmap32 view;
    view.SetSize(ViewSize, ViewSize);
    if (static_cast<size_t>(cache.Width()) * cache.Height() * 4 < bytes) {
        state.SkipWithError("the block cache is smaller than the view");
        return;
    }
    for (auto _ : state) {
        std::memcpy(view.Bits(), cache.Bits(), bytes);
        benchmark::DoNotOptimize(view.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// As the window composes it: the gridlines are the view's, drawn when it paints (see the presented frame).
void ComposeStageViewWarm(benchmark::State& state) {
    TRenderer& draw = *bench->draw;
    const TStageViewParams params{3, 0, static_cast<uint8_t>(state.range(0)), {false, 0}};
    TBitmap32 view;
    ComposeStageView(draw, bench->view, params, view);  // sizes the picture and makes the opacity's markers
    for (auto _ : state) {
        ComposeStageView(draw, bench->view, params, view);
        benchmark::DoNotOptimize(view.Bits());
        benchmark::ClobberMemory();
    }
    state.counters["markers"] = bench->markers;
}

void DrawAllBlocksCold(benchmark::State& state) {
    TROMData& rom = *bench->rom;
    const TScreenRef& at = bench->view;
    TRenderer draw(rom);
    for (auto _ : state) {
        draw.ForgetBlocks();
        for (int n = 0; n < 256; ++n) draw.RenderBlock(at.Level, at.Stage, n);
        benchmark::DoNotOptimize(draw.BlockCache(at.Level, at.Stage).Bits());
        benchmark::ClobberMemory();
    }
}

// What `render --all` does once the model is open: every screen from a cold cache into one sheet.
void RenderWholeStage(benchmark::State& state) {
    TROMData& rom = *bench->rom;
    const TScreenRef& at = bench->sheet;
    TRenderer draw(rom);
    TBitmap32 sheet;
    for (auto _ : state) {
        draw.ForgetBlocks();
        DrawWholeStage(draw, at.Level, at.Stage, {3, 0, 255}, sheet);
        benchmark::DoNotOptimize(sheet.Bits());
        benchmark::ClobberMemory();
    }
    state.counters["screens"] = rom.Stage(at).ScreenCount();
}

// The console report, plus each measurement as a ratio to its baseline at the end, with both times.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& r : reports) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
            // CPU time, in nanoseconds whatever unit the benchmark prints in: on a machine shared with other
            // work, real time also counts the time the benchmark waited for a processor.
            const double t = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") median_[name] = t;
            } else if (!best_.count(name) || t < best_[name]) {
                best_[name] = t;
            }
        }
    }

    void PrintRatios() const {
        std::vector<TRatioPair> pairs = {
            {"stage view, warm cache, opaque markers", "ComposeStageView/255", "CopyViewFromCache", "  (target: at most 1.5x)",
             "the view's 256 KiB copied from the block cache"},
            {"stage view, warm cache, blended markers", "ComposeStageView/200", "CopyViewFromCache", "  (target: at most 2x)",
             "the view's 256 KiB copied from the block cache"},
            {"256 blocks into a cold cache", "DrawAllBlocksCold", "WritePicture/1MiB", "  (target: at most 4x)", "1 MiB written, the cache's size"},
            {"whole stage, as render --all", "RenderWholeStage", "WritePicture/Sheet", "", "the sheet's bytes written"},
        };
        for (const TRatioPair& r : ExtraRatios()) pairs.push_back(r);
        std::printf("\nRatios to each measurement's own baseline (same run, %s CPU time; times per operation):\n",
                    median_.empty() ? "best" : "median");
        for (const auto& p : pairs) {
            const double m = Time(p.measured), b = Time(p.baseline);
            if (m <= 0 || b <= 0) continue;  // filtered out
            std::printf("  %-46s %9.2fx  %10s against %-10s (%s)%s\n", p.label.c_str(), m / b, Duration(m).c_str(), Duration(b).c_str(),
                        p.baselineText.empty() ? p.baseline.c_str() : p.baselineText.c_str(), p.note.c_str());
        }
    }

private:
    double Time(const std::string& name) const {
        if (auto it = median_.find(name); it != median_.end()) return it->second;
        if (auto it = best_.find(name); it != best_.end()) return it->second;
        return 0;
    }
    static std::string Duration(double ns) {
        char buf[32];
        if (ns >= 1e9)
            std::snprintf(buf, sizeof buf, "%.2f s", ns / 1e9);
        else if (ns >= 1e6)
            std::snprintf(buf, sizeof buf, "%.2f ms", ns / 1e6);
        else if (ns >= 1e3)
            std::snprintf(buf, sizeof buf, "%.1f us", ns / 1e3);
        else
            std::snprintf(buf, sizeof buf, "%.0f ns", ns);
        return buf;
    }
    std::map<std::string, double> best_, median_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TBench b;
    try {
        Prepare(b);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 2;
    }
    bench = &b;
    std::printf("Game: %s\nView: level %d stage %d screen %d, %d markers; sheet: level %d stage %d\n", b.source.c_str(),
                b.view.Level + 1, b.view.Stage + 1, b.view.Screen, b.markers, b.sheet.Level + 1, b.sheet.Stage + 1);

    const size_t sheetBytes = static_cast<size_t>(b.sheetBytes);
    benchmark::RegisterBenchmark("CopyViewFromCache", CopyViewFromCache)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ComposeStageView", ComposeStageViewWarm)->Arg(255)->Arg(200)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WritePicture/1MiB", [](benchmark::State& s) { WritePicture(s, BlockCacheWidth * BlockSize * 4); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawAllBlocksCold", DrawAllBlocksCold)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WritePicture/Sheet", [sheetBytes](benchmark::State& s) { WritePicture(s, sheetBytes); })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RenderWholeStage", RenderWholeStage)->Unit(benchmark::kMicrosecond);

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    bench = nullptr;
    return 0;
}
