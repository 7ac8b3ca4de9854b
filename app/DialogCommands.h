#pragma once
// The main window's dialog commands: the TSA editor, the palette and solidity editors and Level
// Settings (whose OK is one undo step each), and Preferences, Go To Stage, Level Map, File Properties,
// Keyboard Layout, the user guide, About and the Debug ROM Viewer.

#include <QObject>

#include "app/EditorContext.h"
#include "app/FileCommands.h"
#include "app/ViewPart.h"

class TfrmPaletteEditor;
class TfrmSolidityEditor;
class TfrmLevelSettings;

class TDialogCommands : public QObject {
    Q_OBJECT
public:
    TDialogCommands(TEditorContext& context, TViewPart& view, TFileCommands& files);
    void ConnectCommands();

    void OpenTSAEditor();
    // What follows the dialogs' OK or Cancel: the edit itself, inside one undo step.
    void PaletteEditorClosed(const TfrmPaletteEditor& dialog, bool ok);
    void SolidityEditorClosed(const TfrmSolidityEditor& dialog, bool ok);
    void LevelSettingsClosed(TfrmLevelSettings& dialog, bool ok);
    // What follows the Preferences' OK.
    void AfterPreferences();
    // The user guide's window at a page ("index.md", "saving.md#backups"), made on first use.
    void OpenGuide(const QString& page);
    // The project's home when the settings name one, else the guide's start page.
    void OpenHomepage();

private:
    TEditorContext& c_;
    TViewPart& view_;
    TFileCommands& files_;
};
