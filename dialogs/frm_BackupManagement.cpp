/*
 * Lists the zip backups of one folder in a five-column table, deletes the selected backup on
 * request and restores it into the open document. FormShow rebuilds the table from the folder; it
 * runs at construction and after each delete. SelectedArchive rebuilds the archive's path from the
 * selected row's date and time, so the first two columns must keep the text that was taken from
 * the file name. A restore reads the archive and builds a throwaway model from its bytes in a
 * temporary file to get its objects. It then writes both the bytes and the objects into the open
 * ROM inside one edit transaction.
 */
#include "dialogs/frm_BackupManagement.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "document/Document.h"
#include "files/backup.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

QString FormatBackupSize(qint64 bytes, const QLocale& locale) {
    // Hundredths of a KiB, rounded half up, in whole numbers so that no binary fraction tips a half.
    const qint64 hundredths = (bytes * 100 * 2 + 1024) / 2048;
    QString text = QString::number(hundredths / 100);
    const qint64 fraction = hundredths % 100;
    // A zero fraction prints no separator. Otherwise the fraction is zero-padded to two digits and
    // one trailing zero is dropped. For 1536 bytes, hundredths is (307200 + 1024) / 2048 = 150, so
    // the whole part is "1" and the fraction 50 becomes "5", giving "1.5" with a point as the
    // separator.
    if (fraction != 0) {
        QString digits = QString("%1").arg(fraction, 2, 10, QChar('0'));
        if (digits.endsWith('0')) digits.chop(1);
        text += locale.decimalPoint() + digits;
    }
    return text;
}

// Without a document the dialog can still list and delete backups, but both restore controls are
// disabled.
TfrmBackupManagement::TfrmBackupManagement(const QString& backupFolder, QWidget* parent) : TfrmBackupManagement(backupFolder, nullptr, parent) {}

TfrmBackupManagement::TfrmBackupManagement(const QString& backupFolder, TDocument* document, QWidget* parent)
    : QDialog(parent), backupFolder_(backupFolder), document_(document) {
    setObjectName("frmBackupManagement");
    setWindowTitle("Backup Management");

    // Date, time and size as they always were; the ROM and the edits the save after the backup wrote.
    lvwBackups = new QTableWidget(0, 5, this);
    lvwBackups->setObjectName("lvwBackups");
    lvwBackups->setHorizontalHeaderLabels({"Date", "Time", "Size", "ROM", "Edits after it"});
    // The first columns as wide as their texts, so that the edits, the longest, get the rest.
    const QFontMetrics fm = lvwBackups->fontMetrics();
    const int pad = 16;
    // Each sample string sets its column's width to the widest text that column is expected to
    // hold, plus padding. The last column is left to the stretch.
    const int widths[4] = {fm.horizontalAdvance("00-00-0000") + pad, fm.horizontalAdvance("00:00:00") + pad,
                           fm.horizontalAdvance("00000.00kb") + pad, fm.horizontalAdvance("a-long-hack.nes") + pad};
    for (int c = 0; c < 4; ++c) lvwBackups->setColumnWidth(c, widths[c]);
    lvwBackups->horizontalHeader()->setStretchLastSection(true);
    lvwBackups->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvwBackups->horizontalHeader()->setHighlightSections(false);
    lvwBackups->verticalHeader()->hide();
    lvwBackups->verticalHeader()->setDefaultSectionSize(lvwBackups->fontMetrics().height() + 6);
    lvwBackups->setShowGrid(true);
    lvwBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwBackups->setWordWrap(false);
    // The table is fixed at about 140 average characters plus frame and scrollbar, and 220 pixels
    // tall. With SetFixedSize below, the dialog wraps around it.
    lvwBackups->setFixedSize(fm.averageCharWidth() * 140 + 2 * lvwBackups->frameWidth() + lvwBackups->style()->pixelMetric(QStyle::PM_ScrollBarExtent), 220);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    mnuDelete = PopupMenu->addAction("Delete");
    mnuDelete->setObjectName("mnuDelete");
    lvwBackups->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwBackups, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(lvwBackups->viewport()->mapToGlobal(at)); });
    connect(mnuDelete, &QAction::triggered, this, &TfrmBackupManagement::mnuDeleteClick);
    mnuRestore = PopupMenu->addAction("Restore");
    mnuRestore->setObjectName("mnuRestore");
    // Restore needs an open document to write into. Without one, this item and the button below
    // stay disabled and mnuRestoreClick returns at once.
    mnuRestore->setEnabled(document_ != nullptr);
    connect(mnuRestore, &QAction::triggered, this, &TfrmBackupManagement::mnuRestoreClick);

    lblOverallSize = new QLabel(this);
    lblOverallSize->setObjectName("lblOverallSize");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvwBackups);
    cmdRestore = new QPushButton("&Restore", this);
    cmdRestore->setObjectName("cmdRestore");
    cmdRestore->setEnabled(document_ != nullptr);
    cmdRestore->setToolTip(document_ ? "Puts the selected backup into the open ROM; Undo takes it back." : "Open the ROM to restore a backup into it.");
    connect(cmdRestore, &QPushButton::clicked, this, &TfrmBackupManagement::mnuRestoreClick);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblOverallSize);
    bottom->addStretch();
    bottom->addWidget(cmdRestore);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FormShow();
}

// Clearing the contents and setting the row count to zero empties the table before each rebuild,
// so repeated calls do not pile up rows.
void TfrmBackupManagement::FormShow() {
    lvwBackups->clearContents();
    lvwBackups->setRowCount(0);
    qint64 total = 0;
    // A missing folder lists nothing.
    const QFileInfoList files = QDir(BackupFolder()).entryInfoList({"*.zip"}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const QString name = f.fileName();
        // Only names of exactly 28 characters are listed: a 5-character prefix, a 10-character
        // date at 5..14, a separator, and an 8-character time with dashes at 16..23, then ".zip".
        // Other zip files are skipped and do not count toward the total.
        if (name.size() != 28) continue;
        const int row = lvwBackups->rowCount();
        lvwBackups->insertRow(row);
        lvwBackups->setItem(row, 0, new QTableWidgetItem(name.mid(5, 10)));
        // The dashes of the time are shown as colons; SelectedArchive turns them back into dashes
        // to rebuild the file name.
        lvwBackups->setItem(row, 1, new QTableWidgetItem(name.mid(16, 8).replace('-', ':')));
        lvwBackups->setItem(row, 2, new QTableWidgetItem(FormatBackupSize(f.size()) + "kb"));
        // An archive without a readable note still gets a row, with empty ROM and edits cells.
        const std::optional<TBackupNote> note = ReadBackupNote(Std(f.absoluteFilePath()));
        auto* rom = new QTableWidgetItem(note ? QFileInfo(Q(note->ROMPath)).fileName() : QString());
        if (note) rom->setToolTip(Q(note->ROMPath));
        lvwBackups->setItem(row, 3, rom);
        auto* edits = new QTableWidgetItem(note ? Q(note->Edits) : QString());
        if (note) edits->setToolTip(Q(note->Edits));
        lvwBackups->setItem(row, 4, edits);
        total += f.size();
    }
    lblOverallSize->setText("Overall Size: " + FormatBackupSize(total) + "kb");
}

// Single selection allows at most one selected row. The path is rebuilt from the shown date and
// time rather than stored, so it only finds files whose names follow the layout that FormShow
// accepts.
QString TfrmBackupManagement::SelectedArchive() const {
    const QModelIndexList rows = lvwBackups->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    const int row = rows.first().row();
    const QString date = lvwBackups->item(row, 0)->text();
    const QString time = lvwBackups->item(row, 1)->text();
    return BackupFolder() + "/TMNT " + date + " " + QString(time).replace(':', '-') + ".zip";
}

// A confirmed delete is followed by a rebuild of the list. A failed removal shows an error and
// still refreshes the list. A file that is already gone returns before the refresh.
void TfrmBackupManagement::mnuDeleteClick() {
    const QString path = SelectedArchive();
    if (path.isEmpty()) return;
    if (TPrompter::Current().Ask(this, TPromptKind::Confirmation, QString(), "Do you wish to delete this backup?", TButtons::YesNo) !=
        TAnswer::Yes)
        return;
    if (!QFile::exists(path)) return;
    if (!QFile::remove(path)) TPrompter::Current().Error(this, "The backup \"" + path + "\" cannot be deleted.");
    FormShow();
}

namespace {
// A ROM's bytes in a file of their own for as long as a model is built from them.
class TTemporaryROM {
public:
    // mkstemp fills in the trailing X characters with a unique name and creates the file, so the
    // name is reserved before any bytes are written. The descriptor is closed at once because
    // WriteFileAtomically writes the bytes by path.
    explicit TTemporaryROM(const std::vector<uint8_t>& bytes) {
        std::string name = (std::filesystem::temp_directory_path() / "quillborn-backup-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) throw EditorError("No temporary file can be made for the backup's ROM.");
        ::close(fd);
        path_ = name;
        WriteFileAtomically(path_, bytes);
    }
    // The error-code overload of remove is used, so a failed removal is ignored instead of
    // throwing out of the destructor.
    ~TTemporaryROM() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
}  // namespace

void TfrmBackupManagement::mnuRestoreClick() {
    const QString path = SelectedArchive();
    if (!document_ || path.isEmpty()) return;
    TPrompter& prompt = TPrompter::Current();
    TDocument& doc = *document_;
    TROMData& rom = doc.Model();
    const QString name = QFileInfo(Q(rom.ROMFileName())).fileName();
    TBackupContents backup;
    TObjectState objects;
    // Everything that can fail on the backup's side happens before any question is asked and
    // before the open ROM is touched. An unreadable archive or a size mismatch therefore only
    // shows a message.
    try {
        backup = ReadBackup(Std(path));
        if (backup.Bytes.size() != static_cast<size_t>(rom.Image().Size())) {
            prompt.Message(this, QString("This backup holds a file of %1 bytes, and %2 is %3 bytes: it cannot be restored into it.")
                                     .arg(backup.Bytes.size())
                                     .arg(name)
                                     .arg(rom.Image().Size()));
            return;
        }
        // The objects as that file holds them: the open ROM keeps its own lists and writes them on save.
        const TTemporaryROM file(backup.Bytes);
        // The temporary file lives only within this try block and is removed once the objects are
        // captured. The model uses the open ROM's data file and data folder.
        TROMData model(file.Path(), rom.DataFileName, rom.DataDir());
        model.LoadObjects();
        objects = model.CaptureObjects();
    } catch (const EditorError& e) {
        prompt.Error(this, Q(e.what()));
        return;
    }
    // Only the archive's entry name is compared with the open ROM's file name; folders play no
    // part.
    if (Q(backup.Entry) != name &&
        prompt.Ask(this, TPromptKind::Confirmation, QString(),
                   "This backup holds \"" + Q(backup.Entry) + "\", not \"" + name + "\". Restore it into " + name + " anyway?",
                   TButtons::YesNo) != TAnswer::Yes)
        return;
    if (rom.Modified() &&
        prompt.Ask(this, TPromptKind::Confirmation, QString(),
                   name + " has unsaved edits. Restore the backup over them? Undo takes the restore back.", TButtons::YesNo) != TAnswer::Yes)
        return;
    // SelectedArchive returned a path, so a row is selected and first() is valid here.
    const QModelIndexList rows = lvwBackups->selectionModel()->selectedRows();
    const int row = rows.first().row();
    // The transaction's label names the backup by its shown date and time. The flags mark both
    // edit data and graphics as changed.
    TEditTransaction edit =
        doc.Edit("Restore Backup " + lvwBackups->item(row, 0)->text() + " " + lvwBackups->item(row, 1)->text(), int(TChange::Edit) | int(TChange::Graphics));
    // Every byte is overwritten, since the sizes matched above. The objects follow, so the open
    // ROM's lists become the backup's.
    for (size_t i = 0; i < backup.Bytes.size(); ++i) rom.Image().WriteByte(static_cast<TOffset>(i), backup.Bytes[i]);
    rom.RestoreObjects(objects);
    // Commit closes the transaction, making the restore the single step that Undo reverses.
    edit.Commit();
    accept();
}
