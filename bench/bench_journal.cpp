// What the recovery journal costs a paint gesture. The gesture, as the editor does it in the whole-stage
// view at 2x: an edit opened, a stroke of eight cells (each written, composed into the stage's picture,
// scaled and presented), the edit committed as an undo step. Measured without a journal, and with the
// journal record that the commit appends (written to the system, which is what a kill -9 cannot take
// back); the journal record alone; and the record flushed to the disk each time, which the editor does
// not do (it flushes a second after the last record), for comparison.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_app.h"
#include "bench_ratios.h"
#include "bench_stage.h"
#include "document/Document.h"

namespace {

constexpr int StrokeCells = 8;

struct TJournalBench {
    TTempDir dir;
    std::unique_ptr<TDocument> doc;
    TBitmap32 stage;
    TScreen screen{2};
    int next = 0;
    explicit TJournalBench(bool journal) {
        const TTestGame game = BuildTestGame({SixteenScreenLevel()});
        auto rom = std::make_unique<TROMData>(game.Write(dir), game.IniPath(dir), dir.Path());
        rom->LoadDefaultPalette();
        doc = std::make_unique<TDocument>(std::move(rom));
        doc->SetLevel(0);
        // A long session's history, kept as the editor keeps it, without growing through the run.
        doc->UndoStack().setUndoLimit(256);
        if (journal) doc->KeepJournal(dir.File("Recovery"));
        stage = StagePicture(doc->Renderer());
    }
    // One stroke of eight cells, one undo step.
    void Gesture() {
        TEditTransaction edit = doc->Edit("Paint Blocks");
        for (int k = 0; k < StrokeCells; ++k, ++next) {
            const int x = next % 24, y = (next / 24) % 6;
            doc->Model().SetBlock({0, 0, x / 8}, x % 8, y, static_cast<uint8_t>(0x10 + (next / 144 & 1)));
            ComposeCells(doc->Renderer(), stage, {x, y, 1, 1});
            screen.Present(stage, {x, y, 1, 1});
        }
        edit.Commit();
    }
};

void PaintGesture(benchmark::State& state) {
    // The document's timers want an application; none runs their events here, so no flush comes between.
    NeedApplication();
    TJournalBench b(state.range(0) != 0);
    for (auto _ : state) {
        b.Gesture();
        benchmark::DoNotOptimize(b.screen.widget.constBits());
        benchmark::ClobberMemory();
    }
    if (state.range(0) != 0 && !b.doc->JournalOpen()) state.SkipWithError("the journal was not written");
}

// A paint gesture's record: eight cells in two runs of bytes.
TJournalRecord GestureRecord(int i) {
    std::vector<TByteChange> bytes;
    for (int k = 0; k < StrokeCells; ++k) bytes.push_back({0x8010 + (k < 4 ? k : 40 + k), uint8_t(i), uint8_t(i + 1)});
    TJournalRecord r;
    r.Step = MakeJournalStep(TStepOrigin::Edit, 1700000000 + i, 1, "Paint Blocks", {0, 0, 1}, bytes, {}, {});
    r.Time = r.Step.Time;
    return r;
}

void JournalRecord(benchmark::State& state) {
    const bool flush = state.range(0) != 0;
    TTempDir dir;
    TJournalWriter writer(dir.File("bench.journal"), TJournalHeader{262160, 1, 1700000000, "/bench/demo.nes", "/bench/demo.ini"}, {});
    const TJournalRecord record = GestureRecord(1);
    for (auto _ : state) {
        writer.Append(record);
        if (flush) writer.Sync();
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("PaintGesture", PaintGesture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("JournalRecord", JournalRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
    ExtraRatios().push_back(
        {"paint gesture with its journal record", "PaintGesture/1", "PaintGesture/0", "  (target: at most 2x the gesture alone)",
                             "the same gesture without a journal"});
    ExtraRatios().push_back({"journal record alone, to the system", "JournalRecord/0", "PaintGesture/0", "  (of the gesture)", "the paint gesture"});
    ExtraRatios().push_back({"journal record flushed to the disk", "JournalRecord/1", "PaintGesture/0", "  (why flushes wait a second)", "the paint gesture"});
    return true;
}();

}  // namespace
