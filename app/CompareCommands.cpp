/*
 * Runs compare mode between the open document's ROM and a second TROMData read from another file.
 * CompareWith builds the other version and a TDiffEngine, and replaces the current comparison only
 * once both succeed; a non-null engine_ is what Comparing() tests. ShowMarks turns the engine's
 * change list into cell outlines, object boxes and block flags for the stage on screen. It runs
 * again whenever the place changes or an edit is followed. Go walks that list by index with
 * wraparound, and Follow diffs again the level and stage each document edit touched.
 */
#include "app/CompareCommands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

#include "diff/diff_sources.h"
#include "model/block_area.h"
#include "patches/patch.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

TCompareCommands::TCompareCommands(TEditorContext& context, TViewPart& view) : c_(context), view_(view) {}

TCompareCommands::~TCompareCommands() = default;

void TCompareCommands::ConnectCommands() {
    const TActions& a = c_.Act;
    connect(a.actCompareWith, &QAction::triggered, this, [this] {
        if (!c_.Doc) return;
        // The dialog opens in the folder of the open ROM; Cancel gives an empty path, and then
        // nothing happens.
        const QString path = QFileDialog::getOpenFileName(c_.Window, "Compare With", QFileInfo(Q(c_.Doc->Model().ROMFileName())).absolutePath(),
                                                          "ROMs and patches (*.nes *.NES *.ips *.IPS *.bps *.BPS);;All files (*)");
        if (!path.isEmpty()) CompareWith(path);
    });
    connect(a.actStopComparing, &QAction::triggered, this, &TCompareCommands::StopComparing);
    connect(a.actNextDifference, &QAction::triggered, this, &TCompareCommands::Next);
    connect(a.actPreviousDifference, &QAction::triggered, this, &TCompareCommands::Previous);
    // The marks belong to one stage, so moving elsewhere must gather them again.
    connect(&view_, &TViewPart::placeChanged, this, [this] {
        if (Comparing()) ShowMarks();
    });
    // Run once here so that Stop, Next and Previous start disabled until a comparison exists.
    UpdateActions();
}

void TCompareCommands::UpdateActions() {
    const bool on = Comparing();
    c_.Act.actStopComparing->setEnabled(on);
    c_.Act.actNextDifference->setEnabled(on);
    c_.Act.actPreviousDifference->setEnabled(on);
}

void TCompareCommands::CompareWith(const QString& path) {
    if (!c_.Doc) return;
    TROMData& model = c_.Doc->Model();
    // Everything is built in locals first. A file that fails to read, patch or diff throws before
    // StopComparing, so a comparison already running stays as it was.
    try {
        // A patch is compared as the ROM on disk would be with it applied.
        std::vector<uint8_t> bytes = ReadRegularFile(Std(path));
        // The patch is applied to the ROM file as it lies on disk, not to the edited copy in
        // memory.
        if (PatchFormatOf(bytes)) bytes = ApplyPatch(bytes, ReadRegularFile(model.ROMFileName()), Std(QFileInfo(path).fileName()));
        auto other = OpenOtherVersion(model, bytes);
        auto engine = std::make_unique<TDiffEngine>(*other, model);
        engine->Run();
        // The old comparison's marks and index are cleared before the new one takes its place.
        StopComparing();
        other_ = std::move(other);
        engine_ = std::move(engine);
        otherName_ = QFileInfo(path).fileName();
    } catch (const EditorError& e) {
        TPrompter::Current().Message(c_.Window, "\"" + QFileInfo(path).fileName() + "\" cannot be compared with this ROM: " + Q(e.what()));
        return;
    }
    // With current_ at -1, the first Next calls Go(0) and lands on the first difference.
    current_ = -1;
    UpdateActions();
    ShowMarks();
    const int n = static_cast<int>(engine_->Result().Changes.size());
    c_.Window->statusBar()->showMessage(n == 0 ? "No differences from " + otherName_ + "."
                                               : QString("%1 difference%2 from %3: F8 goes to the next.").arg(n).arg(n == 1 ? "" : "s").arg(otherName_),
                                        10000);
}

void TCompareCommands::StopComparing() {
    engine_.reset();
    other_.reset();
    current_ = -1;
    view_.ClearDifferences();
    UpdateActions();
}

void TCompareCommands::DocumentChanged() {
    if (Comparing()) StopComparing();
    UpdateActions();
    if (c_.Doc) connect(c_.Doc.get(), &TDocument::changed, this, &TCompareCommands::Follow);
}

// Only the edited level and stage are diffed again. If the list shrank under the current index,
// the index is pulled back: 5 changes with current_ 4 that drop to 3 give current_ 2, and 0
// changes give -1.
void TCompareCommands::Follow(TChanges, const TEditPlace& where) {
    if (!Comparing()) return;
    engine_->Refresh(where.Level, where.Stage);
    const int n = static_cast<int>(engine_->Result().Changes.size());
    if (current_ >= n) current_ = n - 1;
    ShowMarks();
}

void TCompareCommands::ShowMarks() {
    if (!Comparing() || !c_.Doc) return;
    const TDocument& doc = *c_.Doc;
    const int level = doc.LevelIndex(), stage = doc.StageIndex();
    const TStageGrid grid(doc.CurrentStage());
    std::vector<TCellRect> cells;
    std::vector<QRect> objects;
    std::array<bool, 256> blocks{};
    // The screens of this stage a change shows on: its own place's, or a place of the table that also uses it.
    auto screensHere = [&](const TDifference& d) -> const std::vector<int>* {
        if (d.Place.Level == level && d.Place.Stage == stage && !d.Place.World) return &d.Screens;
        for (const TDiffUse& u : d.Also)
            if (u.Place.Level == level && u.Place.Stage == stage && !u.Place.World) return &u.Screens;
        return nullptr;
    };
    // An object's spot is in pixels within its screen: the screen's block position times
    // BlockSize, plus the spot, boxed 17 pixels square. Spots on a screen the stage does not have
    // are dropped.
    auto box = [&](const TDiffSpot& spot) {
        if (spot.Screen < 0 || spot.Screen >= doc.CurrentStage().ScreenCount()) return;
        objects.emplace_back(BlockSize * grid.ScreenLeft(spot.Screen) + spot.X, BlockSize * grid.ScreenTop(spot.Screen) + spot.Y, 17, 17);
    };
    for (const TDifference& d : engine_->Result().Changes) {
        const std::vector<int>* screens = screensHere(d);
        if (!screens) continue;
        switch (d.Kind) {
        case TDiffKind::Cell:
            for (int n : *screens) cells.push_back({grid.ScreenLeft(n) + d.Col, grid.ScreenTop(n) + d.Row, 1, 1});
            break;
        case TDiffKind::Screen:
            for (int n : *screens) cells.push_back({grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows});
            break;
        case TDiffKind::Block:
            // Block changes mark the picker, one flag per block number; a number outside 0..255 is
            // skipped rather than indexing past the array.
            if (d.Block >= 0 && d.Block < 256) blocks[static_cast<size_t>(d.Block)] = true;
            break;
        case TDiffKind::EnemyAdded:
        case TDiffKind::EnemyMoved:
        case TDiffKind::EnemyChanged:
        case TDiffKind::ObjectAdded:
        case TDiffKind::ObjectMoved:
        // Added, moved and changed objects are boxed where they are now, removed ones where they
        // were.
        case TDiffKind::ObjectChanged: box(d.To); break;
        case TDiffKind::EnemyRemoved:
        case TDiffKind::ObjectRemoved: box(d.From); break;
        default: break;
        }
    }
    view_.SetDifferences(std::move(cells), std::move(objects), blocks);
}

void TCompareCommands::Go(int index) {
    const TDiffResult& result = engine_->Result();
    const int n = static_cast<int>(result.Changes.size());
    if (n == 0) {
        c_.Window->statusBar()->showMessage("No differences from " + otherName_ + ".", 5000);
        return;
    }
    // Wraps both ways: with 5 changes, index 5 gives (0 + 5) % 5 = 0, and index -1 gives (-1 + 5)
    // % 5 = 4, the last.
    current_ = (index % n + n) % n;
    const TDifference& d = result.Changes[static_cast<size_t>(current_)];
    // To the stage it shows on, and its screen there.
    if (d.Place.Level >= 0 && d.Place.Stage >= 0 && !d.Place.World) {
        int screen = d.Screens.empty() ? 0 : d.Screens.front();
        // For enemy and object kinds the screen comes from the spot instead; this range test
        // relies on every enemy and object kind lying together from EnemyAdded to ObjectChanged in
        // TDiffKind.
        if (d.Kind >= TDiffKind::EnemyAdded && d.Kind <= TDiffKind::ObjectChanged)
            screen = d.Kind == TDiffKind::EnemyRemoved || d.Kind == TDiffKind::ObjectRemoved ? d.From.Screen : d.To.Screen;
        const int screens = c_.Doc->Model().Stage(d.Place.Level, d.Place.Stage).ScreenCount();
        // The screen is clamped into the stage's screens; std::max keeps the upper bound at 0 for
        // a stage with no screens, so the clamp's range stays valid.
        view_.ShowPlace({d.Place.Level, d.Place.Stage, std::clamp(screen, 0, std::max(0, screens - 1))});
    }
    ShowMarks();
    QString where;
    if (d.Place.Level >= 0) where = QString("level %1").arg(d.Place.Level + 1) + (d.Place.Stage >= 0 ? QString(" stage %1").arg(d.Place.Stage + 1) : QString()) + ": ";
    c_.Window->statusBar()->showMessage(QString("Difference %1 of %2: ").arg(current_ + 1).arg(n) + where + Q(d.Text));
}

void TCompareCommands::Next() {
    if (Comparing()) Go(current_ + 1);
}

void TCompareCommands::Previous() {
    // Before any Next, current_ is -1. Going to -1 wraps to the last difference, while current_ -
    // 1 = -2 would land on the one before it.
    if (Comparing()) Go(current_ < 0 ? -1 : current_ - 1);
}
