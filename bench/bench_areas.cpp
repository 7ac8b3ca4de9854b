// The whole-stage view's work on one mouse move, and fill and replace over a whole stage.
//
// A paint move: the cell's byte written, the cell composed into the stage's picture (blocks and the
// markers over it), the view told, and the cell presented by the view into a widget-sized image the
// way it paints the window's image (scaled, with gridlines and screen borders). A paste-preview move:
// the cells the floating area leaves drawn again, the area drawn where it goes, both presented. Moves
// stay where the widget shows the stage at their zoom. Each is measured against a memcpy of the bytes of
// the rectangles that changed on screen, in the same run and the same cache state: row by row between
// two widget-sized images, at the places the moves present, in the same order, so that the baseline's
// rows are as far from the cache as the window's. The ratios to a memcpy of as many bytes between two
// buffers that stay in the cache are printed beside them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "bench_stage.h"

namespace {

struct TAreaBench {
    TTempDir dir;
    std::unique_ptr<TROMData> rom;
    std::unique_ptr<TRenderer> draw;
    TBitmap32 stage;
    TAreaBench() {
        const TTestGame game = BuildTestGame({SixteenScreenLevel()});
        rom = std::make_unique<TROMData>(game.Write(dir), game.IniPath(dir), dir.Path());
        rom->LoadDefaultPalette();
        rom->LoadObjects();
        draw = std::make_unique<TRenderer>(*rom);
        stage = StagePicture(*draw);
    }
    void Compose(const TCellRect& rect) { ComposeCells(*draw, stage, rect); }
};

TAreaBench& Areas() {
    static TAreaBench bench;
    return bench;
}

// The cells the widget shows of the stage at a zoom, across and down (the stage is 6 cells high).
int ShownColumns(int zoom) { return std::min(24, 1200 / (32 * zoom)); }
int ShownRows(int zoom) { return std::min(6, 800 / (32 * zoom)); }

// The cell the i-th move of a paint stroke paints: along the rows the widget shows.
TCellRect StrokeCell(int i, int zoom) {
    const int columns = ShownColumns(zoom), rows = ShownRows(zoom);
    return {i % columns, (i / columns) % rows, 1, 1};
}

// The cells the i-th move of a paste preview changes: the 3x2 area leaves x and is drawn at x + 1.
TCellRect PasteCells(int i, int zoom) { return {i % (ShownColumns(zoom) - 3), 2, 4, 2}; }

void PaintMove(benchmark::State& state) {
    TAreaBench& a = Areas();
    TScreen screen(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        // A stroke across the cells the view shows: one new cell a move.
        const TCellRect cell = StrokeCell(i, screen.zoom);
        const int x = cell.Left, y = cell.Top;
        ++i;
        a.rom->SetBlock({0, 0, x / 8}, x % 8, y, static_cast<uint8_t>(0x10 + (i & 1)));
        a.Compose({x, y, 1, 1});
        screen.Present(a.stage, {x, y, 1, 1});
        benchmark::DoNotOptimize(screen.widget.constBits());
        benchmark::ClobberMemory();
    }
}

// What a paint move cannot do without: the cell written and composed as in PaintMove, and the cell's
// rows of the widget's image set with memset instead of presented. Where this stands against the
// baseline tells how much of a move's ratio the two pictures' memory takes, whatever the presenting.
void PaintMoveFloor(benchmark::State& state) {
    TAreaBench& a = Areas();
    TScreen screen(static_cast<int>(state.range(0)));
    const int z = screen.zoom;
    uchar* bits = screen.widget.bits();
    const qsizetype stride = screen.widget.bytesPerLine();
    int i = 0;
    for (auto _ : state) {
        const TCellRect stroke = StrokeCell(i, z);
        const int x = stroke.Left, y = stroke.Top;
        ++i;
        a.rom->SetBlock({0, 0, x / 8}, x % 8, y, static_cast<uint8_t>(0x10 + (i & 1)));
        a.Compose({x, y, 1, 1});
        // As much of the cell as the widget shows, as Present cuts it.
        const QRect cell = QRect(32 * z * x, 32 * z * y, 32 * z, 32 * z).intersected(QRect(QPoint(0, 0), screen.widget.size()));
        for (int r = cell.top(); r <= cell.bottom(); ++r) std::memset(bits + r * stride + 4 * cell.left(), i, 4 * static_cast<size_t>(cell.width()));
        benchmark::DoNotOptimize(screen.widget.constBits());
        benchmark::ClobberMemory();
    }
}

void PasteMove(benchmark::State& state) {
    TAreaBench& a = Areas();
    TScreen screen(static_cast<int>(state.range(0)));
    const TBlockArea area = ReadArea(*a.rom, 0, 0, {2, 1, 3, 2}, false);
    int i = 0;
    for (auto _ : state) {
        // The area leaves its cells (drawn from the ROM again) and is drawn one cell to the right.
        const int x = PasteCells(i++, screen.zoom).Left;
        const TCellRect from{x, 2, 3, 2}, to{x + 1, 2, 3, 2};
        a.Compose(from);
        {
            const TClipScope clip(a.stage, 32 * to.Left, 32 * to.Top, 32 * to.Right(), 32 * to.Bottom());
            for (int cy = 0; cy < 2; ++cy)
                for (int cx = 0; cx < 3; ++cx) a.draw->DrawBlock(a.stage, 0, 0, area.At(cx, cy), 32 * (to.Left + cx), 32 * (to.Top + cy));
        }
        screen.Present(a.stage, {from.Left, from.Top, 4, 2});
        benchmark::DoNotOptimize(screen.widget.constBits());
        benchmark::ClobberMemory();
    }
}

// A memcpy of the presented bytes of the cells each move changes, row by row from one widget-sized image
// into another at the places the moves present them.
void MemcpyChangedCells(benchmark::State& state, TCellRect (*cells)(int, int)) {
    const int z = static_cast<int>(state.range(0));
    QImage from(1200, 800, QImage::Format_RGB32), to(1200, 800, QImage::Format_RGB32);
    from.fill(0x5A5A5A);
    to.fill(0);
    const uchar* src = from.constBits();
    uchar* dst = to.bits();
    const qsizetype stride = to.bytesPerLine();
    int i = 0;
    for (auto _ : state) {
        const TCellRect c = cells(i++, z);
        const QRect r = QRect(32 * z * c.Left, 32 * z * c.Top, 32 * z * c.Width, 32 * z * c.Height).intersected(to.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) std::memcpy(dst + y * stride + 4 * r.left(), src + y * stride + 4 * r.left(), 4 * static_cast<size_t>(r.width()));
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}

// A memcpy of as many bytes between two buffers of that size, which stay in the cache.
void MemcpyPresentedCells(benchmark::State& state, int cellsWide, int cellsHigh) {
    const int z = static_cast<int>(state.range(0));
    const size_t bytes = static_cast<size_t>(32 * z * cellsWide) * static_cast<size_t>(32 * z * cellsHigh) * 4;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

void FillStage(benchmark::State& state) {
    TAreaBench& a = Areas();
    const TCellRect all{0, 0, 128, 6};
    ApplyPlan(*a.rom, 0, 0, PlanClear(*a.rom, 0, 0, all, 0x01));
    uint8_t next = 0x02;
    for (auto _ : state) {
        // Every cell is one connected area; each fill turns all 768 of them.
        a.rom->Image().BeginRecording();
        const TAreaPlan plan = PlanFill(*a.rom, 0, 0, 5, 3, next, all);
        ApplyPlan(*a.rom, 0, 0, plan);
        benchmark::DoNotOptimize(a.rom->Image().EndRecording().size());
        next = next == 0x02 ? 0x01 : 0x02;
    }
}

void ReplaceStage(benchmark::State& state) {
    TAreaBench& a = Areas();
    ApplyPlan(*a.rom, 0, 0, PlanClear(*a.rom, 0, 0, {0, 0, 128, 6}, 0x01));
    uint8_t from = 0x01, to = 0x02;
    for (auto _ : state) {
        a.rom->Image().BeginRecording();
        const TAreaPlan plan = PlanReplace(*a.rom, 0, 0, std::nullopt, false, from, to);
        ApplyPlan(*a.rom, 0, 0, plan);
        benchmark::DoNotOptimize(a.rom->Image().EndRecording().size());
        std::swap(from, to);
    }
}

void MemcpyStageRooms(benchmark::State& state) {
    const size_t bytes = 16 * 48;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("MemcpyPresentedCell", [](benchmark::State& s) { MemcpyPresentedCells(s, 1, 1); })->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("MemcpyChangedCell", [](benchmark::State& s) { MemcpyChangedCells(s, StrokeCell); })->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("MemcpyChangedPaste", [](benchmark::State& s) { MemcpyChangedCells(s, PasteCells); })->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("PaintMoveWholeStage", PaintMove)->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("PaintMoveFloor", PaintMoveFloor)->Arg(2)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("MemcpyPresentedPaste", [](benchmark::State& s) { MemcpyPresentedCells(s, 4, 2); })->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("PasteMoveWholeStage", PasteMove)->Arg(2)->Arg(4)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("MemcpyStageRooms", MemcpyStageRooms)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("FillSixteenScreens", FillStage)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("ReplaceSixteenScreens", ReplaceStage)->Unit(benchmark::kNanosecond);
    for (const char* z : {"2", "4"}) {
        const std::string at = std::string(" at ") + z + "x";
        ExtraRatios().push_back({"paint move, whole stage" + at, std::string("PaintMoveWholeStage/") + z, std::string("MemcpyChangedCell/") + z,
                                 "  (target: at most 2x)", "memcpy of the cell's presented rows, same cache state"});
        ExtraRatios().push_back({"paste preview move" + at, std::string("PasteMoveWholeStage/") + z, std::string("MemcpyChangedPaste/") + z,
                                 "  (target: at most 2x)", "memcpy of the 4x2 cells' presented rows, same cache state"});
    }
    ExtraRatios().push_back({"paint move's floor at 2x (rows only set)", "PaintMoveFloor/2", "MemcpyChangedCell/2", "", "memcpy of the cell's presented rows, same cache state"});
    ExtraRatios().push_back({"paint move at 2x, against a memcpy in the cache", "PaintMoveWholeStage/2", "MemcpyPresentedCell/2", "", "memcpy of the cell's bytes between cached buffers"});
    ExtraRatios().push_back({"paint move at 4x, against a memcpy in the cache", "PaintMoveWholeStage/4", "MemcpyPresentedCell/4", "", "memcpy of the cell's bytes between cached buffers"});
    ExtraRatios().push_back({"paste move at 2x, against a memcpy in the cache", "PasteMoveWholeStage/2", "MemcpyPresentedPaste/2", "", "memcpy of the cells' bytes between cached buffers"});
    ExtraRatios().push_back({"paste move at 4x, against a memcpy in the cache", "PasteMoveWholeStage/4", "MemcpyPresentedPaste/4", "", "memcpy of the cells' bytes between cached buffers"});
    ExtraRatios().push_back({"fill, 16 screens (768 cells)", "FillSixteenScreens", "MemcpyStageRooms", "  (target: under 1 ms)", "memcpy of the 16 rooms' 768 bytes"});
    ExtraRatios().push_back({"replace, 16 screens", "ReplaceSixteenScreens", "MemcpyStageRooms", "  (target: under 1 ms)", "memcpy of the 16 rooms' 768 bytes"});
    return true;
}();

}  // namespace
