// Opening, saving and closing the ROM, and the window's title and recent-files menu.

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <ctime>

#include "app/frm_EditorMain.h"
#include "dialogs/frm_TSAEditor.h"
#include "files/backup.h"
#include "files/detect.h"
#include "rom/Errors.h"
#include "widgets/UiCommon.h"

// Builds the title from the application name. With a document open it adds the ROM's file name
// without its folder, and " *" while there are unsaved changes. For example, roms/game.nes gives
// "<title> - [game.nes] *".
void TfrmEditorMain::RefreshTitle() {
    QString caption = ApplicationTitle;
    if (doc_) {
        caption += " - [" + QFileInfo(Q(Model()->ROMFileName())).fileName() + "]";
        if (Model()->Modified()) caption += " *";
    }
    setWindowTitle(caption);
}

void TfrmEditorMain::RefreshRecentMenu() {
    // The Recent submenu is hidden while no recent files are stored.
    mnuRecent->menuAction()->setVisible(settings_->RecentFileCount() != 0);
    const QFontMetrics fm(mnuRecent->font());
    // For each of the five slots, an empty path hides the slot. The shown text is cut in the
    // middle to fit 500 pixels, while the data keeps the full path.
    for (int i = 0; i < 5; ++i) {
        const QString path = Q(settings_->RecentFile(i));
        recentItems_[i]->setVisible(!path.isEmpty());
        recentItems_[i]->setText(fm.elidedText(path, Qt::ElideMiddle, 500));
        recentItems_[i]->setData(path);
    }
}

void TfrmEditorMain::OpenRecent(int slot) {
    // Opens the recent file with the stored data file path and auto-check setting, the same way a
    // drop does.
    OpenROM(Q(settings_->RecentFile(slot)), Q(settings_->DataFilePath()), settings_->AutoCheck());
}

void TfrmEditorMain::CloseTSAEditor() {
    if (TSAEditor) {
        TSAEditor->close();
        // Deleting through the guarded pointer lets it turn null, so a later check of TSAEditor
        // sees no editor.
        delete TSAEditor.data();
    }
    State.TSATile = -1;
}

// Closes the TSA editor before the document is dropped, then resets the tile and drag state.
void TfrmEditorMain::DiscardModel() {
    CloseTSAEditor();
    SetDocument(nullptr);
    State.TSATile = -1;
    State.DragIndex = -1;
    State.DragKind = TDragKind::None;
}

// Returns without a message if romPath is not a file. With autoCheck on, a data file found in the
// data folder replaces dataPath. An empty result keeps the given path, and a detection error is
// shown and ends the open.
void TfrmEditorMain::OpenROM(const QString& romPath, QString dataPath, bool autoCheck) {
    if (!QFileInfo(romPath).isFile()) return;
    if (autoCheck) {
        std::string detected;
        try {
            detected = DetectDataFile(Std(romPath), Std(DataFolder()));
        } catch (const EditorError& e) {
            TPrompter::Current().Error(this, Q(e.what()));
            return;
        }
        if (!detected.empty()) dataPath = DataFolder() + "/" + Q(detected);
    }
    // After detection, a data path that is not a file also ends the open silently.
    if (!QFileInfo(dataPath).isFile()) return;

    // Unsaved changes are never dropped without a question.
    if (!SaveChangesFirst(TButtons::YesNoCancel)) return;
    // The old document is discarded only after the user has agreed to drop or save its changes.
    DiscardModel();
    WorldView = false;

    // The ROM is added to the recent list before it is loaded, so a ROM that then fails to load
    // still appears there.
    settings_->AddRecentFile(Std(romPath));
    RefreshRecentMenu();

    // Returns the window to its no-document state after a failed load.
    auto noROM = [this] {
        DiscardModel();
        RefreshTitle();
        EnableEditing(false);
    };
    std::unique_ptr<TROMData> model;
    try {
        model = std::make_unique<TROMData>(Std(romPath), Std(dataPath), Std(DataFolder()));
    } catch (const EditorError&) {
        noROM();
        // The cleanup runs first, then the error is rethrown for the caller to report.
        throw;
    }
    if (!model->IsValidROM()) {
        // A mapper warning of 0 refuses the ROM and 1 asks the user. Any other value opens the ROM
        // without asking.
        const int reaction = settings_->MapperWarnings();
        if (reaction == 0) {
            TPrompter::Current().Message(this, "This is not a Teenage Mutant Ninja Turtles ROM.");
            noROM();
            return;
        }
        if (reaction == 1 &&
            TPrompter::Current().Ask(this, TPromptKind::Confirmation, ApplicationTitle,
                                     "The memory mapper of this ROM does not match the specifications of valid Teenage Mutant Ninja "
                                     "Turtles ROMs. Do you wish to continue?",
                                     TButtons::YesNo) != TAnswer::Yes) {
            noROM();
            return;
        }
    }
    try {
        const QString palette = Q(settings_->PalettePath());
        // Uses the palette file from the settings if it exists, otherwise the default palette, and
        // then starts at level 0.
        if (QFileInfo(palette).isFile())
            model->LoadPaletteFile(Std(palette));
        else
            model->LoadDefaultPalette();
        model->SetLevel(0);
    } catch (const EditorError&) {
        noROM();
        throw;
    }
    SetDocument(std::make_unique<TDocument>(std::move(model)));
    // Status panel 2 shows the data file's name, with the full path in its tooltip.
    StatusPanels[2]->setText(QFileInfo(dataPath).fileName());
    StatusPanels[2]->setToolTip(dataPath);
    EnableEditing(true);
    SetMapEditingMode();
    UpdateEmulatorMenuItem();
    ResetView();
    RefreshTitle();
    State.TSATile = -1;
}

// Returns true when the caller may go on. An edit still open is committed first so that it counts
// as a change. No keeps going without saving, Cancel stops, and a failed save stops.
bool TfrmEditorMain::SaveChangesFirst(TButtons buttons) {
    if (!doc_) return true;
    doc_->CommitOpenEdit();
    if (!Model()->Modified()) return true;
    const TAnswer a = TPrompter::Current().Ask(this, TPromptKind::Confirmation, QString(), "This ROM has some changes. Do you wish to save?", buttons);
    if (a == TAnswer::Cancel) return false;
    if (a == TAnswer::Yes && !doc_->Save()) {
        // A failed save keeps the ROM open, so nothing is lost.
        TPrompter::Current().Message(this, Q(Model()->SaveError()));
        RefreshTitle();
        return false;
    }
    return true;
}

void TfrmEditorMain::ReportSettingsNotSaved() {
    TPrompter::Current().Error(this, "The settings cannot be saved to \"" + Q(settings_->SettingsFileName()) +
                                         "\". Changes to them last until Quillborn closes.");
}

// Settings are saved first, even when no ROM is open. While the application is closing the
// question offers no Cancel, but a failed save still returns false.
bool TfrmEditorMain::CloseROM(bool appClosing) {
    if (settings_->Modified() && !settings_->SaveSettings()) ReportSettingsNotSaved();
    if (!doc_) return true;
    if (!SaveChangesFirst(appClosing ? TButtons::YesNo : TButtons::YesNoCancel)) return false;
    DiscardModel();
    RefreshTitle();
    // When the application is closing, editing is not disabled, since the window is going away.
    if (!appClosing) EnableEditing(false);
    return true;
}

void TfrmEditorMain::SaveROMCommand() {
    if (!doc_) return;
    doc_->CommitOpenEdit();
    // With backups on, a failed backup stops the save, so the ROM is never written without its
    // backup.
    if (settings_->Backup()) {
        std::string error;
        if (!BackupROM(Model()->ROMFileName(), Std(programFolder_ + "/Backups"), std::time(nullptr), error)) {
            TPrompter::Current().Message(this, "The backup could not be made: " + Q(error) + "\nThe ROM was not saved.");
            return;
        }
    }
    if (doc_->Save())
        TPrompter::Current().Message(this, "Changes saved.");
    else
        TPrompter::Current().Message(this, Q(Model()->SaveError()));
    RefreshTitle();
}

void TfrmEditorMain::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window open, for example after a failed save.
    if (!CloseROM(true)) {
        e->ignore();
        return;
    }
    // The settings are checked again once the document is closed.
    if (settings_->Modified() && !settings_->SaveSettings()) ReportSettingsNotSaved();
    e->accept();
}

void TfrmEditorMain::dragEnterEvent(QDragEnterEvent* e) {
    // Drags of files are accepted only while no modal dialog is open, the same rule DropFiles
    // applies.
    if (e->mimeData()->hasUrls() && QApplication::activeModalWidget() == nullptr) e->acceptProposedAction();
}

void TfrmEditorMain::dropEvent(QDropEvent* e) {
    if (DropFiles(e->mimeData()->urls())) e->acceptProposedAction();
}

// Returns whether the drop was taken; only the first URL is opened, through OpenROM's usual
// checks.
bool TfrmEditorMain::DropFiles(const QList<QUrl>& urls) {
    // Only the first file opens; while a dialog is open the window takes no drops.
    if (urls.isEmpty() || QApplication::activeModalWidget() != nullptr) return false;
    OpenROM(urls.first().toLocalFile(), Q(settings_->DataFilePath()), settings_->AutoCheck());
    return true;
}
