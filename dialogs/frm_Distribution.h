#pragma once
// Hack distribution: saves the open ROM and writes an IPS or BPS patch against a clean copy of the game.

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "patches/patch.h"

class QComboBox;
class QPlainTextEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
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
    // What the patch will hold: the changes of the open ROM against the original, counted by level, as
    // `quillborn-cli diff` counts them; worked out again a moment after the original's name changes.
    QPlainTextEdit* txtSummary;
    void UpdateSummary();
    // Shows how far a creation has come once it takes longer than a moment; Cancel then stops it.
    QProgressBar* prgPatch;

    // Whether a patch is being made.
    bool Busy() const { return busy_; }
    // Escape and closing the window: a patch being made is stopped, writing nothing, and the dialog closes
    // once it has stopped. (The Cancel button stops it and leaves the dialog open.)
    void reject() override;

protected:
    // The file pickers; a file name, or empty when the user cancelled. Tests answer them directly.
    virtual QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter);
    virtual QString ChooseSaveFile(const QString& title, const QString& folder, const QString& filter, const QString& suffix);
    // The patch's bytes, made away from the window's thread: progress is called from there too.
    virtual std::vector<uint8_t> MakePatch(TPatchFormat format, const std::string& clean, const std::string& edited,
                                           const TPatchProgress& progress);

private:
    QString StartFolderFor(const QString& text) const;
    QTimer* summaryTimer_;
    // Makes the patch on another thread while the window goes on answering; false when it was cancelled
    // or failed (failures are reported).
    bool CreateInTheBackground(TPatchFormat format, const std::string& clean, const std::string& edited, std::vector<uint8_t>& patch);
    TDocument& document_;
    QString defaultFolder_;
    bool busy_ = false;
    bool closeWhenStopped_ = false;
    std::atomic<bool> cancel_ = false;
    std::atomic<int> permille_ = 0;
};
