#pragma once
// The main window, composed of parts that each own one concern: the views (TViewPart), the edit
// commands (TEditCommands), the file commands (TFileCommands), the dialog commands (TDialogCommands)
// compare mode (TCompareCommands) and the Problems panel (TProblemsPart).
// The window holds what they share (TEditorContext), the menus and the toolbar, and takes the window
// system's events: closing, drops, Page Up and Page Down before any control.

#include <QMainWindow>
#include <memory>

#include "app/CompareCommands.h"
#include "app/DialogCommands.h"
#include "app/EditCommands.h"
#include "app/EditorContext.h"
#include "app/FileCommands.h"
#include "app/ProblemsPanel.h"
#include "app/ViewPart.h"

class TfrmEditorMain : public QMainWindow {
    Q_OBJECT
    // First: the references below are bound to them.
    TEditorContext c_;
    std::unique_ptr<TViewPart> view_;
    std::unique_ptr<TEditCommands> edits_;
    std::unique_ptr<TFileCommands> files_;
    std::unique_ptr<TDialogCommands> dialogs_;
    std::unique_ptr<TCompareCommands> compare_;
    std::unique_ptr<TProblemsPart> problems_;

public:
    // programFolder: the executable's folder; it decides the layout (files/paths.h).
    explicit TfrmEditorMain(const QString& programFolder, QWidget* parent = nullptr);
    ~TfrmEditorMain() override;

    // ---- The parts ----
    TViewPart& View() { return *view_; }
    TEditCommands& Edits() { return *edits_; }
    TFileCommands& Files() { return *files_; }
    TDialogCommands& Dialogs() { return *dialogs_; }
    TCompareCommands& Compare() { return *compare_; }
    TProblemsPart& Problems() { return *problems_; }

    // ---- The program-wide references ----
    TDocument* Document() const { return c_.Doc.get(); }
    TROMData* Model() const { return c_.Model(); }
    QUndoStack& UndoStack() { return c_.Doc->UndoStack(); }
    TEditorConfig& Settings() const { return *c_.Settings; }
    QString ProgramFolder() const { return c_.ProgramFolder; }
    const TAppPaths& Paths() const { return c_.Paths; }
    const TActions& Actions() const { return c_.Act; }

    // ---- What the parts do, by the names the window's commands have always had ----
    void OpenROM(const QString& romPath, const QString& dataPath, bool autoCheck) { files_->OpenROM(romPath, dataPath, autoCheck); }
    bool CloseROM(bool appClosing) { return files_->CloseROM(appClosing); }
    void SaveROMCommand() { files_->SaveROMCommand(); }
    bool DropFiles(const QList<QUrl>& urls) { return files_->DropFiles(urls); }
    void LaunchEmulator() { files_->LaunchEmulator(); }
    void AfterPreferences() { dialogs_->AfterPreferences(); }
    void RefreshTitle() { ::RefreshTitle(c_); }
    void UpdateEmulatorMenuItem() { ::UpdateEmulatorMenuItem(c_); }
    bool HandlePageKey(int key, Qt::KeyboardModifiers modifiers) { return view_->HandlePageKey(key, modifiers); }
    void GoToStage(int stage) { view_->GoToStage(stage); }
    void RefreshGraphics() { view_->RefreshGraphics(); }
    void RedrawView() { view_->RedrawView(); }
    uint8_t ShowMask() const { return view_->ShowMask(); }
    void SetMapEditingMode() { edits_->SetMapEditingMode(); }
    void SetObjectEditingMode() { edits_->SetObjectEditingMode(); }
    int Zoom() const { return view_->Zoom(); }
    void SetZoom(int zoom) { view_->SetZoom(zoom); }
    bool ZoomFits(int zoom) const { return view_->ZoomFits(zoom); }
    QSize WindowSizeAt(int zoom) const { return view_->WindowSizeAt(zoom); }
    void TallLayout() { view_->TallLayout(); }
    // The start page's demo ROM: the program's own, or the user's copy of it when the program's is read-only.
    void OpenDemo();
    // View > Theme: "System", "Light" or "Dark", kept in the settings.
    void SetTheme(const QString& name);

    // Controls and state, public for the tests.
    TImageView*& imgScreen;
    TImageView*& imgTiles;
    QScrollBar*& scrLevel;
    QScrollBar*& scrLevelV;
    QScrollBar*& scrTiles;
    QToolBar*& tlbToolbar;
    QLabel* (&StatusPanels)[3];
    TEditorState& State;
    bool& WorldView;
    int& EnemyView;
    QPointer<TfrmTSA>& TSAEditor;

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// The build-time switch that shows the Debug ROM Viewer's menu item.
extern const bool DebugBuild;
