// The file tools: open dialog, backup manager, hack distribution and emulator launch, on a real main window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QStandardItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QPlainTextEdit>
#include <QtTest>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>

#include "app/Application.h"
#include "app/frm_EditorMain.h"
#include "files/backup.h"
#include "files/emulator.h"
#include "patches/patch.h"
#include "dialogs/frm_BackupManagement.h"
#include "dialogs/frm_Distribution.h"
#include "dialogs/frm_OpenDialog.h"
#include "ui/ui_support.h"

namespace fs = std::filesystem;

namespace {

// Converts the std::string paths that the temporary folders hand out into QString, so they can be
// compared with what the widgets and settings hold.
QString S(const std::string& s) { return QString::fromStdString(s); }

// A main window on the program folder with its game opened through the base's Open call; the
// prompter member catches every message and question, and the tests read its texts and captions
// and script its answers.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    // Open runs in the constructor body, after the prompter member exists, so any message raised
    // while opening is already caught.
    Editor() { Open(nullptr, false); }
    // One undoable change of the ROM in memory.
    void Change(uint8_t block = 0x2A) {
        // The write happens inside a named transaction that is committed, so it counts as one step
        // on the undo stack and leaves the ROM marked as modified, which many tests check
        // afterwards.
        TEditTransaction edit = w->Document()->Edit("Paint Blocks");
        rom().SetBlock(place(), 1, 1, block);
        edit.Commit();
    }
};

// The names the file list shows, once the folder has been read.
QStringList ListedFiles(const TfrmOpenDialog& d) {
    // Reads every row of column 0 of the dialog's file model; sorting afterwards makes the result
    // independent of the model's own order, so tests can compare against a fixed alphabetical
    // list.
    QStringList names;
    for (int r = 0; r < d.FileModel()->rowCount(); ++r) names << d.FileModel()->index(r, 0).data().toString();
    names.sort();
    return names;
}

// A distribution dialog whose file pickers answer from the test.
class TTestDistribution : public TfrmDistribution {
public:
    // Builds the real dialog from the main window's document, settings and program folder, so only
    // the two file pickers and, when asked, the patch maker differ from the dialog's own
    // behaviour.
    TTestDistribution(TfrmEditorMain& w, QWidget* parent) : TfrmDistribution(*w.Document(), w.Settings(), w.ProgramFolder(), parent) {}
    QString openAnswer, saveAnswer;
    // Each picker call appends one entry with its parts joined by "|"; the save picker adds the
    // suggested suffix as a fourth part. Tests compare the whole list to check both the order of
    // calls and the folder each one started in.
    QStringList asked;  // title | folder | filter [| suffix]
protected:
    // Records the request and returns openAnswer as if the user had picked it; an empty openAnswer
    // stands for a cancelled picker.
    QString ChooseOpenFile(const QString& title, const QString& folder, const QString& filter) override {
        asked << title + "|" + folder + "|" + filter;
        return openAnswer;
    }
    QString ChooseSaveFile(const QString& title, const QString& folder, const QString& filter, const QString& suffix) override {
        asked << title + "|" + folder + "|" + filter + "|" + suffix;
        return saveAnswer;
    }
public:
    // When set, makes the patch in its place (on the dialog's worker thread).
    std::function<std::vector<uint8_t>(TPatchFormat, const std::string&, const std::string&, const TPatchProgress&)> make;

protected:
    // Calls the test's make when one is set, otherwise the dialog's own patch creation; either way
    // it runs wherever the dialog calls MakePatch from.
    std::vector<uint8_t> MakePatch(TPatchFormat f, const std::string& clean, const std::string& edited, const TPatchProgress& progress) override {
        return make ? make(f, clean, edited, progress) : TfrmDistribution::MakePatch(f, clean, edited, progress);
    }
};

// The exact text of the question asked before launching the emulator; tests compare the prompter's
// last text with it to tell whether the question was asked.
const QString EmulatorWarning =
    "Warning: This will save all currently made changes to the ROM. Do you wish to proceed?\n\n"
    "Please note, this warning can be disabled in the Preferences dialog.";

// A stand-in emulator: writes the number of its arguments and each argument in brackets.
QString WriteRecorder(const TTempDir& dir) {
    // The script writes its argument count, then each argument in brackets, one per line, into
    // args.txt beside itself. It writes a .tmp file first and renames it, so a test that waits for
    // args.txt to exist never reads it half written. Since the script's own name holds a space, a
    // launch that works shows the emulator path itself is passed whole.
    const std::string script = dir.Write("record emu.sh",
                                         std::string("#!/bin/sh\n"
                                                     "out=\"$(dirname \"$0\")/args.txt\"\n"
                                                     "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; } > \"$out.tmp\"\n"
                                                     "mv \"$out.tmp\" \"$out\"\n"));
    // Gives the owner execute permission so the launcher can run the script directly; a later test
    // takes it away again to get a file that cannot run.
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return S(script);
}

// Returns an empty list when the file cannot be opened; empty lines are skipped, so the trailing
// newline the script writes adds no entry.
QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Gives the bytes of the archive's single entry and stores its name through name, which must not
// be null. An archive that cannot be opened, or that holds zero or several entries, gives an empty
// vector and leaves name untouched, so a comparison with real file bytes fails in that case.
std::vector<uint8_t> ZipEntry(const QString& archive, QString* name) {
    int err = 0;
    zip_t* za = zip_open(archive.toStdString().c_str(), ZIP_RDONLY, &err);
    if (!za || zip_get_num_entries(za, 0) != 1) {
        if (za) zip_close(za);
        return {};
    }
    // The size reported for entry 0 sizes the buffer, and exactly that many bytes are read back
    // into it.
    zip_stat_t st;
    zip_stat_index(za, 0, 0, &st);
    *name = QString::fromUtf8(st.name);
    std::vector<uint8_t> data(st.size);
    zip_file_t* f = zip_fopen_index(za, 0, 0);
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    zip_close(za);
    return data;
}

}  // namespace

// Each private slot is one test that QTest runs in declaration order; the slots build their
// program folders, windows and dialogs as locals.
class TestFileTools : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- open dialog

    void openDialogDataFileListAndSelection() {
        // Each case pairs the data file named in the settings with the index the combo box is
        // expected to select.
        struct Case {
            QString dataFileSetting;
            int selected;
        };
        // "game.ini" and "GAME.ini" both select "Game.INI" at index 1, so the setting is matched
        // against the list without regard to letter case; a name missing from the list leaves no
        // selection, index -1.
        const Case cases[] = {{"game.ini", 1}, {"GAME.ini", 1}, {"third.ini", 2}, {"missing.ini", -1}};
        for (const Case& c : cases) {
            TScriptedPrompter prompt;
            TProgramFolder folder;
            // The list mixes CRLF and LF line ends and has an empty line; the box shows exactly
            // three names, so line ends are trimmed and empty lines dropped.
            folder.dir.Write("Data/data.dat", std::string("First.ini\r\nGame.INI\n\nthird.ini\n"));
            TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
            settings.SetDataFile(c.dataFileSetting.toStdString());
            settings.SetAutoCheck(false);
            // A fresh folder, settings and dialog per case, so the selection comes only from that
            // case's setting.
            TfrmOpenDialog d(settings, folder.Folder(), nullptr);
            d.show();
            QCOMPARE(d.windowTitle(), QString("Open Dialog"));
            QStringList items;
            for (int i = 0; i < d.cbDataFile->count(); ++i) items << d.cbDataFile->itemText(i);
            QCOMPARE(items, QStringList({"First.ini", "Game.INI", "third.ini"}));
            QCOMPARE(d.cbDataFile->currentIndex(), c.selected);
            QVERIFY(!d.chkAutoCheckROMType->isChecked());
            // Reading the list and matching the setting raise no message in any case.
            QVERIFY(prompt.texts.isEmpty());
        }
    }

    void openDialogListIsWholeAndStillAtOnce() {
        // Read and sorted before the dialog shows: the row under the pointer never moves, and OK opens it.
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // The program folder already holds game.nes; notes.txt does not match the mask, so four
        // .nes files are listed in letter order ignoring case, "A.nes" before "b.nes".
        for (const char* name : {"b.nes", "A.nes", "c.NES", "notes.txt"}) folder.dir.Write(name, std::string("NES"));
        TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
        TfrmOpenDialog d(settings, folder.Folder(), nullptr);
        d.show();
        QStringList names;
        for (int r = 0; r < d.FileModel()->rowCount(); ++r) names << d.FileModel()->index(r, 0).data().toString();
        QCOMPARE(names, QStringList({"A.nes", "b.nes", "c.NES", "game.nes"}));  // the mask ignores letter case
        // After pending events have run, the row count is still 4: nothing is added later, so row
        // 1 is still b.nes when it is clicked.
        QApplication::processEvents();
        QCOMPARE(d.FileModel()->rowCount(), 4);
        const QModelIndex second = d.FileModel()->index(1, 0);
        // Clicks the centre of row 1's rectangle, selecting b.nes where the sorted list put it.
        QTest::mouseClick(d.FileListBox->viewport(), Qt::LeftButton, {}, d.FileListBox->visualRect(second).center());
        QCOMPARE(d.FileListBox->currentIndex().row(), 1);
        d.chkAutoCheckROMType->setChecked(false);
        d.findChild<QPushButton*>("cmdOK")->click();
        QCOMPARE(d.ROMPath, folder.Folder() + "/b.nes");
    }

    void openDialogMissingDataListIsReportedAndTheDialogStillOpens() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // Removes the data list that the program folder otherwise provides.
        fs::remove(folder.dir.File("Data/data.dat"));
        TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
        settings.SetAutoCheck(true);
        TfrmOpenDialog d(settings, folder.Folder(), nullptr);
        d.show();
        QVERIFY(d.isVisible());
        const QSize size = d.size();
        // The report comes after show returns, so the test waits for it; the dialog is already
        // visible, and the size check shows the report does not resize it.
        QTRY_COMPARE(prompt.texts.size(), 1);
        QVERIFY(prompt.texts[0].contains("data.dat"));
        QCOMPARE(d.size(), size);
        // It works without a list, and Cancel closes it.
        d.findChild<QPushButton*>("cmdCancel")->click();
        QVERIFY(!d.isVisible());
        // With no list the data-file box stays empty, yet the auto-check box still follows the
        // setting and the folder is still the program folder.
        QCOMPARE(d.cbDataFile->count(), 0);
        // The rest of the preparation still happens.
        QVERIFY(d.chkAutoCheckROMType->isChecked());
        QCOMPARE(d.CurrentFolder(), folder.Folder());
    }

    void openDialogFilterMasks() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // Besides the folder's own game.nes and options.ini: a name with ".NES" in the middle, a
        // name with no dot, and a lower- and an upper-case .nes.
        folder.dir.Write("other.NES.txt", std::string("x"));
        folder.dir.Write("README", std::string("x"));
        folder.dir.Write("b.nes", std::string("x"));
        folder.dir.Write("LOUD.NES", std::string("x"));
        TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
        TfrmOpenDialog d(settings, folder.Folder(), nullptr);
        d.show();
        QStringList filters;
        for (int i = 0; i < d.cbFilter->count(); ++i) filters << d.cbFilter->itemText(i);
        // The second entry's label reads "All Files (*.nes)", while its mask is "*.*", as the
        // cases below check.
        QCOMPARE(filters, QStringList({"iNES Images (*.nes)", "All Files (*.nes)"}));
        QCOMPARE(d.cbFilter->currentIndex(), 0);
        struct Case {
            int filter;
            QString mask;
            QStringList files;
        };
        // Index 1 comes first because the box starts at 0, so setting 0 first would change
        // nothing; going to 1 and back shows the list is read again on each change. Under "*.*"
        // even README, with no dot, is listed; under "*.nes" case is ignored but "other.NES.txt"
        // is not taken, so only the ending counts.
        const Case cases[] = {
            {1, "*.*", {"LOUD.NES", "README", "b.nes", "game.nes", "options.ini", "other.NES.txt"}},
            {0, "*.nes", {"LOUD.NES", "b.nes", "game.nes"}},
        };
        for (const Case& c : cases) {
            d.cbFilter->setCurrentIndex(c.filter);
            QCOMPARE(d.FileMask(), c.mask);
            // The list is filled after the filter changes, so QTRY waits until it matches.
            QTRY_COMPARE(ListedFiles(d), c.files);
        }
    }

    void openDialogOKNeedsAnExistingFileAndGivesTheResults() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // "other.ini" comes first, so index 0 of the box is not the data file named in the
        // settings.
        folder.dir.Write("Data/data.dat", std::string("other.ini\ngame.ini\n"));
        const QString second = S(folder.dir.Write("second.nes", std::string("NES")));
        TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
        settings.SetAutoCheck(true);
        settings.SetDataFile("game.ini");
        // Saved here so Modified is false before the dialog opens; the checks at the end then show
        // the dialog set nothing.
        settings.SaveSettings();
        TfrmOpenDialog d(settings, folder.Folder(), nullptr);
        d.show();
        auto* ok = d.findChild<QPushButton*>("cmdOK");
        QCOMPARE(ok->text(), QString("&OK"));
        QVERIFY(ok->isDefault());

        // Nothing selected, then a selected file that has gone: the message, and the dialog stays.
        ok->click();
        // With no file selected, OK raises this message under the program's caption and the dialog
        // stays open.
        QCOMPARE(prompt.texts, QStringList({"Please select a valid file."}));
        QCOMPARE(prompt.captions.last(), QString("Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor"));
        // Selects second.nes and then deletes it from disk, so the selection names a file that no
        // longer exists; OK checks the disk, not only the selection.
        d.FileListBox->setCurrentIndex(d.FileIndex(second));
        QFile::remove(second);
        ok->click();
        QCOMPARE(prompt.texts.size(), 2);
        QVERIFY(d.isVisible());
        QVERIFY(d.ROMPath.isEmpty());

        // A valid file, a different data file and auto check off: the results carry all three
        // choices, with the data file given as a full path under the Data folder.
        d.FileListBox->setCurrentIndex(d.FileIndex(folder.Rom()));
        d.cbDataFile->setCurrentIndex(0);
        d.chkAutoCheckROMType->setChecked(false);
        ok->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.ROMPath, folder.Rom());
        QCOMPARE(d.DataFilePath, folder.Folder() + "/Data/other.ini");
        QCOMPARE(d.AutoCheckROMType, false);
        // The dialog never changes the settings.
        QVERIFY(settings.AutoCheck());
        QCOMPARE(S(settings.DataFile()), QString("game.ini"));
        QVERIFY(!settings.Modified());
    }

    void openDialogStartFolderButtonsAndKeys() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        TTempDir home;
        // Desktop and Documents are made inside a temporary home and HOME points there, so the two
        // buttons land in known folders.
        fs::create_directories(home.File("Desktop"));
        fs::create_directories(home.File("Documents"));
        fs::create_directories(folder.dir.File("Hacks/deep"));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.Path()));
        TEditorConfig settings(folder.dir.File("options.ini"), folder.dir.Path());
        struct Case {
            QString start, shown;
        };
        // An existing start folder is shown as is; one that does not exist, or an empty one, falls
        // back to the program folder.
        const Case cases[] = {
            {folder.Folder() + "/Hacks/deep", folder.Folder() + "/Hacks/deep"},
            {folder.Folder() + "/gone", folder.Folder()},
            {QString(), folder.Folder()},
        };
        // A new dialog per case, with StartFolder set before show.
        for (const Case& c : cases) {
            TfrmOpenDialog d(settings, folder.Folder(), nullptr);
            d.StartFolder = c.start;
            d.show();
            QCOMPARE(d.CurrentFolder(), c.shown);
        }

        TfrmOpenDialog d(settings, folder.Folder(), nullptr);
        d.StartFolder = folder.Folder() + "/Hacks";
        d.show();
        // The button's label holds a line break, so it is drawn on two lines.
        QCOMPARE(d.cmdApplicationDirectory->text(), QString("Application \nDirectory"));
        QCOMPARE(d.cmdApplicationDirectory->toolTip(), QString("Application's Directory"));
        QCOMPARE(d.cmdDesktop->toolTip(), QString("Desktop"));
        QCOMPARE(d.cmdMyDocuments->toolTip(), QString("My Documents"));
        // Each button moves the tree to its folder; the order ends on the program folder, which
        // the checks after it rely on.
        d.cmdDesktop->click();
        QCOMPARE(d.CurrentFolder(), S(home.File("Desktop")));
        d.cmdMyDocuments->click();
        QCOMPARE(d.CurrentFolder(), S(home.File("Documents")));
        d.cmdApplicationDirectory->click();
        QCOMPARE(d.CurrentFolder(), folder.Folder());
        // The file list and the drive selector follow the folder tree.
        QCOMPARE(d.FileFolder(), folder.Folder());
        QTRY_COMPARE(ListedFiles(d), QStringList({"game.nes"}));
        // The drives are the listed volumes, in their order; the one shown is the listed volume with the
        // longest root that holds the folder (none when no listed volume holds it).
        const QList<QStorageInfo> listed = TfrmOpenDialog::ListedVolumes();
        QStringList roots, shownRoots;
        QString holding;
        // Mirrors the rule stated above: "/" holds every folder, any other root holds the folder
        // equal to it or anything under root + "/", so "/tmp" holds "/tmp/x" but not "/tmpx". The
        // longest holding root wins: with "/" and "/tmp" listed and the folder under "/tmp",
        // "/tmp" is expected.
        for (const QStorageInfo& v : listed) {
            const QString root = v.rootPath();
            roots << root;
            const bool holds = root == "/" || folder.Folder() == root || folder.Folder().startsWith(root + "/");
            if (holds && root.size() > holding.size()) holding = root;
        }
        for (int i = 0; i < d.DriveCombo->count(); ++i) shownRoots << d.DriveCombo->itemData(i).toString();
        QCOMPARE(shownRoots, roots);
        QCOMPARE(d.DriveCombo->currentData().toString(), holding);
        // With no holding root, holding stays empty and the box has no current entry, index -1;
        // otherwise the index is that root's place in the listed order.
        QCOMPARE(d.DriveCombo->currentIndex(), holding.isEmpty() ? -1 : int(roots.indexOf(holding)));
        for (const QStorageInfo& v : listed) {
            // The listed volumes leave out these kernel and in-memory file systems, and each root
            // is an existing folder.
            QVERIFY(!QStringList({"proc", "sysfs", "tmpfs", "devpts", "cgroup2"}).contains(QString::fromLatin1(v.fileSystemType())));
            QVERIFY(QFileInfo(v.rootPath()).isDir());
        }

        // F5 reads everything again, in the same folder.
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // The old pointer is only compared, never used: F5 puts a new model in place instead of
        // refreshing the old one.
        const QStandardItemModel* before = d.FileModel();
        QTest::keyClick(d.FileListBox, Qt::Key_F5);
        QVERIFY(d.FileModel() != before);
        QCOMPARE(d.CurrentFolder(), folder.Folder());
        QTRY_COMPARE(ListedFiles(d), QStringList({"game.nes"}));
        // Escape closes without a result, even with a file selected.
        d.FileListBox->setCurrentIndex(d.FileIndex(folder.Rom()));
        // Escape rejects the dialog even with a file selected, and ROMPath stays empty.
        QTest::keyClick(d.FileListBox, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.ROMPath.isEmpty());
        // HOME is put back so later slots see the real home folder.
        qputenv("HOME", oldHome);
    }

    void openROMCommandOpensWhatTheDialogChose() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        fs::create_directories(folder.dir.File("Hacks"));
        // The hack is a copy of the game's bytes in a subfolder, so the dialog's start folder can
        // be told apart from the program folder.
        const QString hack = S(folder.dir.Write("Hacks/hack.nes", folder.game.rom.bytes));
        TfrmEditorMain w(folder.Folder());
        // Recent slot 0 names the folder to start in.
        w.Settings().AddRecentFile(hack.toStdString());

        // Cancel with a file selected opens nothing.
        WhenShown<TfrmOpenDialog>([&](TfrmOpenDialog& d) {
            // The handler runs on the dialog once it is shown; it is set up before trigger, since
            // trigger returns only after the dialog has been answered. The start folder is the
            // folder of the recent file.
            QCOMPARE(d.CurrentFolder(), folder.Folder() + "/Hacks");
            d.FileListBox->setCurrentIndex(d.FileIndex(hack));
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
        // Cancel opens nothing at all, even with a file selected, so the window has no model.
        w.Actions().actOpenROM->trigger();
        QVERIFY(!w.Model());

        WhenShown<TfrmOpenDialog>([&](TfrmOpenDialog& d) {
            d.FileListBox->setCurrentIndex(d.FileIndex(hack));
            d.chkAutoCheckROMType->setChecked(false);
            d.findChild<QPushButton*>("cmdOK")->click();
        });
        w.Actions().actOpenROM->trigger();
        // OK opens the chosen file, and the status bar's third panel shows the data file's name.
        QVERIFY(w.Model());
        QCOMPARE(S(w.Model()->ROMFileName()), hack);
        QCOMPARE(w.StatusPanels[2]->text(), QString("game.ini"));
    }

    // ---------------------------------------------------------------- backups

    void backupSizesAsKilobytes() {
        struct Case {
            qint64 bytes;
            QString text;
        };
        // Sizes are bytes / 1024 rounded to two places with trailing zeros dropped: 121262 is
        // 118.4199 giving "118.42", 1536 gives "1.5", 1029 is 1.0049 giving "1", 1030 is 1.0059
        // giving "1.01", 1023 is 0.999 giving "1"; 10485760 gives "10240" with no group separator.
        const Case cases[] = {
            {0, "0"},          {98304, "96"},      {121262, "118.42"}, {1536, "1.5"},      {128, "0.13"},  // 0.125: a half goes up
            {1152, "1.13"},    {1029, "1"},        {1030, "1.01"},     {10485760, "10240"}, {1023, "1"},
        };
        // The German text differs only in the decimal comma, so the locale decides the separator
        // and adds no grouping, even for 10240.
        const QLocale c(QLocale::C), german(QLocale::German);
        for (const Case& k : cases) {
            QCOMPARE(FormatBackupSize(k.bytes, c), k.text);
            QCOMPARE(FormatBackupSize(k.bytes, german), QString(k.text).replace('.', ','));
        }
    }

    void backupManagerListsOnlyTwentyEightCharacterNames() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        {
            // Before a Backups folder exists the dialog shows no rows and a zero total; the block
            // ends before the folder is made.
            TfrmBackupManagement empty(folder.Folder(), nullptr);  // no Backups folder yet
            QCOMPARE(empty.lvwBackups->rowCount(), 0);
            QCOMPARE(empty.lblOverallSize->text(), QString("Overall Size: 0kb"));
        }
        fs::create_directories(folder.dir.File("Backups"));
        // Three .zip names of 28 characters, a shorter .zip name and a 28-character .txt name;
        // only the first three are listed, so both the length and the .zip ending matter.
        folder.dir.Write("Backups/TMNT 09-03-2005 14-07-03.zip", std::vector<uint8_t>(121262, 1));
        folder.dir.Write("Backups/TMNT 01-01-2024 00-00-00.zip", std::vector<uint8_t>(98304, 1));
        folder.dir.Write("Backups/abcdefghijklmnopqrstuvwx.zip", std::vector<uint8_t>(1536, 1));
        folder.dir.Write("Backups/TMNT 1-1-2024 0-0-0.zip", std::vector<uint8_t>(5000, 1));
        folder.dir.Write("Backups/TMNT 02-01-2024 00-00-00.txt", std::vector<uint8_t>(7000, 1));
        TfrmBackupManagement d(folder.Folder() + "/Backups", nullptr);
        d.show();
        QCOMPARE(d.windowTitle(), QString("Backup Management"));
        QStringList headers;
        // Each cell's text plus 8 pixels fits its column width, so nothing is cut off.
        for (int c = 0; c < 3; ++c) {
            headers << d.lvwBackups->horizontalHeaderItem(c)->text();
            // Each date, time and size fits its column whole.
            for (int r = 0; r < d.lvwBackups->rowCount(); ++r)
                QVERIFY(d.lvwBackups->fontMetrics().horizontalAdvance(d.lvwBackups->item(r, c)->text()) + 8 <= d.lvwBackups->columnWidth(c));
        }
        QCOMPARE(headers, QStringList({"Date", "Time", "Size"}));
        QVERIFY(d.lvwBackups->showGrid());
        QCOMPARE(d.lvwBackups->selectionBehavior(), QAbstractItemView::SelectRows);
        QStringList rows;
        for (int r = 0; r < d.lvwBackups->rowCount(); ++r)
            rows << d.lvwBackups->item(r, 0)->text() + "|" + d.lvwBackups->item(r, 1)->text() + "|" + d.lvwBackups->item(r, 2)->text();
        rows.sort();
        // Rows are sorted first, since the dialog's order is not checked. The date is characters 5
        // to 14 of the name and the time characters 16 to 23 with dashes shown as colons:
        // "abcdefghijklmnopqrstuvwx" gives "fghijklmno" and "qrstuvwx", so the name is cut by
        // position with no check that it holds a date.
        QCOMPARE(rows, QStringList({"01-01-2024|00:00:00|96kb", "09-03-2005|14:07:03|118.42kb", "fghijklmno|qrstuvwx|1.5kb"}));
        // The total counts only listed files, 121262 + 98304 + 1536 bytes; the 5000- and 7000-byte
        // files are left out.
        QCOMPARE(d.lblOverallSize->text(), "Overall Size: " + FormatBackupSize(121262 + 98304 + 1536) + "kb");
        QCOMPARE(d.findChild<QPushButton*>("cmdOK")->text(), QString("&OK"));
    }

    void backupManagerDeletesOnYesOnly() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        fs::create_directories(folder.dir.File("Backups"));
        // The file to keep has another date, so the row to delete can be found by its date text.
        const std::string keep = folder.dir.Write("Backups/TMNT 01-01-2024 00-00-00.zip", std::vector<uint8_t>(2048, 1));
        const std::string target = folder.dir.Write("Backups/TMNT 09-03-2005 14-07-03.zip", std::vector<uint8_t>(1024, 1));
        TfrmBackupManagement d(folder.Folder() + "/Backups", nullptr);
        QCOMPARE(d.mnuDelete->text(), QString("Delete"));
        QVERIFY(d.PopupMenu->actions().contains(d.mnuDelete));
        QCOMPARE(d.lvwBackups->contextMenuPolicy(), Qt::CustomContextMenu);
        // Nothing selected: no question, nothing deleted.
        d.mnuDelete->trigger();
        QVERIFY(prompt.texts.isEmpty());
        int row = -1;
        // The row is found by its date, since the test does not fix the order of rows.
        for (int r = 0; r < d.lvwBackups->rowCount(); ++r)
            if (d.lvwBackups->item(r, 0)->text() == "09-03-2005") row = r;
        QVERIFY(row >= 0);

        struct Case {
            TAnswer answer;
            bool remains;
            int rows;
        };
        // No comes first so the file still exists for the Yes case; after Yes the row is gone from
        // the table as well as from disk, and the other file stays in both.
        const Case cases[] = {{TAnswer::No, true, 2}, {TAnswer::Yes, false, 1}};
        for (const Case& c : cases) {
            d.lvwBackups->selectRow(row);
            // One scripted answer per trigger, with the row selected again each time.
            prompt.answers = {c.answer};
            d.mnuDelete->trigger();
            QCOMPARE(prompt.texts.last(), QString("Do you wish to delete this backup?"));
            QCOMPARE(fs::exists(target), c.remains);
            QVERIFY(fs::exists(keep));
            QCOMPARE(d.lvwBackups->rowCount(), c.rows);
        }
        // Only the 2048-byte file is left, so the total reads 2kb.
        QCOMPARE(d.lblOverallSize->text(), QString("Overall Size: 2kb"));
    }

    void backupManagerCommandWithAndWithoutROM() {
        Editor e;
        fs::create_directories(e.folder.dir.File("Backups"));
        e.folder.dir.Write("Backups/TMNT 09-03-2005 14-07-03.zip", std::vector<uint8_t>(1024, 1));
        QAction* cmd = e.w->Actions().actBackupManager;
        QCOMPARE(cmd->shortcut(), QKeySequence("Ctrl+B"));
        // On both passes the command is enabled and the dialog lists the one backup in the program
        // folder's Backups, so neither depends on a loaded ROM.
        for (bool withROM : {true, false}) {
            // The ROM is closed only on the second pass, so the first pass runs with the game
            // open.
            if (!withROM) e.w->CloseROM(false);
            QVERIFY(cmd->isEnabled());
            bool seen = false;
            WhenShown<TfrmBackupManagement>([&](TfrmBackupManagement& d) {
                seen = d.lvwBackups->rowCount() == 1;
                d.findChild<QPushButton*>("cmdOK")->click();
            });
            cmd->trigger();
            QVERIFY(seen);
        }
    }

    void savingMakesABackupOfTheFileBeforeTheSave() {
        Editor e;
        // Backups are turned on before the save, and the file's bytes are read before the edit,
        // which is what the archive must hold.
        e.w->Settings().SetBackup(true);
        const std::vector<uint8_t> before = ReadFileBytes(e.folder.Rom().toStdString());
        e.Change();
        e.w->SaveROMCommand();
        QCOMPARE(e.prompt.texts.last(), QString("Changes saved."));
        // Exactly one archive is made, holding a single entry named after the ROM file with the
        // bytes it had before saving, while the file itself now holds the edit.
        const QStringList archives = QDir(e.folder.Folder() + "/Backups").entryList({"*.zip"}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        QString name;
        QCOMPARE(ZipEntry(e.folder.Folder() + "/Backups/" + archives[0], &name), before);
        QCOMPARE(name, QString("game.nes"));
        QVERIFY(ReadFileBytes(e.folder.Rom().toStdString()) != before);
    }

    // ---------------------------------------------------------------- hack distribution

    void distributionNeedsTheCleanROM() {
        Editor e;
        // The settings name a clean ROM that does not exist and an output file; each dialog starts
        // with that output path.
        e.w->Settings().SetIPSOriginal(e.folder.Folder().toStdString() + "/nothing.nes");
        e.w->Settings().SetIPSOutput(e.folder.Folder().toStdString() + "/out.ips");
        e.Change();
        const std::vector<uint8_t> onDisk = ReadFileBytes(e.folder.Rom().toStdString());
        // Three originals that are all refused with the same message: an empty field, a missing
        // file and a folder. Each gets a new dialog.
        for (const QString& original : {QString(), e.folder.Folder() + "/nothing.nes", e.folder.Folder()}) {
            TTestDistribution d(*e.w, e.w.get());
            QCOMPARE(d.windowTitle(), QString("Hack Distribution"));
            QCOMPARE(d.txtOutputPatch->text(), e.folder.Folder() + "/out.ips");
            d.txtOriginalROM->setText(original);
            d.findChild<QPushButton*>("cmdOK")->click();
            QCOMPARE(e.prompt.texts.last(), QString("Please enter the original ROM filename to base the patch off."));
            QVERIFY(d.result() != QDialog::Accepted);
        }
        // Nothing saved, nothing written.
        QVERIFY(e.rom().Modified());
        QCOMPARE(ReadFileBytes(e.folder.Rom().toStdString()), onDisk);
        QVERIFY(!QFile::exists(e.folder.Folder() + "/out.ips"));
    }

    void distributionSavesAndWritesAPatchThatAppliesBack() {
        // An empty field puts an IPS patch beside the ROM; a typed path is used as it stands, its extension
        // choosing the format.
        for (const QString& typed : {QString(), QString("Patches/my hack.ips"), QString("Patches/my hack.bps"), QString("Patches/HACK.BPS")}) {
            Editor e;
            // A copy of the untouched game is the clean ROM the patch is made against.
            const std::string clean = e.folder.dir.Write("clean copy.nes", e.folder.game.rom.bytes);
            fs::create_directories(e.folder.dir.File("Patches"));
            e.w->Settings().SetIPSOriginal(clean);
            e.Change(0x2A);
            // Besides the level edit, the last byte of the image is written directly; SetModified
            // makes sure the ROM counts as changed after that write, so the patch holds two
            // changes.
            e.rom().Image().WriteByte(e.rom().Image().Size() - 1, 0x77);
            e.rom().SetModified(true);
            // An empty field gives the ROM's name with ".ips" beside it; a typed path is used
            // exactly as written.
            const QString expected = typed.isEmpty() ? e.folder.Folder() + "/game.ips" : e.folder.Folder() + "/" + typed;
            TTestDistribution d(*e.w, e.w.get());
            QCOMPARE(d.txtOriginalROM->text(), S(clean));
            QCOMPARE(d.txtOutputPatch->toolTip(), QString("(If left unspecified, patch is dumped to the same directory and \nwith same name as ROM)"));
            QCOMPARE(d.cbPatchFormat->count(), 2);
            QCOMPARE(d.cbPatchFormat->itemText(0), QString("IPS"));
            QCOMPARE(d.cbPatchFormat->itemText(1), QString("BPS"));
            QCOMPARE(d.cbPatchFormat->currentText(), QString("IPS"));
            // The full expected path is typed, so PatchPath must return it unchanged; an empty
            // field must give the default.
            d.txtOutputPatch->setText(typed.isEmpty() ? QString() : expected);
            QCOMPARE(d.PatchPath(), expected);
            // The format box follows the typed extension without regard to case, so "HACK.BPS"
            // selects BPS and the empty field stays on IPS.
            const bool bps = typed.endsWith(".bps", Qt::CaseInsensitive);
            QCOMPARE(d.cbPatchFormat->currentText(), QString(bps ? "BPS" : "IPS"));
            d.findChild<QPushButton*>("cmdOK")->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // A run that works shows no message at all.
            QVERIFY(e.prompt.texts.isEmpty());
            // Saved without a backup, as one clean point, and the patch turns the clean ROM into it.
            QVERIFY(!e.rom().Modified());
            QVERIFY(e.w->UndoStack().isClean());
            QVERIFY(!fs::exists(e.folder.dir.File("Backups")));
            // The saved file equals the image in memory and differs from the clean game, so the
            // patch has something to hold.
            const std::vector<uint8_t> saved = ReadFileBytes(e.folder.Rom().toStdString());
            QVERIFY(saved == e.rom().Image().Data());
            QVERIFY(saved != e.folder.game.rom.bytes);
            const std::vector<uint8_t> patch = ReadFileBytes(expected.toStdString());
            QVERIFY(PatchFormatOf(patch) == (bps ? TPatchFormat::BPS : TPatchFormat::IPS));
            // Applying the patch to the clean bytes rebuilds exactly the saved file.
            QVERIFY(ApplyPatch(patch, e.folder.game.rom.bytes) == saved);
            // A BPS patch knows its ROM: applied to the saved ROM it is refused. An IPS patch does not: it
            // writes its records again, which leaves the saved ROM as it is.
            if (bps)
                QVERIFY_THROWS_EXCEPTION(EditorError, ApplyPatch(patch, saved));
            else
                QVERIFY(ApplyPatch(patch, saved) == saved);
            // What was typed is not kept in the settings.
            QVERIFY(e.w->Settings().IPSOutput().empty());
        }
    }

    void distributionSummarisesThePatchByLevel() {
        Editor e;
        const std::string clean = e.folder.dir.Write("clean copy.nes", e.folder.game.rom.bytes);
        const std::string notROM = e.folder.dir.Write("notes.txt", std::string("not a ROM"));
        // An empty clean ROM in the settings leaves the field empty, so the summary starts with
        // its prompt text.
        e.w->Settings().SetIPSOriginal("");
        TTestDistribution d(*e.w, e.w.get());
        QCOMPARE(d.txtSummary->toPlainText(), QString("Choose the original ROM to see what the patch will hold."));
        // Unsaved edits count: OK saves them into the patch.
        e.Change(0x2A);
        e.rom().Image().WriteByte(e.rom().Image().Size() - 1, 0x77);
        // The summary updates after the text changes, hence QTRY. The level edit counts as one
        // room cell of level 1 and the last-byte write as one tile of the ROM; the last line adds
        // both.
        d.txtOriginalROM->setText(S(clean));
        QTRY_COMPARE(d.txtSummary->toPlainText(), QString("level 1: 1 change: 1 room cell\n"
                                                          "the ROM: 1 change: 1 tile\n"
                                                          "in all: 2 changes: 1 room cell, 1 tile"));
        // A file that is not a ROM gives a message with the reason after the colon.
        d.txtOriginalROM->setText(S(notROM));
        QTRY_VERIFY(d.txtSummary->toPlainText().startsWith("The original ROM cannot be compared with this one: "));
    }

    void distributionFormatFollowsTheOutputName() {
        Editor e;
        TTestDistribution d(*e.w, e.w.get());
        // The field is cleared first so the format starts from the default, IPS.
        d.txtOutputPatch->clear();
        QCOMPARE(d.cbPatchFormat->currentText(), QString("IPS"));
        // Choosing BPS with an empty name: the ROM's name with ".bps".
        d.cbPatchFormat->setCurrentIndex(1);
        // The handler is called directly after each index change.
        d.cbPatchFormatChange();
        QCOMPARE(d.txtOutputPatch->text(), e.folder.Folder() + "/game.bps");
        QVERIFY(d.PatchFormat() == TPatchFormat::BPS);
        // Back to IPS: the extension follows; a name of another kind keeps its own and gains ".ips".
        d.cbPatchFormat->setCurrentIndex(0);
        d.cbPatchFormatChange();
        QCOMPARE(d.txtOutputPatch->text(), e.folder.Folder() + "/game.ips");
        // ".patch" is not a patch extension, so IPS stays selected; switching to BPS then appends
        // ".bps" instead of replacing the ending.
        d.txtOutputPatch->setText("/tmp/hack.patch");
        QCOMPARE(d.cbPatchFormat->currentText(), QString("IPS"));
        d.cbPatchFormat->setCurrentIndex(1);
        d.cbPatchFormatChange();
        QCOMPARE(d.txtOutputPatch->text(), QString("/tmp/hack.patch.bps"));
        // Typing the extension switches the list.
        d.txtOutputPatch->setText("/tmp/x.IPS");
        // Typed extensions are matched without regard to case.
        QCOMPARE(d.cbPatchFormat->currentText(), QString("IPS"));
        d.txtOutputPatch->setText("/tmp/x.bps");
        QCOMPARE(d.cbPatchFormat->currentText(), QString("BPS"));
        // The picker offers BPS first, and suggests the current format's extension.
        d.saveAnswer = e.folder.Folder() + "/picked.bps";
        // The picker starts in the folder of the current text, "/tmp", lists BPS first whatever
        // the format, and suggests "bps" since BPS is selected; the picked ".bps" name keeps BPS.
        d.cmdOutput->click();
        QCOMPARE(d.asked.last(), "Please enter the name of your patch|/tmp|BPS File (*.bps);;IPS File (*.ips)|bps");
        QCOMPARE(d.cbPatchFormat->currentText(), QString("BPS"));
    }

    void distributionNeverWritesThePatchOverEitherROM() {
        Editor e;
        // A clean copy and a pending edit; each target below must be refused before anything is
        // saved.
        const std::string clean = e.folder.dir.Write("clean.nes", e.folder.game.rom.bytes);
        e.w->Settings().SetIPSOriginal(clean);
        e.Change(0x2B);
        const std::vector<uint8_t> cleanBefore = ReadFileBytes(clean);
        const QString rom = e.folder.Rom();
        // The ROM itself, the clean ROM, and the ROM again through another spelling of its folder.
        for (const QString& target : {rom, S(clean), e.folder.Folder() + "/./game.nes"}) {
            TTestDistribution d(*e.w, e.w.get());
            // The third target differs from the ROM only by "/./", so targets are compared as
            // resolved paths, not as text.
            d.txtOutputPatch->setText(target);
            d.findChild<QPushButton*>("cmdOK")->click();
            QVERIFY(d.result() != QDialog::Accepted);
            // All three are refused with a message starting "The patch would replace", and the
            // dialog is not accepted.
            QVERIFY(e.prompt.texts.last().startsWith("The patch would replace"));
        }
        QVERIFY(e.rom().Modified());  // not even saved
        // Both files keep their bytes; the ROM still holds the untouched game because nothing was
        // saved.
        QCOMPARE(ReadFileBytes(clean), cleanBefore);
        QVERIFY(ReadFileBytes(rom.toStdString()) == e.folder.game.rom.bytes);
    }

    void distributionPatchPathTakesTheROMNameWithIps() {
        struct Case {
            const char* rom;
            const char* patch;
        };
        // Only the last extension is replaced: "my.hack.v2.nes" keeps its inner dots, and "noext"
        // simply gains ".ips".
        const Case cases[] = {{"tmnt.nes", "tmnt.ips"}, {"my.hack.v2.nes", "my.hack.v2.ips"}, {"noext", "noext.ips"}};
        for (const Case& c : cases) {
            TScriptedPrompter prompt;
            TProgramFolder folder;
            const QString rom = S(folder.dir.Write(c.rom, folder.game.rom.bytes));
            TfrmEditorMain w(folder.Folder());
            // Each case opens its own ROM, so the patch name follows that file rather than
            // game.nes.
            w.OpenROM(rom, folder.DataFile(), false);
            TTestDistribution d(w, &w);
            // Clearing the field makes PatchPath fall back to the ROM-based name.
            d.txtOutputPatch->clear();
            QCOMPARE(d.PatchPath(), folder.Folder() + "/" + c.patch);
        }
    }

    void distributionFilePickers() {
        Editor e;
        fs::create_directories(e.folder.dir.File("Clean"));
        const QString clean = S(e.folder.dir.Write("Clean/clean.nes", e.folder.game.rom.bytes));
        TTestDistribution d(*e.w, e.w.get());
        // Both fields are emptied so the first pickers start in the program folder.
        d.txtOriginalROM->clear();
        d.txtOutputPatch->clear();
        // Empty fields: the pickers start in the program folder.
        d.openAnswer = e.folder.Folder() + "/missing.nes";  // a file that does not exist is not taken
        // A picked name that does not exist is not put into the field.
        d.cmdOriginal->click();
        QCOMPARE(d.txtOriginalROM->text(), QString());
        d.openAnswer = clean;
        d.cmdOriginal->click();
        QCOMPARE(d.txtOriginalROM->text(), clean);
        // The cursor is placed at the end of the chosen path.
        QCOMPARE(d.txtOriginalROM->cursorPosition(), int(clean.size()));
        d.openAnswer.clear();  // cancelled: the text stays
        d.cmdOriginal->click();
        QCOMPARE(d.txtOriginalROM->text(), clean);
        d.saveAnswer = e.folder.Folder() + "/Out/new.ips";  // taken without any check
        d.cmdOutput->click();
        QCOMPARE(d.txtOutputPatch->text(), d.saveAnswer);
        QCOMPARE(d.txtOutputPatch->cursorPosition(), int(d.saveAnswer.size()));
        d.saveAnswer.clear();
        // An empty answer is a cancel: the field keeps Out/new.ips.
        d.cmdOutput->click();
        QCOMPARE(d.txtOutputPatch->text(), e.folder.Folder() + "/Out/new.ips");
        // Each expected entry is title, folder and filter; the save entries add the "ips" suffix
        // since IPS stays selected throughout.
        const QString openKind = "Please select the original unmodified ROM|", filter = "|iNES Image (*.nes);;All Files (*)";
        const QString saveKind = "Please enter the name of your patch|", saveFilter = "|BPS File (*.bps);;IPS File (*.ips)|ips";
        // The second open call still starts in the program folder because the missing name was not
        // taken; the third starts in Clean because the field then holds Clean/clean.nes.
        QCOMPARE(d.asked, QStringList({openKind + e.folder.Folder() + filter, openKind + e.folder.Folder() + filter,
                                       openKind + e.folder.Folder() + "/Clean" + filter, saveKind + e.folder.Folder() + saveFilter,
                                       // Out/ does not exist: the program folder again
                                       saveKind + e.folder.Folder() + saveFilter}));
    }

    void distributionReportsAFailedSaveAndAFailedPatch() {
        // The ROM's folder goes away: the save fails, and no patch is made from the old file.
        {
            TScriptedPrompter prompt;
            TProgramFolder folder;
            // The ROM lives in Work, so removing Work makes the save fail while the clean copy
            // stays.
            fs::create_directories(folder.dir.File("Work"));
            const QString rom = S(folder.dir.Write("Work/game.nes", folder.game.rom.bytes));
            const std::string clean = folder.dir.Write("clean.nes", folder.game.rom.bytes);
            TfrmEditorMain w(folder.Folder());
            w.OpenROM(rom, folder.DataFile(), false);
            // A committed edit, so the save has something to write.
            TEditTransaction edit = w.Document()->Edit("Paint Blocks");
            w.Model()->SetBlock(w.Document()->Place(), 0, 0, 0x31);
            edit.Commit();
            // Removed only after opening and editing, so it is the save that finds the folder
            // gone.
            fs::remove_all(folder.dir.File("Work"));
            TTestDistribution d(w, &w);
            d.txtOriginalROM->setText(S(clean));
            d.txtOutputPatch->setText(folder.Folder() + "/hack.ips");
            d.findChild<QPushButton*>("cmdOK")->click();
            // One message, ending with the note that no patch was written; the ROM stays modified
            // and no patch file appears.
            QCOMPARE(prompt.texts.size(), 1);
            QVERIFY(prompt.texts[0].endsWith("\nNo patch was written."));
            QVERIFY(d.result() != QDialog::Accepted);
            QVERIFY(w.Model()->Modified());
            QVERIFY(!QFile::exists(folder.Folder() + "/hack.ips"));
        }
        // The patch cannot be written: reported, though the ROM was saved.
        {
            Editor e;
            const std::string clean = e.folder.dir.Write("clean.nes", e.folder.game.rom.bytes);
            e.Change();
            TTestDistribution d(*e.w, e.w.get());
            d.txtOriginalROM->setText(S(clean));
            // The patch's folder does not exist, so writing the patch fails after the ROM has been
            // saved.
            d.txtOutputPatch->setText(e.folder.Folder() + "/no such folder/hack.ips");
            d.findChild<QPushButton*>("cmdOK")->click();
            QCOMPARE(e.prompt.texts.size(), 1);
            // The failure is reported with its reason; the ROM was still saved, so it is no longer
            // modified.
            QVERIFY(e.prompt.texts[0].startsWith("The patch could not be written: "));
            QVERIFY(d.result() != QDialog::Accepted);
            QVERIFY(!e.rom().Modified());
        }
    }

    // A creation that takes a while: the window goes on answering, the bar shows how far it has come, and
    // Cancel (or closing the window) stops it with nothing written.
    void distributionShowsProgressAndCanBeCancelled() {
        // The three ways the work can end: left to finish, stopped by Cancel, stopped by Escape.
        enum class How { RunsOut, CancelButton, Escape };
        for (How how : {How::RunsOut, How::CancelButton, How::Escape}) {
            Editor e;
            const std::string clean = e.folder.dir.Write("clean.nes", e.folder.game.rom.bytes);
            e.w->Settings().SetIPSOriginal(clean);
            e.Change();
            const QString out = e.folder.Folder() + "/hack.bps";
            TTestDistribution d(*e.w, e.w.get());
            d.txtOutputPatch->setText(out);
            d.show();
            // 200 steps of 5 ms, each reported; stopped when progress says so.
            std::atomic<int> stoppedAt = -1;
            // Each of 200 steps reports k / 200 and sleeps 5 ms, about a second in all, so the
            // timer has time to see the bar move; a false from progress throws PatchCancelled.
            // Once through, it makes the real patch of the two files.
            d.make = [&](TPatchFormat f, const std::string& c, const std::string& ed, const TPatchProgress& progress) {
                for (int k = 0; k < 200; ++k) {
                    if (!progress(k / 200.0)) {
                        stoppedAt = k;
                        throw PatchCancelled();
                    }
                    QThread::msleep(5);
                }
                return CreatePatchOfFiles(f, c, ed);
            };
            // The window's own timers run while the patch is made: they watch the bar and stop it halfway.
            QList<int> shown;
            // Starts true and can only turn false: every tick while busy must find the
            // original-ROM field and OK disabled.
            bool inputsWaited = true;
            QTimer watch;
            connect(&watch, &QTimer::timeout, &d, [&] {
                // Ticks before or after the work are ignored, and so are ticks before the bar is
                // visible.
                if (!d.Busy()) return;
                inputsWaited = inputsWaited && !d.txtOriginalROM->isEnabled() && !d.findChild<QPushButton*>("cmdOK")->isEnabled();
                if (!d.prgPatch->isVisible()) return;
                shown << d.prgPatch->value();
                // Nothing is pressed until the bar reads 500 or more, and never in the run-out
                // case.
                if (shown.last() < 500 || how == How::RunsOut) return;
                if (how == How::CancelButton) d.findChild<QPushButton*>("cmdCancel")->click();
                if (how == How::Escape) QTest::keyClick(&d, Qt::Key_Escape);
            });
            // Ticks every 10 ms; the OK click returns only once the work has ended, so the timer
            // is stopped right after it.
            watch.start(10);
            d.findChild<QPushButton*>("cmdOK")->click();
            watch.stop();
            QVERIFY(!shown.isEmpty());
            // Readings never go down, and the first is under 500, so the bar was seen before
            // reaching 500.
            QVERIFY(std::is_sorted(shown.begin(), shown.end()));
            QVERIFY(shown.first() < 500);
            QVERIFY(inputsWaited);
            // After the work the dialog is no longer busy, the bar is hidden and the inputs are
            // enabled again.
            QVERIFY(!d.Busy());
            QVERIFY(!d.prgPatch->isVisible());
            QVERIFY(d.txtOriginalROM->isEnabled() && d.findChild<QPushButton*>("cmdOK")->isEnabled());
            QVERIFY(e.prompt.texts.isEmpty());
            QVERIFY(!e.rom().Modified());  // saved before the patch was begun
            if (how == How::RunsOut) {
                QCOMPARE(stoppedAt.load(), -1);
                QCOMPARE(d.result(), int(QDialog::Accepted));
                // The file written equals a patch made directly from the clean file and the saved
                // ROM, and more than ten readings were taken on the way.
                QVERIFY(ReadFileBytes(out.toStdString()) == CreatePatchOfFiles(TPatchFormat::BPS, clean, e.folder.Rom().toStdString()));
                QCOMPARE(shown.size() > 10, true);
                continue;
            }
            // Stopped soon after the bar passed halfway, with nothing written.
            QVERIFY(stoppedAt >= 100 && stoppedAt < 190);
            QVERIFY(!QFile::exists(out));
            QVERIFY(d.result() != QDialog::Accepted);
            // Cancel leaves the dialog open for another try; Escape closes it once the work has stopped.
            QCOMPARE(d.isVisible(), how == How::CancelButton);
        }
    }

    void distributeHackCommand() {
        Editor e;
        QAction* cmd = e.w->Actions().actDistribute;
        QCOMPARE(cmd->shortcut(), QKeySequence("Ctrl+Alt+S"));
        QVERIFY(cmd->isEnabled());
        const std::string clean = e.folder.dir.Write("clean.nes", e.folder.game.rom.bytes);
        e.Change();
        // The edit puts " *" at the end of the title, the mark of unsaved changes.
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        // Cancel: nothing saved, nothing written.
        WhenShown<TfrmDistribution>([&](TfrmDistribution& d) {
            d.txtOriginalROM->setText(S(clean));
            d.findChild<QPushButton*>("cmdCancel")->click();
        });
        // Cancel leaves the ROM modified and writes no patch, even with a clean ROM given.
        cmd->trigger();
        QVERIFY(e.rom().Modified());
        QVERIFY(!QFile::exists(e.folder.Folder() + "/game.ips"));
        WhenShown<TfrmDistribution>([&](TfrmDistribution& d) {
            d.txtOriginalROM->setText(S(clean));
            // An empty output field puts game.ips beside the ROM; after OK the title loses its "
            // *" because the ROM was saved.
            d.txtOutputPatch->clear();
            d.findChild<QPushButton*>("cmdOK")->click();
        });
        cmd->trigger();
        QVERIFY(QFile::exists(e.folder.Folder() + "/game.ips"));
        QCOMPARE(e.w->windowTitle(), QString("Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor - [game.nes]"));
        // With no ROM the command is disabled.
        e.w->CloseROM(false);
        QVERIFY(!cmd->isEnabled());
    }

    // ---------------------------------------------------------------- emulator

    void emulatorArguments() {
        using Args = std::vector<std::string>;
        // Each case gives a mode and the expected arguments; nullopt means the emulator is not
        // started.
        struct Case {
            int mode;
            std::optional<Args> args;
        };
        // The path holds one space, so splitting it gives two pieces.
        const std::string rom = "/home/me/My Hacks/tmnt.nes";
        // "Normal" splits as a command line by design; the other two pass the path whole.
        const Case cases[] = {{0, Args{"/home/me/My", "Hacks/tmnt.nes"}},
                              {1, Args{rom}},
                              {2, Args{rom}},
                              {3, std::nullopt},
                              {255, std::nullopt}};
        // Modes 3 and 255 both give nullopt.
        for (const Case& c : cases) QCOMPARE(EmulatorArguments(c.mode, rom), c.args);
        // Mode 2 keeps quotes inside the path as they are, with no splitting or unquoting.
        QCOMPARE(EmulatorArguments(2, "/a \"b\" c.nes"), std::optional<Args>(Args{"/a \"b\" c.nes"}));
        // Runs of spaces separate words and are dropped at both ends; double quotes group "two
        // words" into one argument and are themselves removed.
        QCOMPARE(SplitCommandLine("  -x \"two words\"  three "), (Args{"-x", "two words", "three"}));
    }

    void emulatorMenuItem() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        const QString emu = WriteRecorder(folder.dir);
        TfrmEditorMain w(folder.Folder());
        auto* item = w.findChild<QAction*>("mnuLaunchAssociatedEmulator");
        QCOMPARE(item->shortcut(), QKeySequence("F12"));
        struct Case {
            QString path;
            bool rom;
            QString caption;
            bool enabled;
        };
        // An empty path and a path to a missing file both show "No emulator associated" and
        // disable the item; an existing emulator shows "Launch" with its file name, enabled only
        // while a ROM is loaded.
        const Case cases[] = {
            {QString(), true, "No emulator associated", false},
            {folder.Folder() + "/gone.sh", true, "No emulator associated", false},
            {emu, true, "Launch record emu.sh", true},
            {emu, false, "Launch record emu.sh", false},
        };
        for (const Case& c : cases) {
            // The ROM is opened again for each case that wants one and closed for the last, so the
            // item's state comes only from the path and the ROM.
            w.Settings().SetEmulatorPath(c.path.toStdString());
            if (c.rom)
                w.OpenROM(folder.Rom(), folder.DataFile(), false);
            else
                w.CloseROM(false);
            // Called after each change, so the caption and state checked are the updated ones.
            w.UpdateEmulatorMenuItem();
            QCOMPARE(item->text(), c.caption);
            QCOMPARE(item->isEnabled(), c.enabled);
            // The item has an icon in every state.
            QVERIFY(!item->icon().isNull());
        }
    }

    void emulatorMessagesAndTheWarning() {
        Editor e;
        const QString emu = WriteRecorder(e.folder.dir);
        auto* item = e.w->findChild<QAction*>("mnuLaunchAssociatedEmulator");
        e.w->Settings().SetEmulatorPath(emu.toStdString());
        // Updated while the script exists, so the item is enabled for what follows.
        e.w->UpdateEmulatorMenuItem();

        // The emulator's file deleted while the editor runs: the item stays, the launch reports it.
        e.w->Settings().SetEmulatorPath((e.folder.Folder() + "/deleted.exe").toStdString());
        // The item was not updated after the path change, so it is still enabled and the launch
        // itself finds the file missing.
        item->trigger();
        QCOMPARE(e.prompt.texts.last(), QString("There is no emulator associated, or the emulator cannot be found."));
        QCOMPARE(e.prompt.captions.last(), QString("Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor"));
        // Points back at the script for the steps that follow.
        e.w->Settings().SetEmulatorPath(emu.toStdString());

        // No to the warning: neither saved nor started.
        e.Change();
        const std::vector<uint8_t> onDisk = ReadFileBytes(e.folder.Rom().toStdString());
        // The scripted No answers the warning.
        e.prompt.answers = {TAnswer::No};
        item->trigger();
        QCOMPARE(e.prompt.texts.last(), EmulatorWarning);
        QCOMPARE(e.prompt.captions.last(), QString());  // the platform's warning caption
        // Gives a started script time to write args.txt, so its absence shows nothing was started.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(e.folder.Folder() + "/args.txt"));
        QVERIFY(e.rom().Modified());
        QCOMPARE(ReadFileBytes(e.folder.Rom().toStdString()), onDisk);

        // Without a ROM.
        e.prompt.answers = {TAnswer::No};  // to the question about the unsaved change
        // No declines saving the change, and the ROM closes anyway.
        e.w->CloseROM(false);
        QVERIFY(!e.w->Model());
        QVERIFY(!item->isEnabled());
        item->setEnabled(true);  // the handler guards itself as well
        item->trigger();
        QCOMPARE(e.prompt.texts.last(), QString("Please load the ROM first."));
    }

    void emulatorReceivesTheROMPath() {
        struct Case {
            int mode;
            bool spaces;
            bool warning;
            QStringList expected;  // with {rom} standing for the path; empty: not started
        };
        // Mode 0 with a plain path sends it as one argument, and modes 1 and 2 pass it whole; mode
        // 3 starts nothing yet still saves. The split case assumes the program folder's path holds
        // no space, giving three pieces: the folder up to "My", "Hacks/tmnt" and "hack.nes".
        const Case cases[] = {
            {0, false, true, {"1", "[{rom}]"}},
            {2, false, false, {"1", "[{rom}]"}},
            {1, false, false, {"1", "[{rom}]"}},
            // "Normal": a path with spaces arrives in pieces, as on any command line; the short-name
            // setting has no short names here and passes the path whole.
            {0, true, false, {"3", "[{dir}/My]", "[Hacks/tmnt]", "[hack.nes]"}},
            {1, true, false, {"1", "[{rom}]"}},
            {2, true, true, {"1", "[{rom}]"}},
            {3, false, false, {}},
        };
        for (const Case& c : cases) {
            TScriptedPrompter prompt;
            TProgramFolder folder;
            const QString emu = WriteRecorder(folder.dir);
            QString rom = folder.Rom();
            if (c.spaces) {
                fs::create_directories(folder.dir.File("My Hacks"));
                rom = S(folder.dir.Write("My Hacks/tmnt hack.nes", folder.game.rom.bytes));
            }
            TfrmEditorMain w(folder.Folder());
            w.Settings().SetEmulatorPath(emu.toStdString());
            // The mode is stored as a byte.
            w.Settings().SetEmuFileSettings(static_cast<uint8_t>(c.mode));
            w.Settings().SetEmuDisplaySaveWarning(c.warning);
            w.OpenROM(rom, folder.DataFile(), false);
            // A committed edit, so the save before the launch has something to write.
            TEditTransaction edit = w.Document()->Edit("Paint Blocks");
            w.Model()->SetBlock(w.Document()->Place(), 2, 2, 0x3C);
            edit.Commit();
            // Yes to the warning, which is asked only in the cases that turn it on.
            prompt.answers = {TAnswer::Yes};
            w.findChild<QAction*>("mnuLaunchAssociatedEmulator")->trigger();
            QCOMPARE(prompt.texts, c.warning ? QStringList({EmulatorWarning}) : QStringList());
            // Saved first, without a backup, so the emulator sees the edit.
            QVERIFY(!w.Model()->Modified());
            QVERIFY(!w.windowTitle().endsWith(" *"));
            QVERIFY(ReadFileBytes(rom.toStdString()) == w.Model()->Image().Data());
            QVERIFY(!fs::exists(folder.dir.File("Backups")));
            const QString record = folder.Folder() + "/args.txt";
            if (c.expected.isEmpty()) {
                QTest::qWait(300);
                QVERIFY(!QFile::exists(record));
                continue;
            }
            // Starting the script can take a while, so up to ten seconds are allowed for args.txt.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
            QStringList expected = c.expected;
            // {rom} is filled in first, then {dir} for the split case.
            expected.replaceInStrings("{rom}", rom).replaceInStrings("{dir}", folder.Folder());
            QCOMPARE(ReadLines(record), expected);
        }
    }

    void emulatorFailedSaveOrStartIsReported() {
        // A ROM whose folder is gone cannot be saved: reported, and nothing starts.
        {
            TScriptedPrompter prompt;
            TProgramFolder folder;
            // The warning is off so the save is the first thing that can fail.
            const QString emu = WriteRecorder(folder.dir);
            fs::create_directories(folder.dir.File("Work"));
            const QString rom = S(folder.dir.Write("Work/game.nes", folder.game.rom.bytes));
            TfrmEditorMain w(folder.Folder());
            w.Settings().SetEmulatorPath(emu.toStdString());
            w.Settings().SetEmuDisplaySaveWarning(false);
            w.OpenROM(rom, folder.DataFile(), false);
            // No edit is made, yet the launch still reports the failed save, so it writes the ROM
            // even without pending changes.
            fs::remove_all(folder.dir.File("Work"));
            w.findChild<QAction*>("mnuLaunchAssociatedEmulator")->trigger();
            // Exactly one message, ending with the note that the emulator was not started, and no
            // args.txt appears.
            QCOMPARE(prompt.texts.size(), 1);
            QVERIFY(prompt.texts[0].endsWith("\nThe emulator was not started."));
            QTest::qWait(300);
            QVERIFY(!QFile::exists(folder.Folder() + "/args.txt"));
        }
        // An emulator file that cannot run.
        {
            Editor e;
            const QString emu = WriteRecorder(e.folder.dir);
            // Read and write for the owner but no execute, so the file exists and the item is
            // enabled, and only the start fails.
            fs::permissions(emu.toStdString(), fs::perms::owner_read | fs::perms::owner_write);
            e.w->Settings().SetEmulatorPath(emu.toStdString());
            e.w->Settings().SetEmuDisplaySaveWarning(false);
            e.w->UpdateEmulatorMenuItem();
            e.w->findChild<QAction*>("mnuLaunchAssociatedEmulator")->trigger();
            // The message quotes the emulator's full path.
            QCOMPARE(e.prompt.texts, QStringList({"The emulator \"" + emu + "\" could not be started."}));
        }
    }
};

int main(int argc, char** argv) {
    // The application object is built before the test object, so the widgets made in the slots
    // have an application; qExec runs every private slot and returns the number of failed tests.
    TQuillbornApp app(argc, argv);
    TestFileTools test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filetools.moc"
