#pragma once
// The list of zip backups in the Backups folder, with their sizes and, for backups made by this version,
// the ROM they hold and the edits the save after them wrote; deletes one on request, and restores one into
// the open ROM as one undoable step.

#include <QDialog>
#include <QLocale>

class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class TDocument;

// A size in bytes as kibibytes: rounded to two decimals (halves up), as few digits as needed, with the
// locale's decimal separator ("118.42", "96"). The caller appends "kb".
QString FormatBackupSize(qint64 bytes, const QLocale& locale = QLocale::system());

class TfrmBackupManagement : public QDialog {
    Q_OBJECT
public:
    // backupFolder: where the zip backups are kept; document: the open ROM a backup is restored into
    // (none: Restore is off).
    TfrmBackupManagement(const QString& backupFolder, QWidget* parent);
    TfrmBackupManagement(const QString& backupFolder, TDocument* document, QWidget* parent);

    void FormShow();
    void mnuDeleteClick();
    // The selected backup's ROM and objects become the open ROM's, as one step that Undo takes back; asks
    // first when the ROM has unsaved edits or the backup is of a file of another name.
    void mnuRestoreClick();

    QTableWidget* lvwBackups;
    QLabel* lblOverallSize;
    QMenu* PopupMenu;
    QAction* mnuDelete;
    QAction* mnuRestore;
    QPushButton* cmdRestore;

private:
    QString BackupFolder() const { return backupFolder_; }
    // The archive of the selected row, or empty.
    QString SelectedArchive() const;
    QString backupFolder_;
    TDocument* document_ = nullptr;
};
