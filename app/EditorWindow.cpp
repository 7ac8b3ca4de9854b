/*
 * Draws the stage or world-map view and the block picker from the open document. It keeps the
 * scroll bars, status panels and editing mode in step with the document's level, stage and screen.
 * Mouse gestures on the views go to the map, object or picker tool. WorldView picks which drawing
 * path RedrawView and RedrawPicker take, and ResetView works out the scroll ranges and layout
 * again after the level or stage changes. The tools reach the window only through the callbacks in
 * toolHost_, and SetDocument rebuilds them for each document, so most handlers return at once when
 * doc_ is null.
 */
#include "app/EditorWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QStatusBar>

#include "dialogs/frm_EnemyProperties.h"
#include "dialogs/frm_SpecialObjProperties.h"
#include "dialogs/frm_TSAEditor.h"
#include "render/map_views.h"
#include "widgets/UiCommon.h"

TEditorWindow::TEditorWindow(const QString& programFolder, QWidget* parent) : TEditorFrame(programFolder, parent) {
    ConnectViewCommands();
    // Each callback captures this, so the host is usable only while the window lives; the tools
    // built in SetDocument are given this host.
    toolHost_ = {[this] { return ConfirmEnemyDelete(); },
                 [this] { RedrawView(); },
                 [this] { RedrawPicker(); },
                 [this] { ShowStageStatus(); },
                 [this](uint8_t block) { BringIntoPicker(block); },
                 [this](int index) { EditEnemyProperties(index); },
                 [this](int index) { EditSpecObjProperties(index); },
                 [this] { return ShowMask(); },
                 [this](const QString& why) { TPrompter::Current().Message(this, why); }};
    // The filter is application-wide, so Page Up and Page Down reach the window whichever widget
    // has focus; the destructor removes it before the window goes.
    qApp->installEventFilter(this);
}

TEditorWindow::~TEditorWindow() {
    qApp->removeEventFilter(this);
    CloseTSAEditor();
}

void TEditorWindow::ConnectViewCommands() {
    connect(imgScreen, &TImageView::MouseDown, this, &TEditorWindow::imgScreenMouseDown);
    connect(imgScreen, &TImageView::MouseMove, this, &TEditorWindow::imgScreenMouseMove);
    connect(imgScreen, &TImageView::MouseUp, this, &TEditorWindow::imgScreenMouseUp);
    connect(imgTiles, &TImageView::MouseDown, this, &TEditorWindow::imgTilesMouseDown);
    connect(scrLevel, &QScrollBar::valueChanged, this, &TEditorWindow::scrLevelChange);
    connect(scrLevelV, &QScrollBar::valueChanged, this, &TEditorWindow::scrLevelChange);
    // Scrolling the picker changes only which blocks are shown, so only the picker is redrawn.
    connect(scrTiles, &QScrollBar::valueChanged, this, [this] { RedrawPicker(); });
    connect(act_.actSetMapEditingMode, &QAction::triggered, this, &TEditorWindow::SetMapEditingMode);
    connect(act_.actObjectEditingMode, &QAction::triggered, this, &TEditorWindow::SetObjectEditingMode);
    connect(act_.actAddEnemy, &QAction::triggered, this, &TEditorWindow::AddNewEnemy);
    connect(act_.actEnableGridlines, &QAction::triggered, this, &TEditorWindow::ToggleGridlines);
    connect(act_.mnuEnemies, &QAction::triggered, this, [this] { RedrawView(); });
    connect(act_.mnuSpecialObjects, &QAction::triggered, this, [this] { RedrawView(); });
    // The five sprite-view items set EnemyView to their index, which stage drawing and the enemy
    // properties dialog both read.
    for (int i = 0; i < 5; ++i)
        connect(act_.mnuSpriteViews[i], &QAction::triggered, this, [this, i] {
            EnemyView = i;
            RedrawView();
        });
}

// ---------------------------------------------------------------- construction

// ---------------------------------------------------------------- layout

// ---------------------------------------------------------------- drawing

uint8_t TEditorWindow::ShowMask() const {
    // Bit 0 is set when enemies are shown and bit 1 when special objects are, so both gives 3 and
    // neither gives 0, which SetObjectEditingMode treats as nothing editable on screen.
    return static_cast<uint8_t>((act_.mnuEnemies->isChecked() ? 1 : 0) | (act_.mnuSpecialObjects->isChecked() ? 2 : 0));
}

void TEditorWindow::DrawStageView() {
    if (!doc_) return;
    TStageViewParams p;
    p.ShowMask = ShowMask();
    p.EnemyView = EnemyView;
    // Markers use the configured opacity only when icon transparency is on; otherwise they are
    // drawn fully opaque at 255.
    p.MarkerOpacity = settings_->IconTrans() ? settings_->IconOpaque() : 255;
    // The gridlines are the view's, one screen pixel wide at every zoom.
    p.Gridlines = {false, 0};
    ComposeStageView(doc_->Renderer(), doc_->Place(), p, viewPicture_);
    imgScreen->SetBitmap(viewPicture_);
    ShowGrid();
}

namespace {
std::vector<TImageView::Label> ToLabels(const std::vector<TPickerLabel>& labels) {
    std::vector<TImageView::Label> out;
    // Each picker label keeps its text and position, and its colour is carried over as a QRgb.
    for (const auto& l : labels) out.push_back({QString::fromStdString(l.Text), l.X, l.Y, static_cast<QRgb>(l.Colour)});
    return out;
}
// The picker's small labels: a 7-point font in the 32-pixel-wide picture, which the view doubles.
QFont PickerFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(9);
    f.setStretch(QFont::Condensed);
    return f;
}
}  // namespace

void TEditorWindow::DrawTilePicker() {
    if (!doc_) return;
    // The marks carry the first visible block (the picker scroll position), the left and middle
    // selected blocks, their text colours and whether that text is shown.
    TPickerMarks m{scrTiles->value(), State.LeftBlock, State.MiddleBlock, settings_->LeftTextColour(), settings_->MidTextColour(),
                   settings_->DispMidLeftText()};
    const auto labels = ComposeTilePicker(doc_->Renderer(), doc_->LevelIndex(), doc_->StageIndex(), m, pickerPicture_);
    imgTiles->SetBitmap(pickerPicture_);
    imgTiles->SetLabels(ToLabels(labels), PickerFont());
}

void TEditorWindow::DrawWorldView() {
    if (!doc_) return;
    ComposeWorldView(doc_->Renderer(), doc_->LevelIndex(), doc_->WorldScreen, {false, 0}, viewPicture_);
    imgScreen->SetBitmap(viewPicture_);
    ShowGrid();
}

void TEditorWindow::DrawWorldPicker() {
    if (!doc_) return;
    TPickerMarks m{scrTiles->value(), State.WorldLeftBlock, State.WorldMiddleBlock, settings_->LeftTextColour(), settings_->MidTextColour(),
                   settings_->DispMidLeftText()};
    const auto labels = ComposeWorldPicker(doc_->Renderer(), doc_->LevelIndex(), m, pickerPicture_);
    imgTiles->SetBitmap(pickerPicture_);
    imgTiles->SetLabels(ToLabels(labels), PickerFont());
}

// WorldView alone decides which picture and picker are drawn; each draw method returns when there
// is no document.
void TEditorWindow::RedrawView() { WorldView ? DrawWorldView() : DrawStageView(); }
void TEditorWindow::RedrawPicker() { WorldView ? DrawWorldPicker() : DrawTilePicker(); }

void TEditorWindow::RedrawTSASheet() {
    if (TSAEditor) {
        TSAEditor->SetWorld(WorldView);
        TSAEditor->DrawSheet();
    }
}

void TEditorWindow::RefreshGraphics() {
    if (!doc_) return;
    // The renderer forgets its blocks before the three redraws, so that none of them draws from
    // blocks held from before the graphics changed.
    doc_->Renderer().ForgetBlocks();
    RedrawView();
    RedrawPicker();
    RedrawTSASheet();
}

// ---------------------------------------------------------------- view state

void TEditorWindow::ResetView() {
    if (!doc_) return;
    // The world map starts at screen 0, uses the tall layout, and redraws the TSA sheet, whose
    // content follows WorldView.
    if (WorldView) {
        doc_->WorldScreen = 0;
        scrLevel->setValue(0);
        scrLevelV->setValue(0);
        scrTiles->setValue(0);
        DrawWorldView();
        DrawWorldPicker();
        ShowWorldStatus();
        UpdateWorldScrollRanges();
        TallLayout();
        RedrawTSASheet();
        RefreshTitle();
        return;
    }
    // The picker range is set before the picker scrolls to 0, so the picker scroll bar takes its
    // value within the new stage's range.
    UpdatePickerRange();
    // Setting the bars to 0 can fire scrLevelChange, which maps position 0 to screen 0.
    scrLevel->setValue(0);
    scrLevelV->setValue(0);
    scrTiles->setValue(0);
    DrawStageView();
    DrawTilePicker();
    ShowStageStatus();
    // The ranges are set only after the bars are at 0, and 0 is valid in any range.
    UpdateStageScrollRanges();
    NormalLayout();
    RefreshTitle();
}

void TEditorWindow::ShowStageStatus() {
    const TDocument& doc = *doc_;
    // Level and stage are shown counting from one and the screen and room id in hex, so level
    // index 0 and stage index 2 read "Level: 1-3".
    StatusPanels[1]->setText(QString("Level: %1-%2 Screen: %3 Screen ID: %4")
                                 .arg(doc.LevelIndex() + 1)
                                 .arg(doc.StageIndex() + 1)
                                 .arg(Q(HexByte(doc.Screen())))
                                 .arg(Q(HexByte(doc.CurrentStage().GetRoom(doc.Screen())))));
}

void TEditorWindow::UpdateStageScrollRanges() {
    const TSideScrLevel& s = doc_->CurrentStage();
    // A stage 4 screens wide scrolls from 0 to 3; a one-screen stage gets maximum 0 and a disabled
    // bar.
    scrLevel->setMaximum(std::max(0, s.Width() - 1));
    scrLevelV->setMaximum(std::max(0, s.Height() - 1));
    scrLevel->setEnabled(s.Width() > 1);
    scrLevelV->setEnabled(s.Height() > 1);
}

void TEditorWindow::UpdatePickerRange() {
    const int stageMax = doc_->CurrentStage().MaxTiles, levelMax = doc_->CurrentLevel().MaxTiles;
    // The picker shows five blocks at a time, so with 64 blocks the last scroll position is 59.
    // The stage's own count wins when it is nonzero. If both counts are zero, the maximum stays as
    // it was.
    if (stageMax != 0)
        scrTiles->setMaximum(std::max(0, stageMax - 5));
    else if (levelMax > 0)
        scrTiles->setMaximum(std::max(0, levelMax - 5));
}

void TEditorWindow::ShowWorldStatus() { StatusPanels[1]->setText(QString("Level: %1").arg(doc_->LevelIndex() + 1)); }

void TEditorWindow::UpdateWorldScrollRanges() {
    // The world map's own size, whatever the stage shown before it had.
    const TLevel& level = doc_->CurrentLevel();
    scrLevelV->setMaximum(std::max(0, level.WorldHeight() - 1));
    scrLevel->setMaximum(std::max(0, level.WorldWidth() - 1));
    scrLevelV->setEnabled(level.WorldHeight() > 1);
    scrLevel->setEnabled(level.WorldWidth() > 1);
}

void TEditorWindow::scrLevelChange() {
    // A negative stage index means there is no stage to show.
    if (!doc_ || doc_->StageIndex() < 0) return;
    // The bars form a row-major screen index from the horizontal maximum, which the range updates
    // set to width minus one. With width 4, row 2 and column 1 this gives 2 * 4 + 1 = 9.
    const int p = scrLevelV->value() * (scrLevel->maximum() + 1) + scrLevel->value();
    if (WorldView) {
        const TLevel& level = doc_->CurrentLevel();
        // A position past the world map's screens is ignored. The max with 1 still lets screen 0
        // through when the map reports no size.
        if (p >= std::max(1, level.WorldWidth() * level.WorldHeight())) return;
        doc_->WorldScreen = p;
        DrawWorldView();
        DrawWorldPicker();
    } else {
        // While the ranges follow a new stage the position can briefly name no screen.
        if (p >= std::max(1, doc_->CurrentStage().ScreenCount())) return;
        // The document's screen follows the bars, and the status panel then shows the new screen
        // and its room id.
        doc_->SetScreen(p);
        DrawStageView();
        ShowStageStatus();
    }
    RefreshTitle();
}

void TEditorWindow::ShowMode() {
    // While the TSA editor is open the picker edits blocks, whatever the mode.
    if (State.TSATile >= 0)
        StatusPanels[0]->setText("Block Editing");
    else
        StatusPanels[0]->setText(State.EditMode == TEditMode::Map ? "Map Editing Mode" : "Object Editing Mode");
}

void TEditorWindow::SetMapEditingMode() {
    act_.actSetMapEditingMode->setChecked(true);
    act_.actObjectEditingMode->setChecked(false);
    State.EditMode = TEditMode::Map;
    ShowMode();
}

void TEditorWindow::SetObjectEditingMode() {
    act_.actObjectEditingMode->setChecked(true);
    act_.actSetMapEditingMode->setChecked(false);
    State.EditMode = TEditMode::Object;
    ShowMode();
    // Objects can only be edited where they are seen.
    if (ShowMask() == 0) {
        act_.mnuEnemies->setChecked(true);
        act_.mnuSpecialObjects->setChecked(true);
        statusBar()->showMessage("Enemies and special objects are now shown, so that they can be edited.", 5000);
        RedrawView();
    }
}

void TEditorWindow::ToggleGridlines() {
    // The setting is flipped first, and the menu check then follows the stored value rather than
    // the action's own toggle.
    settings_->SetShowGridlines(!settings_->ShowGridlines());
    act_.actEnableGridlines->setChecked(settings_->ShowGridlines());
    RedrawView();
}

void TEditorWindow::AddNewEnemy() {
    if (!doc_) return;
    // The transaction is opened before AddEnemy, so the model change is recorded under "Add
    // Enemy". Commit runs whether or not an enemy was added.
    TEditTransaction edit = doc_->Edit("Add Enemy");
    const bool added = Model()->AddEnemy(doc_->Place());
    edit.Commit();
    if (added) {
        // The new enemy waits at the screen's corner to be dragged into place, and is seen there.
        act_.mnuEnemies->setChecked(true);
        // With the auto-object setting, adding an enemy switches to object editing so the enemy
        // can be dragged at once.
        if (settings_->AutoObjMode() && State.EditMode != TEditMode::Object) SetObjectEditingMode();
        RedrawView();
        RefreshTitle();
    } else {
        TPrompter::Current().Message(this,
                                     "You have reached the maximum allowed amount of enemies in the ROM. Delete enemies from other "
                                     "stages to add more to this stage.");
    }
}

bool TEditorWindow::HandlePageKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!doc_ || (key != Qt::Key_PageUp && key != Qt::Key_PageDown)) return false;
    // Any open edit is closed before the level or stage changes, so it is recorded at the place
    // where it was made.
    doc_->CommitOpenEdit();
    TDocument& doc = *doc_;
    const bool up = key == Qt::Key_PageUp;
    const int levels = Model()->Levels.Count();
    if (!(modifiers & Qt::ShiftModifier)) {
        WorldView = false;
        // Without Shift the level cycles and wraps. With 4 levels, Page Up at index 3 gives 0 and
        // Page Down at 0 gives 3. World view is always left.
        const int next = up ? (doc.LevelIndex() + 1) % levels : (doc.LevelIndex() + levels - 1) % levels;
        doc.SetLevel(next);
    } else {
        // With Shift the stage steps. At the edge stage of a level with a world map, one press
        // opens the world map and the next goes to the stage at the other end. With 3 stages, Page
        // Up from stage 2 shows the map, then stage 0. Without a map, the edge stage stays.
        // Leaving the world map away from the edge returns to the same stage.
        const int s = doc.StageIndex(), last = doc.CurrentLevel().Stages.Count() - 1;
        const bool world = doc.CurrentLevel().HasWorldMap();
        const int edge = up ? last : 0;
        if (s == edge) {
            if (world) {
                if (!WorldView)
                    WorldView = true;
                else {
                    WorldView = false;
                    doc.SetStage(up ? 0 : last);
                }
            }
        } else if (WorldView) {
            WorldView = false;
        } else {
            doc.SetStage(up ? s + 1 : s - 1);
        }
    }
    // ResetView redraws and sets the ranges for whichever level, stage and view the key chose.
    ResetView();
    RedrawTSASheet();
    return true;
}

bool TEditorWindow::eventFilter(QObject* watched, QEvent* e) {
    // The window sees Page Up and Page Down before any control, so a focused scroll bar never pages.
    if (e->type() == QEvent::KeyPress && isActiveWindow()) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Paging works only when no modal dialog is open. With no document the key is still
        // swallowed, so it never reaches a control.
        if ((k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown) && QApplication::activeModalWidget() == nullptr) {
            if (!doc_) return true;
            return HandlePageKey(k->key(), k->modifiers());
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TEditorWindow::GoToStage(int stage) {
    // A negative stage or the current one changes nothing, so the view is not reset.
    if (!doc_ || stage < 0 || stage == doc_->StageIndex()) return;
    doc_->SetStage(stage);
    ResetView();
    RedrawTSASheet();
}

void TEditorWindow::EditEnemyProperties(int index) {
    // The dialog runs before any edit opens. Only an accepted dialog records a change, and that
    // change replaces only the enemy's flags.
    TfrmEnemyProperties dialog(*Model(), doc_->Place(), index, EnemyView, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        TEditTransaction edit = doc_->Edit("Edit Enemy");
        doc_->CurrentStage().Enemies->Items(index).Flags = dialog.ChosenFlags();
        edit.Commit();
        RedrawView();
        RefreshTitle();
    }
}

void TEditorWindow::EditSpecObjProperties(int index) {
    TfrmSpecialObjProperties dialog(*Model(), doc_->Place(), index, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        TEditTransaction edit = doc_->Edit("Edit Special Object");
        doc_->CurrentStage().SpecObjs->Items(index) = dialog.Chosen();
        edit.Commit();
        RedrawView();
        RefreshTitle();
    }
}

// ---------------------------------------------------------------- gestures

void TEditorWindow::BringIntoPicker(uint8_t block) {
    const int first = scrTiles->value();
    // Blocks past the last scroll position are clamped to it. The picker is left alone when the
    // block is one of the four after the first visible one. With first 10, block 12 stays and
    // block 20 scrolls to 20.
    const int w = std::min<int>(block, scrTiles->maximum());
    if (!(first < w && w < first + 5)) scrTiles->setValue(w);
}

bool TEditorWindow::ConfirmEnemyDelete() {
    // When the prompt is disabled, deletion is confirmed without asking.
    return settings_->DisableEnemyDeletePrompt() ||
           TPrompter::Current().Ask(this, TPromptKind::Confirmation, QString(), "Are you sure that you wish to delete this enemy?",
                                    TButtons::YesNo) == TAnswer::Yes;
}

TPointer TEditorWindow::ToPicture(const TViewMouse& m, const TImageView& view) const {
    // Floor division, so that a point left of or above the view stays outside the picture.
    auto down = [s = view.Scale()](int v) { return v >= 0 ? v / s : -((-v + s - 1) / s); };
    return {m.Button, m.Buttons, m.Modifiers, down(m.X), down(m.Y)};
}

TTool& TEditorWindow::StageTool() {
    // Map mode uses the map tool; any other mode uses the object tool.
    if (State.EditMode == TEditMode::Map) return *mapTool_;
    return *objectTool_;
}

void TEditorWindow::imgScreenMouseDown(const TViewMouse& m) {
    if (!doc_) return;
    if (!WorldView) {
        // A glitched stage gets a message instead of a press, and the move handler ignores it too.
        if (doc_->CurrentStage().Glitched) {
            TPrompter::Current().Message(this, "Quillborn currently does not have editing support for this stage.");
            return;
        }
        StageTool().Press(ToPicture(m, *imgScreen));
    }
    RefreshTitle();
}

void TEditorWindow::imgScreenMouseMove(const TViewMouse& m) {
    if (!doc_ || WorldView || doc_->CurrentStage().Glitched) return;
    StageTool().Move(ToPicture(m, *imgScreen));
    RefreshTitle();
}

void TEditorWindow::imgScreenMouseUp(const TViewMouse& m) {
    if (!doc_) return;
    // A release reaches the tool in any view once a document exists, so a drag begun on the stage
    // is always ended.
    StageTool().Release(ToPicture(m, *imgScreen));
    RefreshTitle();
}

void TEditorWindow::imgTilesMouseDown(const TViewMouse& m) {
    if (!doc_ || WorldView) return;
    // The tool learns the first visible block before the press, so it can turn the picture
    // position into a block number.
    pickerTool_->SetFirst(scrTiles->value());
    pickerTool_->Press(ToPicture(m, *imgTiles));
    RefreshTitle();
}

// ---------------------------------------------------------------- the document

void TEditorWindow::SetDocument(std::unique_ptr<TDocument> doc) {
    // The tools are rebuilt for each document. None exist while there is no document, which is why
    // the gesture handlers check doc_ first.
    doc_ = std::move(doc);
    mapTool_.reset();
    objectTool_.reset();
    pickerTool_.reset();
    if (!doc_) return;
    // The new undo stack joins the shared group and becomes active, so undo and redo act on this
    // document.
    undoGroup_.addStack(&doc_->UndoStack());
    undoGroup_.setActiveStack(&doc_->UndoStack());
    connect(&doc_->UndoStack(), &QUndoStack::indexChanged, this, [this] { RefreshTitle(); });
    connect(doc_.get(), &TDocument::changed, this, &TEditorWindow::DocumentChanged);
    mapTool_ = std::make_unique<TMapTool>(*doc_, State, toolHost_);
    objectTool_ = std::make_unique<TObjectTool>(*doc_, State, toolHost_);
    pickerTool_ = std::make_unique<TPickerTool>(*doc_, State, toolHost_);
}

void TEditorWindow::CloseTSAEditor() {
    if (TSAEditor) {
        TSAEditor->close();
        // The editor is closed and then deleted. TSATile is set to -1 even when no editor was
        // open, and ShowMode reads it.
        delete TSAEditor.data();
    }
    State.TSATile = -1;
}

void TEditorWindow::DiscardModel() {
    CloseTSAEditor();
    SetDocument(nullptr);
    State.TSATile = -1;
    // Any drag in progress is cleared, so no gesture carries over to the next document.
    State.DragIndex = -1;
    State.DragKind = TDragKind::None;
}

void TEditorWindow::ShowPlace(const TEditPlace& place) {
    TDocument& doc = *doc_;
    bool changed = false;
    // Leaving the world view or changing level both need SetLevel. changed records whether
    // ResetView must run, and ResetView puts the screen at 0.
    if (WorldView || place.Level != doc.LevelIndex()) {
        WorldView = false;
        doc.SetLevel(place.Level);
        changed = true;
    }
    if (place.Stage != doc.StageIndex()) {
        doc.SetStage(place.Stage);
        changed = true;
    }
    if (changed) ResetView();
    if (place.Screen != doc.Screen()) {
        const int width = std::max(1, static_cast<int>(doc.CurrentStage().Width()));
        // The screen is reached through the bars, which trigger scrLevelChange. With width 4,
        // screen 9 gives row 2 and column 1, matching its row-major index.
        scrLevelV->setValue(place.Screen / width);
        scrLevel->setValue(place.Screen % width);
    }
}

void TEditorWindow::DocumentChanged(TChanges what, const TEditPlace& where) {
    // Undo and redo first move to the place the edit was made and then redraw everything. A
    // graphics-only change just redraws. The title is refreshed in every case.
    if (what & (int(TChange::Undo) | int(TChange::Redo))) {
        // Undoing an edit made elsewhere takes the user back to it.
        ShowPlace(where);
        RefreshGraphics();
        if (doc_->StageIndex() >= 0) ShowStageStatus();
    } else if (what & int(TChange::Graphics)) {
        RefreshGraphics();
    }
    RefreshTitle();
}
