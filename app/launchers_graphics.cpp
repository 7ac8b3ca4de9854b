// The graphics tools' commands of the main window: TSA editor, palette editor, solidity editor,
// level settings. The work after each dialog is a function of its own, so that it can be driven
// without a modal loop.

#include "widgets/Prompt.h"
#include "app/frm_EditorMain.h"
#include "app/launchers.h"
#include "dialogs/frm_LevelSettings.h"
#include "dialogs/frm_PaletteEditor.h"
#include "dialogs/frm_SolidityEditor.h"
#include "dialogs/frm_TSAEditor.h"
#include "model/IniFile.h"

// Every command returns at once without a document. The palette, solidity and level-settings
// editors first call CommitOpenEdit, so an edit still open is finished before the dialog reads the
// model.
void TfrmEditorMain::ConnectGraphicsCommands() {
    connect(act_.actTSAEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        // The TSA editor is a modeless window created once and then reused. The QPointer becomes
        // null when the window is destroyed, and the next use then creates it again.
        if (!TSAEditor) {
            TSAEditor = new TfrmTSA(*doc_, *settings_, this);
            // The chosen tile is stored in the state. A negative tile clears the choice, and only
            // in that case are the title and picker refreshed here.
            connect(TSAEditor, &TfrmTSA::tileChosen, this, [this](int tile) {
                State.TSATile = tile;
                if (tile < 0) {
                    RefreshTitle();
                    RedrawPicker();
                }
            });
        }
        // Every time it is shown, the editor takes the current WorldView setting and comes to the
        // front.
        TSAEditor->SetWorld(WorldView);
        TSAEditor->show();
        TSAEditor->raise();
        TSAEditor->activateWindow();
        RedrawPicker();
    });
    connect(act_.actPaletteEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmPaletteEditor dialog(*Model(), [this] { RefreshGraphics(); }, this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        PaletteEditorClosed(*this, dialog, ok);
    });
    connect(act_.actSolidityEditor, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        // CannotEdit returns a reason when the model's solidity cannot be edited, or empty
        // otherwise. A reason is shown in place of the dialog.
        const QString refused = TfrmSolidityEditor::CannotEdit(*Model());
        if (!refused.isEmpty()) {
            TPrompter::Current().Message(this, refused);
            return;
        }
        TfrmSolidityEditor dialog(*Model(), *settings_, this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        SolidityEditorClosed(*this, dialog, ok);
    });
    connect(act_.actLevelSettings, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmLevelSettings dialog(*Model(), this);
        const bool ok = dialog.exec() == QDialog::Accepted;
        LevelSettingsClosed(*this, dialog, ok);
    });
}

void PaletteEditorClosed(TfrmEditorMain& window, const TfrmPaletteEditor& dialog, bool ok) {
    TROMData& model = *window.Model();
    const int number = dialog.PaletteNumber();
    // On OK with a palette number, the number and its colours are written inside one undo step
    // marked as a graphics change. The step is committed even when the colours could not be
    // stored, and the failure is then only reported.
    if (ok && number >= 0) {
        TEditTransaction edit = window.Document()->Edit("Edit Palette", int(TChange::Graphics));
        model.CurrentStage->SetPaletteIndex(static_cast<uint8_t>(number));
        const bool stored = model.StoreStagePalette();
        edit.Commit();
        if (!stored)
            TPrompter::Current().Message(&window, "The colours of palette $" + QString::fromStdString(HexByte(number)) +
                                                      " lie outside the ROM and were not written.");
        return;
    }
    // Cancel, or OK without a palette number (the stage's number lies beyond the list): the stage
    // keeps its own number and colours.
    if (dialog.PaletteChanged) {
        // The dialog's live preview may have changed the shown colours, so the stage's own palette
        // is reloaded and the graphics are redrawn.
        model.LoadStagePalette();
        window.RefreshGraphics();
    }
}

void SolidityEditorClosed(TfrmEditorMain& window, const TfrmSolidityEditor& dialog, bool ok) {
    // Cancel leaves the model untouched. On OK, the list is written in one undo step that is
    // committed whether or not the write succeeded, and the title is refreshed afterwards.
    if (!ok) return;
    TEditTransaction edit = window.Document()->Edit("Edit Solidity");
    const bool written = window.Model()->WriteSolidity(dialog.List());
    edit.Commit();
    if (!written) TPrompter::Current().Message(&window, "The solidity table could not be written: it lies outside the ROM.");
    window.RefreshTitle();
}

void LevelSettingsClosed(TfrmEditorMain& window, TfrmLevelSettings& dialog, bool ok) {
    if (!ok) return;
    TROMData& model = *window.Model();
    TEditTransaction edit = window.Document()->Edit("Level Settings", int(TChange::Graphics));
    // The dialog writes its values into the model inside the open step, before the background page
    // is compared below.
    dialog.ApplySettings();
    // Only when the background page changed: the pattern buffer is stored back under the old page,
    // the stage switches page, and the buffer is reloaded from the new one, all within the same
    // undo step.
    if (dialog.BGPage() != model.CurrentStage->GetBGPatternTable()) {
        model.StorePatternBuffer();
        model.CurrentStage->SetBGPatternTable(static_cast<uint8_t>(dialog.BGPage()));
        model.LoadPatternBuffer();
    }
    edit.Commit();
}
