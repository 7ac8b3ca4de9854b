#pragma once
// The main window: the settings, the open document, its views and commands. Gestures on the views go
// to the current tool; dialogs get the document and the settings and leave the edit to their caller.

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

class TfrmEditorMain : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where options.ini, Data/ and Backups/ live (the executable's folder).
    explicit TfrmEditorMain(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmEditorMain() override;

    // ---- The program-wide references ----
    TDocument* Document() const { return doc_.get(); }
    TROMData* Model() const { return doc_ ? &doc_->Model() : nullptr; }
    QUndoStack& UndoStack() { return doc_->UndoStack(); }
    TEditorConfig& Settings() const { return *settings_; }
    QString ProgramFolder() const { return programFolder_; }
    QString DataFolder() const { return programFolder_ + "/Data"; }
    const TActions& Actions() const { return act_; }

    // ---- ROM handling (app/rom_handling.cpp) ----
    void OpenROM(const QString& romPath, QString dataPath, bool autoCheck);
    bool CloseROM(bool appClosing);  // false when the user cancelled or a save failed
    void SaveROMCommand();
    void RefreshTitle();
    void EnableEditing(bool on);
    void RefreshRecentMenu();
    void UpdateEmulatorMenuItem();
    // Files dropped on the window: the first opens as a ROM.
    bool DropFiles(const QList<QUrl>& urls);
    void LaunchEmulator();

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
    void NormalLayout();
    void TallLayout();
    void SetMapEditingMode();
    void SetObjectEditingMode();
    // Page Up / Page Down with and without Shift; true when the key was handled.
    bool HandlePageKey(int key, Qt::KeyboardModifiers modifiers);
    // What follows the Preferences' OK, and Go To Stage's.
    void AfterPreferences();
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
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Commands, menus and toolbar (app/menus.cpp).
    void CreateActions();
    void CreateMenus();
    void CreateToolbar();
    // The commands that open windows, one group per file (launchers_*.cpp).
    void ConnectFileCommands();      // Open ROM, Backup Manager, Distribute Hack, emulator
    void ConnectGraphicsCommands();  // TSA Editor, Palette Editor, Solidity Editor, Level Settings
    void ConnectInfoCommands();      // Preferences, Go To Stage, Level Map, File Properties, Keyboard Layout, About, Debug ROM Viewer
    void CreateControls();
    void ApplyLayout(int clientHeight, int viewHeight, int scrLevelTop);
    QAction* NewAction(QAction*& slot, const char* name, const QString& caption, const QString& hint, const QKeySequence& key, bool needsROM);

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
    void OpenROMCommand();
    void OpenRecent(int slot);
    void SetDocument(std::unique_ptr<TDocument> doc);
    void DiscardModel();
    void ReportSettingsNotSaved();
    // Asks whether to save a modified ROM first; false when the user cancels or the save fails.
    bool SaveChangesFirst(TButtons buttons);
    void ShowPlace(const TEditPlace& place);
    void DocumentChanged(TChanges what, const TEditPlace& where);

    // What the tools ask of the window.
    bool ConfirmEnemyDelete();
    void BringIntoPicker(uint8_t block);
    TToolHost toolHost_;

    QString programFolder_;
    std::unique_ptr<TEditorConfig> settings_;
    std::unique_ptr<TDocument> doc_;
    std::unique_ptr<TMapTool> mapTool_;
    std::unique_ptr<TObjectTool> objectTool_;
    std::unique_ptr<TPickerTool> pickerTool_;
    QUndoGroup undoGroup_;
    TActions act_;
    TBitmap32 viewPicture_, pickerPicture_;
    int clientHeight_ = 0;

    std::vector<QAction*> romActions_;  // enabled only while a ROM is open
    QMenu* mnuRecent = nullptr;
    QAction* recentItems_[5] = {};
    QActionGroup* modeGroup_ = nullptr;
    QActionGroup* viewGroup_ = nullptr;
    QWidget* client_ = nullptr;
};

// The build-time switch that shows the Debug ROM Viewer's menu item.
extern const bool DebugBuild;
