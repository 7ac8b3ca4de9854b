#pragma once
// The main window: the views (TEditorWindow) with the ROM's files on top (open, save, close, drops,
// recent files, backups before saving) and the commands that open the dialogs and tool windows.

#include "app/EditorWindow.h"

class TfrmEditorMain : public TEditorWindow {
    Q_OBJECT
public:
    // programFolder: where options.ini, Data/ and Backups/ live (the executable's folder).
    explicit TfrmEditorMain(const QString& programFolder, QWidget* parent = nullptr);

    void OpenROM(const QString& romPath, QString dataPath, bool autoCheck);
    bool CloseROM(bool appClosing);  // false when the user cancelled or a save failed
    void SaveROMCommand();
    // Files dropped on the window: the first opens as a ROM.
    bool DropFiles(const QList<QUrl>& urls);
    void LaunchEmulator();
    // What follows the Preferences' OK.
    void AfterPreferences();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void ConnectFileCommands();      // Open ROM, Save, Close, Recent, Backup Manager, Distribute Hack, emulator
    void ConnectGraphicsCommands();  // TSA Editor, Palette Editor, Solidity Editor, Level Settings
    void ConnectInfoCommands();      // Preferences, Go To Stage, Level Map, File Properties, Keyboard Layout, About, Debug ROM Viewer
    void OpenROMCommand();
    void OpenRecent(int slot);
    void OpenTSAEditor();
    // Asks whether to save a modified ROM first; false when the user cancels or the save fails.
    bool SaveChangesFirst(TButtons buttons);
    // The chosen palette file, else (reported when it cannot be read) the built-in colours.
    bool LoadPalette(TROMData& model);
};
