// The navigation, property, information and preferences commands of the main window.

#include <QFileInfo>

#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"
#include "app/frm_EditorMain.h"
#include "dialogs/frm_Preferences.h"
#include "dialogs/frm_EnemyProperties.h"
#include "dialogs/frm_GoToLevel.h"
#include "dialogs/frm_LevelMap.h"
#include "dialogs/frm_SpecialObjProperties.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_DebugROMViewer.h"
#include "dialogs/frm_FileProperties.h"
#include "dialogs/frm_KeyboardLayouts.h"

void TfrmEditorMain::ConnectInfoCommands() {
    connect(act_.actPreferences, &QAction::triggered, this, [this] {
        TfrmPreferences dialog(*settings_, programFolder_, doc_ != nullptr, this);
        // Only an accepted dialog saves the settings and refreshes what depends on them.
        if (dialog.exec() == QDialog::Accepted) AfterPreferences();
    });
    connect(act_.actGoToLevel, &QAction::triggered, this, [this] {
        if (!doc_) return;
        doc_->CommitOpenEdit();
        TfrmGoToLevel dialog(*Model(), this);
        if (dialog.exec() == QDialog::Accepted) GoToStage(dialog.ChosenStage);
    });
    connect(act_.actLevelMap, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmLevelMap dialog(*Model(), this);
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
        TfrmAbout dialog(this);
        dialog.exec();
    });
    connect(act_.actDebugROMViewer, &QAction::triggered, this, [this] {
        if (!doc_) return;
        TfrmDebugROMViewer dialog(*Model(), this);
        dialog.exec();
    });
}

// The settings are saved first, then the emulator item is updated. With a document open, the
// palette is reloaded from the chosen file, or the built-in colours if that file does not exist,
// and the graphics are redrawn.
void TfrmEditorMain::AfterPreferences() {
    if (!settings_->SaveSettings()) ReportSettingsNotSaved();
    UpdateEmulatorMenuItem();
    if (doc_) {
        // Without the chosen palette file the built-in colours stay.
        const QString palette = Q(settings_->PalettePath());
        if (QFileInfo(palette).isFile())
            Model()->LoadPaletteFile(Std(palette));
        else
            Model()->LoadDefaultPalette();
        RefreshGraphics();
    }
    act_.actEnableGridlines->setChecked(settings_->ShowGridlines());
}

void TfrmEditorMain::GoToStage(int stage) {
    // Nothing happens with no document, a negative stage, or the stage already shown. Otherwise
    // the model switches stage, and the view and the TSA sheet are rebuilt for it.
    if (!doc_ || stage < 0 || stage == Model()->StageIndex) return;
    Model()->SetStage(stage);
    ResetView();
    RedrawTSASheet();
}

void TfrmEditorMain::EditEnemyProperties(int index) {
    // The transaction opens before the dialog and is committed even after Cancel, so whatever the
    // dialog wrote to the model is recorded as one "Edit Enemy" step. The view and title are
    // refreshed only on OK.
    TEditTransaction edit = doc_->Edit("Edit Enemy");
    TfrmEnemyProperties dialog(*Model(), index, EnemyView, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    edit.Commit();
    if (ok) {
        RedrawView();
        RefreshTitle();
    }
}

void TfrmEditorMain::EditSpecObjProperties(int index) {
    // This follows the same pattern as enemy properties: one "Edit Special Object" step committed
    // on either answer, and a redraw only on OK.
    TEditTransaction edit = doc_->Edit("Edit Special Object");
    TfrmSpecialObjProperties dialog(*Model(), index, this);
    const bool ok = dialog.exec() == QDialog::Accepted;
    edit.Commit();
    if (ok) {
        RedrawView();
        RefreshTitle();
    }
}
