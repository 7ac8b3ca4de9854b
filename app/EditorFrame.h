#pragma once
// The main window's frame: the settings, the open document, the commands and menus, the picture views
// and scroll bars at the chosen zoom, the status bar and the title. What the views show and how they
// are edited comes on top of it (TEditorWindow); nothing here calls up into that.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScrollBar>
#include <QUndoGroup>
#include <memory>

#include "app/Actions.h"
#include "document/Document.h"
#include "settings/classes_configuration.h"
#include "widgets/ImageView.h"
#include "widgets/Prompt.h"

class QToolBar;
class TfrmTSA;

class TEditorFrame : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: the executable's folder; it decides the layout (files/paths.h).
    explicit TEditorFrame(const QString& programFolder, QWidget* parent = nullptr);
    ~TEditorFrame() override;

    // ---- The program-wide references ----
    TDocument* Document() const { return doc_.get(); }
    TROMData* Model() const { return doc_ ? &doc_->Model() : nullptr; }
    QUndoStack& UndoStack() { return doc_->UndoStack(); }
    TEditorConfig& Settings() const { return *settings_; }
    QString ProgramFolder() const { return programFolder_; }
    // Where options.ini, the backups and the Data folders are, in this layout.
    const TAppPaths& Paths() const { return paths_; }
    const TActions& Actions() const { return act_; }

    // ---- Title, menus and status ----
    void RefreshTitle();
    void EnableEditing(bool on);
    void RefreshRecentMenu();
    void UpdateEmulatorMenuItem();
    void ReportSettingsNotSaved();

    // ---- Layout and zoom ----
    void NormalLayout();
    void TallLayout();
    // Screen pixels per picture pixel in the views and the TSA editor's sheet, 1 to 4.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);
    // Whether the window at that zoom fits the screen's available area.
    bool ZoomFits(int zoom) const;
    QSize WindowSizeAt(int zoom) const;
    // The view's gridlines as the settings say, one screen pixel wide.
    void ShowGrid();

    QPointer<TfrmTSA> TSAEditor;  // the modeless TSA editor while it is open

    // Controls, public for the tests.
    TImageView* imgScreen;
    TImageView* imgTiles;
    QScrollBar* scrLevel;
    QScrollBar* scrLevelV;
    QScrollBar* scrTiles;
    QToolBar* tlbToolbar;
    QLabel* StatusPanels[3];

protected:
    QString programFolder_;
    TAppPaths paths_;
    std::unique_ptr<TEditorConfig> settings_;
    std::unique_ptr<TDocument> doc_;
    QUndoGroup undoGroup_;
    TActions act_;
    QMenu* mnuRecent = nullptr;
    QAction* recentItems_[5] = {};

private:
    void CreateControls();
    void ApplyLayout(bool tall);
    void FitStatusPanels();
    void UpdateZoomItems();

    int zoom_ = 2;
    bool tall_ = false;
    bool laidOut_ = false;
    std::vector<QAction*> romActions_;  // enabled only while a ROM is open
    QWidget* client_ = nullptr;
};
