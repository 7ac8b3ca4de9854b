/*
 * Connects the main window's dialog actions and applies what the dialogs return. Modal dialogs
 * live on the stack for one exec(). For the palette, solidity and level settings editors, the
 * result goes to a Closed method that writes the model inside one TEditTransaction, so OK is one
 * undo step and Cancel leaves none. The TSA editor and the guide are modeless: each is made on
 * first use, kept in the shared context, and raised again on later calls. Commands that read the
 * model return at once when no document is open.
 */
#include "app/DialogCommands.h"

#include <algorithm>

#include <QDesktopServices>
#include <QScreen>
#include <QUrl>

#include "dialogs/frm_About.h"
#include "dialogs/frm_DebugROMViewer.h"
#include "dialogs/frm_FileProperties.h"
#include "dialogs/frm_GoToLevel.h"
#include "dialogs/frm_Help.h"
#include "app/KeyReference.h"
#include "dialogs/frm_KeyboardLayouts.h"
#include "dialogs/frm_LevelMap.h"
#include "dialogs/frm_LevelSettings.h"
#include "dialogs/frm_PaletteEditor.h"
#include "dialogs/frm_Preferences.h"
#include "dialogs/frm_SolidityEditor.h"
#include "dialogs/frm_TSAEditor.h"
#include "widgets/DialogParts.h"
#include "widgets/UiCommon.h"

TDialogCommands::TDialogCommands(TEditorContext& context, TViewPart& view, TFileCommands& files) : c_(context), view_(view), files_(files) {}

void TDialogCommands::OpenTSAEditor() {
    if (!c_.Doc) return;
    QMainWindow* w = c_.Window;
    // Built only once; later calls skip the placement and just update and raise the existing
    // window.
    if (!c_.TSAEditor) {
        c_.TSAEditor = new TfrmTSA(*c_.Doc, *c_.Settings, w);
        c_.TSAEditor->SetZoom(view_.Zoom());
        // The chosen tile goes into the shared edit state for the tools; a negative tile also
        // redraws the title and the picker.
        connect(c_.TSAEditor, &TfrmTSA::tileChosen, this, [this](int tile) {
            c_.State.TSATile = tile;
            view_.ShowMode();
            if (tile < 0) {
                RefreshTitle(c_);
                view_.RedrawPicker();
            }
        });
        // Beside the main window, so that the map and the picker stay in view.
        const QMargins frame(w->geometry().left() - w->frameGeometry().left(), w->geometry().top() - w->frameGeometry().top(),
                             w->frameGeometry().right() - w->geometry().right(), w->frameGeometry().bottom() - w->geometry().bottom());
        const QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect();
        // The margins are the main window's frame thickness on each side, so the editor's size
        // grown by them stands for its outer size before it is first shown. With no screen, an
        // empty rectangle is passed.
        const TfrmTSA::TPlacement place = TfrmTSA::PlaceBeside(w->frameGeometry(), c_.TSAEditor->size().grownBy(frame), screen);
        // The main window moves only when the placement asks for a spot other than where it is.
        if (place.Main != w->frameGeometry().topLeft()) w->move(place.Main);
        c_.TSAEditor->move(place.Tool);
    }
    // Runs on every call, so a reopened editor follows the view's current world setting.
    c_.TSAEditor->SetWorld(view_.WorldView);
    c_.TSAEditor->show();
    c_.TSAEditor->raise();
    c_.TSAEditor->activateWindow();
    view_.RedrawPicker();
}

void TDialogCommands::ConnectCommands() {
    const TActions& a = c_.Act;
    QMainWindow* w = c_.Window;
    connect(a.actTSAEditor, &QAction::triggered, this, &TDialogCommands::OpenTSAEditor);
    connect(a.actPaletteEditor, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        // An edit still open is committed first, so the dialog reads the model with it included.
        c_.Doc->CommitOpenEdit();
        // Each colour change is only previewed through the renderer; the ROM is written in
        // PaletteEditorClosed, which also drops the preview.
        TfrmPaletteEditor dialog(
            c_.Doc->Model(), c_.Doc->Place(),
            [this](const TPaletteBuffer& colours) {
                c_.Doc->Renderer().SetPalettePreview(colours);
                view_.RefreshGraphics();
            },
            w);
        const bool ok = dialog.exec() == QDialog::Accepted;
        PaletteEditorClosed(dialog, ok);
    });
    connect(a.actSolidityEditor, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        c_.Doc->CommitOpenEdit();
        const QString refused = TfrmSolidityEditor::CannotEdit(c_.Doc->Model(), c_.Doc->Place());
        // A non-empty reason means this stage's solidity cannot be edited: the reason is shown and
        // no dialog opens.
        if (!refused.isEmpty()) {
            TPrompter::Current().Message(w, refused);
            return;
        }
        TfrmSolidityEditor dialog(c_.Doc->Model(), c_.Doc->Place(), *c_.Settings, w);
        const bool ok = dialog.exec() == QDialog::Accepted;
        SolidityEditorClosed(dialog, ok);
    });
    connect(a.actLevelSettings, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        c_.Doc->CommitOpenEdit();
        TfrmLevelSettings dialog(c_.Doc->Model(), c_.Doc->Place(), w);
        const bool ok = dialog.exec() == QDialog::Accepted;
        LevelSettingsClosed(dialog, ok);
    });
    connect(a.actPreferences, &QAction::triggered, this, [this, w] {
        TfrmPreferences dialog(*c_.Settings, c_.ProgramFolder, c_.Doc != nullptr, w);
        if (dialog.exec() == QDialog::Accepted) AfterPreferences();
    });
    connect(a.actGoToLevel, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        c_.Doc->CommitOpenEdit();
        TfrmGoToLevel dialog(c_.Doc->Model(), c_.Doc->Place(), w);
        if (dialog.exec() == QDialog::Accepted) view_.GoToStage(dialog.ChosenStage);
    });
    connect(a.actLevelMap, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        TfrmLevelMap dialog(c_.Doc->CurrentStage(), w);
        dialog.exec();
    });
    connect(a.actProperties, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        TfrmFileProperties dialog(*c_.Doc, w);
        dialog.exec();
        // The title is refreshed after any answer.
        RefreshTitle(c_);
    });
    connect(a.actKeyboardLayout, &QAction::triggered, this, [w] {
        // The key list is built from the window's shortcuts at the moment the dialog opens.
        TfrmKeyboardLayout dialog(KeyReferenceText(KeyRows(*w), MouseRows()), w);
        dialog.exec();
    });
    connect(a.actAbout, &QAction::triggered, this, [this, w] {
        TfrmAbout dialog(w, Q(c_.Paths.Describe()));
        const QString url = Q(c_.Settings->HomepageURL());
        // With no homepage URL, the link shows the guide's start page path and opens the guide
        // window instead.
        if (url.isEmpty())
            dialog.SetHomepage("Quillborn User Guide", Q(c_.Paths.Guide) + "/" + TfrmHelp::StartPage, [this] { OpenGuide(TfrmHelp::StartPage); });
        else
            dialog.SetHomepage("Quillborn Homepage", url, [this] { OpenHomepage(); });
        dialog.exec();
    });
    connect(a.actUserGuide, &QAction::triggered, this, [this] { OpenGuide(TfrmHelp::StartPage); });
    connect(a.mnuVisitHomepage, &QAction::triggered, this, &TDialogCommands::OpenHomepage);
    connect(a.actDebugROMViewer, &QAction::triggered, this, [this, w] {
        if (!c_.Doc) return;
        TfrmDebugROMViewer dialog(c_.Doc->Model(), w);
        dialog.exec();
    });
}

void TDialogCommands::OpenGuide(const QString& page) {
    if (!c_.Help) {
        c_.Help = new TfrmHelp(Q(c_.Paths.Guide), c_.Window);
        c_.Help->setAttribute(Qt::WA_DeleteOnClose);
        // Over the editor, as a dialog would open, and on its screen; a window manager puts a new
        // top-level window wherever it likes.
        QRect frame(QPoint(), c_.Help->size());
        frame.moveCenter(c_.Window->frameGeometry().center());
        if (const QScreen* screen = c_.Window->screen()) {
            const QRect room = screen->availableGeometry();
            // The centred frame is pushed back inside the screen's free area. std::max keeps the
            // range valid for a window larger than the screen, which then sits at the left or top
            // edge. With room 0..1919 and width 800, a centred left of 1500 becomes 1119.
            frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
        }
        c_.Help->move(frame.topLeft());
    }
    // The key reference is written from the commands as they are now.
    c_.Help->SetGeneratedPage("keys.md", KeyReferenceMarkdown(KeyRows(*c_.Window), MouseRows()));
    c_.Help->ShowPage(page);
    c_.Help->show();
    c_.Help->raise();
    c_.Help->activateWindow();
}

void TDialogCommands::OpenHomepage() {
    const QString url = Q(c_.Settings->HomepageURL());
    // An empty URL falls back to the guide. fromUserInput also accepts an address typed without a
    // scheme, and a false return from openUrl is reported.
    if (url.isEmpty())
        OpenGuide(TfrmHelp::StartPage);
    else if (!QDesktopServices::openUrl(QUrl::fromUserInput(url)))
        TPrompter::Current().Error(c_.Window, "No program could open \"" + url + "\".");
}

void TDialogCommands::AfterPreferences() {
    // A failed save is reported, but the rest still runs, so the session goes on with the new
    // settings.
    if (!c_.Settings->SaveSettings()) ReportSettingsNotSaved(c_);
    UpdateEmulatorMenuItem(c_);
    if (c_.Doc) {
        // With a document open, its palette is loaded again and the graphics redrawn.
        files_.LoadPalette(c_.Doc->Model());
        view_.RefreshGraphics();
    }
    // The Gridlines action is put back in step with the setting.
    c_.Act.actEnableGridlines->setChecked(c_.Settings->ShowGridlines());
    view_.ShowGrid();
}

void TDialogCommands::PaletteEditorClosed(const TfrmPaletteEditor& dialog, bool ok) {
    TDocument& doc = *c_.Doc;
    const int number = dialog.PaletteNumber();
    // The stage is drawn in the ROM's colours again, whatever the answer.
    doc.Renderer().SetPalettePreview(std::nullopt);
    if (ok && number >= 0) {
        // TChange::Graphics in the transaction makes listeners of the document's changed signal
        // redraw graphics, as TEditCommands::ShowEdit does.
        TEditTransaction edit = doc.Edit("Edit Palette", int(TChange::Graphics));
        // The stage's palette number and the colours change in one transaction, so one undo
        // restores both.
        doc.CurrentStage().SetPaletteIndex(static_cast<uint8_t>(number));
        const bool stored = doc.Model().WritePalette(static_cast<uint8_t>(number), dialog.Colours());
        // The commit happens even when the colours were not stored, so the stage's new palette
        // number still stands.
        edit.Commit();
        if (!stored)
            TPrompter::Current().Message(c_.Window, "The colours of palette $" + HexText(number) + " lie outside the ROM and were not written.");
        return;
    }
    // Cancel, or OK without a palette number (the stage's number lies beyond the list): the stage
    // keeps its own number and colours.
    if (dialog.PaletteChanged) view_.RefreshGraphics();
}

void TDialogCommands::SolidityEditorClosed(const TfrmSolidityEditor& dialog, bool ok) {
    if (!ok) return;
    TDocument& doc = *c_.Doc;
    TEditTransaction edit = doc.Edit("Edit Solidity");
    const bool written = doc.Model().WriteSolidity(doc.CurrentStage().GetBGPatternTable(), dialog.List());
    edit.Commit();
    if (!written) TPrompter::Current().Message(c_.Window, "The solidity table could not be written: it lies outside the ROM.");
    RefreshTitle(c_);
}

void TDialogCommands::LevelSettingsClosed(TfrmLevelSettings& dialog, bool ok) {
    if (!ok) return;
    TDocument& doc = *c_.Doc;
    TEditTransaction edit = doc.Edit("Level Settings", int(TChange::Graphics));
    // ApplySettings runs inside the transaction so its changes join the same undo step; the
    // background table is set only when the dialog's page differs from the stage's.
    dialog.ApplySettings();
    if (dialog.BGPage() != doc.CurrentStage().GetBGPatternTable()) doc.CurrentStage().SetBGPatternTable(static_cast<uint8_t>(dialog.BGPage()));
    edit.Commit();
}
