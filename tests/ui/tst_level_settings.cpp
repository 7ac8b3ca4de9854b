// The solidity editor and Level Settings, driven against a real main window.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/frm_EditorMain.h"
#include "render/Renderer.h"
#include "render/map_views.h"
#include "app/launchers.h"
#include "widgets/VeskHexEdit.h"
#include "dialogs/frm_LevelSettings.h"
#include "dialogs/frm_SolidityEditor.h"
#include "ui/ui_support.h"

namespace {

// Also keeps the default text each input box offered.
class TRecordingPrompter : public TScriptedPrompter {
public:
    // Records the offered default before handing the call to the scripted prompter, so the test
    // sees both the default and the scripted answer.
    std::optional<QString> Input(QWidget* parent, const QString& caption, const QString& prompt, const QString& value) override {
        defaults << value;
        return TScriptedPrompter::Input(parent, caption, prompt, value);
    }
    // One entry per Input call, in call order. levelSettingsRoomEntry expects exactly {"04"} after
    // one double-click on row 4.
    QStringList defaults;
};

// Opens a main window over the given levels with its own tile-type and enemy name files. The tests
// read the captions and texts shown through prompt, and set the answers it gives through
// prompt.inputs.
struct Editor : TOpenEditor {
    TRecordingPrompter prompt;
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels(),
                    const std::function<void(TProgramFolder&)>& prepare = nullptr)
        : TOpenEditor(levels) {
        // Names of our own, so the lists can be checked against text the model did not make.
        folder.dir.Write("Data/tiletypes.dat", std::string("00:Air\n02:Solid\n0D:Spikes\n0E:Ladder\n"));
        // Types $82-$84 are left unnamed on purpose, so the enemy list shows them as "N\A" between
        // named entries.
        folder.dir.Write("Data/enemy.dat", std::string("80:Foot Soldier\n81:Mouser\n85:Roller Car\n88:Bat\n"));
        // Runs after the writes above, so the name files and whatever prepare changes are already
        // in the folder when the editor opens.
        Open(prepare);
    }
    // Reads one byte of the current image. The offset is cast to size_t unchecked, so it must be a
    // non-negative offset inside the image.
    uint8_t at(TOffset o) { return bytes()[static_cast<size_t>(o)]; }
};

// A page as the dialog draws it: in the colours of the stage shown.
QImage Page(TOpenEditor& e, int page, int layout) {
    // 128x128 pixels holds one pattern page as 16x16 tiles of 8 pixels. Sub-palette 0 is used
    // here, unlike Tiles, which takes it as an argument.
    TBitmap32 b(128, 128);
    // Palette, layout and page are passed the same way the dialogs build their previews, so a
    // direct QImage comparison against a preview is exact.
    TRenderer::DrawPatternPage(e.rom(), b, e.rom().StagePalette(e.place().Level, e.place().Stage), 0, layout, page);
    return ToImage(b);
}

// The stage's background tiles in sub-palette sub (world: the world map's), as the tile sheets show them.
QImage Tiles(TOpenEditor& e, int sub, bool world) {
    // world picks both the world map's palette and its pattern page. Otherwise the current stage's
    // palette and BG pattern table are used, so the two sheets differ in both colours and tiles.
    TBitmap32 b(128, 128);
    const TLevel& level = e.doc().CurrentLevel();
    if (world)
        TRenderer::DrawPatternPage(e.rom(), b, e.rom().ReadPalette(level.WorldPaletteNumber()), sub, 0, level.WorldPatternPage());
    else
        TRenderer::DrawPatternPage(e.rom(), b, e.rom().StagePalette(e.place().Level, e.place().Stage), sub, 0,
                                   e.doc().CurrentStage().GetBGPatternTable());
    return ToImage(b);
}

// Schedules f for the first event-loop pass, which runs inside the modal dialog's own loop once
// exec starts. Call it before triggering the action that opens the dialog.
template <class D>
void WhenModal(bool& seen, std::function<void(D*)> f) {
    // Reset here so a stale true from an earlier call cannot pass a later QVERIFY(seen).
    seen = false;
    // seen is captured by reference, so it must outlive the timer. The tests keep it as a local
    // that lives until the dialog has closed.
    QTimer::singleShot(0, [&seen, f] {
        // If no modal widget of type D is active when the timer fires, seen stays false and
        // nothing else happens. solidityCommandRefusesStagesItCannotEdit checks exactly that case.
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) return;
        seen = true;
        f(d);
        // A dialog that refused to close would hold the test in its loop: the test sees it as cancelled.
        if (d->isVisible()) d->reject();
    });
}

// Each item's text, top to bottom, for whole-list comparison.
QStringList Rows(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// Joins column 0 and column 1 with "|", e.g. "7F|$0D - Spikes". Each row must have items in both
// columns.
QStringList Rows(const QTableWidget* table) {
    QStringList out;
    for (int i = 0; i < table->rowCount(); ++i) out << table->item(i, 0)->text() + "|" + table->item(i, 1)->text();
    return out;
}

// Selects the whole row, which is what loads the row's values into txtUpToTile and cbTileType in
// the solidity editor.
void Select(QTableWidget* table, int row) { table->selectRow(row); }

// Sets the current row first, then emits the signal directly, so the handler sees the same row a
// real double-click would give without any mouse events.
void DoubleClick(QListWidget* list, int row) {
    list->setCurrentRow(row);
    emit list->itemDoubleClicked(list->item(row));
}

// Delivers a synthetic focus-in to w without moving real keyboard focus. That is enough to trigger
// the sprite-change preview that happens on entering a box.
void FocusIn(QWidget* w) {
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

// The level with a stage on a page without a table ($0C) and one whose table never ends ($1F).
std::vector<TLevelSpec> OddSolidityLevels() {
    // Level index 1 is the second level. Its stages 1 and 2 are given the two background pages
    // named above; every other stage keeps its standard page.
    std::vector<TLevelSpec> levels = StandardLevels();
    levels[1].stages[1].bgPage = 0x0C;
    levels[1].stages[2].bgPage = 0x1F;
    return levels;
}

}  // namespace

// Each slot builds a fresh Editor, so no state is carried from one test to the next.
class TestLevelSettings : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ solidity editor

    void solidityShowsTheTable() {
        // Geometry and captions are checked before show(); the table contents only after it.
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        QCOMPARE(d.windowTitle(), QString("Solidity Editor"));
        QCOMPARE(d.height(), 336);
        QVERIFY(d.width() >= 510);
        QCOMPARE(d.lvwSolidityData->geometry(), QRect(8, 8, 233, 257));
        QCOMPARE(d.imgTSA->geometry(), QRect(248, 8, 256, 256));
        QCOMPARE(d.imgTSA->Scale(), 2);
        QCOMPARE(d.lvwSolidityData->horizontalHeaderItem(0)->text(), QString("Up To Tile"));
        QCOMPARE(d.lvwSolidityData->horizontalHeaderItem(1)->text(), QString("Tile Type"));
        QCOMPARE(d.lvwSolidityData->columnWidth(0), 100);
        QCOMPARE(d.txtUpToTile->text(), QString("00"));
        QCOMPARE(d.txtUpToTile->maxLength(), 2);
        QCOMPARE(d.lblHighlight->text(), QString("Highlighted Tile: $00"));
        QCOMPARE(d.cmdEdit->text(), QString("&Edit"));
        QVERIFY(d.cmdOK->isDefault());
        d.show();
        // Page $0D's table: up to $1F air, up to $7F type $0D, up to $FF solid.
        QCOMPARE(Rows(d.lvwSolidityData), QStringList({"1F|$00 - Air", "7F|$0D - Spikes", "FF|$02 - Solid"}));
        QVERIFY(d.lvwSolidityData->selectionModel()->selectedRows().isEmpty());
        // One entry per byte value. Names come from the tiletypes.dat written by Editor; unnamed
        // values such as $41 read "N\A".
        QCOMPARE(d.cbTileType->count(), 256);
        QCOMPARE(d.cbTileType->itemText(0x0E), QString("$0E - Ladder"));
        QCOMPARE(d.cbTileType->itemText(0x41), QString("$41 - N\\A"));
        QCOMPARE(d.cbTileType->currentIndex(), -1);
        QCOMPARE(d.List().Count(), 3);
    }

    void soliditySheetUsesTheTSAEditorsColoursAndTheStageTiles() {
        Editor e;
        // Sub-palette 2 is stored in the settings before the dialog opens, and the sheet is
        // expected in that sub-palette.
        e.w->Settings().SetLastPalTilEd(2);
        // Moving to the world map first shows that the dialog draws the stage's tiles even while
        // the main window shows the world map.
        QVERIFY(e.w->HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier));  // the world map
        QVERIFY(e.w->WorldView);
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        QCOMPARE(d.imgTSA->Image(), Tiles(e, 2, false));
        // These two checks keep the comparison above meaningful: if the world sheet or another
        // sub-palette drew alike, the first QCOMPARE would prove nothing.
        QVERIFY(Tiles(e, 2, false) != Tiles(e, 2, true));
        QVERIFY(Tiles(e, 2, false) != Tiles(e, 1, false));
    }

    void solidityHighlightNamesTheTileUnderTheMouse_data() {
        // The view is 256 pixels at scale 2, so each tile covers 16 pixels and the tile is
        // row*16+column. For (15,31): column 0, row 1, giving $10. For (48,239): column 3, row 14,
        // giving $E3.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << 0 << "Highlighted Tile: $00";
        QTest::newRow("$12") << 2 * 16 + 1 << 16 + 1 << "Highlighted Tile: $12";
        QTest::newRow("cell edge") << 15 << 31 << "Highlighted Tile: $10";
        QTest::newRow("last") << 255 << 255 << "Highlighted Tile: $FF";
        QTest::newRow("$E3") << 3 * 16 << 14 * 16 + 15 << "Highlighted Tile: $E3";
    }
    void solidityHighlightNamesTheTileUnderTheMouse() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, text);
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        // Moving to (100,100) first changes the label away from $00. Without it, the "first" row
        // would pass even if mouse moves were ignored, because the label starts at $00.
        Move(d.imgTSA, Qt::NoButton, 100, 100);
        Move(d.imgTSA, Qt::NoButton, x, y);
        QCOMPARE(d.lblHighlight->text(), text);
    }

    void solidityEditChangesTheSelectedEntry() {
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        // Edit without a row, or without a tile type, does nothing.
        d.txtUpToTile->setText("44");
        d.cmdEdit->click();
        Select(d.lvwSolidityData, 1);
        // Selecting row 1 fills both boxes from that entry: up-to $7F, type $0D.
        QCOMPARE(d.txtUpToTile->text(), QString("7F"));
        QCOMPARE(d.cbTileType->currentIndex(), 0x0D);
        d.cbTileType->setCurrentIndex(-1);
        d.txtUpToTile->setText("44");
        d.cmdEdit->click();
        QCOMPARE(Rows(d.lvwSolidityData)[1], QString("7F|$0D - Spikes"));

        // Lower-case input is accepted and the row shows it upper-case as "9C". The box itself
        // keeps "9c".
        d.txtUpToTile->setText("9c");
        d.cbTileType->setCurrentIndex(0x0E);
        d.cmdEdit->click();
        QCOMPARE(Rows(d.lvwSolidityData), QStringList({"1F|$00 - Air", "9C|$0E - Ladder", "FF|$02 - Solid"}));
        QCOMPARE(int(d.List()[1].UpToTile), 0x9C);
        QCOMPARE(int(d.List()[1].TileType), 0x0E);
        // Rebuilt with no row selected; the boxes keep their values.
        QVERIFY(d.lvwSolidityData->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(d.txtUpToTile->text(), QString("9c"));
        QCOMPARE(d.cbTileType->currentIndex(), 0x0E);
        // Entries may go in any order.
        Select(d.lvwSolidityData, 0);
        d.txtUpToTile->setText("F0");
        d.cmdEdit->click();
        QCOMPARE(Rows(d.lvwSolidityData)[0], QString("F0|$00 - Air"));
        // Every edit so far lives only in the dialog's List(); the image bytes are untouched.
        QCOMPARE(e.bytes(), e.original);  // nothing reaches the image before OK
    }

    void solidityEnterAppliesWhatWasTyped() {
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        // Row 1 gives the boxes 7F and $0D; only the up-to value is retyped.
        Select(d.lvwSolidityData, 1);
        d.txtUpToTile->setFocus();
        d.txtUpToTile->selectAll();
        QTest::keyClicks(d.txtUpToTile, "9c");
        // Enter in the box is the dialog's default button: the typed value goes in, then OK.
        QTest::keyClick(d.txtUpToTile, Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(int(d.List()[1].UpToTile), 0x9C);
        QCOMPARE(int(d.List()[1].TileType), 0x0D);
        // Entries are two bytes each, up-to then type, so entry 1's up-to byte sits at table+2.
        SolidityEditorClosed(*e.w, d, true);
        QCOMPARE(e.at(e.rom().SolidityTableOffset(0x0D) + 2), uint8_t(0x9C));
        // A value that cannot be read stops OK with the reason.
        TfrmSolidityEditor again(e.rom(), e.place(), e.w->Settings(), e.w.get());
        again.show();
        Select(again.lvwSolidityData, 0);
        again.txtUpToTile->setText("");
        again.cmdOK->click();
        QCOMPARE(again.result(), int(QDialog::Rejected));
        QVERIFY(again.isVisible());
        QCOMPARE(e.prompt.texts.last(), QString("Up To Tile must be a hexadecimal value."));
    }

    void solidityUnreadableUpToLeavesTheEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("pasted letters") << "g1";
        QTest::newRow("pasted space") << " 1";
    }
    // Each unreadable text shows the message and leaves entry 2 as it was, even though a new tile
    // type was chosen in the combo box.
    void solidityUnreadableUpToLeavesTheEntry() {
        QFETCH(QString, text);
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        Select(d.lvwSolidityData, 2);
        d.cbTileType->setCurrentIndex(0x0D);
        d.txtUpToTile->setText(text);
        d.cmdEdit->click();
        QCOMPARE(e.prompt.texts.last(), QString("Up To Tile must be a hexadecimal value."));
        QCOMPARE(int(d.List()[2].UpToTile), 0xFF);
        QCOMPARE(int(d.List()[2].TileType), 0x02);
        QCOMPARE(Rows(d.lvwSolidityData)[2], QString("FF|$02 - Solid"));
    }

    // Entry 2 is lowered to $80, so no entry ends the table at $FF.
    void solidityOKNeedsTheLastEntryUpToFF() {
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        Select(d.lvwSolidityData, 2);
        d.txtUpToTile->setText("80");
        d.cmdEdit->click();
        d.cmdOK->click();
        // The dialog stays open after the refusal, so the user can still correct the entry.
        QCOMPARE(e.prompt.texts.last(), QString("The last solidity setting must be up to $FF."));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isVisible());
        QCOMPARE(Rows(d.lvwSolidityData)[2], QString("80|$02 - Solid"));  // kept as edited
        // An earlier entry up to $FF does not count.
        Select(d.lvwSolidityData, 0);
        d.txtUpToTile->setText("FF");
        d.cbTileType->setCurrentIndex(0);
        d.cmdEdit->click();
        d.cmdOK->click();
        QVERIFY(d.isVisible());
        // Cancel after refused OKs leaves the image, its modified flag and the undo stack
        // untouched.
        d.cmdCancel->click();
        SolidityEditorClosed(*e.w, d, d.result() == QDialog::Accepted);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.w->UndoStack().count(), 0);
    }

    void solidityOKWritesTheTableAsOneStep() {
        Editor e;
        // The table's start is taken before any edit. Entry k is at table+2k (up-to) and
        // table+2k+1 (type).
        const TOffset table = e.rom().SolidityTableOffset(0x0D);
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        Select(d.lvwSolidityData, 0);
        d.txtUpToTile->setText("2a");
        d.cbTileType->setCurrentIndex(0x31);
        // Entry 0 becomes up to $2A with type $31; entry 2 keeps up-to $FF and gets type $05.
        d.cmdEdit->click();
        Select(d.lvwSolidityData, 2);
        d.cbTileType->setCurrentIndex(0x05);
        d.cmdEdit->click();
        d.cmdOK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        SolidityEditorClosed(*e.w, d, true);
        // Three bytes differ: table (1F to 2A), table+1 (type 00 to 31) and table+5 (type 02 to
        // 05). table+4 is written but still holds $FF, so it is not counted. want is sorted
        // because the comparison is against Changed() as a whole.
        std::vector<TOffset> want{table, table + 1, table + 5};
        std::sort(want.begin(), want.end());
        QCOMPARE(e.Changed(), want);
        QCOMPARE(e.at(table), uint8_t(0x2A));
        QCOMPARE(e.at(table + 1), uint8_t(0x31));
        QCOMPARE(e.at(table + 4), uint8_t(0xFF));
        QCOMPARE(e.at(table + 5), uint8_t(0x05));
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        // Both entries' changes form a single undo step. Undoing it restores every byte and clears
        // the modified flag.
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Solidity"));
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
    }

    void solidityOKWithoutEditsWritesNothing() {
        Editor e;
        TfrmSolidityEditor d(e.rom(), e.place(), e.w->Settings(), e.w.get());
        d.show();
        // Selecting a row loads the boxes but changes no entry, so an accepted dialog writes
        // nothing and adds no undo step.
        Select(d.lvwSolidityData, 1);
        d.cmdOK->click();
        SolidityEditorClosed(*e.w, d, d.result() == QDialog::Accepted);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.w->UndoStack().count(), 0);
    }

    void solidityCommandRefusesStagesItCannotEdit_data() {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("message");
        QTest::newRow("no table") << 1 << "Background page $0C has no solidity table.";
        // Page $1F's table has no $FF entry before its page or the image ends, so the command
        // refuses the stage.
        QTest::newRow("no end") << 2
                                << "The solidity table of background page $1F has no entry up to $FF before the end of its page or of the "
                                   "ROM, so it cannot be edited.";
    }
    void solidityCommandRefusesStagesItCannotEdit() {
        QFETCH(int, stage);
        QFETCH(QString, message);
        // The pointer for page $1F sits 2*(0x1F-0x0D) bytes into the pointer table, two bytes per
        // page counted from page $0D. The rewritten image is saved before Editor opens it.
        Editor e(OddSolidityLevels(), [](TProgramFolder& f) {
            // Page $1F's table runs into the pattern pages, which hold no $FF.
            f.game.rom.Pointer(f.game.solidityPointers + 2 * (0x1F - 0x0D), 0x1C010 + 0x3FFF, 0xC000);
            f.dir.Write("game.nes", f.game.rom.bytes);
        });
        // PageUp moves to the next level; each Shift+PageUp then moves one stage on.
        QVERIFY(e.w->HandlePageKey(Qt::Key_PageUp, Qt::NoModifier));  // level 2
        for (int i = 0; i < stage; ++i) QVERIFY(e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier));
        QCOMPARE(e.doc().StageIndex(), stage);
        bool seen = false;
        // Installed only to catch a dialog that should not open: if one did, it is rejected at
        // once, so the test cannot block.
        WhenModal<QDialog>(seen, [](QDialog* d) { d->reject(); });
        e.w->Actions().actSolidityEditor->trigger();
        // Runs the zero timer, which finds no modal dialog and leaves seen false.
        QCoreApplication::processEvents();
        QVERIFY(!seen);
        QCOMPARE(e.prompt.texts.last(), message);
        QCOMPARE(e.bytes(), e.original);

        // The stage before it has a table and opens.
        QVERIFY(e.w->HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier));
        // Only for stage 1 is the previous stage, stage 0 on page $0D, editable. For stage 2 the
        // previous stage is the one without a table.
        if (stage == 1) {
            // OK with no edits must still close the dialog without writing.
            WhenModal<TfrmSolidityEditor>(seen, [](TfrmSolidityEditor* d) { d->cmdOK->click(); });
            e.w->Actions().actSolidityEditor->trigger();
            QVERIFY(seen);
            QCOMPARE(e.bytes(), e.original);
        }
    }

    void solidityCommandWritesOnOK() {
        Editor e;
        bool seen = false;
        // The action runs the dialog modally, so these steps happen inside its loop. Entry 1's
        // up-to at table+2 becomes $90.
        WhenModal<TfrmSolidityEditor>(seen, [](TfrmSolidityEditor* d) {
            d->lvwSolidityData->selectRow(1);
            d->txtUpToTile->setText("90");
            d->cmdEdit->click();
            d->cmdOK->click();
        });
        e.w->Actions().actSolidityEditor->trigger();
        QVERIFY(seen);
        QCOMPARE(e.at(e.rom().SolidityTableOffset(0x0D) + 2), uint8_t(0x90));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Solidity"));
        QVERIFY(e.w->windowTitle().endsWith(" *"));
    }

    // ------------------------------------------------------------ level settings

    void levelSettingsShowsTheStage() {
        Editor e;
        // Before show() the boxes and labels hold their blank values ("0", "(00)"); the stage's
        // values appear once the dialog is shown.
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        QCOMPARE(d.windowTitle(), QString("Level Settings"));
        QCOMPARE(d.height(), 398);
        QVERIFY(d.width() >= 432);
        QCOMPARE(d.pgcPatternTableSettings->count(), 4);
        QStringList tabs;
        for (int i = 0; i < 4; ++i) tabs << d.pgcPatternTableSettings->tabText(i);
        QCOMPARE(tabs, QStringList({"General", "BG Pattern Table Settings", "Sprite Pattern Table Settings", "Sprite Changes"}));
        QCOMPARE(d.pgcPatternTableSettings->widget(3)->objectName(), QString("tshSpriteChanges"));
        QCOMPARE(d.lblBGPatternTable->text(), QString("BG Pattern Table : (00)"));
        QCOMPARE(d.txtWidth->text(), QString("0"));
        for (TImageView* v : {d.imgBGPatternTable, d.imgSprPatternTable, d.imgSpriteChange}) {
            QCOMPARE(v->size(), QSize(256, 256));
            QCOMPARE(v->Scale(), 2);
        }
        QCOMPARE(d.rdgInterLeave->title(), QString("Interleave Type:"));
        QCOMPARE(d.rdgInterLeaveItems->button(0)->text(), QString("None"));
        QCOMPARE(d.rdgInterLeaveItems->button(1)->text(), QString("Interleave-4"));
        QCOMPARE(d.rdgInterLeaveItems->checkedId(), 1);
        QCOMPARE(d.rdgSpriteChangeItems->checkedId(), 1);
        // Showing the dialog fills every control from the stage: a 3x2 room grid (read-only), six
        // rooms, BG page $0D, sprite page $10.
        d.show();
        QCOMPARE(d.pgcPatternTableSettings->currentIndex(), 0);
        QVERIFY(d.pgcPatternTableSettings->isTabVisible(3));
        QCOMPARE(d.txtWidth->text(), QString("3"));
        QCOMPARE(d.txtHeight->text(), QString("2"));
        QVERIFY(!d.txtWidth->isEnabled());
        QVERIFY(!d.txtHeight->isEnabled());
        QCOMPARE(Rows(d.lstRooms), QStringList({"00", "01", "02", "03", "04", "05"}));
        QCOMPARE(d.scrBGSetting->minimum(), 0);
        QCOMPARE(d.scrBGSetting->maximum(), 0x1F);  // 16 CHR banks: pages $00-$1F
        QCOMPARE(d.scrSprSetting->maximum(), 0x1F);
        QCOMPARE(d.scrBGSetting->value(), 0x0D);
        QCOMPARE(d.scrSprSetting->value(), 0x10);
        QCOMPARE(d.lblBGPatternTable->text(), QString("BG Pattern Table : (0D)"));
        QCOMPARE(d.lblSprPatternTable->text(), QString("Spr Pattern Table : (10)"));
        // Box k holds 0x11+k as two upper-case hex digits, e.g. box 2 shows "13".
        for (int k = 0; k < 4; ++k) QCOMPARE(d.txtSpriteChange[k]->text(), QString("%1").arg(0x11 + k, 2, 16).toUpper());
        for (int k = 0; k < 4; ++k) QCOMPARE(d.txtSpriteChange[k]->maxLength(), 2);
        // Page $10's enemy set: types $80-$85.
        QCOMPARE(Rows(d.lstAvailableEnemies),
                 QStringList({"$80 - Foot Soldier", "$81 - Mouser", "$82 - N\\A", "$83 - N\\A", "$84 - N\\A", "$85 - Roller Car"}));
        // No sprite-change box has been entered yet, so the preview shows page $00.
        QCOMPARE(d.SpriteChangePage, uint8_t(0));
        QCOMPARE(d.imgBGPatternTable->Image(), Page(e, 0x0D, 0));
        QCOMPARE(d.imgSprPatternTable->Image(), Page(e, 0x10, 1));
        QCOMPARE(d.imgSpriteChange->Image(), Page(e, 0x00, 1));
        // Confirms the layouts draw differently, so the layout-1 comparison above really tests the
        // interleave choice.
        QVERIFY(Page(e, 0x10, 1) != Page(e, 0x10, 0));
        QCOMPARE(e.bytes(), e.original);
        // Every caption whole: each tab as wide as its text needs, all of them inside the dialog.
        d.show();
        const QTabBar* bar = d.pgcPatternTableSettings->tabBar();
        for (int i = 0; i < 4; ++i) {
            QVERIFY(bar->tabRect(i).width() > bar->fontMetrics().horizontalAdvance(tabs[i]));
            QVERIFY(bar->mapTo(&d, bar->tabRect(i).topRight()).x() < d.width());
        }
        QCOMPARE(d.cmdCancel->geometry().right() + 6, d.width());
    }

    void levelSettingsPreviewsFollowTheControls() {
        Editor e;
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Each scroll bar updates its label and preview at once. Sprite pages use layout 1
        // (Interleave-4) until None is chosen.
        d.scrBGSetting->setValue(0x1A);
        QCOMPARE(d.lblBGPatternTable->text(), QString("BG Pattern Table : (1A)"));
        QCOMPARE(d.imgBGPatternTable->Image(), Page(e, 0x1A, 0));
        d.scrSprSetting->setValue(0x03);
        QCOMPARE(d.lblSprPatternTable->text(), QString("Spr Pattern Table : (03)"));
        QCOMPARE(d.imgSprPatternTable->Image(), Page(e, 0x03, 1));
        d.rdgInterLeaveItems->button(0)->click();
        QCOMPARE(d.imgSprPatternTable->Image(), Page(e, 0x03, 0));
        // The enemies stay those of the stored sprite page.
        QCOMPARE(d.lstAvailableEnemies->item(0)->text(), QString("$80 - Foot Soldier"));
        // Sprite changes: entering a box previews its page, typing previews as it goes, clamped to the last page.
        FocusIn(d.txtSpriteChange[2]);
        QCOMPARE(d.SpriteChangePage, uint8_t(0x13));
        QCOMPARE(d.imgSpriteChange->Image(), Page(e, 0x13, 1));
        d.rdgSpriteChangeItems->button(0)->click();
        QCOMPARE(d.imgSpriteChange->Image(), Page(e, 0x13, 0));
        d.txtSpriteChange[0]->clear();
        // Typing "f" into the empty box previews page $0F. "ff" asks for $FF, which is past the
        // last page, so the preview clamps to $1F while the box keeps "ff".
        QTest::keyClick(d.txtSpriteChange[0], Qt::Key_F, Qt::NoModifier);
        QCOMPARE(d.SpriteChangePage, uint8_t(0x0F));
        QTest::keyClick(d.txtSpriteChange[0], Qt::Key_F, Qt::NoModifier);
        QCOMPARE(d.txtSpriteChange[0]->text(), QString("ff"));
        QCOMPARE(d.SpriteChangePage, uint8_t(0x1F));
        QCOMPARE(d.imgSpriteChange->Image(), Page(e, 0x1F, 0));
        // Two backspaces empty the box, and an empty box previews page $00.
        QTest::keyClick(d.txtSpriteChange[0], Qt::Key_Backspace);
        QTest::keyClick(d.txtSpriteChange[0], Qt::Key_Backspace);
        QCOMPARE(d.SpriteChangePage, uint8_t(0));
        QCOMPARE(d.imgSpriteChange->Image(), Page(e, 0x00, 0));
        // Pasted letters name no page: the preview stays.
        FocusIn(d.txtSpriteChange[1]);
        d.txtSpriteChange[1]->setText("zz");
        FocusIn(d.txtSpriteChange[1]);
        QCOMPARE(d.SpriteChangePage, uint8_t(0x12));
        QCOMPARE(e.bytes(), e.original);
    }

    void levelSettingsRoomEntry_data() {
        // An invalid QVariant scripts a Cancel answer; any string is typed as the answer.
        QTest::addColumn<QVariant>("typed");  // a string, or nothing for Cancel
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("lower case") << QVariant("1f") << "1f" << "";
        QTest::newRow("three digits") << QVariant("1FF") << "1FF" << "";
        QTest::newRow("letters") << QVariant("xyz") << "04" << "You need to enter a valid hexadecimal value. Not xyz.";
        QTest::newRow("empty") << QVariant("") << "04" << "You need to enter a valid hexadecimal value. Not .";
        QTest::newRow("dollar") << QVariant("$10") << "04" << "You need to enter a valid hexadecimal value. Not $10.";
        QTest::newRow("cancel") << QVariant() << "04" << "";
    }
    void levelSettingsRoomEntry() {
        QFETCH(QVariant, typed);
        QFETCH(QString, row);
        QFETCH(QString, message);
        Editor e;
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // One scripted answer for the single input box a double-click opens. The box offers the
        // row's current text, "04", as default.
        e.prompt.inputs = {typed.isValid() ? std::optional<QString>(typed.toString()) : std::nullopt};
        DoubleClick(d.lstRooms, 4);
        QCOMPARE(e.prompt.captions.first(), QString("Enter new value"));
        QCOMPARE(e.prompt.defaults, QStringList({"04"}));
        // Readable input is kept in the row exactly as typed ("1f", "1FF"). Unreadable input and
        // Cancel leave "04".
        QCOMPARE(d.lstRooms->item(4)->text(), row);
        // The question, then the message if there is one, and nothing else.
        QStringList shown = {"Enter new value"};
        if (!message.isEmpty()) shown << message;
        QCOMPARE(e.prompt.texts, shown);
        QCOMPARE(e.bytes(), e.original);
        // OK writes the low eight bits of what the row holds.
        d.cmdOK->click();
        LevelSettingsClosed(*e.w, d, d.result() == QDialog::Accepted);
        // A row still reading "04" matches the stored byte, so no byte changes.
        const bool ok = row.toInt(nullptr, 16) != 4;
        QCOMPARE(e.at(e.folder.game.levels[0].stages[0].scrollData + 2 + 4), uint8_t(row.toInt(nullptr, 16) & 0xFF));
        QCOMPARE(e.Changed().size(), size_t(ok ? 1 : 0));
    }

    void levelSettingsDoubleClickWithoutARowDoesNothing() {
        Editor e;
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Clears both the selection and the current row, then calls the handler directly so it
        // cannot find any row to edit.
        d.lstRooms->clearSelection();
        d.lstRooms->setCurrentRow(-1);
        d.lstRoomsDblClick();
        QVERIFY(e.prompt.texts.isEmpty());
    }

    void levelSettingsOKWritesInOneUndoStep() {
        Editor e;
        // The expected offsets come from the layout the fixture wrote, not from the dialog.
        const TStageLayout& s = e.folder.game.levels[0].stages[0];
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Room 0 becomes $2C through the scripted input box.
        e.prompt.inputs = {QString("2c")};
        DoubleClick(d.lstRooms, 0);
        d.scrSprSetting->setValue(0x12);
        d.txtSpriteChange[1]->clear();
        // The preview clamps to the last page, but the full $FF is what gets written.
        QTest::keyClicks(d.txtSpriteChange[1], "ff");  // previews $1F, writes $FF
        QCOMPARE(d.SpriteChangePage, uint8_t(0x1F));
        d.txtSpriteChange[3]->setText("0a");
        d.cmdOK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        LevelSettingsClosed(*e.w, d, true);
        // Four bytes change: room 0's byte at scrollData+2, the sprite page at patTable+1, and
        // sprite-change bytes 1 and 3. The BG page at patTable stays $0D, so it is not counted.
        std::vector<TOffset> want{s.scrollData + 2, s.patTable + 1, s.spriteChanges + 1, s.spriteChanges + 3};
        std::sort(want.begin(), want.end());
        QCOMPARE(e.Changed(), want);
        QCOMPARE(e.at(s.scrollData + 2), uint8_t(0x2C));
        QCOMPARE(e.at(s.patTable + 1), uint8_t(0x12));
        QCOMPARE(e.at(s.spriteChanges + 1), uint8_t(0xFF));
        QCOMPARE(e.at(s.spriteChanges + 3), uint8_t(0x0A));
        // The status bar names the room the screen shows now.
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 1-1 Screen: 00 Screen ID: 2C"));
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        // All four writes form one undo step. Undo restores the image and clears the modified
        // flag, and redo reapplies all four bytes.
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Level Settings"));
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        e.w->UndoStack().redo();
        QCOMPARE(e.Changed().size(), size_t(4));
    }

    void levelSettingsUnreadableBoxRefusesOK_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty first") << 0 << "";
        QTest::newRow("empty second") << 1 << "";
        QTest::newRow("pasted fourth") << 3 << "x1";
    }
    void levelSettingsUnreadableBoxRefusesOK() {
        QFETCH(int, box);
        QFETCH(QString, text);
        Editor e;
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Valid edits are made first, so the refusal is shown to block the whole OK, not just the
        // bad box.
        e.prompt.inputs = {QString("33")};
        DoubleClick(d.lstRooms, 1);
        d.scrSprSetting->setValue(0x05);
        d.scrBGSetting->setValue(0x0E);
        d.txtSpriteChange[box]->setText(text);
        d.cmdOK->click();
        // Boxes are numbered from 1 in the message, so box index 3 is "Sprite Change 4".
        QCOMPARE(e.prompt.texts.last(), QString("Sprite Change %1 must be a hexadecimal value.").arg(box + 1));
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        d.cmdCancel->click();
        // Cancel after the refusal drops every pending edit, including the room, the sprite page
        // and the BG page.
        LevelSettingsClosed(*e.w, d, d.result() == QDialog::Accepted);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.doc().CurrentStage().GetBGPatternTable(), uint8_t(0x0D));
    }

    void levelSettingsBackgroundPageSwitch() {
        Editor e;
        const TStageLayout& s = e.folder.game.levels[0].stages[0];
        // The screen as drawn on page $0D, kept to compare against after Cancel and after undo.
        const QImage view = e.w->imgScreen->Image();
        {
            // Cancel after moving the bar changes nothing.
            TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
            d.show();
            d.scrBGSetting->setValue(0x0F);
            d.cmdCancel->click();
            LevelSettingsClosed(*e.w, d, false);
            QCOMPARE(e.bytes(), e.original);
            QCOMPARE(e.w->imgScreen->Image(), view);
        }
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        d.scrBGSetting->setValue(0x0F);
        d.cmdOK->click();
        LevelSettingsClosed(*e.w, d, true);
        // The stage's page entry alone: both pages keep their tiles.
        QCOMPARE(e.Changed(), (std::vector<TOffset>{s.patTable}));
        QCOMPARE(e.at(s.patTable), uint8_t(0x0F));
        // The stage in the new page's tiles, as a stage on that page is drawn.
        TBitmap32 expected;
        TStageViewParams p;
        p.ShowMask = e.w->ShowMask();
        p.Gridlines = {false, 0};
        TRenderer fresh(e.rom());
        ComposeStageView(fresh, e.place(), p, expected);
        QCOMPARE(e.w->imgScreen->Image(), ToImage(expected));
        QVERIFY2(ToImage(expected) != view, "the fixture's pages draw alike: the comparison above would show nothing");
        // Undo brings back page $0D in the image, in the document and on screen.
        QCOMPARE(e.w->UndoStack().count(), 1);
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QCOMPARE(e.doc().CurrentStage().GetBGPatternTable(), uint8_t(0x0D));
        QCOMPARE(e.w->imgScreen->Image(), view);
    }

    void levelSettingsOKWithoutChangesWritesNothing() {
        Editor e;
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Opening the Sprite Changes tab and entering a box only moves the preview, so OK writes
        // nothing and adds no undo step.
        d.pgcPatternTableSettings->setCurrentIndex(3);
        FocusIn(d.txtSpriteChange[3]);
        d.cmdOK->click();
        LevelSettingsClosed(*e.w, d, d.result() == QDialog::Accepted);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.w->UndoStack().count(), 0);
    }

    void levelSettingsDamStageHidesSpriteChangesButWritesThemBack() {
        Editor e;
        // One Shift+PageUp moves to stage 2 of level 1.
        QVERIFY(e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier));  // stage 2 of level 1: the dam stage
        QVERIFY(e.doc().CurrentStage().IsDamStage);
        const TStageLayout& s = e.folder.game.levels[0].stages[1];
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Tab 3 is hidden on this stage, while tabs 0-2 stay visible.
        QVERIFY(!d.pgcPatternTableSettings->isTabVisible(TfrmLevelSettings::SpriteChangesTab));
        for (int i = 0; i < 3; ++i) QVERIFY(d.pgcPatternTableSettings->isTabVisible(i));
        QCOMPARE(Rows(d.lstRooms), QStringList({"02"}));
        // The enemy list follows this stage's sprite page, $11, whose first type is $88.
        QCOMPARE(Rows(d.lstAvailableEnemies)[0], QString("$88 - Bat"));  // page $11
        // The hidden boxes hold the stage's values and OK writes them back: changed on purpose here.
        d.txtSpriteChange[2]->setText("2B");
        d.cmdOK->click();
        LevelSettingsClosed(*e.w, d, true);
        QCOMPARE(e.Changed(), (std::vector<TOffset>{s.spriteChanges + 2}));
        QCOMPARE(e.at(s.spriteChanges + 2), uint8_t(0x2B));
        e.w->UndoStack().undo();
        // Unchanged boxes write the same bytes back.
        TfrmLevelSettings again(e.rom(), e.place(), e.w.get());
        again.show();
        again.cmdOK->click();
        LevelSettingsClosed(*e.w, again, true);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
    }

    void levelSettingsStoredPagesBeyondTheROM() {
        // Stores BG page $40 and sprite page $25, both above the last page $1F, before the editor
        // opens.
        Editor e(StandardLevels(), [](TProgramFolder& f) {
            const TStageLayout& s = f.game.levels[0].stages[0];
            f.game.rom.Byte(s.patTable, 0x40);
            f.game.rom.Byte(s.patTable + 1, 0x25);
            f.dir.Write("game.nes", f.game.rom.bytes);
        });
        TfrmLevelSettings d(e.rom(), e.place(), e.w.get());
        d.show();
        // Both bars clamp the stored pages to their maximum, $1F, and the label and preview follow
        // the clamped value.
        QCOMPARE(d.scrBGSetting->value(), 0x1F);
        QCOMPARE(d.scrSprSetting->value(), 0x1F);
        QCOMPARE(d.lblBGPatternTable->text(), QString("BG Pattern Table : (1F)"));
        QCOMPARE(d.lblSprPatternTable->text(), QString("Spr Pattern Table : (1F)"));
        QCOMPARE(d.imgBGPatternTable->Image(), Page(e, 0x1F, 0));
    }

    void levelSettingsCommandRunsTheDialog() {
        Editor e;
        bool seen = false;
        // The action runs the dialog modally; OK after setting page $10 writes only the stage's
        // patTable byte as one "Level Settings" step.
        WhenModal<TfrmLevelSettings>(seen, [](TfrmLevelSettings* d) {
            d->scrBGSetting->setValue(0x10);
            d->cmdOK->click();
        });
        e.w->Actions().actLevelSettings->trigger();
        QVERIFY(seen);
        QCOMPARE(e.doc().CurrentStage().GetBGPatternTable(), uint8_t(0x10));
        QCOMPARE(e.Changed(), (std::vector<TOffset>{e.folder.game.levels[0].stages[0].patTable}));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Level Settings"));

        // WhenModal resets seen, so the second QVERIFY(seen) proves the second dialog ran too. Its
        // Cancel keeps the $10 from the first run.
        WhenModal<TfrmLevelSettings>(seen, [](TfrmLevelSettings* d) {
            d->scrBGSetting->setValue(0x11);
            d->cmdCancel->click();
        });
        e.w->Actions().actLevelSettings->trigger();
        QVERIFY(seen);
        QCOMPARE(e.doc().CurrentStage().GetBGPatternTable(), uint8_t(0x10));
    }
};

// Supplies main with the QApplication that the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestLevelSettings)
#include "tst_level_settings.moc"
