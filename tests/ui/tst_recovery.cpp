// Nothing lost, in the real main window: the journal of a session that ended without saving is offered
// when the ROM opens again, refused when it does not belong to the file; saving, closing and exiting
// remove it; a ROM changed on disk is reloaded in place, or the user chooses when edits are unsaved; a
// save asks before it overwrites such a change; backups say what their save wrote and restore as one step.
#include <QAction>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>

#include "app/frm_EditorMain.h"
#include "dialogs/frm_BackupManagement.h"
#include "files/backup.h"
#include "files/journal.h"
#include "rom/FileIO.h"
#include "ui/ui_support.h"

namespace fs = std::filesystem;

namespace {

// Converts a standard string to a QString, so that paths and texts built on the standard side can
// be compared with what the window shows.
QString S(const std::string& s) { return QString::fromStdString(s); }

// The test fixture: the constructor opens the folder's ROM in a main window, and prompt is the
// scripted prompter, which records each question in texts and takes the replies from answers in
// order, so answers must be queued before the call that asks.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    Editor() { Open(nullptr, false); }
    // A gesture's worth of edit through the document, as the tools make them.
    void Paint(int col, int row, uint8_t block) {
        // The transaction makes the SetBlock call a single undo step named "Paint Blocks"; that
        // name is what the undo stack, the journal message and the backup note later report.
        TEditTransaction edit = doc().Edit("Paint Blocks");
        rom().SetBlock(place(), col, row, block);
        edit.Commit();
    }
    // Moves the first enemy of the stage being shown, so the stage must have at least one enemy;
    // it is a single "Move Enemy" step.
    void MoveEnemy(int x) {
        TEditTransaction edit = doc().Edit("Move Enemy");
        (*rom().Stage(place()).Enemies)[0].SetX(x);
        edit.Commit();
    }
    // The program dies: the window goes without closing, and nothing ends the journal.
    void Crash() { w.reset(); }
    // The journal path comes from the Recovery folder and the ROM's path, so a reopen of the same
    // ROM looks at the same file that the crashed window wrote.
    std::string Journal() const { return JournalPathFor(folder.dir.File("Recovery"), folder.Rom().toStdString()); }
    // Journals set aside are recognised only by ".kept-" in their names; the error_code form of
    // the iterator gives an empty list when Recovery does not exist, instead of throwing.
    std::vector<std::string> Kept() const {
        std::vector<std::string> kept;
        std::error_code ec;
        for (const auto& f : fs::directory_iterator(folder.dir.File("Recovery"), ec))
            if (f.path().string().find(".kept-") != std::string::npos) kept.push_back(f.path().string());
        return kept;
    }
    // Dereferences w, so it can be called only while a window exists, that is, not between Crash
    // and the next Open.
    QString Status() { return w->statusBar()->currentMessage(); }
    // Another program writes the ROM as git and the command line do: a new file renamed over it.
    void ReplaceOnDisk(const std::vector<uint8_t>& bytes) { WriteFileAtomically(folder.Rom().toStdString(), bytes); }
};

// Undo command texts from the oldest step (index 0) to the newest, used to compare a history
// before a crash with the one rebuilt by a restore.
QStringList Names(const QUndoStack& s) {
    QStringList names;
    for (int i = 0; i < s.count(); ++i) names << s.text(i);
    return names;
}

}  // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private slots:
    // One table drives Restore, Discard and a closed box; Cancel is expected to act exactly like
    // Discard.
    void aSessionThatEndedWithoutSavingIsOfferedForRestore() {
        struct Case {
            const char* what;
            TAnswer answer;
            bool restored;
        };
        const Case cases[] = {{"Restore", TAnswer::Yes, true}, {"Discard", TAnswer::No, false}, {"the box closed", TAnswer::Cancel, false}};
        for (const Case& c : cases) {
            Editor e;
            // Paint, move, undo, redo and paint give 3 edits and 2 undos and redos, which is the
            // count in the question, and 5 journal records, which is the count checked in the kept
            // file.
            e.Paint(1, 1, 0x21);
            e.MoveEnemy(0x44);
            e.doc().UndoStack().undo();
            e.doc().UndoStack().redo();
            e.Paint(2, 1, 0x22);
            const std::vector<uint8_t> edited = e.bytes();
            const TObjectState objects = e.rom().CaptureObjects();
            const QStringList names = Names(e.doc().UndoStack());
            // The journal must already exist before any close, so it is written as the edits
            // happen.
            e.Crash();
            QVERIFY(fs::exists(e.Journal()));

            e.prompt.answers = {c.answer};
            // This is the same ROM in a new window; the journal is offered exactly once.
            e.Open(nullptr, false);
            QCOMPARE(e.prompt.texts.size(), 1);
            QCOMPARE(e.prompt.texts[0], QString("Quillborn closed without saving 3 edits and 2 undos and redos to game.nes (last: Paint Blocks, "
                                                "level 1 stage 1, less than a minute before it closed). Restore them?"));
            // Each check is a bool compared with c.restored, so the same lines cover both
            // outcomes.
            QCOMPARE(e.bytes() == edited, c.restored);
            QCOMPARE(e.rom().CaptureObjects() == objects, c.restored);
            QCOMPARE(e.rom().Modified(), c.restored);
            QCOMPARE(e.w->windowTitle().endsWith(" *"), c.restored);
            QCOMPARE(Names(e.doc().UndoStack()), c.restored ? names : QStringList());
            if (c.restored) {
                QCOMPARE(e.Status(), QString("Restored 3 edits to game.nes; Undo takes them back one by one."));
                // After a restore the session keeps writing to the same journal; nothing is set
                // aside.
                QVERIFY(fs::exists(e.Journal()));
                QVERIFY(e.Kept().empty());
                // Undo works back through the restored steps to the file as it was.
                while (e.doc().UndoStack().canUndo()) e.doc().UndoStack().undo();
                // With every restored step undone, the bytes equal the file on disk and the title
                // loses its star, so the steps sit on top of the unsaved file.
                QCOMPARE(e.bytes(), ReadFileBytes(e.folder.Rom().toStdString()));
                QVERIFY(!e.w->windowTitle().endsWith(" *"));
                // The journal goes on: the undos are in it too.
                e.Crash();
                e.prompt.answers = {TAnswer::Yes};
                e.Open(nullptr, false);
                // After the second crash the restore rebuilds 3 steps, all of them undone (index
                // 0), because the undos were journaled like the edits.
                QCOMPARE(e.doc().UndoStack().count(), 3);
                QCOMPARE(e.doc().UndoStack().index(), 0);
            } else {
                // A discarded journal is moved aside with a ".kept-" name instead of being
                // deleted; it still holds all 5 records.
                QVERIFY(!fs::exists(e.Journal()));
                QCOMPARE(e.Kept().size(), size_t(1));
                QCOMPARE(e.Status(), "The edits were not restored; their journal is kept for a week as " + S(e.Kept()[0]) + ".");
                QCOMPARE(ReadJournalFile(e.Kept()[0]).Records.size(), size_t(5));
            }
        }
    }

    // Each spoiling case runs with Yes, which keeps the journal aside, and with No, which removes
    // it; in both runs the ROM opens as it is on disk.
    void aJournalThatDoesNotBelongToTheFileIsKeptAsideOrRemoved() {
        struct Case {
            const char* what;
            std::function<void(Editor&)> spoil;
            QString text;  // the start of the question
        };
        const Case cases[] = {
            {"the ROM changed since",
             [](Editor& e) {
                 // Flipping one bit at offset 0x20 changes the file, so it no longer matches the
                 // file the journal was written against.
                 std::vector<uint8_t> rom = ReadFileBytes(e.folder.Rom().toStdString());
                 rom[0x20] ^= 1;
                 e.ReplaceOnDisk(rom);
             },
             "Quillborn closed without saving 1 edit to game.nes, but game.nes is no longer the file they were made on: it changed on disk "
             "since. They cannot be restored onto it."},
            {"the journal of another file",
             [](Editor& e) {
                 // The journal is decoded and written back with the same records but another ROM
                 // path in its header, so only the path mismatch is tested.
                 TJournal j = ReadJournalFile(e.Journal());
                 j.Header.ROMPath = "/elsewhere/game.nes";
                 std::vector<uint8_t> bytes = EncodeJournalHeader(j.Header);
                 for (const TJournalRecord& r : j.Records) EncodeJournalRecord(r, bytes);
                 WriteFileAtomically(e.Journal(), bytes);
             },
             "The recovery journal \"{journal}\" holds 1 edit to /elsewhere/game.nes, not to {rom}, and cannot be restored onto it."},
            {"no journal at all", [](Editor& e) { WriteFileAtomically(e.Journal(), std::string("NES\x1A not a journal")); },
             "The recovery journal \"{journal}\" cannot be read. It is not a Quillborn recovery journal."},
        };
        for (const Case& c : cases) {
            for (const TAnswer answer : {TAnswer::Yes, TAnswer::No}) {
                Editor e;
                e.Paint(1, 1, 0x21);
                e.Crash();
                c.spoil(e);
                const std::vector<uint8_t> onDisk = ReadFileBytes(e.folder.Rom().toStdString());
                e.prompt.answers = {answer};
                e.Open(nullptr, false);
                QCOMPARE(e.prompt.texts.size(), 1);
                QString text = c.text;
                // The placeholders are filled with the real paths, which depend on the test's
                // folder.
                text.replace("{journal}", S(e.Journal())).replace("{rom}", e.folder.Rom());
                QCOMPARE(e.prompt.texts[0], text + "\n\nKeep the journal aside for a week? No removes it.");
                QCOMPARE(e.bytes(), onDisk);
                QVERIFY(!e.rom().Modified());
                QVERIFY(!fs::exists(e.Journal()));
                QCOMPARE(e.Kept().size(), size_t(answer == TAnswer::Yes ? 1 : 0));
                // The next edit starts a journal of this file.
                e.Paint(3, 3, 0x23);
                QCOMPARE(ReadJournalFile(e.Journal()).Header.BaseCRC, CRC32Of(onDisk));
            }
        }
    }

    // Three paints, then three bytes cut from the end of the journal: only the last record is
    // damaged, so two whole steps remain.
    void aDamagedJournalRestoresTheStepsBeforeTheDamageAndSaysHowManyWereLost() {
        Editor e;
        e.Paint(1, 1, 0x21);
        e.Paint(2, 1, 0x22);
        const std::vector<uint8_t> two = e.bytes();
        e.Paint(3, 1, 0x23);
        e.Crash();
        std::vector<uint8_t> journal = ReadFileBytes(e.Journal());
        journal.resize(journal.size() - 3);  // the last record cut off in the middle of its write
        WriteFileAtomically(e.Journal(), journal);

        e.prompt.answers = {TAnswer::Yes};
        e.Open(nullptr, false);
        QCOMPARE(e.prompt.texts.size(), 1);
        QVERIFY2(e.prompt.texts[0].endsWith("Restore them?\n\nThe journal is damaged (the record is cut off): the last 1 step in it cannot be "
                                            "restored; the 2 before the damage can."),
                 qPrintable(e.prompt.texts[0]));
        // The restore stops at the damage: the bytes equal the state after the second paint, with
        // 2 undo steps.
        QCOMPARE(e.bytes(), two);
        QCOMPARE(e.doc().UndoStack().count(), 2);
        QCOMPARE(e.Kept().size(), size_t(1));
        QCOMPARE(e.Status(), "Restored 2 steps; 1 after the damage were lost. The damaged journal is kept as " + S(e.Kept()[0]) + ".");
        // The kept file is the damaged journal itself, byte for byte the same size as the
        // truncated one.
        QCOMPARE(fs::file_size(e.Kept()[0]), journal.size());
        // The journal goes on from the whole steps.
        QCOMPARE(ReadJournalFile(e.Journal()).Lost, 0);
    }

    void aJournalAnotherQuillbornKeepsIsLeftToIt() {
        Editor e;
        e.Paint(1, 1, 0x21);
        e.Crash();
        const std::vector<uint8_t> before = ReadFileBytes(e.Journal());
        // While other is in scope the journal is held open by another writer; the editor then
        // reports the ROM as open elsewhere and restores nothing.
        TAppendFile other(e.Journal());  // the other program holds it
        e.Open(nullptr, false);
        QCOMPARE(e.prompt.texts.size(), 1);
        QVERIFY(e.prompt.texts[0].startsWith("game.nes is open in another Quillborn"));
        QVERIFY(!e.rom().Modified());
        e.Paint(2, 2, 0x22);
        QCOMPARE(e.prompt.texts.size(), 1);  // no journal of ours, and nothing to report
        // Later edits are not written into the held journal: its bytes stay as they were before
        // the reopen.
        QCOMPARE(ReadFileBytes(e.Journal()), before);
    }

    // Every way of leaving the edits behind is tried on a fresh editor; only a cancelled close
    // keeps the journal, and none of them sets one aside.
    void savingClosingWithoutSavingAndExitingRemoveTheJournal() {
        struct Case {
            const char* what;
            std::deque<TAnswer> answers;
            std::function<void(Editor&)> act;
            bool remains;
        };
        // The answer goes to the save question; Save ROM asks nothing, and the OpenROM case opens
        // the same ROM again.
        const Case cases[] = {
            {"Save ROM", {}, [](Editor& e) { e.w->SaveROMCommand(); }, false},
            {"Close ROM, saving", {TAnswer::Yes}, [](Editor& e) { e.w->CloseROM(false); }, false},
            {"Close ROM without saving", {TAnswer::No}, [](Editor& e) { e.w->CloseROM(false); }, false},
            {"Close ROM, cancelled", {TAnswer::Cancel}, [](Editor& e) { e.w->CloseROM(false); }, true},
            {"Exit without saving", {TAnswer::No}, [](Editor& e) { e.w->close(); }, false},
            {"another ROM opened without saving", {TAnswer::No}, [](Editor& e) { e.w->OpenROM(e.folder.Rom(), e.folder.DataFile(), false); },
             false},
        };
        for (const Case& c : cases) {
            Editor e;
            e.Paint(1, 1, 0x21);
            QVERIFY(fs::exists(e.Journal()));
            e.prompt.answers = c.answers;
            c.act(e);
            QVERIFY2(fs::exists(e.Journal()) == c.remains, c.what);
            QVERIFY2(e.Kept().empty(), c.what);
        }
    }

    // The place, edit mode and zoom are set first, so the test can check that a reload keeps them.
    void theROMChangedOnDiskIsReloadedInPlace() {
        Editor e;
        e.w->show();
        // Something saved first, so that there is an undo history to clear.
        e.Paint(0, 0, 0x2A);
        // After the save the undo stack still holds the paint, so the first reload clears it; the
        // second finds it empty, which is why only the first status mentions clearing.
        e.w->SaveROMCommand();
        e.w->View().ShowPlace({0, 0, 4});
        e.w->SetObjectEditingMode();
        e.w->SetZoom(1);
        const TScreenRef where = e.place();
        // Two rounds show that the watch still works after the first rename has replaced the file.
        for (int round = 0; round < 2; ++round) {
            std::vector<uint8_t> rom = ReadFileBytes(e.folder.Rom().toStdString());
            // Cell (2,2) of the screen shown is set to 0x30, then 0x31, so each round writes a
            // different file.
            const TOffset cell = e.rom().CellOffset(where, 2, 2);
            rom[static_cast<size_t>(cell)] = static_cast<uint8_t>(0x30 + round);
            e.ReplaceOnDisk(rom);
            // The reload comes from the file watch and not from this call, so the check polls for
            // up to 5 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(e.bytes(), rom, 5000);
            QCOMPARE(e.Status(), round == 0 ? QString("game.nes changed on disk and was reloaded; the undo history was cleared.")
                                            : QString("game.nes changed on disk and was reloaded."));
            QVERIFY(e.place() == where);
            QCOMPARE(e.w->State.EditMode, TEditMode::Object);
            QCOMPARE(e.w->Zoom(), 1);
            QCOMPARE(e.doc().UndoStack().count(), 0);
            QVERIFY(!e.rom().Modified());
            // The only question so far is the report of the earlier save; with no unsaved edits a
            // reload asks nothing.
            QVERIFY(e.prompt.texts == QStringList({"Changes saved."}));
        }
        // The data file too.
        std::string ini = ReadRegularTextFile(e.folder.DataFile().toStdString());
        // Appending a comment line changes the data file's bytes, which must reload it and keep
        // the place.
        WriteFileAtomically(e.folder.DataFile().toStdString(), ini + "\n; changed\n");
        QTRY_COMPARE_WITH_TIMEOUT(e.Status(), QString("game.ini changed on disk and was reloaded."), 5000);
        QVERIFY(e.place() == where);
        // A file touched but not changed is left alone.
        e.w->statusBar()->clearMessage();
        // Only the modification time changes; after the 800 ms wait the status must still be
        // empty, so the contents decide and not the time.
        fs::last_write_time(e.folder.Rom().toStdString(), fs::file_time_type::clock::now());
        QTest::qWait(800);
        QCOMPARE(e.Status(), QString());
    }

    void withUnsavedEditsTheUserChoosesReloadOrKeep() {
        // Reload: the edits leave the ROM and stay in a kept journal.
        {
            Editor e;
            e.w->show();
            e.Paint(1, 1, 0x21);
            std::vector<uint8_t> rom = ReadFileBytes(e.folder.Rom().toStdString());
            // The answer is queued before the change because the question comes later, from the
            // file watch.
            rom[0x30] ^= 0x10;
            e.prompt.answers = {TAnswer::Yes};
            e.ReplaceOnDisk(rom);
            QTRY_COMPARE_WITH_TIMEOUT(e.bytes(), rom, 5000);
            QCOMPARE(e.prompt.texts.size(), 1);
            QVERIFY(e.prompt.texts[0].startsWith("game.nes changed on disk while it has unsaved edits here. Reload it from the disk, or keep "
                                                 "your edits?"));
            QCOMPARE(e.Kept().size(), size_t(1));
            QCOMPARE(e.Status(), "game.nes changed on disk and was reloaded; the undo history was cleared, and the edits are kept in " +
                                     S(e.Kept()[0]) + ".");
            // The single paint leaves the ROM and goes into the kept journal as one record; the
            // live journal is gone.
            QCOMPARE(ReadJournalFile(e.Kept()[0]).Records.size(), size_t(1));
            QVERIFY(!fs::exists(e.Journal()));
            QVERIFY(!e.rom().Modified());
        }
        // Keep: the edits stay, and the next save asks before it overwrites the change.
        Editor e;
        e.w->show();
        e.Paint(1, 1, 0x21);
        const std::vector<uint8_t> edited = e.bytes();
        std::vector<uint8_t> rom = ReadFileBytes(e.folder.Rom().toStdString());
        rom[0x30] ^= 0x10;
        e.prompt.answers = {TAnswer::No};
        e.ReplaceOnDisk(rom);
        // After the first question, a further 500 ms wait makes sure one change is asked about
        // only once.
        QTRY_COMPARE_WITH_TIMEOUT(e.prompt.texts.size(), 1, 5000);
        QTest::qWait(500);
        QCOMPARE(e.prompt.texts.size(), 1);  // asked once
        QCOMPARE(e.bytes(), edited);
        QVERIFY(e.rom().Modified());
        QCOMPARE(e.Status(), QString("Your edits were kept; saving asks before it overwrites game.nes."));
        // Another change after that one (the watch follows the file replaced by the rename) is asked about again.
        rom[0x31] ^= 0x10;
        e.prompt.answers = {TAnswer::No};
        e.ReplaceOnDisk(rom);
        QTRY_COMPARE_WITH_TIMEOUT(e.prompt.texts.size(), 2, 5000);
        // The first question is dropped, so texts now holds only the second one; the mid(1) and
        // mid(3) checks below count from there.
        e.prompt.texts.removeFirst();
        QCOMPARE(e.bytes(), edited);

        const QString question =
            "game.nes changed on disk since Quillborn read or last saved it, and saving now would replace what is there. Overwrite it, or save "
            "under another name?";
        // With backups on: a save called off leaves no backup behind.
        e.w->Settings().SetBackup(true);
        // Lists the zip archives in the Backups folder, which must stay empty while nothing on
        // disk has been overwritten.
        auto backups = [&] { return QDir(e.folder.Folder() + "/Backups").entryList({"*.zip"}, QDir::Files); };
        // Cancel on the overwrite question calls the save off: it adds the not-saved report, and
        // the file on disk, the modified flag and the backups stay as they were.
        e.prompt.answers = {TAnswer::Cancel};
        e.w->SaveROMCommand();
        QCOMPARE(e.prompt.texts.mid(1), QStringList({question, "The ROM was not saved: game.nes changed on disk."}));
        QCOMPARE(ReadFileBytes(e.folder.Rom().toStdString()), rom);
        QVERIFY(e.rom().Modified());
        QCOMPARE(backups().size(), 0);

        // Save As: the edits go to another file, which the window edits from then on.
        const QString other = e.folder.Folder() + "/game-mine.nes";
        // No means saving under another name; saveNames supplies the name the file dialog returns.
        e.prompt.answers = {TAnswer::No};
        e.prompt.saveNames = {other};
        e.w->SaveROMCommand();
        QCOMPARE(e.prompt.texts.mid(3), QStringList({question, "Changes saved."}));
        QCOMPARE(ReadFileBytes(e.folder.Rom().toStdString()), rom);
        QCOMPARE(ReadFileBytes(other.toStdString()), e.bytes());
        QCOMPARE(S(e.rom().ROMFileName()), other);
        QCOMPARE(e.w->windowTitle(), QString("Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor - [game-mine.nes]"));
        QCOMPARE(backups().size(), 0);  // nothing was overwritten

        // Overwrite, of a file changed under the new name.
        e.Paint(2, 2, 0x22);
        std::vector<uint8_t> mine = ReadFileBytes(other.toStdString());
        mine[0x31] ^= 0x10;
        // The change to the new file is answered with No, to keep the edits; it is the sixth
        // question in texts.
        e.prompt.answers = {TAnswer::No};  // keep the edits
        WriteFileAtomically(other.toStdString(), mine);
        QTRY_COMPARE_WITH_TIMEOUT(e.prompt.texts.size(), 6, 5000);
        // Yes on the overwrite question writes the edits over the changed file and leaves the
        // document unmodified.
        e.prompt.answers = {TAnswer::Yes};
        e.w->SaveROMCommand();
        QCOMPARE(e.prompt.texts.last(), QString("Changes saved."));
        QCOMPARE(ReadFileBytes(other.toStdString()), e.bytes());
        QVERIFY(!e.rom().Modified());
        // The backup holds what the other program wrote, which the save overwrote.
        QCOMPARE(backups().size(), 1);
        QCOMPARE(ReadBackup((e.folder.Folder() + "/Backups/" + backups()[0]).toStdString()).Bytes, mine);
    }

    void aChangeSeenDuringADialogWaitsForIt() {
        Editor e;
        e.w->show();
        std::vector<uint8_t> rom = ReadFileBytes(e.folder.Rom().toStdString());
        rom[0x30] ^= 0x10;
        // The change arrives while a modal dialog runs its own event loop; singleShot with 0 runs
        // the lambda once exec has started that loop.
        QDialog dialog(e.w.get());
        dialog.setModal(true);
        QTimer::singleShot(0, [&] {
            e.ReplaceOnDisk(rom);
            // The one-second wait keeps events flowing under the dialog, yet the bytes must stay
            // unchanged until it is accepted; afterwards the reload comes within 5 seconds.
            QTest::qWait(1000);
            // Not under the dialog, which may hold the document.
            QVERIFY(e.bytes() != rom);
            dialog.accept();
        });
        dialog.exec();
        QTRY_COMPARE_WITH_TIMEOUT(e.bytes(), rom, 5000);
    }

    void backupsSayWhatTheirSaveWroteAndRestoreAsOneStep() {
        Editor e;
        e.w->Settings().SetBackup(true);
        const std::vector<uint8_t> original = e.bytes();
        const TObjectState objects = e.rom().CaptureObjects();
        // Paint, paint, move, undo, move: the note shows two paints in a row as "Paint Blocks x2"
        // and the undone move as "Undo Move Enemy", between the two moves.
        e.Paint(1, 1, 0x21);
        e.Paint(2, 1, 0x22);
        e.MoveEnemy(0x44);
        e.doc().UndoStack().undo();
        e.MoveEnemy(0x48);
        // With backups on, the save leaves exactly one archive, whose note names the ROM and the
        // edits this save wrote.
        e.w->SaveROMCommand();
        const QStringList archives = QDir(e.folder.Folder() + "/Backups").entryList({"*.zip"}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        const std::optional<TBackupNote> note = ReadBackupNote((e.folder.Folder() + "/Backups/" + archives[0]).toStdString());
        QVERIFY(note);
        QCOMPARE(S(note->ROMPath), e.folder.Rom());
        QCOMPARE(S(note->Edits), QString("Paint Blocks x2, Move Enemy, Undo Move Enemy, Move Enemy"));

        // After the save, an unsaved edit; the restore asks first and is one step.
        e.Paint(3, 3, 0x23);
        const std::vector<uint8_t> edited = e.bytes();
        // The dialog gets the open document, which is what makes Restore possible.
        TfrmBackupManagement d(e.folder.Folder() + "/Backups", &e.doc(), e.w.get());
        QCOMPARE(d.lvwBackups->columnCount(), 5);
        QCOMPARE(d.lvwBackups->horizontalHeaderItem(4)->text(), QString("Edits after it"));
        QCOMPARE(d.lvwBackups->item(0, 3)->text(), QString("game.nes"));
        QCOMPARE(d.lvwBackups->item(0, 4)->text(), S(note->Edits));
        QVERIFY(d.cmdRestore->isEnabled());
        d.lvwBackups->selectRow(0);
        // No first, then Yes: No leaves the unsaved edit in place, while Yes brings back the
        // original bytes, which is what the save overwrote.
        for (const TAnswer answer : {TAnswer::No, TAnswer::Yes}) {
            e.prompt.answers = {answer};
            d.cmdRestore->click();
            QCOMPARE(e.prompt.texts.last(), QString("game.nes has unsaved edits. Restore the backup over them? Undo takes the restore back."));
            QCOMPARE(e.bytes(), answer == TAnswer::Yes ? original : edited);
        }
        // The restore brings back the objects as well as the bytes.
        QCOMPARE(e.rom().CaptureObjects() == objects, true);
        // The restore's undo text is built from the selected row's first two columns, and one undo
        // brings back the edited bytes, so the whole restore is a single step.
        QCOMPARE(e.doc().UndoStack().undoText(), "Restore Backup " + d.lvwBackups->item(0, 0)->text() + " " + d.lvwBackups->item(0, 1)->text());
        e.doc().UndoStack().undo();
        QCOMPARE(e.bytes(), edited);
        // Without an open ROM there is nothing to restore into.
        TfrmBackupManagement none(e.folder.Folder() + "/Backups", nullptr);
        QVERIFY(!none.cmdRestore->isEnabled());
        QVERIFY(!none.mnuRestore->isEnabled());
    }

    void aJournalThatCannotBeWrittenIsReportedOnce() {
        Editor e;
        // A file named Recovery stops the journal folder from being made, so every journal write
        // fails.
        e.folder.dir.Write("Recovery", std::string("a file where the folder should be"));
        e.Paint(1, 1, 0x21);
        e.Paint(2, 1, 0x22);
        // Two failing edits give a single report, and both edits still reach the undo stack.
        QCOMPARE(e.prompt.texts.size(), 1);
        QVERIFY(e.prompt.texts[0].startsWith("The recovery journal cannot be written: "));
        QVERIFY(e.prompt.texts[0].endsWith("\nEdits are not kept for recovery until the ROM is saved."));
        QCOMPARE(e.doc().UndoStack().count(), 2);
    }
};

QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
