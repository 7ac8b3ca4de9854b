#pragma once
// The main window's file commands: opening a ROM (any way: the open dialog, recent files, drops, the
// command line), saving with its backup, closing with the question about unsaved changes, and the
// commands that need the ROM's file: backups, hack distribution, the emulator.

#include <QObject>
#include <QUrl>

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
    // Opens or closes the document (nullptr): the views, the tools and the history follow.
    void SetDocument(std::unique_ptr<TDocument> doc);
    // The ROM of a recent-files slot, with the data file of the settings (or the one detected).
    void OpenRecent(int slot);

signals:
    // After a document came or went.
    void documentChanged();

private:
    void OpenROMCommand();

    TEditorContext& c_;
    TViewPart& view_;
    TEditCommands& edits_;
};
