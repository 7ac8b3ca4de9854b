#include "app/frm_EditorMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <ctime>

#include "app/launchers.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_BackupManagement.h"
#include "dialogs/frm_DebugROMViewer.h"
#include "dialogs/frm_Distribution.h"
#include "dialogs/frm_FileProperties.h"
#include "dialogs/frm_GoToLevel.h"
#include "dialogs/frm_KeyboardLayouts.h"
#include "dialogs/frm_LevelMap.h"
#include "dialogs/frm_LevelSettings.h"
#include "dialogs/frm_OpenDialog.h"
#include "dialogs/frm_PaletteEditor.h"
#include "dialogs/frm_Preferences.h"
#include "dialogs/frm_SolidityEditor.h"
#include "dialogs/frm_TSAEditor.h"
#include "files/backup.h"
#include "files/detect.h"
#include "files/emulator.h"
#include "model/IniFile.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "widgets/UiCommon.h"

TfrmEditorMain::TfrmEditorMain(const QString& programFolder, QWidget* parent) : TEditorWindow(programFolder, parent) {
    ConnectFileCommands();
    ConnectGraphicsCommands();
    ConnectInfoCommands();
}

// ---------------------------------------------------------------- opening, saving, closing

void TfrmEditorMain::OpenRecent(int slot) {
    OpenROM(Q(settings_->RecentFile(slot)), Q(settings_->DataFilePath()), settings_->AutoCheck());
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
    return QFileInfo(path).isFile();
}
}  // namespace

bool TfrmEditorMain::LoadPalette(TROMData& model) {
    const QString palette = Q(settings_->PalettePath());
    model.LoadDefaultPalette();
    if (!Openable(this, palette)) return false;
    try {
        model.LoadPaletteFile(Std(palette));
    } catch (const EditorError& e) {
        TPrompter::Current().Error(this, Q(e.what()) + "\nThe built-in colours are used.");
        model.LoadDefaultPalette();
        return false;
    }
    return true;
}

void TfrmEditorMain::OpenROM(const QString& romPath, QString dataPath, bool autoCheck) {
    if (!Openable(this, romPath)) return;
    if (autoCheck) {
        std::string detected;
        try {
            detected = DetectDataFile(Std(romPath), paths_.Data);
        } catch (const EditorError& e) {
            TPrompter::Current().Error(this, Q(e.what()));
            return;
        }
        if (!detected.empty()) dataPath = Q(paths_.Data.DataFilePath(detected));
    }
    if (!Openable(this, dataPath)) return;

    // Unsaved changes are never dropped without a question.
    if (!SaveChangesFirst(TButtons::YesNoCancel)) return;
    DiscardModel();
    WorldView = false;

    settings_->AddRecentFile(Std(romPath));
    RefreshRecentMenu();

    auto noROM = [this] {
        DiscardModel();
        RefreshTitle();
        EnableEditing(false);
    };
    std::unique_ptr<TROMData> model;
    try {
        model = std::make_unique<TROMData>(Std(romPath), Std(dataPath), paths_.Data.ProgramData());
    } catch (const EditorError&) {
        noROM();
        throw;
    }
    if (!model->IsValidROM()) {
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
    LoadPalette(*model);
    std::unique_ptr<TDocument> doc;
    try {
        doc = std::make_unique<TDocument>(std::move(model));
        doc->SetLevel(0);
    } catch (const EditorError&) {
        noROM();
        throw;
    }
    SetDocument(std::move(doc));
    EnableEditing(true);
    // A name too long even for the widened panel keeps both its ends; the tooltip has the whole path.
    QLabel* panel = StatusPanels[2];
    panel->setText(panel->fontMetrics().elidedText(QFileInfo(dataPath).fileName(), Qt::ElideMiddle, panel->contentsRect().width() - 4));
    panel->setToolTip(dataPath);
    SetMapEditingMode();
    UpdateEmulatorMenuItem();
    ResetView();
    RefreshTitle();
    State.TSATile = -1;
}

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

bool TfrmEditorMain::CloseROM(bool appClosing) {
    if (settings_->Modified() && !settings_->SaveSettings()) ReportSettingsNotSaved();
    if (!doc_) return true;
    if (!SaveChangesFirst(appClosing ? TButtons::YesNo : TButtons::YesNoCancel)) return false;
    DiscardModel();
    RefreshTitle();
    if (!appClosing) EnableEditing(false);
    return true;
}

void TfrmEditorMain::SaveROMCommand() {
    if (!doc_) return;
    doc_->CommitOpenEdit();
    if (settings_->Backup()) {
        std::string error;
        if (!BackupROM(Model()->ROMFileName(), paths_.BackupFolder, std::time(nullptr), error)) {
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
    if (!CloseROM(true)) {
        e->ignore();
        return;
    }
    if (settings_->Modified() && !settings_->SaveSettings()) ReportSettingsNotSaved();
    e->accept();
}

void TfrmEditorMain::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && QApplication::activeModalWidget() == nullptr) e->acceptProposedAction();
}

void TfrmEditorMain::dropEvent(QDropEvent* e) {
    if (DropFiles(e->mimeData()->urls())) e->acceptProposedAction();
}

bool TfrmEditorMain::DropFiles(const QList<QUrl>& urls) {
    // Only the first file opens; while a dialog is open the window takes no drops.
    if (urls.isEmpty() || QApplication::activeModalWidget() != nullptr) return false;
    OpenROM(urls.first().toLocalFile(), Q(settings_->DataFilePath()), settings_->AutoCheck());
    return true;
}

// ---------------------------------------------------------------- file commands

void TfrmEditorMain::ConnectFileCommands() {
    connect(act_.actOpenROM, &QAction::triggered, this, &TfrmEditorMain::OpenROMCommand);
    connect(act_.actSaveROM, &QAction::triggered, this, &TfrmEditorMain::SaveROMCommand);
    connect(act_.actCloseROM, &QAction::triggered, this, [this] { CloseROM(false); });
    for (int i = 0; i < 5; ++i) connect(recentItems_[i], &QAction::triggered, this, [this, i] { OpenRecent(i); });
    connect(act_.actBackupManager, &QAction::triggered, this, [this] {
        TfrmBackupManagement dialog(Q(paths_.BackupFolder), this);
        dialog.exec();
    });
    connect(act_.actDistribute, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmDistribution dialog(*doc_, *settings_, programFolder_, this);
        dialog.exec();
        // Also after Cancel: a save made before a patch that failed has changed the title.
        RefreshTitle();
    });
    connect(act_.mnuLaunchAssociatedEmulator, &QAction::triggered, this, [this] {
        LaunchEmulator();
        RefreshTitle();
    });
}

void TfrmEditorMain::OpenROMCommand() {
    TfrmOpenDialog dialog(*settings_, programFolder_, this);
    const QString recent = Q(settings_->RecentFile(0));
    if (!recent.isEmpty()) dialog.StartFolder = QFileInfo(recent).absolutePath();
    dialog.exec();
    if (!dialog.ROMPath.isEmpty() && QFileInfo(dialog.ROMPath).isFile()) OpenROM(dialog.ROMPath, dialog.DataFilePath, dialog.AutoCheckROMType);
}

void TfrmEditorMain::LaunchEmulator() {
    TPrompter& prompt = TPrompter::Current();
    if (!doc_) {
        prompt.Message(this, "Please load the ROM first.");
        return;
    }
    const QString emulator = Q(settings_->EmulatorPath());
    if (emulator.isEmpty() || !QFileInfo(emulator).isFile()) {
        prompt.Message(this, "There is no emulator associated, or the emulator cannot be found.");
        return;
    }
    if (settings_->EmuDisplaySaveWarning() &&
        prompt.Ask(this, TPromptKind::Warning, QString(),
                   "Warning: This will save all currently made changes to the ROM. Do you wish to proceed?\n\n"
                   "Please note, this warning can be disabled in the Preferences dialog.",
                   TButtons::YesNo) != TAnswer::Yes)
        return;
    // The emulator never runs on a ROM that could not be saved.
    if (!doc_->Save()) {
        prompt.Message(this, Q(Model()->SaveError()) + "\nThe emulator was not started.");
        return;
    }
    const auto args = EmulatorArguments(settings_->EmuFileSettings(), Model()->ROMFileName());
    if (!args) return;
    QStringList arguments;
    for (const std::string& a : *args) arguments << Q(a);
    // The working folder stays the editor's.
    if (!QProcess::startDetached(emulator, arguments))
        prompt.Message(this, "The emulator \"" + emulator + "\" could not be started.");
}

// ---------------------------------------------------------------- graphics commands

void TfrmEditorMain::ConnectGraphicsCommands() {
    connect(act_.actTSAEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        if (!TSAEditor) {
            TSAEditor = new TfrmTSA(*doc_, *settings_, this);
            TSAEditor->SetZoom(Zoom());
            connect(TSAEditor, &TfrmTSA::tileChosen, this, [this](int tile) {
                State.TSATile = tile;
                ShowMode();
                if (tile < 0) {
                    RefreshTitle();
                    RedrawPicker();
                }
            });
            // Beside the main window, so that the map and the picker stay in view.
            const QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                                 frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
            const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
            TSAEditor->move(TfrmTSA::PlaceBeside(frameGeometry(), TSAEditor->size().grownBy(frame), screen));
        }
        TSAEditor->SetWorld(WorldView);
        TSAEditor->show();
        TSAEditor->raise();
        TSAEditor->activateWindow();
        RedrawPicker();
    });
    connect(act_.actPaletteEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmPaletteEditor dialog(
            *Model(), doc_->Place(),
            [this](const TPaletteBuffer& colours) {
                doc_->Renderer().SetPalettePreview(colours);
                RefreshGraphics();
            },
            this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        PaletteEditorClosed(*this, dialog, ok);
    });
    connect(act_.actSolidityEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        const QString refused = TfrmSolidityEditor::CannotEdit(*Model(), doc_->Place());
        if (!refused.isEmpty()) {
            TPrompter::Current().Message(this, refused);
            return;
        }
        TfrmSolidityEditor dialog(*Model(), doc_->Place(), *settings_, this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        SolidityEditorClosed(*this, dialog, ok);
    });
    connect(act_.actLevelSettings, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmLevelSettings dialog(*Model(), doc_->Place(), this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        LevelSettingsClosed(*this, dialog, ok);
    });
}

void PaletteEditorClosed(TfrmEditorMain& window, const TfrmPaletteEditor& dialog, bool ok) {
    TDocument& doc = *window.Document();
    const int number = dialog.PaletteNumber();
    // The stage is drawn in the ROM's colours again, whatever the answer.
    doc.Renderer().SetPalettePreview(std::nullopt);
    if (ok && number >= 0) {
        TEditTransaction edit = doc.Edit("Edit Palette", int(TChange::Graphics));
        doc.CurrentStage().SetPaletteIndex(static_cast<uint8_t>(number));
        const bool stored = doc.Model().WritePalette(static_cast<uint8_t>(number), dialog.Colours());
        edit.Commit();
        if (!stored)
            TPrompter::Current().Message(&window, "The colours of palette $" + QString::fromStdString(HexByte(number)) +
                                                      " lie outside the ROM and were not written.");
        return;
    }
    // Cancel, or OK without a palette number (the stage's number lies beyond the list): the stage
    // keeps its own number and colours.
    if (dialog.PaletteChanged) window.RefreshGraphics();
}

void SolidityEditorClosed(TfrmEditorMain& window, const TfrmSolidityEditor& dialog, bool ok) {
    if (!ok) return;
    TEditTransaction edit = window.Document()->Edit("Edit Solidity");
    TDocument& doc = *window.Document();
    const bool written = doc.Model().WriteSolidity(doc.CurrentStage().GetBGPatternTable(), dialog.List());
    edit.Commit();
    if (!written) TPrompter::Current().Message(&window, "The solidity table could not be written: it lies outside the ROM.");
    window.RefreshTitle();
}

void LevelSettingsClosed(TfrmEditorMain& window, TfrmLevelSettings& dialog, bool ok) {
    if (!ok) return;
    TDocument& doc = *window.Document();
    TEditTransaction edit = doc.Edit("Level Settings", int(TChange::Graphics));
    dialog.ApplySettings();
    if (dialog.BGPage() != doc.CurrentStage().GetBGPatternTable()) doc.CurrentStage().SetBGPatternTable(static_cast<uint8_t>(dialog.BGPage()));
    edit.Commit();
}

// ---------------------------------------------------------------- navigation and information

void TfrmEditorMain::ConnectInfoCommands() {
    connect(act_.actPreferences, &QAction::triggered, this, [this] {
        TfrmPreferences dialog(*settings_, programFolder_, doc_ != nullptr, this);
        if (dialog.exec() == QDialog::Accepted) AfterPreferences();
    });
    connect(act_.actGoToLevel, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmGoToLevel dialog(*Model(), doc_->Place(), this);
        if (dialog.exec() == QDialog::Accepted) GoToStage(dialog.ChosenStage);
    });
    connect(act_.actLevelMap, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmLevelMap dialog(doc_->CurrentStage(), this);
        dialog.exec();
    });
    connect(act_.actProperties, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmFileProperties dialog(*doc_, this);
        dialog.exec();
        RefreshTitle();
    });
    connect(act_.actKeyboardLayout, &QAction::triggered, this, [this] {
        TfrmKeyboardLayout dialog(this);
        dialog.exec();
    });
    connect(act_.actAbout, &QAction::triggered, this, [this] {
        TfrmAbout dialog(this, Q(paths_.Describe()));
        dialog.exec();
    });
    connect(act_.actDebugROMViewer, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmDebugROMViewer dialog(*Model(), this);
        dialog.exec();
    });
}

void TfrmEditorMain::AfterPreferences() {
    if (!settings_->SaveSettings()) ReportSettingsNotSaved();
    UpdateEmulatorMenuItem();
    if (doc_) {
        LoadPalette(*Model());
        RefreshGraphics();
    }
    act_.actEnableGridlines->setChecked(settings_->ShowGridlines());
}

