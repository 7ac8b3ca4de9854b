#pragma once
// What the main window's parts share: the window, the settings and folders, the open document, the
// commands, and the editing state more than one part reads. The window owns it; each part gets it.

#include <QMainWindow>
#include <QPointer>
#include <QUndoGroup>
#include <memory>

#include "app/Actions.h"
#include "document/Document.h"
#include "files/paths.h"
#include "settings/classes_configuration.h"
#include "tools/Tool.h"

class TfrmHelp;
class TfrmTSA;

struct TEditorContext {
    QMainWindow* Window = nullptr;
    QString ProgramFolder;
    TAppPaths Paths;
    std::unique_ptr<TEditorConfig> Settings;
    std::unique_ptr<TDocument> Doc;
    QUndoGroup UndoGroup;
    TActions Act;
    std::vector<QAction*> RomActions;  // enabled only while a ROM is open
    TEditorState State;
    QPointer<TfrmTSA> TSAEditor;  // the modeless TSA editor while it is open
    QPointer<TfrmHelp> Help;      // the user guide's window, made when first opened

    QMenu* Recent = nullptr;
    QAction* RecentItems[5] = {};

    TROMData* Model() const { return Doc ? &Doc->Model() : nullptr; }
};

// The window's title: the program, the ROM's file name and a star while it has unsaved changes.
void RefreshTitle(TEditorContext& c);
void RefreshRecentMenu(TEditorContext& c);
void UpdateEmulatorMenuItem(TEditorContext& c);
void ReportSettingsNotSaved(TEditorContext& c);
// The commands that need an open ROM, on or off.
void EnableROMActions(TEditorContext& c, bool on);
