/*
 * Lets the user pick a ROM file and a data file in a dialog made of shortcut buttons, a drive
 * selector of mounted volumes, a folder tree and a file list. The folder tree runs on a
 * file-system model. The file list is rebuilt as a plain item model for each folder and mask.
 * Changing the tree's current folder leads to FollowFolder, which fills the file list and selects
 * the drive that holds the folder. A show that the program asks for loads the data-file names from
 * the settings and opens the start folder. OK fills ROMPath, DataFilePath and AutoCheckROMType
 * only when both a file and a data file are chosen. F5 rebuilds drives and models and stays in the
 * same folder.
 */
#include "dialogs/frm_OpenDialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"
#include "settings/classes_configuration.h"
#include "rom/Errors.h"
#include "files/detect.h"

namespace {

// The kind only chooses the drive icon. Any type not listed below, removable media included,
// counts as Fixed.
enum class TVolumeKind { Fixed, Network, Optical };

// File systems that hold no user files: kernel interfaces, memory, container plumbing, snap images.
const QStringList PseudoFileSystems = {"proc",     "sysfs",      "devtmpfs", "devpts",     "tmpfs",   "ramfs",   "cgroup",
                                       "cgroup2",  "securityfs", "pstore",   "debugfs",    "tracefs", "mqueue",  "hugetlbfs",
                                       "fusectl",  "configfs",   "bpf",      "autofs",     "binfmt_misc", "efivarfs", "rpc_pipefs",
                                       "nsfs",     "squashfs",   "selinuxfs", "fuse.portal", "fuse.gvfsd-fuse"};
const QStringList NetworkFileSystems = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                                        "fuse.sshfs", "davfs", "fuse.davfs2"};
const QStringList OpticalFileSystems = {"iso9660", "udf"};

TVolumeKind KindOf(const QStorageInfo& v) {
    const QString type = QString::fromLatin1(v.fileSystemType());
    if (NetworkFileSystems.contains(type)) return TVolumeKind::Network;
    if (OpticalFileSystems.contains(type)) return TVolumeKind::Optical;
    return TVolumeKind::Fixed;
}

// For example, "/media/usb/roms" is inside "/media/usb", but "/media/usb2" is not, because a "/"
// must follow the root. The root "/" holds every folder.
bool IsInside(const QString& folder, const QString& root) {
    return root == "/" || folder == root || folder.startsWith(root + "/");
}

}  // namespace

// Volumes that are invalid, not ready, of a pseudo type, not a folder, or repeating an earlier
// root are skipped. For a root mounted twice, the first mount in the list is kept.
QList<QStorageInfo> TfrmOpenDialog::ListedVolumes() {
    QList<QStorageInfo> out;
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        if (PseudoFileSystems.contains(QString::fromLatin1(v.fileSystemType()))) continue;
        // Containers bind single files (hosts, resolv.conf) as volumes: only folders are drives.
        if (!QFileInfo(v.rootPath()).isDir() || roots.contains(v.rootPath())) continue;
        roots << v.rootPath();
        out << v;
    }
    return out;
}

TfrmOpenDialog::TfrmOpenDialog(const TEditorConfig& settings, const QString& programFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), programFolder_(programFolder) {
    setObjectName("frmOpenDialog");
    setWindowTitle("Open Dialog");

    // The shortcut buttons show a 32-px icon above the caption, 78 px tall. The width is at least
    // 96, or the widest caption line plus 12; "Application \nDirectory" is measured by its longer
    // line.
    auto bigButton = [&](const char* name, const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // As wide as the longest caption line needs, at least the classic 96.
        int widest = 0;
        for (const QString& line : caption.split('\n')) widest = std::max(widest, b->fontMetrics().horizontalAdvance(line));
        b->setFixedSize(std::max(96, widest + 12), 78);
        return b;
    };
    cmdDesktop = bigButton("cmdDesktop", "Desktop", "Desktop", QStyle::SP_DesktopIcon);
    cmdMyDocuments = bigButton("cmdMyDocuments", "My Documents", "My Documents", QStyle::SP_DirHomeIcon);
    cmdApplicationDirectory =
        bigButton("cmdApplicationDirectory", "Application \nDirectory", "Application's Directory", QStyle::SP_ComputerIcon);

    DriveCombo = new QComboBox(this);
    DriveCombo->setObjectName("DriveCombo");
    DriveCombo->setIconSize(QSize(16, 16));
    DirectoryListBox = new QTreeView(this);
    DirectoryListBox->setObjectName("DirectoryListBox");
    DirectoryListBox->setHeaderHidden(true);
    DirectoryListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DirectoryListBox->setFixedSize(230, 250);
    FileListBox = new QListView(this);
    FileListBox->setObjectName("FileListBox");
    FileListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FileListBox->setFixedSize(230, 250);

    cbFilter = new QComboBox(this);
    cbFilter->setObjectName("cbFilter");
    cbFilter->addItems({"iNES Images (*.nes)", "All Files (*.nes)"});
    cbFilter->setCurrentIndex(0);
    cbDataFile = new QComboBox(this);
    cbDataFile->setObjectName("cbDataFile");
    chkAutoCheckROMType = new QCheckBox("Attempt to select correct data file for ROM?", this);
    chkAutoCheckROMType->setObjectName("chkAutoCheckROMType");
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("cmdCancel");

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(cmdDesktop);
    left->addWidget(cmdMyDocuments);
    left->addWidget(cmdApplicationDirectory);
    left->addStretch();
    layout->addLayout(left);
    auto* grid = new QGridLayout;
    grid->addWidget(DriveCombo, 0, 0, 1, 2);
    grid->addWidget(DirectoryListBox, 1, 0);
    grid->addWidget(FileListBox, 1, 1);
    auto* filterLabel = new QLabel("Filter:", this);
    filterLabel->setBuddy(cbFilter);
    grid->addWidget(filterLabel, 2, 0);
    grid->addWidget(cbFilter, 2, 1);
    auto* dataLabel = new QLabel("Open With Data File:", this);
    dataLabel->setBuddy(cbDataFile);
    grid->addWidget(dataLabel, 3, 0);
    grid->addWidget(cbDataFile, 3, 1);
    grid->addWidget(chkAutoCheckROMType, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    layout->addLayout(grid);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Models come first, so FillDrives reads the tree through a model that is already set. With no
    // current folder yet, its FollowFolder returns at once.
    CreateModels();
    FillDrives();

    connect(cmdDesktop, &QToolButton::clicked, this, [this] { ShowFolder(desktopFolder_); });
    connect(cmdMyDocuments, &QToolButton::clicked, this, [this] { ShowFolder(documentsFolder_); });
    connect(cmdApplicationDirectory, &QToolButton::clicked, this, [this] { ShowFolder(programFolder_); });
    // activated fires only on the user's choice, so FollowFolder's setCurrentIndex on the combo
    // does not call back into ShowFolder.
    connect(DriveCombo, &QComboBox::activated, this, [this](int i) { ShowFolder(DriveCombo->itemData(i).toString()); });
    // Only the index chooses the mask: 0 gives "*.nes", and any other index gives "*.*".
    connect(cbFilter, &QComboBox::currentIndexChanged, this, [this](int i) {
        fileMask_ = i == 0 ? "*.nes" : "*.*";
        ApplyMask();
    });
    connect(ok, &QPushButton::clicked, this, &TfrmOpenDialog::cmdOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // actionTriggered fires on user scroll-bar actions, not on scrollTo, so only the user's
    // scrolling stops the tree from following the folder.
    connect(DirectoryListBox->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { keepInView_ = false; });
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while focus is anywhere inside the dialog.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &TfrmOpenDialog::Refresh);
    // Escape closes without a result: QDialog's own reject.
}

void TfrmOpenDialog::CreateModels() {
    // The shown folder is remembered before the models are replaced, so Refresh can return to it.
    const QString folder = dirModel_ ? CurrentFolder() : QString();
    // The views keep their old selection models across setModel; they go with the old models.
    QItemSelectionModel* oldDirSelection = DirectoryListBox->selectionModel();
    QFileSystemModel* oldDirModel = dirModel_;
    dirModel_ = new QFileSystemModel(this);
    dirModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirModel_->setReadOnly(true);
    // The model starts loading from the file-system root, so any folder can be shown.
    dirModel_->setRootPath("/");
    DirectoryListBox->setModel(dirModel_);
    // Only the name column stays visible.
    for (int c = 1; c < dirModel_->columnCount(); ++c) DirectoryListBox->hideColumn(c);
    // setModel gives the view a new selection model, so the connection is made again on each
    // rebuild.
    connect(DirectoryListBox->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FollowFolder(dirModel_->filePath(current)); });
    // Folders are read and sorted in the background: keep the shown folder in view as the folders
    // around it fill in, until the user scrolls the tree.
    auto keepInView = [this] {
        const QModelIndex current = DirectoryListBox->currentIndex();
        if (keepInView_ && current.isValid()) DirectoryListBox->scrollTo(current);
    };
    connect(dirModel_, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(dirModel_, &QFileSystemModel::layoutChanged, this, keepInView);

    // The old selection model is deleted only while it still belongs to the old model. Deletion
    // comes after setModel so the view no longer uses either.
    if (oldDirSelection && oldDirSelection->model() == oldDirModel) delete oldDirSelection;
    delete oldDirModel;
    FillFiles(folder);
    // The same folder is selected again in the new tree.
    if (!folder.isEmpty()) ShowFolder(folder);
}

// A fresh model is built each time. An empty folder gives an empty list. Items display the file
// name and keep the absolute path in UserRole, sorted by name without regard to case.
void TfrmOpenDialog::FillFiles(const QString& folder) {
    QItemSelectionModel* oldSelection = FileListBox->selectionModel();
    QStandardItemModel* oldModel = fileModel_;
    fileModel_ = new QStandardItemModel(this);
    fileFolder_ = folder;
    if (!folder.isEmpty()) {
        // "*.*" means every file, as it does on the system the mask comes from, names without a dot included.
        const QStringList mask{fileMask_ == "*.*" ? QString("*") : fileMask_};
        const QFileInfoList files = QDir(folder).entryInfoList(mask, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& f : files) {
            auto* item = new QStandardItem(f.fileName());
            item->setData(f.absoluteFilePath(), Qt::UserRole);
            item->setEditable(false);
            fileModel_->appendRow(item);
        }
    }
    FileListBox->setModel(fileModel_);
    if (oldSelection && oldSelection->model() == oldModel) delete oldSelection;
    delete oldModel;
}

// This is a linear search by absolute path, returning an invalid index when no row matches.
QModelIndex TfrmOpenDialog::FileIndex(const QString& path) const {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (int r = 0; r < fileModel_->rowCount(); ++r)
        if (fileModel_->item(r)->data(Qt::UserRole).toString() == wanted) return fileModel_->index(r, 0);
    return {};
}

QString TfrmOpenDialog::FilePath(const QModelIndex& index) const {
    return index.isValid() ? index.data(Qt::UserRole).toString() : QString();
}

// The shown folder is rebuilt under the current mask.
void TfrmOpenDialog::ApplyMask() { FillFiles(fileFolder_); }

void TfrmOpenDialog::FillDrives() {
    DriveCombo->clear();
    for (const QStorageInfo& v : ListedVolumes()) {
        const QStyle::StandardPixmap icon = KindOf(v) == TVolumeKind::Network   ? QStyle::SP_DriveNetIcon
                                            : KindOf(v) == TVolumeKind::Optical ? QStyle::SP_DriveCDIcon
                                                                                : QStyle::SP_DriveHDIcon;
        QString caption = v.rootPath();
        if (!v.name().isEmpty()) caption += " [" + v.name() + "]";
        // The item data holds the root path, which FollowFolder matches against and ShowFolder
        // opens. A volume label, when present, is added to the caption.
        DriveCombo->addItem(style()->standardIcon(icon), caption, v.rootPath());
    }
    // Clearing the combo dropped its selection, so the drive of the current folder is selected
    // again.
    FollowFolder(CurrentFolder());
}

QString TfrmOpenDialog::CurrentFolder() const {
    const QModelIndex i = DirectoryListBox->currentIndex();
    return i.isValid() ? dirModel_->filePath(i) : QString();
}

void TfrmOpenDialog::ShowFolder(const QString& folder) {
    const QFileInfo info(folder);
    // Empty paths, missing folders and folders the model cannot index are ignored.
    if (folder.isEmpty() || !info.isDir()) return;
    const QString path = info.absoluteFilePath();
    const QModelIndex index = dirModel_->index(path);
    if (!index.isValid()) return;
    DirectoryListBox->setCurrentIndex(index);
    DirectoryListBox->scrollTo(index);  // opens the folders above it
    keepInView_ = true;
    // setCurrentIndex already leads here when the index changes. This call covers a folder that
    // was already current, and then FillFiles is skipped because fileFolder_ matches.
    FollowFolder(path);
}

void TfrmOpenDialog::FollowFolder(const QString& folder) {
    if (folder.isEmpty()) return;
    if (fileFolder_ != folder) FillFiles(folder);
    // The drive selector shows the volume that holds the folder.
    int best = -1, bestLength = -1;
    for (int i = 0; i < DriveCombo->count(); ++i) {
        const QString root = DriveCombo->itemData(i).toString();
        // The longest matching root wins. For example, for "/home/a/x" with roots "/" and "/home",
        // "/home" is chosen because 5 > 1. With no match, best stays -1 and the combo shows
        // nothing.
        if (IsInside(folder, root) && root.size() > bestLength) {
            best = i;
            bestLength = static_cast<int>(root.size());
        }
    }
    DriveCombo->setCurrentIndex(best);
}

void TfrmOpenDialog::Refresh() {
    FillDrives();
    CreateModels();
}

void TfrmOpenDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TfrmOpenDialog::FormShow() {
    // Where the system keeps no such folder, the home folder stands in.
    auto known = [](QStandardPaths::StandardLocation where) {
        const QString path = QStandardPaths::writableLocation(where);
        return QFileInfo(path).isDir() ? path : QDir::homePath();
    };
    documentsFolder_ = known(QStandardPaths::DocumentsLocation);
    desktopFolder_ = known(QStandardPaths::DesktopLocation);

    cbDataFile->clear();
    try {
        for (const std::string& line : settings_.DataFolders().DataFileNames()) cbDataFile->addItem(Q(line));
    } catch (const EditorError& e) {
        // Reported once the dialog is up, so that it opens at its size and works with an empty list.
        const QString text = Q(e.what());
        // singleShot(0) runs the message once the event loop resumes, after the show has finished.
        QTimer::singleShot(0, this, [this, text] { TPrompter::Current().Error(this, text); });
    }
    chkAutoCheckROMType->setChecked(settings_.AutoCheck());
    // Clearing the choice first means that, without a case-insensitive name match, no data file is
    // chosen and OK refuses.
    cbDataFile->setCurrentIndex(-1);
    const QString wanted = Q(settings_.EffectiveDataFile());
    for (int i = 0; i < cbDataFile->count(); ++i)
        if (cbDataFile->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
            cbDataFile->setCurrentIndex(i);
            break;
        }
    // StartFolder is used when it is set and is an existing folder. Otherwise the program folder
    // is used.
    ShowFolder(!StartFolder.isEmpty() && QFileInfo(StartFolder).isDir() ? StartFolder : programFolder_);
}

void TfrmOpenDialog::cmdOKClick() {
    const QModelIndexList selected = FileListBox->selectionModel()->selectedIndexes();
    const QString path = selected.isEmpty() ? QString() : FilePath(selected.first());
    // The file is checked again because it may have been removed since the list was built.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        TPrompter::Current().Message(this, "Please select a valid file.");
        return;
    }
    if (cbDataFile->currentIndex() < 0) {
        TPrompter::Current().Message(this, "Please choose a data file.");
        return;
    }
    // The results are set only on a successful OK, just before accepting.
    ROMPath = path;
    DataFilePath = Q(settings_.DataFolders().DataFilePath(Std(cbDataFile->currentText())));
    AutoCheckROMType = chkAutoCheckROMType->isChecked();
    accept();
}
