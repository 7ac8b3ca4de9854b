/*
 * Carries out the ROM file commands: opening a ROM with its data file, saving with an optional
 * backup, closing, recent files, drops, backups, distribution and launching an emulator. Opening
 * and closing ask SaveChangesFirst before the open document is ended. SetDocument installs or
 * drops a document: it closes the TSA editor, joins the undo stack to the shared group, starts the
 * recovery journal and watches the ROM and data files on disk. Disk-watch notices and a one-second
 * single-shot retry timer both lead to DiskChanged. State shared with the window lives in the
 * editor context c_.
 */
#include "app/FileCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <ctime>

#include "dialogs/frm_BackupManagement.h"
#include "dialogs/frm_Distribution.h"
#include "dialogs/frm_OpenDialog.h"
#include "dialogs/frm_TSAEditor.h"
#include "files/backup.h"
#include "files/detect.h"
#include "files/emulator.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "widgets/UiCommon.h"

TFileCommands::TFileCommands(TEditorContext& context, TViewPart& view, TEditCommands& edits) : c_(context), view_(view), edits_(edits) {
    connect(&watch_, &TDiskWatch::changed, this, &TFileCommands::DiskChanged);
    // The retry fires once, one second after it is started, and calls DiskChanged again.
    retry_.setSingleShot(true);
    retry_.setInterval(1000);
    connect(&retry_, &QTimer::timeout, this, &TFileCommands::DiskChanged);
}

void TFileCommands::ConnectCommands() {
    const TActions& a = c_.Act;
    QWidget* w = c_.Window;
    connect(a.actOpenROM, &QAction::triggered, this, &TFileCommands::OpenROMCommand);
    connect(a.actSaveROM, &QAction::triggered, this, &TFileCommands::SaveROMCommand);
    connect(a.actCloseROM, &QAction::triggered, this, [this] { CloseROM(false); });
    // Each of the five recent-file items opens its own slot.
    for (int i = 0; i < 5; ++i) connect(c_.RecentItems[i], &QAction::triggered, this, [this, i] { OpenRecent(i); });
    connect(a.actBackupManager, &QAction::triggered, this, [this, w] {
        // The backup dialog opens with or without a ROM; Doc.get() is null when none is open.
        TfrmBackupManagement dialog(Q(c_.Paths.BackupFolder), c_.Doc.get(), w);
        dialog.exec();
        // A restore is an edit.
        RefreshTitle(c_);
    });
    connect(a.actDistribute, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        TfrmDistribution dialog(*c_.Doc, *c_.Settings, c_.ProgramFolder, w);
        dialog.exec();
        // Also after Cancel: a save made before a patch that failed has changed the title.
        RefreshTitle(c_);
    });
    connect(a.mnuLaunchAssociatedEmulator, &QAction::triggered, this, [this] {
        // The title is refreshed after a launch, since launching saves the ROM.
        LaunchEmulator();
        RefreshTitle(c_);
    });
}

void TFileCommands::OpenRecent(int slot) {
    // A recent ROM opens with the current data file path and the auto-check setting.
    OpenROM(Q(c_.Settings->RecentFile(slot)), Q(c_.Settings->DataFilePath()), c_.Settings->AutoCheck());
}

namespace {
// A missing file is passed over without a word; one that is there but no regular file (a folder, a
// FIFO, a device) is refused at once, with the reason.
bool Openable(QWidget* parent, const QString& path) {
    const std::string problem = NotARegularFile(Std(path));
    if (!problem.empty()) {
        TPrompter::Current().Error(parent, Q(problem));
        return false;
    }
    // A path that does not exist returns false without a message.
    return QFileInfo(path).isFile();
}
}  // namespace

bool TFileCommands::LoadPalette(TROMData& model) {
    const QString palette = Q(c_.Settings->PalettePath());
    // The built-in colours are loaded first, so the model has a palette even when the file is
    // missing. They are loaded again after a failed read, replacing whatever was partly read.
    model.LoadDefaultPalette();
    if (!Openable(c_.Window, palette)) return false;
    try {
        model.LoadPaletteFile(Std(palette));
    } catch (const EditorError& e) {
        TPrompter::Current().Error(c_.Window, Q(e.what()) + "\nThe built-in colours are used.");
        model.LoadDefaultPalette();
        return false;
    }
    return true;
}

void TFileCommands::SetDocument(std::unique_ptr<TDocument> doc) {
    // The TSA editor works on the document that goes.
    if (c_.TSAEditor) {
        c_.TSAEditor->close();
        delete c_.TSAEditor.data();
    }
    // TSATile -1 marks the TSA editor as closed for the window's mode panel.
    c_.State.TSATile = -1;
    c_.Doc = std::move(doc);
    edits_.DocumentChanged();
    // The pending retry and declined_ are cleared, since they belonged to the previous document.
    retry_.stop();
    declined_ = {};
    if (!c_.Doc) {
        // An empty list stops watching when no document is open.
        watch_.Watch({});
        emit documentChanged();
        return;
    }
    TDocument& d = *c_.Doc;
    c_.UndoGroup.addStack(&d.UndoStack());
    c_.UndoGroup.setActiveStack(&d.UndoStack());
    connect(&d.UndoStack(), &QUndoStack::indexChanged, this, [this] { RefreshTitle(c_); });
    d.KeepJournal(c_.Paths.RecoveryFolder);
    // A conflict found by the document itself is asked about the same way as one found by
    // SaveROMCommand.
    d.SetDiskConflictHandler([this](const std::string& why) { return AskOverwrite(why); });
    connect(&d, &TDocument::journalFailed, this, [this](const QString& why) {
        TPrompter::Current().Message(c_.Window, "The recovery journal cannot be written: " + why +
                                                    "\nEdits are not kept for recovery until the ROM is saved.");
    });
    // After the document's file is renamed, the recent list and the disk watch follow the new
    // names.
    connect(&d, &TDocument::fileRenamed, this, [this] {
        c_.Settings->AddRecentFile(c_.Doc->Model().ROMFileName(),
                                    QFileInfo(Q(c_.Doc->Model().DataFileName)).fileName().toStdString());
        RefreshRecentMenu(c_);
        watch_.Watch({Q(c_.Doc->Model().ROMFileName()), Q(c_.Doc->Model().DataFileName)});
        RefreshTitle(c_);
    });
    // The data file's stamp is taken as the document is installed, before watching starts.
    data_ = StampOfFile(d.Model().DataFileName);
    watch_.Watch({Q(d.Model().ROMFileName()), Q(d.Model().DataFileName)});
    emit documentChanged();
}

void TFileCommands::EndDocument() {
    if (c_.Doc) c_.Doc->EndJournal(false);
    SetDocument(nullptr);
}

void TFileCommands::OpenROM(const QString& romPath, QString dataPath, bool autoCheck) {
    QWidget* w = c_.Window;
    if (!Openable(w, romPath)) return;
    // Auto-check lets the ROM pick its data file; an empty result keeps the path given. A
    // detection error stops before the open ROM is touched.
    if (autoCheck) {
        std::string detected;
        try {
            detected = DetectDataFile(Std(romPath), c_.Paths.Data);
        } catch (const EditorError& e) {
            TPrompter::Current().Error(w, Q(e.what()));
            return;
        }
        if (!detected.empty()) dataPath = Q(c_.Paths.Data.DataFilePath(detected));
    }
    // A data file that is not there is said so, rather than the ROM silently staying closed.
    if (!QFileInfo::exists(dataPath)) {
        TPrompter::Current().Error(w, "The data file \"" + dataPath + "\" does not exist. Choose another in Open ROM or Preferences.");
        return;
    }
    if (!Openable(w, dataPath)) return;

    // Unsaved changes are never dropped without a question.
    if (!SaveChangesFirst(TButtons::YesNoCancel)) return;
    // EndDocument runs only after SaveChangesFirst agrees, so Cancel or a failed save leaves the
    // current ROM open.
    EndDocument();
    view_.WorldView = false;

    // The ROM joins the recent list before loading, so a ROM that then fails to load is still
    // listed.
    c_.Settings->AddRecentFile(Std(romPath), QFileInfo(dataPath).fileName().toStdString());
    RefreshRecentMenu(c_);

    // noROM leaves the window with no document and ROM actions and editing disabled. It runs on
    // each failure after the old document has ended.
    auto noROM = [this] {
        SetDocument(nullptr);
        RefreshTitle(c_);
        EnableROMActions(c_, false);
        view_.EnableEditing(false);
    };
    std::unique_ptr<TROMData> model;
    try {
        model = std::make_unique<TROMData>(Std(romPath), Std(dataPath), c_.Paths.Data.ProgramData());
    } catch (const EditorError&) {
        noROM();
        throw;
    }
    if (!model->IsValidROM()) {
        // Mapper warnings: 0 refuses the ROM, 1 asks, and any other value opens it without a word.
        const int reaction = c_.Settings->MapperWarnings();
        if (reaction == 0) {
            TPrompter::Current().Message(w, "This is not a Teenage Mutant Ninja Turtles ROM.");
            noROM();
            return;
        }
        if (reaction == 1 &&
            TPrompter::Current().Ask(w, TPromptKind::Confirmation, ApplicationTitle,
                                     "The memory mapper of this ROM does not match the specifications of valid Teenage Mutant Ninja "
                                     "Turtles ROMs. Do you wish to continue?",
                                     TButtons::YesNo) != TAnswer::Yes) {
            noROM();
            return;
        }
    }
    // A palette that fails to load does not stop opening; the built-in colours are used.
    LoadPalette(*model);
    std::unique_ptr<TDocument> doc;
    try {
        doc = std::make_unique<TDocument>(std::move(model));
        // SetLevel(0) is inside the try, so an error there also clears the window.
        doc->SetLevel(0);
    } catch (const EditorError&) {
        noROM();
        throw;
    }
    // The document is installed before the actions and view are enabled and reset. OfferRestore
    // comes last, once the ROM is fully shown.
    SetDocument(std::move(doc));
    EnableROMActions(c_, true);
    view_.EnableEditing(true);
    view_.ShowDataFile(dataPath);
    edits_.SetMapEditingMode();
    view_.ResetView();
    RefreshTitle(c_);
    c_.State.TSATile = -1;
    OfferRestore();
}

bool TFileCommands::SaveChangesFirst(TButtons buttons) {
    if (!c_.Doc) return true;
    // The open edit is committed first, so Modified counts it.
    c_.Doc->CommitOpenEdit();
    if (!c_.Doc->Model().Modified()) return true;
    const TAnswer a =
        TPrompter::Current().Ask(c_.Window, TPromptKind::Confirmation, QString(), "This ROM has some changes. Do you wish to save?", buttons);
    // Cancel stops the caller. No goes on without saving, and Yes goes on only if the save
    // succeeds.
    if (a == TAnswer::Cancel) return false;
    if (a == TAnswer::Yes && !c_.Doc->Save()) {
        // A failed save keeps the ROM open, so nothing is lost.
        TPrompter::Current().Message(c_.Window, Q(c_.Doc->SaveError()));
        RefreshTitle(c_);
        return false;
    }
    return true;
}

bool TFileCommands::CloseROM(bool appClosing) {
    // Settings are saved on every close, even with no ROM open.
    if (c_.Settings->Modified() && !c_.Settings->SaveSettings()) ReportSettingsNotSaved(c_);
    if (!c_.Doc) return true;
    // When the application is closing no Cancel is offered, and the window's actions are left as
    // they are.
    if (!SaveChangesFirst(appClosing ? TButtons::YesNo : TButtons::YesNoCancel)) return false;
    EndDocument();
    RefreshTitle(c_);
    if (!appClosing) {
        EnableROMActions(c_, false);
        view_.EnableEditing(false);
    }
    return true;
}

void TFileCommands::SaveROMCommand() {
    if (!c_.Doc) return;
    c_.Doc->CommitOpenEdit();
    // The question about a file changed on disk comes before the backup: a save called off leaves none,
    // one that overwrites keeps the other program's file in it, and one into another file needs none.
    if (const std::string why = c_.Doc->OverwriteConflict(); !why.empty()) {
        const TSaveTarget target = AskOverwrite(why);
        if (target.What == TSaveTarget::Cancel) {
            TPrompter::Current().Message(c_.Window, "The ROM was not saved: " + QFileInfo(Q(c_.Doc->Model().ROMFileName())).fileName() +
                                                        " " + Q(why) + ".");
            return;
        }
        if (target.What == TSaveTarget::Elsewhere) {
            TPrompter::Current().Message(c_.Window, c_.Doc->SaveAs(target.Path) ? QString("Changes saved.") : Q(c_.Doc->SaveError()));
            RefreshTitle(c_);
            return;
        }
    }
    // The backup is made only when the setting asks for it. A backup that fails stops the save.
    if (c_.Settings->Backup()) {
        std::string error;
        // The backup says what this save adds to it, so that a restore can be chosen by its edits.
        const TBackupNote note{c_.Doc->Model().ROMFileName(), SummarizeEdits(c_.Doc->EditsSinceSave())};
        if (!BackupROM(c_.Doc->Model().ROMFileName(), c_.Paths.BackupFolder, std::time(nullptr), error, &note)) {
            TPrompter::Current().Message(c_.Window, "The backup could not be made: " + Q(error) + "\nThe ROM was not saved.");
            return;
        }
    }
    // Overwrite is passed because any conflict has already been answered above.
    if (c_.Doc->Save(TDocument::TDiskCheck::Overwrite))
        TPrompter::Current().Message(c_.Window, "Changes saved.");
    else
        TPrompter::Current().Message(c_.Window, Q(c_.Doc->SaveError()));
    RefreshTitle(c_);
}

bool TFileCommands::DropFiles(const QList<QUrl>& urls) {
    // Only the first file opens; while a dialog is open the window takes no drops.
    if (urls.isEmpty() || QApplication::activeModalWidget() != nullptr) return false;
    OpenROM(urls.first().toLocalFile(), Q(c_.Settings->DataFilePath()), c_.Settings->AutoCheck());
    return true;
}

void TFileCommands::OpenROMCommand() {
    TfrmOpenDialog dialog(*c_.Settings, c_.ProgramFolder, c_.Window);
    const QString recent = Q(c_.Settings->RecentFile(0));
    // The dialog starts in the folder of the most recent ROM, if there is one.
    if (!recent.isEmpty()) dialog.StartFolder = QFileInfo(recent).absolutePath();
    dialog.exec();
    // An empty or missing path from the dialog opens nothing.
    if (!dialog.ROMPath.isEmpty() && QFileInfo(dialog.ROMPath).isFile()) OpenROM(dialog.ROMPath, dialog.DataFilePath, dialog.AutoCheckROMType);
}

void TFileCommands::LaunchEmulator() {
    TPrompter& prompt = TPrompter::Current();
    QWidget* w = c_.Window;
    if (!c_.Doc) {
        prompt.Message(w, "Please load the ROM first.");
        return;
    }
    const QString emulator = Q(c_.Settings->EmulatorPath());
    if (emulator.isEmpty() || !QFileInfo(emulator).isFile()) {
        prompt.Message(w, "There is no emulator associated, or the emulator cannot be found.");
        return;
    }
    // The warning is shown only when the setting asks for it; declining it saves and launches
    // nothing.
    if (c_.Settings->EmuDisplaySaveWarning() &&
        prompt.Ask(w, TPromptKind::Warning, QString(),
                   "Warning: This will save all currently made changes to the ROM. Do you wish to proceed?\n\n"
                   "Please note, this warning can be disabled in the Preferences dialog.",
                   TButtons::YesNo) != TAnswer::Yes)
        return;
    // The emulator never runs on a ROM that could not be saved.
    if (!c_.Doc->Save()) {
        prompt.Message(w, Q(c_.Doc->SaveError()) + "\nThe emulator was not started.");
        return;
    }
    const auto args = EmulatorArguments(c_.Settings->EmuFileSettings(), c_.Doc->Model().ROMFileName());
    // When no arguments can be formed, nothing is launched.
    if (!args) return;
    QStringList arguments;
    for (const std::string& a : *args) arguments << Q(a);
    // The working folder stays the editor's.
    if (!QProcess::startDetached(emulator, arguments)) prompt.Message(w, "The emulator \"" + emulator + "\" could not be started.");
}
