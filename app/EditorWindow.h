#pragma once
// What the main window's views show and how they are edited: drawing, the stage, screen and world-map
// selection, the editing modes, and the views' gestures routed to the current tool. The frame below
// holds the controls; the ROM's files and the dialog commands come on top (frm_EditorMain).

#include "app/EditorFrame.h"
#include "tools/MapTool.h"
#include "tools/ObjectTool.h"
#include "tools/PickerTool.h"

class TEditorWindow : public TEditorFrame {
    Q_OBJECT
public:
    // programFolder: where options.ini, Data/ and Backups/ live (the executable's folder).
    explicit TEditorWindow(const QString& programFolder, QWidget* parent = nullptr);
    ~TEditorWindow() override;

    // ---- Drawing ----
    void DrawStageView();
    void DrawTilePicker();
    void DrawWorldView();
    void DrawWorldPicker();
    void RedrawView();
    void RedrawPicker();
    void RefreshGraphics();
    void RedrawTSASheet();

    // ---- View state ----
    void ResetView();
    void ShowStageStatus();
    void UpdateStageScrollRanges();
    void UpdatePickerRange();
    void ShowWorldStatus();
    void UpdateWorldScrollRanges();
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
    void CloseTSAEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void SetDocument(std::unique_ptr<TDocument> doc);
    // No document: the TSA editor closes, the history goes.
    void DiscardModel();

private:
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
    TBitmap32 viewPicture_, pickerPicture_;
};

// The build-time switch that shows the Debug ROM Viewer's menu item.
extern const bool DebugBuild;
