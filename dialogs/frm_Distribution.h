#pragma once
// Hack distribution: saves the open ROM and writes an IPS or BPS patch against a clean copy of the game.

#include <QDialog>

#include "patches/patch.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDocument;
class TEditorConfig;

class TfrmDistribution : public QDialog {
    Q_OBJECT
public:
    // defaultFolder: where the file pickers start when the boxes name no folder.
    TfrmDistribution(TDocument& document, TEditorConfig& settings, const QString& defaultFolder, QWidget* parent);

    void cmdOriginalClick();
    void cmdOutputClick();
    void cmdOKClick();
    // The patch file for the open ROM: the typed path, else the ROM's path with the extension ".ips".
    QString PatchPath() const;
    // BPS for a patch path ending in ".bps", else IPS.
    TPatchFormat PatchFormat() const;
    // A format chosen in the list renames the output patch to its extension.
    void cbPatchFormatChange();

    QLineEdit* txtOriginalROM;
    QPushButton* cmdOriginal;
    QLineEdit* txtOutputPatch;
    QPushButton* cmdOutput;
    QComboBox* cbPatchFormat;

protected:
    // The file pickers; a file name, or empty when the user cancelled. Tests answer them directly.
    virtual QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter);
    virtual QString ChooseSaveFile(const QString& title, const QString& folder, const QString& filter, const QString& suffix);

private:
    QString StartFolderFor(const QString& text) const;
    TDocument& document_;
    QString defaultFolder_;
};
