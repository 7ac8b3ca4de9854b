#pragma once
// The main window's views and what they show: the settings, the open document, the stage and world
// views, the picker, the status bar and the commands' actions. Gestures on the views go to the current
// tool. The ROM's files and the commands that open dialogs come on top of it (frm_EditorMain).

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QUndoGroup>
#include <memory>

#include "app/Actions.h"
#include "document/Document.h"
#include "settings/classes_configuration.h"
#include "tools/MapTool.h"
#include "tools/ObjectTool.h"
#include "tools/PickerTool.h"
#include "widgets/ImageView.h"
#include "widgets/Prompt.h"

class QToolBar;
class TfrmTSA;

class TEditorWindow : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where options.ini, Data/ and Backups/ live (the executable's folder).
    explicit TEditorWindow(const QString& programFolder, QWidget* parent = nullptr);
    ~TEditorWindow() override;

    // ---- The program-wide references ----
    TDocument* Document() const { return doc_.get(); }
    TROMData* Model() const { return doc_ ? &doc_->Model() : nullptr; }
    QUndoStack& UndoStack() { return doc_->UndoStack(); }
    TEditorConfig& Settings() const { return *settings_; }
    QString ProgramFolder() const { return programFolder_; }
    QString DataFolder() const { return programFolder_ + "/Data"; }
    const TActions& Actions() const { return act_; }

    // ---- Title, menus and status ----
    void RefreshTitle();
    void EnableEditing(bool on);
    void RefreshRecentMenu();
    void UpdateEmulatorMenuItem();
    void ReportSettingsNotSaved();

    // ---- Drawing ----
    void DrawStageView();
    void DrawTilePicker();
    void DrawWorldView();
    void DrawWorldPicker();
    void RedrawView();
    void RedrawPicker();
    void RefreshGraphics();
    void RedrawTSASheet();
    void ShowGrid();

    // ---- View state ----
    void ResetView();
    void ShowStageStatus();
    void UpdateStageScrollRanges();
    void UpdatePickerRange();
    void ShowWorldStatus();
    void UpdateWorldScrollRanges();
    void NormalLayout();
    void TallLayout();
    // Screen pixels per picture pixel in the views and the TSA editor's sheet, 1 to 4.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    // Whether the window at that zoom fits the screen's available area.
    bool ZoomFits(int zoom) const;
    QSize WindowSizeAt(int zoom) const;
    void SetMapEditingMode();
    void SetObjectEditingMode();
    // The mode panel: the editing mode, or "Block Editing" while the TSA editor is open.
    void ShowMode();
    // Page Up / Page Down with and without Shift; true when the key was handled.
    bool HandlePageKey(int key, Qt::KeyboardModifiers modifiers);
    // What follows Go To Stage's OK.
    void GoToStage(int stage);
    // Shift+right on an object in object editing mode.
    void EditEnemyProperties(int index);
    void EditSpecObjProperties(int index);
    uint8_t ShowMask() const;

    // ---- Window state, shared with the tools ----
    TEditorState State;
    int EnemyView = 0;
    bool WorldView = false;
    QPointer<TfrmTSA> TSAEditor;  // the modeless TSA editor while it is open
    void CloseTSAEditor();

    // Controls, public for the tests.
    TImageView* imgScreen;
    TImageView* imgTiles;
    QScrollBar* scrLevel;
    QScrollBar* scrLevelV;
    QScrollBar* scrTiles;
    QToolBar* tlbToolbar;
    QLabel* StatusPanels[3];

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void SetDocument(std::unique_ptr<TDocument> doc);
    // No document: the TSA editor closes, the history goes.
    void DiscardModel();

    QString programFolder_;
    std::unique_ptr<TEditorConfig> settings_;
    std::unique_ptr<TDocument> doc_;
    TActions act_;
    QMenu* mnuRecent = nullptr;
    QAction* recentItems_[5] = {};

private:
    void CreateControls();
    void ApplyLayout(bool tall);
    void FitStatusPanels();
    void UpdateZoomItems();
    void ConnectViewCommands();

    // The views' gestures, in picture pixels, to the current tool.
    TPointer ToPicture(const TViewMouse& m, const TImageView& view) const;
    void imgScreenMouseDown(const TViewMouse& m);
    void imgScreenMouseMove(const TViewMouse& m);
    void imgScreenMouseUp(const TViewMouse& m);
    void imgTilesMouseDown(const TViewMouse& m);
    TTool& StageTool();
    void scrLevelChange();
    void AddNewEnemy();
    void ToggleGridlines();
    void ShowPlace(const TEditPlace& place);
    void DocumentChanged(TChanges what, const TEditPlace& where);

    // What the tools ask of the window.
    bool ConfirmEnemyDelete();
    void BringIntoPicker(uint8_t block);
    TToolHost toolHost_;

    std::unique_ptr<TMapTool> mapTool_;
    std::unique_ptr<TObjectTool> objectTool_;
    std::unique_ptr<TPickerTool> pickerTool_;
    QUndoGroup undoGroup_;
    TBitmap32 viewPicture_, pickerPicture_;
    int zoom_ = 2;
    bool tall_ = false;
    bool laidOut_ = false;
    std::vector<QAction*> romActions_;  // enabled only while a ROM is open
    QWidget* client_ = nullptr;
};

// The build-time switch that shows the Debug ROM Viewer's menu item.
extern const bool DebugBuild;
