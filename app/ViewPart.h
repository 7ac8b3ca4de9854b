#pragma once
// The main window's views: the stage view (one screen, or the whole stage in its grid), the world
// view, the block picker and their scroll bars, laid out at the chosen zoom; what they show, the status
// bar's panels, and moving between levels, stages and screens. Gestures on the views go out as
// signals; the edit commands act on them.

#include <QLabel>
#include <QObject>
#include <QScrollBar>
#include <QToolBar>

#include "app/EditorContext.h"
#include "app/ViewLayout.h"
#include "render/map_views.h"
#include "widgets/ImageView.h"

class TStartPage;

class TViewPart : public QObject {
    Q_OBJECT
public:
    explicit TViewPart(TEditorContext& context);

    // The controls in the window's client area (before the menus exist).
    void CreateControls();
    // The page shown while no ROM is open (once the settings are read).
    void CreateStartPage();
    void ConnectCommands();

    // ---- Layout and zoom ----
    void NormalLayout();
    void TallLayout();
    // Screen pixels per picture pixel in the views and the TSA editor's sheet, 1 to 4.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    // Whether the window at that zoom fits the screen's available area.
    bool ZoomFits(int zoom) const;
    QSize WindowSizeAt(int zoom) const;
    // The one-screen layout at a zoom, as wide as the status bar's texts need.
    TViewLayout LayoutAt(int zoom, bool tall) const;
    int StatusWidth() const;
    // The whole stage in a window that can be resized, or one screen in the classic fixed window.
    void SetWholeStage(bool whole);
    bool WholeStage() const { return c_.State.WholeStage; }
    // The window was resized (the whole-stage layout follows it).
    void WindowResized();
    void ShowGrid();
    void FitStatusPanels();
    void EnableEditing(bool on);

    // ---- Drawing ----
    uint8_t ShowMask() const;
    void DrawStageView();
    void DrawTilePicker();
    void DrawWorldView();
    void DrawWorldPicker();
    void RedrawView();
    void RedrawPicker();
    void RefreshGraphics();
    void RedrawTSASheet();
    // Cells of the stage's grid changed: they and every cell of a screen showing the same room are drawn
    // again (in the one-screen view, the screen when it shows one of them).
    void RedrawCells(const TCellRect& cells);
    // The selection, the floating paste and the screens sharing their rooms, over the picture.
    void ShowSelection();
    // Compare mode: cells of the stage's grid and object boxes (grid pixels) that differ on the stage
    // shown, outlined until cleared, and the blocks the picker marks as changed.
    void SetDifferences(std::vector<TCellRect> cells, std::vector<QRect> objects, const std::array<bool, 256>& blocks);
    void ClearDifferences();

    // ---- View state ----
    void ResetView();
    void ShowStageStatus();
    void ShowWorldStatus();
    void UpdateStageScrollRanges();
    void UpdatePickerRange();
    void UpdateWorldScrollRanges();
    // The mode panel: the editing mode, or "Block Editing" while the TSA editor is open.
    void ShowMode();
    // Page Up / Page Down with and without Shift; true when the key was handled.
    bool HandlePageKey(int key, Qt::KeyboardModifiers modifiers);
    void GoToStage(int stage);
    // Goes to a level, stage and screen (undo and redo show their edit).
    void ShowPlace(const TEditPlace& place);
    void BringIntoPicker(uint8_t block);
    // The picker's cells: six, or as many as the whole-stage view's height holds.
    int PickerCells() const;
    // The first visible block of the picker.
    int PickerFirst() const { return scrTiles->value(); }

    // A panel docked below the views takes this many pixels of the fixed window's height.
    void SetBottomPanel(int height);
    // A place the Problems panel went to, outlined until the stage changes; nullopt clears it.
    void SetHighlight(std::optional<QRect> stagePixels);
    // The data file's name in the status bar, whole where the window can widen for it.
    void ShowDataFile(const QString& path);
    // "Enemies 41/48" in the status bar.
    void ShowEnemyBudget();

    // The views' mouse positions in picture pixels.
    TPointer ToPicture(const TViewMouse& m, const TImageView& view) const;

    bool WorldView = false;
    int EnemyView = 0;

    QWidget* client = nullptr;
    QToolBar* tlbToolbar = nullptr;
    TImageView* imgScreen = nullptr;
    TImageView* imgTiles = nullptr;
    QScrollBar* scrLevel = nullptr;
    QScrollBar* scrLevelV = nullptr;
    QScrollBar* scrTiles = nullptr;
    QLabel* StatusPanels[3] = {};
    QLabel* lblEnemies = nullptr;
    TStartPage* StartPage = nullptr;  // while no ROM is open

signals:
    void screenPressed(const TPointer& p);
    void screenMoved(const TPointer& p);
    void screenReleased(const TPointer& p);
    void pickerPressed(const TPointer& p);
    // The level, stage or layout changed: what the edit commands hold for the old one goes.
    void placeChanged();

private:
    void ApplyLayout(bool tall);
    void UpdateZoomItems();
    void KeepOnScreen();
    void scrLevelChange();
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers, bool picker);
    void Hover(const TViewMouse& m);
    // The whole stage's picture: every screen at its place.
    void ComposeWholeStage();
    // Draws cells of the grid into the whole-stage picture (and the floating paste over them).
    void ComposeCells(const TCellRect& cells);
    QRect PixelsOf(const TCellRect& cells) const;
    TStageViewParams ViewParams() const;
    void ScrollToScreen(int screen);

    TEditorContext& c_;
    int zoom_ = 2;
    bool tall_ = false;
    bool laidOut_ = false;
    TBitmap32 viewPicture_, pickerPicture_;
    std::optional<TCellRect> floatDrawn_;  // where the floating paste was drawn last
    std::vector<TCellRect> differentCells_;
    std::vector<QRect> differentObjects_;
    std::optional<std::array<bool, 256>> changedBlocks_;
    std::optional<QRect> highlight_;
    int bottomPanel_ = 0;
    QString dataName_;
    int DataPanelWidth() const;
};
