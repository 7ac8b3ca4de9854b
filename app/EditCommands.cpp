/*
 * Turns pointer gestures and the map-editing commands into edits of the open document.
 * DocumentChanged builds six tools per document, all sharing the context's edit state and the
 * host_ callbacks. StageTool picks one of them for each press, move and release: the paste tool
 * whenever a paste floats, else the tool of the edit mode. Delete, Cut and Replace plan an area
 * with the area helpers and apply the plan through ApplyAreaEdit as one named undo step. Stamps
 * are areas held as the brush in the edit state and saved as files under the first data folder,
 * and WhereUsed reports which screens and stages use the left block.
 */
#include "app/EditCommands.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <filesystem>
#include <set>

#include "dialogs/frm_EnemyProperties.h"
#include "dialogs/frm_ReplaceBlock.h"
#include "dialogs/frm_SpecialObjProperties.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "tools/AreaEdits.h"
#include "widgets/DialogParts.h"
#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

namespace {
// The clipboard format for areas this program writes; plain text and a picture go alongside it for
// other programs.
const char* const AreaMime = "application/x-quillborn-area";
// Eight seconds on the status bar for each short note.
constexpr int NoteMilliseconds = 8000;
}  // namespace

TEditCommands::TEditCommands(TEditorContext& context, TViewPart& view) : c_(context), view_(view) {
    // The tools get these callbacks to reach the view, prompts and status bar without knowing the
    // window; they are listed in the order of the host's members.
    host_ = {[this] { return ConfirmEnemyDelete(); },
             [this] { view_.RedrawView(); },
             [this] { view_.RedrawPicker(); },
             [this] { view_.ShowStageStatus(); },
             [this](uint8_t block) { view_.BringIntoPicker(block); },
             [this](int index) { EditEnemyProperties(index); },
             [this](int index) { EditSpecObjProperties(index); },
             [this] { return view_.ShowMask(); },
             [this](const QString& why) { TPrompter::Current().Message(c_.Window, why); },
             [this](const TCellRect& cells) { view_.RedrawCells(cells); },
             [this] { view_.ShowSelection(); },
             [this](const QString& text) { c_.Window->statusBar()->showMessage(text, NoteMilliseconds); }};
}

void TEditCommands::ConnectCommands() {
    const TActions& a = c_.Act;
    connect(&view_, &TViewPart::screenPressed, this, &TEditCommands::Pressed);
    connect(&view_, &TViewPart::screenMoved, this, &TEditCommands::Moved);
    connect(&view_, &TViewPart::screenReleased, this, &TEditCommands::Released);
    // Before each picker press, the tool learns the first block the picker shows.
    connect(&view_, &TViewPart::pickerPressed, this, [this](const TPointer& p) {
        if (!pickerTool_) return;
        pickerTool_->SetFirst(view_.PickerFirst());
        pickerTool_->Press(p);
    });
    connect(&view_, &TViewPart::placeChanged, this, [this] {
        // A selection or a floating paste belongs to the stage it was made on.
        c_.State.Selection.reset();
        c_.State.Floating.reset();
    });
    connect(a.actSetMapEditingMode, &QAction::triggered, this, &TEditCommands::SetMapEditingMode);
    connect(a.actObjectEditingMode, &QAction::triggered, this, &TEditCommands::SetObjectEditingMode);
    connect(a.actSelectMode, &QAction::triggered, this, &TEditCommands::SetSelectMode);
    connect(a.actFillMode, &QAction::triggered, this, &TEditCommands::SetFillMode);
    connect(a.actAddEnemy, &QAction::triggered, this, &TEditCommands::AddNewEnemy);
    connect(a.actCopy, &QAction::triggered, this, &TEditCommands::Copy);
    connect(a.actCut, &QAction::triggered, this, &TEditCommands::Cut);
    connect(a.actPaste, &QAction::triggered, this, &TEditCommands::Paste);
    connect(a.actDelete, &QAction::triggered, this, &TEditCommands::Delete);
    connect(a.actSelectAll, &QAction::triggered, this, &TEditCommands::SelectAll);
    connect(a.actCancelArea, &QAction::triggered, this, &TEditCommands::CancelArea);
    connect(a.actReplace, &QAction::triggered, this, &TEditCommands::ReplaceBlock);
    connect(a.actUseAsStamp, &QAction::triggered, this, &TEditCommands::UseAsStamp);
    connect(a.actSaveStamp, &QAction::triggered, this, &TEditCommands::SaveStamp);
    connect(a.actWhereUsed, &QAction::triggered, this, &TEditCommands::WhereUsed);
    // The setting is written only when it differs from the toggled state.
    connect(a.mnuObjectsInSelection, &QAction::toggled, this, [this](bool on) {
        c_.State.ObjectsInSelection = on;
        if (c_.Settings->ObjectsInSelection() != on) c_.Settings->SetObjectsInSelection(on);
    });
    // The stamps menu is rebuilt each time it opens, so stamp files added or removed since then
    // show up.
    connect(a.mnuStamps, &QMenu::aboutToShow, this, &TEditCommands::FillStampsMenu);
}

void TEditCommands::DocumentChanged() {
    // Tools and area state are cleared first so none of them keeps the previous document. With no
    // document every tool stays null, which the gesture handlers check.
    mapTool_.reset();
    objectTool_.reset();
    pickerTool_.reset();
    selectTool_.reset();
    fillTool_.reset();
    pasteTool_.reset();
    c_.State.Selection.reset();
    c_.State.Floating.reset();
    c_.State.DragIndex = -1;
    c_.State.DragKind = TDragKind::None;
    if (!c_.Doc) return;
    TDocument& doc = *c_.Doc;
    // ShowEdit follows every edit of the new document: undo and redo move the view to the edit's
    // place, and graphics edits redraw.
    connect(&doc, &TDocument::changed, this, &TEditCommands::ShowEdit);
    mapTool_ = std::make_unique<TMapTool>(doc, c_.State, host_);
    objectTool_ = std::make_unique<TObjectTool>(doc, c_.State, host_);
    pickerTool_ = std::make_unique<TPickerTool>(doc, c_.State, host_);
    selectTool_ = std::make_unique<TSelectTool>(doc, c_.State, host_);
    fillTool_ = std::make_unique<TFillTool>(doc, c_.State, host_);
    pasteTool_ = std::make_unique<TPasteTool>(doc, c_.State, host_);
}

void TEditCommands::ShowEdit(TChanges what, const TEditPlace& where) {
    if (what & (int(TChange::Undo) | int(TChange::Redo))) {
        // Undoing an edit made elsewhere takes the user back to it.
        view_.ShowPlace(where);
        view_.RefreshGraphics();
        view_.ShowStageStatus();
    } else if (what & int(TChange::Graphics)) {
        view_.RefreshGraphics();
    }
}

// ---------------------------------------------------------------- gestures

TTool& TEditCommands::StageTool() {
    // A floating paste outranks the mode: while one is held, presses go to the paste tool.
    if (c_.State.Floating) return *pasteTool_;
    switch (c_.State.EditMode) {
    case TEditMode::Object: return *objectTool_;
    case TEditMode::Select: return *selectTool_;
    case TEditMode::Fill: return *fillTool_;
    // TEditMode::Map and any other value go to the map tool.
    default: return *mapTool_;
    }
}

void TEditCommands::Pressed(const TPointer& p) {
    // All tools are made together in DocumentChanged, so a null mapTool_ means no document and the
    // gesture is dropped.
    if (mapTool_) StageTool().Press(p);
}

void TEditCommands::Moved(const TPointer& p) {
    if (mapTool_) StageTool().Move(p);
}

void TEditCommands::Released(const TPointer& p) {
    if (mapTool_) StageTool().Release(p);
}

// ---------------------------------------------------------------- modes

void TEditCommands::SetMode(TEditMode mode) {
    const TActions& a = c_.Act;
    QAction* items[] = {a.actSetMapEditingMode, a.actObjectEditingMode, a.actSelectMode, a.actFillMode};
    // The array order checks action i when i equals the mode's number, so Map, Object, Select and
    // Fill must be 0 to 3 in that order.
    for (int i = 0; i < 4; ++i) items[i]->setChecked(i == static_cast<int>(mode));
    c_.State.EditMode = mode;
    view_.ShowMode();
}

void TEditCommands::SetMapEditingMode() { SetMode(TEditMode::Map); }
void TEditCommands::SetSelectMode() { SetMode(TEditMode::Select); }
void TEditCommands::SetFillMode() { SetMode(TEditMode::Fill); }

void TEditCommands::SetObjectEditingMode() {
    SetMode(TEditMode::Object);
    // Objects can only be edited where they are seen.
    if (view_.ShowMask() == 0) {
        c_.Act.mnuEnemies->setChecked(true);
        c_.Act.mnuSpecialObjects->setChecked(true);
        c_.Window->statusBar()->showMessage("Enemies and special objects are now shown, so that they can be edited.", 5000);
        view_.RedrawView();
    }
}

void TEditCommands::AddNewEnemy() {
    if (!c_.Doc) return;
    // The transaction is committed whatever AddEnemy returns.
    TEditTransaction edit = c_.Doc->Edit("Add Enemy");
    const bool added = c_.Doc->Model().AddEnemy(c_.Doc->Place());
    edit.Commit();
    if (added) {
        // The new enemy waits at the screen's corner to be dragged into place, and is seen there.
        c_.Act.mnuEnemies->setChecked(true);
        // With the AutoObjMode setting on, adding an enemy also switches to object mode.
        if (c_.Settings->AutoObjMode() && c_.State.EditMode != TEditMode::Object) SetObjectEditingMode();
        view_.RedrawView();
    } else {
        TPrompter::Current().Message(c_.Window,
                                     "You have reached the maximum allowed amount of enemies in the ROM. Delete enemies from other "
                                     "stages to add more to this stage.");
    }
}

bool TEditCommands::ConfirmEnemyDelete() {
    // The setting short-circuits the prompt: with it on, deletion goes ahead without asking.
    return c_.Settings->DisableEnemyDeletePrompt() ||
           TPrompter::Current().Ask(c_.Window, TPromptKind::Confirmation, QString(), "Are you sure that you wish to delete this enemy?",
                                    TButtons::YesNo) == TAnswer::Yes;
}

void TEditCommands::EditEnemyProperties(int index) {
    TDocument& doc = *c_.Doc;
    TfrmEnemyProperties dialog(doc.Model(), doc.Place(), index, view_.EnemyView, c_.Window);
    // Cancel returns before any transaction, so it leaves no undo step; OK changes only the
    // enemy's flags.
    if (dialog.exec() != QDialog::Accepted) return;
    TEditTransaction edit = doc.Edit("Edit Enemy");
    doc.CurrentStage().Enemies->Items(index).Flags = dialog.ChosenFlags();
    edit.Commit();
    view_.RedrawView();
}

void TEditCommands::EditSpecObjProperties(int index) {
    TDocument& doc = *c_.Doc;
    TfrmSpecialObjProperties dialog(doc.Model(), doc.Place(), index, c_.Window);
    if (dialog.exec() != QDialog::Accepted) return;
    TEditTransaction edit = doc.Edit("Edit Special Object");
    // The whole special object is replaced by the dialog's choice.
    doc.CurrentStage().SpecObjs->Items(index) = dialog.Chosen();
    edit.Commit();
    view_.RedrawView();
}

// ---------------------------------------------------------------- the clipboard

QImage TEditCommands::AreaPicture(const TBlockArea& area) const {
    // Each block is drawn BlockSize pixels square with the current level and stage, so a 3x2 area
    // gives a picture 3 by 2 blocks of BlockSize.
    TBitmap32 picture(BlockSize * area.Width, BlockSize * area.Height);
    for (int y = 0; y < area.Height; ++y)
        for (int x = 0; x < area.Width; ++x)
            c_.Doc->Renderer().DrawBlock(picture, c_.Doc->LevelIndex(), c_.Doc->StageIndex(), area.At(x, y), BlockSize * x, BlockSize * y);
    // The QImage only wraps the bitmap's memory, with Stride() counted in 4-byte pixels; copy()
    // makes it own its pixels before the bitmap is destroyed on return.
    return QImage(reinterpret_cast<const uchar*>(picture.Bits()), picture.Width(), picture.Height(), picture.Stride() * 4, QImage::Format_RGB32)
        .copy();
}

std::unique_ptr<QMimeData> TEditCommands::ToMime(const TBlockArea& area, const QImage& picture) {
    auto mime = std::make_unique<QMimeData>();
    mime->setData(AreaMime, QByteArray::fromStdString(AreaToData(area)));
    mime->setText(QString::fromStdString(AreaToText(area)));
    if (!picture.isNull()) mime->setImageData(picture);
    return mime;
}

// The program's own format is tried first; if it is missing, too big or does not parse, the text
// form is tried.
std::optional<TBlockArea> TEditCommands::FromMime(const QMimeData* mime) {
    if (!mime) return std::nullopt;
    // A stranger's clipboard can hold anything: an area larger than any stage is no area.
    constexpr qsizetype Largest = 1 << 22;
    if (mime->hasFormat(AreaMime)) {
        const QByteArray data = mime->data(AreaMime);
        if (data.size() <= Largest)
            if (auto area = AreaFromData(data.toStdString())) return area;
    }
    if (mime->hasText()) {
        const QString text = mime->text();
        if (text.size() <= Largest) return AreaFromText(text.toStdString());
    }
    return std::nullopt;
}

void TEditCommands::Copy() {
    if (!c_.Doc || !c_.State.Selection) {
        // The hint is given only when a document is open.
        if (c_.Doc) c_.Window->statusBar()->showMessage("Select an area first (Select Mode, S).", NoteMilliseconds);
        return;
    }
    const TBlockArea area = ReadArea(c_.Doc->Model(), c_.Doc->LevelIndex(), c_.Doc->StageIndex(), *c_.State.Selection, c_.State.ObjectsInSelection);
    // release() hands the MIME data to the clipboard, which takes ownership of it.
    QApplication::clipboard()->setMimeData(ToMime(area, AreaPicture(area)).release());
    c_.Window->statusBar()->showMessage(QString("Copied %1x%2 blocks.").arg(area.Width).arg(area.Height), NoteMilliseconds);
}

void TEditCommands::Report(const TAreaOutcome& outcome, const TAreaPlan& plan) {
    if (!outcome.Refusal.isEmpty()) {
        TPrompter::Current().Message(c_.Window, outcome.Refusal);
        return;
    }
    view_.RedrawCells(plan.Cells);
    if (!outcome.Also.isEmpty()) c_.Window->statusBar()->showMessage(outcome.Also, NoteMilliseconds);
}

void TEditCommands::Delete() {
    if (!c_.Doc || !c_.State.Selection) return;
    TDocument& doc = *c_.Doc;
    const int level = doc.LevelIndex(), stage = doc.StageIndex();
    // Cleared cells are filled with the middle-button block.
    const TAreaPlan plan = PlanClear(doc.Model(), level, stage, *c_.State.Selection, c_.State.MiddleBlock);
    // Enemies inside the selection go with the blocks only when objects in selection is on and the
    // plan is not refused.
    const std::vector<int> enemies =
        c_.State.ObjectsInSelection && plan.Refusal.empty() ? EnemiesInside(doc.Model(), level, stage, *c_.State.Selection) : std::vector<int>{};
    // With nothing to clear and no refusal, it returns without an undo step; a refusal still goes
    // through, so that Report shows it.
    if (!plan.Changes() && enemies.empty() && plan.Refusal.empty()) return;
    const TAreaOutcome outcome = ApplyAreaEdit(doc, "Delete Blocks", level, stage, plan, enemies);
    Report(outcome, plan);
    // Report redraws only the plan's cells, so removed enemies need the whole view redrawn.
    if (outcome.Done && !enemies.empty()) view_.RedrawView();
}

void TEditCommands::Cut() {
    if (!c_.Doc || !c_.State.Selection) return;
    Copy();
    // Copy runs first, so the clipboard holds the blocks before they are cleared; if Delete is
    // refused, the clipboard has still changed.
    Delete();
}

void TEditCommands::Paste() {
    // There is no pasting in the world view.
    if (!c_.Doc || view_.WorldView) return;
    std::optional<TBlockArea> area = FromMime(QApplication::clipboard()->mimeData());
    if (!area) {
        c_.Window->statusBar()->showMessage("The clipboard holds no blocks.", NoteMilliseconds);
        return;
    }
    TDocument& doc = *c_.Doc;
    const TStageGrid grid(doc.CurrentStage());
    // It starts at the selection's corner, or the screen's, and follows the pointer from there.
    if (c_.State.Selection) {
        c_.State.FloatX = c_.State.Selection->Left;
        c_.State.FloatY = c_.State.Selection->Top;
    } else {
        c_.State.FloatX = grid.ScreenLeft(doc.Screen());
        c_.State.FloatY = grid.ScreenTop(doc.Screen());
    }
    // A negative TSA means the area names no block table. A named table other than this stage's
    // gets the warning below.
    const bool otherTable = area->Source.TSA >= 0 && !(area->Source == BlockTableOf(doc.Model(), doc.LevelIndex(), doc.StageIndex()));
    // Setting Floating hands the next presses to the paste tool.
    c_.State.Floating = std::move(area);
    view_.ShowSelection();
    c_.Window->statusBar()->showMessage(otherTable ? "These blocks come from another block table: their numbers are pasted, so they may look "
                                                     "different here. Click to place them, Escape to cancel."
                                                   : "Click to place the blocks, Escape to cancel.",
                                        NoteMilliseconds);
}

void TEditCommands::SelectAll() {
    if (!c_.Doc || view_.WorldView) return;
    const TStageGrid grid(c_.Doc->CurrentStage());
    const int screen = c_.Doc->Screen();
    // The whole stage in the whole-stage layout, else the screen shown: RoomColumns by RoomRows
    // cells from its corner.
    c_.State.Selection = view_.WholeStage() ? grid.All() : TCellRect{grid.ScreenLeft(screen), grid.ScreenTop(screen), RoomColumns, RoomRows};
    view_.ShowSelection();
}

void TEditCommands::CancelArea() {
    // Escape drops a floating paste first, and only a second press drops the selection; with
    // neither, it does nothing.
    if (c_.State.Floating)
        c_.State.Floating.reset();
    else if (c_.State.Selection)
        c_.State.Selection.reset();
    else
        return;
    view_.ShowSelection();
}

void TEditCommands::ReplaceBlock() {
    if (!c_.Doc || view_.WorldView) return;
    TfrmReplaceBlock dialog(c_.State.LeftBlock, c_.State.MiddleBlock, c_.State.Selection.has_value(), c_.Window);
    if (dialog.exec() != QDialog::Accepted) return;
    TDocument& doc = *c_.Doc;
    const int level = doc.LevelIndex(), stage = doc.StageIndex();
    const auto scope = dialog.Scope();
    // A rectangle is passed only for the Selection scope; the Level scope is passed as a flag.
    const std::optional<TCellRect> rect = scope == TfrmReplaceBlock::TScope::Selection ? c_.State.Selection : std::nullopt;
    const TAreaPlan plan = PlanReplace(doc.Model(), level, stage, rect, scope == TfrmReplaceBlock::TScope::Level,
                                       static_cast<uint8_t>(dialog.From()), static_cast<uint8_t>(dialog.To()));
    // A plan that is not refused but changes nothing ends with a note and no undo step.
    if (plan.Refusal.empty() && !plan.Changes()) {
        c_.Window->statusBar()->showMessage("Block $" + HexText(dialog.From()) + " is not used there.", NoteMilliseconds);
        return;
    }
    const QString name = "Replace Block " + HexText(dialog.From()) + " by " + HexText(dialog.To());
    const TAreaOutcome outcome = ApplyAreaEdit(doc, name, level, stage, plan);
    if (outcome.Done) {
        view_.RedrawView();
        // The count shown is the size of the plan's Bytes.
        c_.Window->statusBar()->showMessage(QString("%1 cells changed.").arg(plan.Bytes.size()) + (outcome.Also.isEmpty() ? "" : " " + outcome.Also),
                                            NoteMilliseconds);
    } else {
        Report(outcome, plan);
    }
}

// ---------------------------------------------------------------- stamps

QString TEditCommands::StampFolder() const { return Q(c_.Paths.Data.Folders.front()) + "/Stamps"; }

void TEditCommands::UseAsStamp() {
    if (!c_.Doc) return;
    std::optional<TBlockArea> area;
    // A selection is read without objects; an area from the clipboard may hold some, which are
    // dropped below.
    if (c_.State.Selection)
        area = ReadArea(c_.Doc->Model(), c_.Doc->LevelIndex(), c_.Doc->StageIndex(), *c_.State.Selection, false);
    else
        area = FromMime(QApplication::clipboard()->mimeData());
    if (!area) {
        c_.Window->statusBar()->showMessage("Select an area or copy one first.", NoteMilliseconds);
        return;
    }
    area->HasObjects = false;
    area->Enemies.clear();
    area->Objects.clear();
    c_.State.Stamp = std::move(area);
    // The stamp paints in map mode, so that mode is switched on.
    SetMapEditingMode();
    c_.Window->statusBar()->showMessage(QString("The %1x%2 stamp is the brush: the left button paints it. Pick a block to paint blocks again.")
                                            .arg(c_.State.Stamp->Width)
                                            .arg(c_.State.Stamp->Height),
                                        NoteMilliseconds);
}

void TEditCommands::SaveStamp() {
    // With no stamp yet, one is made from the selection or the clipboard; the second check stops
    // when that found nothing.
    if (!c_.State.Stamp) UseAsStamp();
    if (!c_.State.Stamp) return;
    const std::optional<QString> name = TPrompter::Current().Input(c_.Window, "Save Stamp", "Name of the stamp:", QString());
    if (!name || name->trimmed().isEmpty()) return;
    // The name becomes a file name: only what every file system takes.
    QString file;
    // Any other character becomes an underscore: "Big tree/2" becomes "Big tree_2".
    for (QChar ch : name->trimmed()) file += ch.isLetterOrNumber() || ch == ' ' || ch == '-' || ch == '_' ? ch : QChar('_');
    // mkpath makes the Stamps folder and any missing parents.
    QDir().mkpath(StampFolder());
    const std::string path = Std(StampFolder() + "/" + file + ".stamp");
    try {
        WriteFileAtomically(path, AreaToData(*c_.State.Stamp));
        c_.Window->statusBar()->showMessage("Stamp \"" + file + "\" saved.", NoteMilliseconds);
    } catch (const EditorError& e) {
        TPrompter::Current().Message(c_.Window, "The stamp could not be saved: " + Q(e.what()));
    }
}

void TEditCommands::UseSavedStamp(const QString& name) {
    try {
        // The name is the one FillStampsMenu listed, without the extension.
        const std::string text = ReadRegularTextFile(Std(StampFolder() + "/" + name + ".stamp"));
        auto area = AreaFromData(text);
        // Content that does not parse is thrown as an EditorError, so it reaches the same message
        // as a read failure.
        if (!area) throw EditorError("\"" + Std(name) + ".stamp\" holds no stamp.");
        c_.State.Stamp = std::move(area);
        SetMapEditingMode();
        c_.Window->statusBar()->showMessage("Stamp \"" + name + "\" is the brush.", NoteMilliseconds);
    } catch (const EditorError& e) {
        TPrompter::Current().Message(c_.Window, Q(e.what()));
    }
}

void TEditCommands::FillStampsMenu() {
    QMenu* menu = c_.Act.mnuStamps;
    menu->clear();
    const QStringList names = QDir(StampFolder()).entryList({"*.stamp"}, QDir::Files, QDir::Name);
    for (const QString& file : names) {
        // chopped(6) removes ".stamp": "Tree.stamp" gives "Tree".
        const QString name = file.chopped(6);
        menu->addAction(name, this, [this, name] { UseSavedStamp(name); });
    }
    // An empty folder shows one disabled placeholder line.
    if (names.isEmpty()) menu->addAction("(no saved stamps)")->setEnabled(false);
    menu->addSeparator();
    menu->addAction(c_.Act.actUseAsStamp);
    menu->addAction(c_.Act.actSaveStamp);
}

// ---------------------------------------------------------------- where used

void TEditCommands::WhereUsed() {
    if (!c_.Doc) return;
    const TDocument& doc = *c_.Doc;
    const TROMData& rom = doc.Model();
    // The block looked up is the one on the left button.
    const int level = doc.LevelIndex(), block = c_.State.LeftBlock;
    const TLevel& l = rom.Level(level);
    std::set<int> used;
    QStringList screens, stages;
    for (int s = 0; s < l.Stages.Count(); ++s) {
        const TSideScrLevel& stage = l.Stages[s];
        bool here = false;
        for (int n = 0; n < stage.ScreenCount(); ++n) {
            bool screenUses = false;
            // Cells run row by row: i = RoomColumns + 2 is column 2 of row 1.
            for (int i = 0; i < RoomColumns * RoomRows; ++i) {
                const uint8_t b = rom.GetBlock({level, s, n}, i % RoomColumns, i / RoomColumns);
                // Every block seen on any screen of the level's stages is collected for the unused
                // list.
                used.insert(b);
                screenUses = screenUses || b == block;
            }
            // Screens are listed in hex, and only for the stage shown.
            if (screenUses && s == doc.StageIndex()) screens << Q(HexByte(n));
            here = here || screenUses;
        }
        // Stages of the level are labelled level-stage counting from 1, such as 2-3.
        if (here) stages << QString("%1-%2").arg(level + 1).arg(s + 1);
    }
    QStringList unused;
    // Unused blocks run from 0 to the picker's last block inclusive, for the stage shown.
    for (int b = 0; b <= LastPickerBlock(rom, level, doc.StageIndex()); ++b)
        if (!used.count(b)) unused << Q(HexByte(b));
    QString text = "Block $" + Q(HexByte(block)) + "\n\n";
    text += screens.isEmpty() ? "No screen of this stage uses it.\n" : "Screens of this stage that use it: " + screens.join(", ") + "\n";
    text += stages.isEmpty() ? "No stage of this level uses it.\n" : "Stages of this level that use it: " + stages.join(", ") + "\n";
    text += "\n" + (unused.isEmpty() ? QString("Every block of the picker is used by a stage of this level.")
                                     : "Blocks of the picker no stage of this level uses: " + unused.join(" "));
    TPrompter::Current().Message(c_.Window, text);
}
