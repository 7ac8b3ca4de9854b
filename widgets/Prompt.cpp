/*
 * Routes every prompt through one replaceable TPrompter: Current returns an installed prompter
 * when one is set, otherwise a TMessageBoxPrompter built on first use. Message and Error call the
 * virtual Ask with the application title, so an installed prompter receives them too. The
 * message-box Ask maps kinds to icons and button sets to buttons, with custom-labelled buttons for
 * the named questions. Input and SaveFileName wrap Qt dialogs and turn a cancel into nullopt.
 */
#include "widgets/Prompt.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

const char* const ApplicationTitle = "Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor";

namespace {
// Not owned here; Install(nullptr) clears it, and Current falls back to the message boxes.
TPrompter* installed = nullptr;
}

TPrompter& TPrompter::Current() {
    static TMessageBoxPrompter boxes;
    return installed ? *installed : boxes;
}

void TPrompter::Install(TPrompter* prompter) { installed = prompter; }

void TPrompter::Message(QWidget* parent, const QString& text) {
    Ask(parent, TPromptKind::Plain, QString::fromUtf8(ApplicationTitle), text, TButtons::Ok);
}

void TPrompter::Error(QWidget* parent, const QString& text) {
    Ask(parent, TPromptKind::Error, QString::fromUtf8(ApplicationTitle), text, TButtons::Ok);
}

TAnswer TMessageBoxPrompter::Ask(QWidget* parent, TPromptKind kind, const QString& caption, const QString& text, TButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case TPromptKind::Plain: icon = QMessageBox::NoIcon; break;
    case TPromptKind::Confirmation: icon = QMessageBox::Question; break;
    case TPromptKind::Warning: icon = QMessageBox::Warning; break;
    case TPromptKind::Error: icon = QMessageBox::Critical; break;
    }
    QMessageBox::StandardButtons std = QMessageBox::Ok;
    if (buttons == TButtons::YesNo) std = QMessageBox::Yes | QMessageBox::No;
    if (buttons == TButtons::YesNoCancel) std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // The platform's standard captions for confirmations and warnings.
    QString title = caption;
    // An empty caption becomes "Warning" for warnings and "Confirm" for every other kind, Plain
    // and Error included.
    if (title.isEmpty()) title = kind == TPromptKind::Warning ? QObject::tr("Warning") : QObject::tr("Confirm");
    QMessageBox box(icon, title, text, std, parent);
    // Questions whose buttons say what they do.
    struct TNamed {
        const char* yes;
        const char* no;
        bool cancel;
        TAnswer byDefault;
    };
    std::optional<TNamed> named;
    if (buttons == TButtons::RestoreDiscard) named = TNamed{"&Restore", "&Discard", false, TAnswer::Yes};
    if (buttons == TButtons::ReloadKeep) named = TNamed{"&Reload", "&Keep My Edits", false, TAnswer::Yes};
    if (buttons == TButtons::OverwriteSaveAs) named = TNamed{"&Overwrite", "Save &As...", true, TAnswer::Cancel};
    if (named) {
        // Drops the standard Ok so that only the named buttons show.
        box.setStandardButtons(QMessageBox::NoButton);
        QPushButton* yes = box.addButton(QObject::tr(named->yes), QMessageBox::AcceptRole);
        // When a Cancel button is added, the second button takes ActionRole so Cancel alone
        // rejects; otherwise the second button is the reject button.
        QPushButton* no = box.addButton(QObject::tr(named->no), named->cancel ? QMessageBox::ActionRole : QMessageBox::RejectRole);
        QPushButton* cancel = named->cancel ? box.addButton(QMessageBox::Cancel) : nullptr;
        // OverwriteSaveAs has a cancel button and byDefault Cancel, so Cancel is its default;
        // RestoreDiscard and ReloadKeep default to their first button.
        box.setDefaultButton(named->byDefault == TAnswer::Yes ? yes : cancel ? cancel : no);
        // Escape clicks Cancel when there is one, otherwise the second button, so RestoreDiscard
        // answers No on Escape.
        box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : no);
        box.exec();
        if (box.clickedButton() == yes) return TAnswer::Yes;
        if (box.clickedButton() == no) return TAnswer::No;
        return TAnswer::Cancel;
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return TAnswer::Yes;
    case QMessageBox::No: return TAnswer::No;
    case QMessageBox::Cancel: return TAnswer::Cancel;
    // A result with no matching case answers Ok only for the Ok button set, Cancel otherwise.
    default: return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::Cancel;
    }
}

std::optional<QString> TPrompter::SaveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    const QString name = QFileDialog::getSaveFileName(parent, caption, start, filter);
    // The dialog reports a cancel as an empty name.
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<QString> TMessageBoxPrompter::Input(QWidget* parent, const QString& caption, const QString& prompt, const QString& value) {
    bool ok = false;
    QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    // An accepted empty text still comes back as an empty string rather than nullopt.
    if (!ok) return std::nullopt;
    return text;
}
