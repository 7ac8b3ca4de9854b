// What a first trial of the editor found: refused edits that said nothing, paths that are no files,
// recent files, the world map's reach, the block-editing state, names cut off.
#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include "app/frm_EditorMain.h"
#include "dialogs/frm_TSAEditor.h"
#include "dialogs/frm_TileEditor.h"
#include "ui/ui_support.h"

namespace fs = std::filesystem;

// Turns the fixture folder's std::string paths into QString, so each expected message can be built
// by concatenation with the path it names.
QString S(const std::string& s) { return QString::fromStdString(s); }

namespace {

// Opens the given levels at once. prepare runs on the program folder before opening, and the
// prompter holds the texts the editor shows, read back through prompt.texts.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    // prepare defaults to nullptr. theDataFileNameShowsWhole uses it to place a copy of the data
    // file under another name before the ROM opens.
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels(), const std::function<void(TProgramFolder&)>& prepare = nullptr)
        : TOpenEditor(levels) {
        Open(prepare);
    }
    // Triggers the menu action and returns the TSA editor the window then holds, through
    // TSAEditor.data().
    TfrmTSA* OpenTSA() {
        w->Actions().actTSAEditor->trigger();
        return w->TSAEditor.data();
    }
};

// One level whose stage has no TSA or attribute table.
std::vector<TLevelSpec> NoTSALevel() {
    // TTSAForm::None gives the level neither a TSA nor an attribute table, and its one stage keeps
    // TStageSpec's defaults.
    TLevelSpec l;
    l.tsa = TTSAForm::None;
    l.stages = {TStageSpec{}};
    return {l};
}

}  // namespace

class TestCloseOut : public QObject {
    Q_OBJECT
private slots:
    // A left press asks to rebuild a block from tiles and a right press asks to change its
    // colours. Each refusal must show its reason while leaving the bytes, the undo stack and the
    // picker's picture as they were.
    void blockEditsWithoutATableAreRefusedAloud() {
        Editor e(NoTSALevel());
        e.OpenTSA();
        QCOMPARE(e.w->State.TSATile, 0);
        struct Case {
            Qt::MouseButton button;
            QString says;
        };
        for (const Case& c : {Case{Qt::LeftButton, "This level has no TSA table, so its blocks cannot be rebuilt from tiles."},
                              Case{Qt::RightButton, "This level has no attribute table, so the colours of its blocks cannot be changed."}}) {
            // Taken before the press so the picture can be compared after the refusal.
            const QImage picker = e.w->imgTiles->Image();
            Press(e.w->imgTiles, c.button, 10, 10);
            QCOMPARE(e.prompt.texts.last(), c.says);
            QCOMPARE(e.bytes(), e.original);
            QCOMPARE(e.w->UndoStack().count(), 0);
            QCOMPARE(e.w->imgTiles->Image(), picker);
        }
    }

    void aTileOnAPagePastTheROMIsRefusedAloud() {
        // The stage's background page lies past the pages the header states.
        std::vector<TLevelSpec> levels = StandardLevels();
        // Page 0x30 lies past the pattern pages the header states, so writing a tile there is
        // refused.
        levels[0].stages[0].bgPage = 0x30;
        Editor e(levels);
        TfrmTSA* tsa = e.OpenTSA();
        bool seen = false;
        // EditTile blocks in the dialog's own event loop, so the zero-delay timer runs inside it.
        // If no modal dialog is found, seen stays false and the QVERIFY below fails.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<Tfrm16x16TileEditor*>(QApplication::activeModalWidget());
            if (!d) return;
            seen = true;
            // Picks a colour from the available palette, paints a pixel of the tile so there is
            // something to write, then confirms with OK.
            Release(d->imgAvailPal, Qt::LeftButton, 80, 5);
            Press(d->imgTile, Qt::LeftButton, 25, 25);
            d->cmdOK->click();
        });
        tsa->EditTile();
        QVERIFY(seen);
        QCOMPARE(e.prompt.texts.last(), QString("Pattern page $30 lies past the pattern pages of this ROM, so the tile cannot be written."));
        QCOMPARE(e.bytes(), e.original);
        QCOMPARE(e.w->UndoStack().count(), 0);
        // The sheet keeps what the ROM has: a page past the end reads blank.
        for (uint8_t b : e.rom().ReadPatternPage(0x30)) QCOMPARE(b, uint8_t(0));
    }

    // Each case builds a fresh window: a FIFO as the ROM, a folder as the ROM, and a FIFO as the
    // data file. Each must be refused with its kind named and leave no model.
    void pathsThatAreNoFilesAreRefusedAtOnce() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        const std::string fifo = folder.dir.File("pipe.nes");
        // mkfifo is POSIX, so this test needs a system that has it.
        QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
        fs::create_directories(folder.dir.File("folder.nes"));
        struct Case {
            QString rom, data, says;
        };
        const Case cases[] = {
            {S(fifo), folder.DataFile(), "'" + S(fifo) + "' is not a regular file: it is a FIFO."},
            {S(folder.dir.File("folder.nes")), folder.DataFile(), "'" + S(folder.dir.File("folder.nes")) + "' is not a regular file: it is a folder."},
            {folder.Rom(), S(fifo), "'" + S(fifo) + "' is not a regular file: it is a FIFO."},
        };
        for (const Case& c : cases) {
            TfrmEditorMain w(folder.Folder());
            w.OpenROM(c.rom, c.data, false);
            QVERIFY(!w.Model());
            QCOMPARE(prompt.texts.last(), c.says);
        }
        // A missing ROM is passed over without a word, as before.
        const int said = static_cast<int>(prompt.texts.size());
        TfrmEditorMain w(folder.Folder());
        w.OpenROM(folder.Folder() + "/gone.nes", folder.DataFile(), false);
        QCOMPARE(prompt.texts.size(), said);

        // A palette file that is no file: said, and the ROM opens in the built-in colours.
        fs::create_directories(folder.dir.File("Data/Palettes"));
        ::mkfifo(folder.dir.File("Data/Palettes/odd.pal").c_str(), 0600);
        // The chosen palette is a FIFO. The ROM still opens, and the message begins with the
        // palette's full path.
        w.Settings().SetPalette("odd.pal");
        w.OpenROM(folder.Rom(), folder.DataFile(), false);
        QVERIFY(w.Model());
        QVERIFY(prompt.texts.last().startsWith("'" + QString::fromStdString(w.Settings().PalettePath()) + "' is not a regular file"));
    }

    void recentFilesAreStoredWhole() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // The working folder is changed so that "./game.nes" resolves. It is put back before any
        // check, because a failed check returns at once and would leave it changed.
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.Folder());
        TfrmEditorMain w(folder.Folder());
        w.OpenROM("./game.nes", folder.DataFile(), false);
        QDir::setCurrent(before);
        QVERIFY(w.Model());
        // The recent entry must be the absolute path, not the relative one that was passed in.
        QCOMPARE(QString::fromStdString(w.Settings().RecentFile(0)), folder.Rom());
    }

    // With a 3x2 world, each Shift+PageUp steps on. It goes first to the one-screen second stage
    // with the bars off. Next comes the world map, where the bar maxima are width−1 = 2 and
    // height−1 = 1, and (2,1) is screen 1·3+2 = 5. Then it reaches stage 0, and one more press
    // turns both bars off again.
    void theWholeWorldMapCanBeReached() {
        std::vector<TLevelSpec> levels = StandardLevels();
        levels[0].worldWidth = 3;
        levels[0].worldHeight = 2;
        Editor e(levels);
        // From the 1x1 second stage into the 3x2 world map.
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(e.doc().StageIndex(), 1);
        QVERIFY(!e.w->scrLevel->isEnabled());
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier);
        QVERIFY(e.w->WorldView);
        QVERIFY(e.w->scrLevel->isEnabled());
        QVERIFY(e.w->scrLevelV->isEnabled());
        QCOMPARE(e.w->scrLevel->maximum(), 2);
        QCOMPARE(e.w->scrLevelV->maximum(), 1);
        e.w->scrLevel->setValue(2);
        e.w->scrLevelV->setValue(1);
        QCOMPARE(e.doc().WorldScreen, 5);
        // Leaving the world map gives the stage its own ranges back.
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier);
        QVERIFY(!e.w->WorldView);
        QCOMPARE(e.doc().StageIndex(), 0);
        QCOMPARE(e.w->scrLevel->maximum(), 2);
        QCOMPARE(e.w->scrLevelV->maximum(), 1);
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier);
        QVERIFY(!e.w->scrLevel->isEnabled());
        QVERIFY(!e.w->scrLevelV->isEnabled());
    }

    // "Block Editing" stays in the panel while the TSA editor is open, even after switching to
    // object mode. Closing the editor shows the mode set in the meantime.
    void blockEditingShowsInTheStatusBar() {
        Editor e;
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Map Editing Mode"));
        TfrmTSA* tsa = e.OpenTSA();
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Block Editing"));
        e.w->SetObjectEditingMode();
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Block Editing"));
        tsa->close();
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Object Editing Mode"));
    }

    void theDataFileNameShowsWhole() {
        const QString name = "Teenage Mutant Ninja Turtles (U) (!).ini";
        // The long name, with spaces and parentheses, is copied into Data before the editor opens,
        // so OpenROM can load it by that name.
        Editor e(StandardLevels(), [&](TProgramFolder& f) { fs::copy_file(f.DataFile().toStdString(), f.dir.File("Data/" + name.toStdString())); });
        e.w->OpenROM(e.folder.Rom(), e.folder.Folder() + "/Data/" + name, false);
        QLabel* panel = e.w->StatusPanels[2];
        QCOMPARE(panel->text(), name);
        QCOMPARE(panel->toolTip(), e.folder.Folder() + "/Data/" + name);
        // The panel must be wide enough for the whole name, and once layout settles its right edge
        // must lie inside the window.
        QVERIFY(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(name));
        QApplication::processEvents();
        QVERIFY(panel->mapTo(e.w.get(), panel->rect().topRight()).x() < e.w->width());
    }
};

// Creates the application and runs every private slot as a test.
QTEST_MAIN(TestCloseOut)
#include "tst_closeout.moc"
