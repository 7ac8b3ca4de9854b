#pragma once
// The main window's file commands: opening a ROM (any way: the open dialog, recent files, drops, the
// command line), saving with its backup, closing with the question about unsaved changes, and the
// commands that need the ROM's file: backups, hack distribution, the emulator. They keep the ROM safe
// from losses: the recovery journal (offered for restore when a ROM opens, removed when its edits are
// saved or given up), the watch on the files that reloads the ROM when another program changes it, and
// the question before a save overwrites such a change.

#include <QObject>
#include <QTimer>
#include <QUrl>

#include "app/DiskWatch.h"
#include "app/EditCommands.h"
#include "app/EditorContext.h"
#include "app/ViewPart.h"
#include "widgets/Prompt.h"

class TFileCommands : public QObject {
    Q_OBJECT
public:
    TFileCommands(TEditorContext& context, TViewPart& view, TEditCommands& edits);
    void ConnectCommands();

    void OpenROM(const QString& romPath, QString dataPath, bool autoCheck);
    bool CloseROM(bool appClosing);  // false when the user cancelled or a save failed
    void SaveROMCommand();
    bool DropFiles(const QList<QUrl>& urls);
    void LaunchEmulator();
    // The chosen palette file, else (reported when it cannot be read) the built-in colours.
    bool LoadPalette(TROMData& model);
    // Asks whether to save a modified ROM first; false when the user cancels or the save fails.
    bool SaveChangesFirst(TButtons buttons);
    // Opens or closes the document (nullptr): the views, the tools, the history, the journal and the
    // watch on its files follow.
    void SetDocument(std::unique_ptr<TDocument> doc);
    // The ROM of a recent-files slot, with the data file of the settings (or the one detected).
    void OpenRecent(int slot);

    // ---- The ROM on disk ----
    // The watched files changed: a changed ROM or data file is reloaded in place when nothing is unsaved;
    // with unsaved edits the user chooses. Put off while a dialog is open or a gesture goes on.
    void DiskChanged();
    // Reads the open ROM and its data file again, keeping the level, stage, screen and mode shown; the
    // undo history starts anew. False, with the reason shown, when they cannot be read.
    bool Reload();
    TDiskWatch& Watch() { return watch_; }

signals:
    // After a document came or went.
    void documentChanged();

private:
    void OpenROMCommand();
    // The document's edits were saved or given up: its journal goes with it.
    void EndDocument();
    // A journal left by a session that ended without saving: restored, kept aside or removed.
    void OfferRestore();
    TSaveTarget AskOverwrite(const std::string& why);
    void Say(const QString& text);

    TEditorContext& c_;
    TViewPart& view_;
    TEditCommands& edits_;
    TDiskWatch watch_;
    TFileStamp data_;      // the data file as the document read it
    TFileStamp declined_;  // a change of the ROM on disk that the user kept the edits over
    bool checking_ = false;
    QTimer retry_;
};
