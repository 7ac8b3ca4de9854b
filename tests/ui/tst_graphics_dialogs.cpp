// The TSA editor, the tile editor and the palette editor, driven against a real main window.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/frm_EditorMain.h"
#include "render/Renderer.h"
#include "render/map_views.h"
#include "app/launchers.h"
#include "dialogs/frm_PaletteEditor.h"
#include "dialogs/frm_TSAEditor.h"
#include "dialogs/frm_TileEditor.h"
#include "ui/ui_support.h"

namespace {

// Opens the standard levels, or the given ones, in a real main window. The scripted prompter's
// texts are read back to check the messages the editor shows.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels()) : TOpenEditor(levels) { Open(); }
    // For tests that change the ROM file before it opens.
    Editor(const std::vector<TLevelSpec>& levels, const std::function<void(TProgramFolder&)>& prepare) : TOpenEditor(levels) {
        // prepare runs before Open loads the folder, so changes it makes to the files are what the
        // editor reads.
        Open(prepare);
    }
    TfrmTSA* OpenTSA() {
        // The same command both creates the window and brings back one that is already open, as
        // the tests below check.
        w->Actions().actTSAEditor->trigger();
        // Gives null if the editor's TSA window is not a TfrmTSA.
        return qobject_cast<TfrmTSA*>(w->TSAEditor.data());
    }
};

// Keeps only the red, green and blue bytes, so pixels match whatever alpha the image stores.
QRgb Rgb(QRgb c) { return c & 0xFFFFFF; }

// The TSA editor's sheet: the stage's background tiles, or the world map's, with the chosen tile framed.
QImage Sheet(TOpenEditor& e, int sub, bool world, int tile) {
    // The sheet is 16 by 16 tiles of 8 pixels each, so 128 square. The view shows it at scale 2,
    // which makes 256.
    TBitmap32 b(128, 128);
    const TLevel& level = e.doc().CurrentLevel();
    // The world map draws its own pattern page in its world palette. A stage draws its background
    // pattern table in the stage's palette.
    if (world)
        TRenderer::DrawPatternPage(e.rom(), b, e.rom().ReadPalette(level.WorldPaletteNumber()), sub, 0, level.WorldPatternPage());
    else
        TRenderer::DrawPatternPage(e.rom(), b, e.rom().StagePalette(e.place().Level, e.place().Stage), sub, 0,
                                   e.doc().CurrentStage().GetBGPatternTable());
    // Tile t sits at column t % 16 and row t / 16. The red frame covers that 8-pixel square; a
    // negative tile draws no frame.
    if (tile >= 0) b.FrameRect(8 * (tile % 16), 8 * (tile / 16), 8 * (tile % 16) + 8, 8 * (tile / 16) + 8, clRed32);
    return ToImage(b);
}

// Runs f on the modal dialog of type D as soon as the nested loop of exec() starts.
template <class D>
void WhenModal(bool& seen, std::function<void(D*)> f) {
    // Cleared first, so a caller's QVERIFY(seen) fails if the dialog never shows.
    seen = false;
    // A zero-delay timer fires as soon as an event loop runs again. Here that is the nested loop
    // of exec(), started by the action the caller takes next. seen is captured by reference, so
    // the caller's variable must still exist when it fires.
    QTimer::singleShot(0, [&seen, f] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d) {
            // Some other modal dialog is rejected so that its exec() returns and the test does not
            // wait forever. seen stays false, so the caller's check fails.
            if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
            return;
        }
        seen = true;
        f(d);
        // A dialog that refused to close would hold the test in its loop: the test sees it as cancelled.
        if (d->isVisible()) d->reject();
    });
}

// Two uppercase hex digits of the low byte: 5 gives "05", 0x3F gives "3F" and -1 gives "FF".
QString HexPair(int v) { return QString("%1").arg(v & 0xFF, 2, 16, QChar('0')).toUpper(); }

// The stage's working palette as palette n of the image holds it.
TPaletteBuffer PaletteOf(TROMData& rom, int n) {
    // Starts as zeros, so every entry not set below is 0.
    TPaletteBuffer p{};
    const TOffset record = rom.PaletteRecord(static_cast<uint8_t>(n));
    // Entry 0 of each of the four sub-palettes is fixed at 0x0F. The record holds three bytes per
    // sub-palette, twelve in all.
    for (int s = 0; s < 4; ++s) {
        p[static_cast<size_t>(4 * s)] = 0x0F;
        // Entry e of sub-palette s is byte 3s + e − 1 of the record: sub-palette 2, entry 1 reads
        // record + 6.
        for (int e = 1; e <= 3; ++e) p[static_cast<size_t>(4 * s + e)] = rom.Image().ReadByte(record + 3 * s + e - 1);
    }
    return p;
}

// The background page of the stage shown, and its colours.
int BG(TOpenEditor& e) { return e.doc().CurrentStage().GetBGPatternTable(); }
// The stage's working colours: 16 entries, four per sub-palette.
TPaletteBuffer Colours(TOpenEditor& e) { return e.rom().StagePalette(e.place().Level, e.place().Stage); }
// Colour k of sub-palette sub, looked up in the stage's own colours.
uint8_t Entry(TOpenEditor& e, int sub, int k) { return TROMData::PaletteEntry(Colours(e), sub, k); }

// The centre of tile t's square in the TSA sheet (view pixels).
QPoint SheetPoint(int t) { return QPoint(16 * (t % 16) + 7, 16 * (t / 16) + 9); }

// The file offset of pattern page `page`: after the 16-byte header and the PRG banks of 0x4000
// bytes, each page is 0x1000 bytes. With 8 banks, page 2 starts at 16 + 0x20000 + 0x2000.
TOffset PageOffset(const TROMData& rom, int page) { return 16 + rom.PRGCount() * 0x4000 + page * 0x1000; }

}  // namespace

// Each slot builds its own Editor, so the ROM bytes, settings and undo stack start fresh in every
// test.
class TestGraphicsDialogs : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ TSA editor

    void tsaCommandOpensOneToolWindow() {
        Editor e;
        // No tile is chosen until the TSA window opens: −1 means none.
        QCOMPARE(e.w->State.TSATile, -1);
        TfrmTSA* tsa = e.OpenTSA();
        QVERIFY(tsa);
        QCOMPARE(tsa->windowTitle(), QString("TSA Editor"));
        QCOMPARE(tsa->size(), QSize(256, 275));
        // Beside the main window, not over its map and picker (this screen is too small for either side).
        const QRect screen = e.w->screen()->availableGeometry();
        // Compared with what PlaceBeside works out from the real frames, so the check holds for
        // any screen the test runs on.
        QCOMPARE(tsa->pos(), TfrmTSA::PlaceBeside(e.w->frameGeometry(), tsa->frameGeometry().size(), screen).Tool);
        QVERIFY(tsa->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(tsa->windowType(), Qt::Tool);
        QVERIFY(tsa->isVisible());
        // The 128-pixel sheet drawn at scale 2 fills the 256-pixel view.
        QCOMPARE(tsa->imgTSA->geometry(), QRect(0, 0, 256, 256));
        QCOMPARE(tsa->imgTSA->Scale(), 2);
        QCOMPARE(tsa->StatusPanels[0]->width(), 139);
        QCOMPARE(tsa->StatusPanels[1]->width(), 50);
        // Opening the window chooses tile 0.
        QCOMPARE(e.w->State.TSATile, 0);
        // The status texts wait for the mouse.
        QCOMPARE(tsa->StatusPanels[0]->text(), QString());
        QCOMPARE(tsa->StatusPanels[1]->text(), QString());
        // The sheet is drawn in the sub-palette stored by LastPalTilEd, with tile 0 framed.
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, e.w->Settings().LastPalTilEd(), false, 0));

        // A second command brings up the same window and keeps its choice.
        const QPoint p = SheetPoint(0x21);
        // Releasing the left button over a tile chooses it.
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y());
        // The same window comes back, not a second one.
        QCOMPARE(e.OpenTSA(), tsa);
        QCOMPARE(e.w->findChildren<TfrmTSA*>().size(), 1);
        QCOMPARE(e.w->State.TSATile, 0x21);
        // Choosing a tile changes only the editor's state, never the ROM.
        QVERIFY(!e.rom().Modified());
    }

    // PlaceBeside is pure geometry, so it is checked against made-up screens without opening a
    // window.
    void tsaEditorGoesBesideTheMainWindow() {
        struct Case {
            const char* what;
            QRect main, screen;
            QPoint tool, mainAt;
        };
        const QRect wide(0, 0, 1920, 1080), narrow(0, 0, 1280, 1024);
        const QSize tsa(260, 300);
        // Worked cases, each with a 260 by 300 tool. Right of a main window ending at 740 there is
        // room, so the tool goes at x 740. At 1500 there is no room on the right, so it goes left
        // at 1500 − 260 = 1240. A 909-wide window at 185 on a 1280 screen has room on neither side
        // (185 + 909 + 260 > 1280 and 185 < 260), so the main window moves to x 0 and the tool to
        // 909.
        const Case cases[] = {
            {"room on the right", {100, 50, 640, 520}, wide, {740, 50}, {100, 50}},
            {"only on the left", {1500, 80, 640, 520}, wide, {1240, 80}, {1500, 80}},
            {"3x, centred: the main window moves left", {185, 60, 909, 700}, narrow, {909, 60}, {0, 60}},
            {"too wide for both: below", {100, 80, 1800, 520}, wide, {100, 600}, {100, 80}},
            {"too wide, too tall below: above", {100, 600, 1800, 420}, wide, {100, 300}, {100, 600}},
            {"too wide, moved up to make room below", {100, 250, 1800, 700}, wide, {100, 700}, {100, 0}},
            {"a screen too small for both: its edge", {0, 0, 1900, 1000}, wide, {1660, 0}, {0, 0}},
        };
        // Too wide for either side: the tool goes below at 80 + 520 = 600. Below 600 + 420 would
        // pass 1080, so it goes above at 600 − 300 = 300. With no room below 950 nor above 250,
        // the main window moves to y 0 and the tool to 700. On a screen too small for both, the
        // tool sits at the right edge, 1920 − 260 = 1660.
        for (const Case& c : cases) {
            // Tool is where the tool window goes, and Main is where the main window goes, moved or
            // not.
            const TfrmTSA::TPlacement p = TfrmTSA::PlaceBeside(c.main, tsa, c.screen);
            QCOMPARE(p.Tool, c.tool);
            QCOMPARE(p.Main, c.mainAt);
            // Wherever there is room, the two frames do not meet.
            if (QString(c.what) != "a screen too small for both: its edge")
                QVERIFY2(!QRect(p.Tool, tsa).intersects(QRect(p.Main, c.main.size())), c.what);
        }
    }

    // Choosing a tile both frames it on the sheet and makes the block picker write that tile.
    void tsaChoosingFramesTheTileAndFeedsThePicker() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        const QPoint p = SheetPoint(0x3A);
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y());
        QCOMPARE(e.w->State.TSATile, 0x3A);
        // Tile 0x3A is 58: column 58 % 16 = 10 and row 58 / 16 = 3, so the frame's corner is at
        // (80, 24) in sheet pixels.
        QCOMPARE(tsa->FrameX, 80);
        QCOMPARE(tsa->FrameY, 24);
        const QImage sheet = tsa->imgTSA->Image();
        QCOMPARE(sheet, Sheet(e, e.w->Settings().LastPalTilEd(), false, 0x3A));
        // The four corners of the 8-pixel frame: 80 to 87 across and 24 to 31 down.
        for (QPoint q : {QPoint(80, 24), QPoint(87, 24), QPoint(80, 31), QPoint(87, 31)}) QCOMPARE(Rgb(sheet.pixel(q)), QRgb(0xFF0000));
        // The picker now puts that tile into blocks.
        Press(e.w->imgTiles, Qt::LeftButton, 2, 2);
        // TSAOf gives the start of the stage's TSA table. Its first byte, the one block 0 begins
        // with, now holds the tile.
        QCOMPARE(e.bytes()[static_cast<size_t>(e.rom().TSAOf(e.place().Level, e.place().Stage))], uint8_t(0x3A));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Block"));
    }

    // Status panel 1 names the tile under the mouse: column x / 16 and row y / 16 in view pixels.
    // (53, 66) is column 3, row 4, so 43; (255, 0) gives 0F and (0, 255) gives F0.
    void tsaStatusFollowsTheMouse() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        struct Case {
            int x, y;
            const char* under;
        };
        for (Case c : {Case{0, 0, "00"}, Case{15, 15, "00"}, Case{16, 0, "01"}, Case{3 * 16 + 5, 4 * 16 + 2, "43"}, Case{255, 255, "FF"},
                       Case{255, 0, "0F"}, Case{0, 255, "F0"}}) {
            Move(tsa->imgTSA, Qt::NoButton, c.x, c.y);
            QCOMPARE(tsa->StatusPanels[1]->text(), QString(c.under));
            // Panel 0 keeps naming the chosen tile, 00, while the mouse only hovers.
            QCOMPARE(tsa->StatusPanels[0]->text(), QString("Selected: 00"));
        }
        const QPoint p = SheetPoint(0xC7);
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y());
        Move(tsa->imgTSA, Qt::NoButton, 1, 1);
        QCOMPARE(tsa->StatusPanels[0]->text(), QString("Selected: C7"));
        // Beyond the sheet (a drag held past its edge) names no tile.
        Move(tsa->imgTSA, Qt::LeftButton, 300, 20);
        QCOMPARE(tsa->StatusPanels[1]->text(), QString("00"));
    }

    void tsaRightClickCyclesTheSheetColoursOnly() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        const QPoint p = SheetPoint(0x12);
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y());
        // Saving first clears Modified, so the later check sees only what the right clicks
        // changed.
        e.w->Settings().SaveSettings();
        QVERIFY(!e.w->Settings().Modified());
        const int start = e.w->Settings().LastPalTilEd();
        // Each right click moves the sheet to the next sub-palette, wrapping at 4. Starting at 2,
        // the clicks give 3, 0, 1, then 2 again.
        for (int i = 1; i <= 4; ++i) {
            // The right click lands on a tile but leaves tile 0x12 chosen.
            Release(tsa->imgTSA, Qt::RightButton, 40, 200);
            const int sub = (start + i) % 4;
            QCOMPARE(int(e.w->Settings().LastPalTilEd()), sub);
            QCOMPARE(tsa->imgTSA->Image(), Sheet(e, sub, false, 0x12));
            QCOMPARE(e.w->State.TSATile, 0x12);
        }
        QVERIFY(e.w->Settings().Modified());
        QVERIFY(!e.rom().Modified());
        // Only the settings change; every ROM byte stays as loaded.
        QCOMPARE(e.bytes(), e.original);
        // The sub-palettes really differ, so the comparisons above saw the change.
        QVERIFY(Sheet(e, 0, false, -1) != Sheet(e, 1, false, -1));
    }

    void tsaSheetFollowsTheWorldMap() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        QVERIFY(e.w->HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier));  // stage 1 -> the world map
        QVERIFY(e.w->WorldView);
        // The world map sheet uses the same sub-palette setting as the stage sheet.
        const int sub = e.w->Settings().LastPalTilEd();
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, sub, true, 0));
        // The two sheets differ, so the comparison above really tells them apart.
        QVERIFY(Sheet(e, sub, true, 0) != Sheet(e, sub, false, 0));

        // A tile opened from the world map's sheet is the stage's tile, and it goes to the stage's page.
        const int tile = 0x05;
        // The file offsets of the stage's background page and of the world map's page.
        const TOffset stagePage = PageOffset(e.rom(), e.doc().CurrentStage().GetBGPatternTable());
        const TOffset worldPage = PageOffset(e.rom(), e.doc().CurrentLevel().WorldPatternPage());
        bool seen = false;
        TTileGrid shown, stageTile;
        e.rom().ReadTile(BG(e), tile, stageTile);
        WhenModal<Tfrm16x16TileEditor>(seen, [&](Tfrm16x16TileEditor* d) {
            shown = d->Grid;
            // Strip cells are 25 pixels wide, so x 80 falls in cell 3.
            Release(d->imgAvailPal, Qt::LeftButton, 80, 10);  // primary colour 3
            // Presses at x 1, 21, ..., 141 hit each of the eight 20-pixel columns of row 0,
            // painting them all in colour 3.
            for (int x = 1; x < 160; x += 20) Press(d->imgTile, Qt::LeftButton, x, 1);  // the top row
            d->cmdOK->click();
        });
        const QPoint p = SheetPoint(tile);
        // Shift with a left release opens the tile editor modally. The timer set up above drives
        // it inside exec().
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y(), Qt::ShiftModifier);
        QVERIFY(seen);
        // The editor is given the stage's tile 5, not the world map's.
        QCOMPARE(shown, stageTile);
        // Row 0 of a tile is byte 0 of the first bit plane and byte 8 of the second. Colour 3 sets
        // both planes, so all eight pixels make 0xFF in each.
        QCOMPARE(e.bytes()[static_cast<size_t>(stagePage + 16 * tile)], uint8_t(0xFF));
        QCOMPARE(e.bytes()[static_cast<size_t>(stagePage + 16 * tile + 8)], uint8_t(0xFF));
        // Every byte of the world map's 4096-byte page is left as loaded.
        for (TOffset i = worldPage; i < worldPage + 4096; ++i) QCOMPARE(e.bytes()[static_cast<size_t>(i)], e.original[static_cast<size_t>(i)]);
        QVERIFY(e.w->WorldView);
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, sub, true, tile));

        QVERIFY(e.w->HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier));  // the world map -> stage 2
        QVERIFY(!e.w->WorldView);
        // Leaving the world map redraws the stage sheet in the same sub-palette and keeps the
        // chosen tile.
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, sub, false, tile));
    }

    void tsaFocusedShiftPageKeysChangeTheStage() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        // Makes the tool window active, so the key clicks below go to it and not to the main
        // window.
        QApplication::setActiveWindow(tsa);
        QVERIFY(QTest::qWaitForWindowActive(tsa));
        QVERIFY(!e.w->isActiveWindow());
        QCOMPARE(e.doc().StageIndex(), 0);
        // Shift+PageUp here moves from stage index 0 to 1, and Shift+PageDown moves back.
        QTest::keyClick(tsa, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(e.doc().StageIndex(), 1);
        // The sheet is redrawn for the new stage and keeps the chosen tile framed.
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, e.w->Settings().LastPalTilEd(), false, e.w->State.TSATile));
        QTest::keyClick(tsa, Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(e.doc().StageIndex(), 0);
        QVERIFY(tsa->isActiveWindow());  // paging keeps the focus where the user works
    }

    void tsaShiftClickEditsTheTileAsOneUndoStep() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        // The tile at the top left of the screen's first block, so the stage view shows the edit.
        const uint8_t block = e.rom().GetBlock(e.place(), 0, 0);
        // Each block takes 16 bytes in the TSA table, so block b starts at TSAOf + 16b. Its first
        // byte is its top-left tile.
        const int tile = e.bytes()[static_cast<size_t>(e.rom().TSAOf(e.place().Level, e.place().Stage) + 16 * block)];
        // Pixel (1, 1) of the stage view lies in that tile, so its colour shows whether the tile
        // was painted.
        const QRgb viewBefore = e.w->imgScreen->Image().pixel(1, 1);
        TTileGrid grid;
        e.rom().ReadTile(BG(e), tile, grid);
        // A colour different from the current one at (1, 1): 3 becomes 0 and 1 becomes 2.
        const uint8_t painted = static_cast<uint8_t>((grid.At(1, 1) + 1) % 4);

        // Shift with the left button and the middle button alone both open the tile editor. Both
        // times it is cancelled.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
            bool seen = false;
            int shownTile = -1;
            WhenModal<Tfrm16x16TileEditor>(seen, [&](Tfrm16x16TileEditor* d) {
                shownTile = d->TileNumber;
                d->cmdCancel->click();
            });
            const QPoint p = SheetPoint(0x3A);
            Release(tsa->imgTSA, button, p.x(), p.y(), button == Qt::LeftButton ? Qt::ShiftModifier : Qt::NoModifier);
            QVERIFY(seen);
            // The editor is opened on the tile clicked, and that tile also becomes the chosen one.
            QCOMPARE(shownTile, 0x3A);
            QCOMPARE(e.w->State.TSATile, 0x3A);
            QCOMPARE(tsa->imgTSA->Image(), Sheet(e, e.w->Settings().LastPalTilEd(), false, 0x3A));
        }
        // Cancel wrote nothing.
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        // A cancelled edit leaves no undo step.
        QCOMPARE(e.w->UndoStack().count(), 0);

        bool seen = false;
        WhenModal<Tfrm16x16TileEditor>(seen, [&](Tfrm16x16TileEditor* d) {
            // The primary colour starts at 0, so colour 0 needs no click. Otherwise x 25p + 3
            // lands inside cell p: colour 2 gives x 53.
            if (painted != 0) Release(d->imgAvailPal, Qt::LeftButton, 25 * painted + 3, 10);
            // Pixels are 20 on screen, so (25, 25) is column 1, row 1.
            Press(d->imgTile, Qt::LeftButton, 25, 25);  // column 1, row 1
            d->cmdOK->click();
        });
        const QPoint p = SheetPoint(tile);
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y(), Qt::ShiftModifier);
        QVERIFY(seen);
        TTileGrid after;
        e.rom().ReadTile(BG(e), tile, after);
        QCOMPARE(after.At(1, 1), painted);
        const TOffset page = PageOffset(e.rom(), e.doc().CurrentStage().GetBGPatternTable());
        // Column 1 is bit 6 of a row byte, since column 0 is bit 7. Row 1 is byte 1 of the low
        // plane and byte 9 of the high plane. A painted 2 gives low bit 0 and high bit 1.
        QCOMPARE(int(e.bytes()[static_cast<size_t>(page + 16 * tile + 1)] >> 6 & 1), painted & 1);
        QCOMPARE(int(e.bytes()[static_cast<size_t>(page + 16 * tile + 9)] >> 6 & 1), painted >> 1);
        QVERIFY(e.rom().Modified());
        // The trailing " *" marks unsaved changes.
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        QVERIFY(Rgb(e.w->imgScreen->Image().pixel(1, 1)) != Rgb(viewBefore));  // the view shows the new tile
        QCOMPARE(tsa->imgTSA->Image(), Sheet(e, e.w->Settings().LastPalTilEd(), false, tile));
        // The whole edit is one undo step, named "Edit Tile".
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Tile"));

        // One undo gives back the bytes, clears the modified flag and redraws the view as it was.
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        e.rom().ReadTile(BG(e), tile, after);
        QCOMPARE(after, grid);
        QCOMPARE(Rgb(e.w->imgScreen->Image().pixel(1, 1)), Rgb(viewBefore));
    }

    void tsaClosingClearsTheChoiceAndTheNextOpeningStartsAfresh() {
        Editor e;
        TfrmTSA* tsa = e.OpenTSA();
        const QPoint p = SheetPoint(0x44);
        Release(tsa->imgTSA, Qt::LeftButton, p.x(), p.y());
        // close() returns true, so the window agreed to close.
        QVERIFY(tsa->close());
        QCOMPARE(e.w->State.TSATile, -1);
        // The window is deleted later. Sending the deferred-delete events runs that now, after
        // which the main window's pointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!e.w->TSAEditor);
        // The picker chooses blocks again.
        Press(e.w->imgTiles, Qt::LeftButton, 10, 64 * 2 + 5);
        QCOMPARE(e.w->State.LeftBlock, uint8_t(2));
        QCOMPARE(e.bytes(), e.original);

        // A new window starts with tile 0 and its frame at the origin; the choice before it was
        // closed is not kept.
        tsa = e.OpenTSA();
        QVERIFY(tsa);
        QCOMPARE(e.w->State.TSATile, 0);
        QCOMPARE(tsa->FrameX, 0);
        QCOMPARE(tsa->FrameY, 0);

        // Closing the ROM closes the window too.
        QVERIFY(e.w->CloseROM(false));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!e.w->TSAEditor);
        QCOMPARE(e.w->State.TSATile, -1);
    }

    // ------------------------------------------------------------ tile editor

    void tileEditorWindow() {
        Editor e;
        Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
        QCOMPARE(d.windowTitle(), QString("8x8 Tile Editor"));
        QCOMPARE(d.size(), QSize(280, 205));
        // Eight tile pixels of 20 screen pixels each make 160.
        QCOMPARE(d.imgTile->geometry(), QRect(8, 8, 160, 160));
        QCOMPARE(d.imgTile->cursor().shape(), Qt::CrossCursor);
        // The strip is 100 by 50 on screen while its image is 100 by 25, so it is stretched twice
        // in height.
        QCOMPARE(d.imgAvailPal->geometry(), QRect(176, 8, 100, 50));
        QCOMPARE(d.cmdOK->text(), QString("&OK"));
        QVERIFY(d.cmdOK->isDefault());
        QCOMPARE(d.cmdCancel->text(), QString("&Cancel"));
        QCOMPARE(d.PrimaryColour, uint8_t(0));
        QCOMPARE(d.SecondaryColour, uint8_t(0));
        // TileNumber is set before show(), which loads that tile.
        d.TileNumber = 0x21;
        d.show();
        // The view's image is the 8 by 8 tile itself; the widget scales it on screen.
        QCOMPARE(d.imgTile->Image().size(), QSize(8, 8));
        QCOMPARE(d.imgAvailPal->Image().size(), QSize(100, 25));
        // Each tile pixel is a 20x20 square and each strip cell 25 wide and 50 tall on screen.
        const QImage shot = d.grab().toImage();
        TTileGrid g;
        e.rom().ReadTile(BG(e), 0x21, g);
        // The tile editor colours with LastPalTSA, while the TSA sheet uses LastPalTilEd.
        const int sub = e.w->Settings().LastPalTSA();
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const QRgb want = Rgb(e.rom().GetColor(Entry(e, sub, g.At(c, r))));
                // The first and last screen pixel of each 20-pixel square. Column 2, row 1 covers
                // (48, 28) to (67, 47).
                QCOMPARE(Rgb(shot.pixel(8 + 20 * c, 8 + 20 * r)), want);
                QCOMPARE(Rgb(shot.pixel(8 + 20 * c + 19, 8 + 20 * r + 19)), want);
            }
        for (int k = 0; k < 4; ++k) {
            const QRgb want = Rgb(e.rom().GetColor(Entry(e, sub, k)));
            // One point near the top and one near the bottom of each 25 by 50 cell on screen.
            for (QPoint q : {QPoint(176 + 25 * k + 5, 8 + 2), QPoint(176 + 25 * k + 20, 8 + 47)}) QCOMPARE(Rgb(shot.pixel(q)), want);
        }
        // Image row 24 lands on screen row 48 because of the doubled height.
        QCOMPARE(Rgb(shot.pixel(176 + 2, 8 + 48)), Rgb(d.imgAvailPal->Image().pixel(2, 24)));
        // Both colours start at 0, and the cyan of the second colour is what cell 0's edge shows.
        QCOMPARE(Rgb(shot.pixel(176 + 2, 8 + 49)), QRgb(0x00FFFF));  // the bottom edge of cell 0's frame, stretched
    }

    // A pixel in 1..159 maps to column x / 20 and row y / 20. 0 and 160 are treated as outside and
    // paint nothing. (20, 39) is column 1, row 1, and a right press at (99, 61) paints column 4,
    // row 3 in the second colour. A middle press paints nothing.
    void tileEditorPaintsOnlyInsideTheView_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("column");  // -1: nothing painted
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("colour");
        QTest::newRow("left edge") << 0 << 50 << int(Qt::LeftButton) << -1 << -1 << 0;
        QTest::newRow("one in") << 1 << 50 << int(Qt::LeftButton) << 0 << 2 << 2;
        QTest::newRow("top edge") << 50 << 0 << int(Qt::LeftButton) << -1 << -1 << 0;
        QTest::newRow("first pixel") << 1 << 1 << int(Qt::LeftButton) << 0 << 0 << 2;
        QTest::newRow("last pixel") << 159 << 159 << int(Qt::LeftButton) << 7 << 7 << 2;
        QTest::newRow("right beyond") << 160 << 50 << int(Qt::LeftButton) << -1 << -1 << 0;
        QTest::newRow("below") << 50 << 160 << int(Qt::LeftButton) << -1 << -1 << 0;
        QTest::newRow("cell border") << 20 << 39 << int(Qt::LeftButton) << 1 << 1 << 2;
        QTest::newRow("right button") << 99 << 61 << int(Qt::RightButton) << 4 << 3 << 1;
        QTest::newRow("middle button") << 99 << 61 << int(Qt::MiddleButton) << -1 << -1 << 0;
    }
    void tileEditorPaintsOnlyInsideTheView() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, button);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(int, colour);
        Editor e;
        Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
        d.TileNumber = 0x30;
        d.show();
        // A tile of one colour that neither painting colour has.
        TTileGrid blank;
        // Filling with 3 makes any stroke in colour 2 or 1 visible.
        for (auto& r : blank.Rows) r.fill(3);
        d.Grid = blank;
        d.DrawTileView();
        // x 50 is in strip cell 2 (50 to 74) and x 30 in cell 1.
        Release(d.imgAvailPal, Qt::LeftButton, 50, 5);   // primary 2
        Release(d.imgAvailPal, Qt::RightButton, 30, 5);  // secondary 1
        Press(d.imgTile, Qt::MouseButton(button), x, y);
        TTileGrid want = blank;
        if (column >= 0) want.At(column, row) = static_cast<uint8_t>(colour);
        // The whole grid is compared, so exactly the one pixel expected changed, or none did.
        QCOMPARE(d.Grid, want);
        // The view shows the grid.
        const int sub = e.w->Settings().LastPalTSA();
        // The view's 8 by 8 image is redrawn to match the grid.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                QCOMPARE(Rgb(d.imgTile->Image().pixel(c, r)), Rgb(e.rom().GetColor(Entry(e, sub, want.At(c, r)))));
    }

    void tileEditorDragsPaintWithEitherButton() {
        Editor e;
        Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
        d.show();
        // Value-initialised, so every pixel is colour 0.
        TTileGrid blank{};
        d.Grid = blank;
        // x 99 is the last pixel of cell 3, and x 26 is in cell 1.
        Release(d.imgAvailPal, Qt::LeftButton, 99, 5);   // primary 3
        Release(d.imgAvailPal, Qt::RightButton, 26, 5);  // secondary 1
        // Right drag across the whole tile: the secondary colour everywhere it passes.
        Press(d.imgTile, Qt::RightButton, 150, 150);
        // Moves at (1, 1), (21, 21) up to (141, 141) cross each diagonal square, so pixels (0, 0)
        // to (7, 7) take colour 1.
        for (int i = 1; i < 160; i += 20) Move(d.imgTile, Qt::RightButton, i, i);
        for (int i = 0; i < 8; ++i) QCOMPARE(d.Grid.At(i, i), uint8_t(1));
        QCOMPARE(d.Grid.At(7, 7), uint8_t(1));
        // Both held: the primary colour. None held: nothing.
        Move(d.imgTile, Qt::LeftButton | Qt::RightButton, 45, 5);
        QCOMPARE(d.Grid.At(2, 0), uint8_t(3));
        // Moves with no button, or with only the middle one, paint nothing.
        Move(d.imgTile, Qt::NoButton, 65, 5);
        QCOMPARE(d.Grid.At(3, 0), uint8_t(0));
        Move(d.imgTile, Qt::MiddleButton, 85, 5);
        QCOMPARE(d.Grid.At(4, 0), uint8_t(0));
        // Dragging beyond the view's edges paints nothing and does not fail.
        Move(d.imgTile, Qt::LeftButton, 200, 5);
        Move(d.imgTile, Qt::LeftButton, -5, 5);
        QCOMPARE(d.Grid.At(7, 0), uint8_t(0));
        // Column 0 keeps the 1 from the diagonal, so the drag at −5 did not paint it.
        QCOMPARE(d.Grid.At(0, 0), uint8_t(1));
    }

    void tileEditorStripFrames_data() {
        QTest::addColumn<int>("primary");
        QTest::addColumn<int>("secondary");
        QTest::newRow("0 and 0") << 0 << 0;
        QTest::newRow("1 and 2") << 1 << 2;
        QTest::newRow("3 and 3") << 3 << 3;
        QTest::newRow("3 and 0") << 3 << 0;
    }
    void tileEditorStripFrames() {
        QFETCH(int, primary);
        QFETCH(int, secondary);
        Editor e;
        Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
        d.show();
        // A left release picks the first colour and a right release the second, anywhere in the
        // cell: x 25p + 12 and 25s + 24 are the middle and last column of each cell.
        Release(d.imgAvailPal, Qt::LeftButton, 25 * primary + 12, 40);
        Release(d.imgAvailPal, Qt::RightButton, 25 * secondary + 24, 1);
        QCOMPARE(int(d.PrimaryColour), primary);
        QCOMPARE(int(d.SecondaryColour), secondary);
        const QImage strip = d.imgAvailPal->Image();
        const int sub = e.w->Settings().LastPalTSA();
        for (int k = 0; k < 4; ++k) {
            QRgb edge = Rgb(e.rom().GetColor(Entry(e, sub, k)));
            // Red frames the first colour's cell and cyan the second's. When both are the same
            // cell, cyan is drawn, as in "3 and 3".
            if (k == primary) edge = 0xFF0000;
            if (k == secondary) edge = 0x00FFFF;
            // Four corners and the bottom middle of each 25 by 25 cell carry the frame colour. The
            // centre keeps the entry's own colour.
            for (QPoint q : {QPoint(25 * k, 0), QPoint(25 * k + 24, 0), QPoint(25 * k, 24), QPoint(25 * k + 24, 24), QPoint(25 * k + 12, 24)})
                QCOMPARE(Rgb(strip.pixel(q)), edge);
            QCOMPARE(Rgb(strip.pixel(25 * k + 12, 12)), Rgb(e.rom().GetColor(Entry(e, sub, k))));
        }
    }

    void tileEditorSubPaletteCyclesWithoutChangingTheTile() {
        Editor e;
        // Sub-palette 2 is saved first, so Modified shows only what the clicks change.
        e.w->Settings().SetLastPalTSA(2);
        e.w->Settings().SaveSettings();
        Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
        d.TileNumber = 0x33;
        d.show();
        // x 60 is in cell 2, so the first colour becomes 2.
        Release(d.imgAvailPal, Qt::LeftButton, 60, 5);
        const TTileGrid grid = d.Grid;
        struct Step {
            Qt::MouseButton button;
            Qt::KeyboardModifiers mods;
            int sub;
        };
        // Shift+left, middle, or Shift+middle on the strip each step the sub-palette forward: from
        // 2 to 3, then 0, then 1. Although x 90 lies over cell 3, neither colour changes.
        for (Step s : {Step{Qt::LeftButton, Qt::ShiftModifier, 3}, Step{Qt::MiddleButton, Qt::NoModifier, 0}, Step{Qt::MiddleButton, Qt::ShiftModifier, 1}}) {
            Release(d.imgAvailPal, s.button, 90, 5, s.mods);
            QCOMPARE(int(e.w->Settings().LastPalTSA()), s.sub);
            QCOMPARE(d.Grid, grid);
            QCOMPARE(int(d.PrimaryColour), 2);
            QCOMPARE(int(d.SecondaryColour), 0);
            QCOMPARE(Rgb(d.imgAvailPal->Image().pixel(12, 12)), Rgb(e.rom().GetColor(Entry(e, s.sub, 0))));
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    QCOMPARE(Rgb(d.imgTile->Image().pixel(c, r)), Rgb(e.rom().GetColor(Entry(e, s.sub, grid.At(c, r)))));
        }
        QVERIFY(e.w->Settings().Modified());
        // A release that ends beyond the strip chooses nothing.
        Release(d.imgAvailPal, Qt::LeftButton, 120, 5);
        Release(d.imgAvailPal, Qt::MiddleButton, -3, 5);
        QCOMPARE(int(d.PrimaryColour), 2);
        QCOMPARE(int(e.w->Settings().LastPalTSA()), 1);
    }

    void tileEditorOKAndCancel() {
        Editor e;
        {
            // OK without painting: no byte changes.
            Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
            d.TileNumber = 0x10;
            d.show();
            // Clicking OK sets the result to Accepted even though the dialog was shown without
            // exec().
            d.cmdOK->click();
            QCOMPARE(d.result(), int(QDialog::Accepted));
            QCOMPARE(e.bytes(), e.original);
            QVERIFY(!e.rom().Modified());
        }
        {
            // Cancel after painting: the image does not change.
            Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
            d.TileNumber = 0x10;
            d.show();
            Release(d.imgAvailPal, Qt::LeftButton, 80, 5);
            Press(d.imgTile, Qt::LeftButton, 5, 5);
            // Dragging across row 0 paints before the cancel.
            Move(d.imgTile, Qt::LeftButton, 155, 5);
            d.cmdCancel->click();
            QCOMPARE(d.result(), int(QDialog::Rejected));
            QCOMPARE(e.bytes(), e.original);
            QVERIFY(!e.rom().Modified());
        }
        {
            // OK after painting column 0, row 2 and column 7, row 2 in colour 3 (both bit planes).
            Tfrm16x16TileEditor d(e.rom(), BG(e), Colours(e), e.w->Settings(), e.w.get());
            d.TileNumber = 0x10;
            d.show();
            TTileGrid blank{};
            d.Grid = blank;
            Release(d.imgAvailPal, Qt::LeftButton, 80, 5);
            // (1, 50) is column 0, row 2 and (159, 50) is column 7, row 2. Column 0 is bit 7 and
            // column 7 is bit 0, so row 2 is 0x81. Colour 3 sets it in both planes.
            Press(d.imgTile, Qt::LeftButton, 1, 50);
            Press(d.imgTile, Qt::LeftButton, 159, 50);
            d.cmdOK->click();
            // The dialog hands the tile over; its caller writes it.
            QCOMPARE(e.bytes(), e.original);
            // The write the caller would make is done here by hand with WriteTile.
            QVERIFY(e.rom().WriteTile(BG(e), d.TileNumber, d.Grid));
            const TOffset tile = PageOffset(e.rom(), e.doc().CurrentStage().GetBGPatternTable()) + 16 * 0x10;
            for (int r = 0; r < 8; ++r) {
                const uint8_t want = r == 2 ? 0x81 : 0x00;
                QCOMPARE(e.bytes()[static_cast<size_t>(tile + r)], want);
                QCOMPARE(e.bytes()[static_cast<size_t>(tile + 8 + r)], want);
            }
            // Nothing beyond the tile changed.
            for (size_t i = 0; i < e.bytes().size(); ++i)
                if (static_cast<TOffset>(i) < tile || static_cast<TOffset>(i) >= tile + 16) QCOMPARE(e.bytes()[i], e.original[i]);
        }
    }

    // ------------------------------------------------------------ palette editor

    void paletteEditorShowsTheStagePalette_data() {
        // The palette number that each of the test game's stages uses: 1-1 uses 0, 1-2 uses 3 and
        // 2-1 uses 5.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("number");
        QTest::newRow("1-1") << 0 << 0 << 0;
        QTest::newRow("1-2") << 0 << 1 << 3;
        QTest::newRow("2-1") << 1 << 0 << 5;
    }
    void paletteEditorShowsTheStagePalette() {
        QFETCH(int, level);
        QFETCH(int, stage);
        QFETCH(int, number);
        Editor e;
        e.doc().SetLevel(level);
        e.doc().SetStage(stage);
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        QCOMPARE(d.windowTitle(), QString("Palette Editor"));
        QCOMPARE(d.size(), QSize(425, 207));
        QCOMPARE(d.imgNESColours->geometry(), QRect(80, 8, 286, 73));
        QCOMPARE(d.lblCurrentPalette->text(), QString("Palette Colour Under Mouse: $00"));
        for (const char* name : {"lbl000F", "lbl101F", "lbl202F", "lbl303F", "lblPaletteIndex"}) QVERIFY(d.findChild<QLabel*>(name));
        QCOMPARE(d.findChild<QLabel*>("lbl202F")->text(), QString("20 - 2F"));
        // 23 entries, 00 to 16 in hex.
        QCOMPARE(d.cbPaletteIndex->count(), 23);
        QCOMPARE(d.cbPaletteIndex->itemText(0), QString("00"));
        QCOMPARE(d.cbPaletteIndex->itemText(15), QString("0F"));
        QCOMPARE(d.cbPaletteIndex->itemText(22), QString("16"));
        d.show();
        QVERIFY(!d.PaletteChanged);
        // Entries run 00 upward in order, so the index equals the palette number.
        QCOMPARE(d.cbPaletteIndex->currentIndex(), number);
        QCOMPARE(d.PaletteNumber(), number);
        // Palette n of the test game holds the colours 12n .. 12n + 11.
        for (int k = 0; k < 4; ++k) {
            // c is the first colour of sub-palette k. Values wrap at 64 to stay on the grid:
            // palette 3, sub-palette 2 gives 42, so $2A $2B $2C.
            const int c = 12 * number + 3 * k;
            QCOMPARE(d.imgBGPal[k]->toolTip(), "$0F $" + HexPair(c % 64) + " $" + HexPair((c + 1) % 64) + " $" + HexPair((c + 2) % 64));
            // Swatches are 100 by 25 and 104 apart, leaving a 4-pixel gap.
            QCOMPARE(d.imgBGPal[k]->geometry(), QRect(8 + 104 * k, 144, 100, 25));
            for (int entry = 0; entry < 4; ++entry)
                QCOMPARE(Rgb(d.imgBGPal[k]->Image().pixel(25 * entry + 12, 12)),
                         Rgb(e.rom().GetColor(entry == 0 ? 0x0F : (c + entry - 1) % 64)));
        }
        // The grid: colour 16i + j at (18j, 18i + 1), the black line on the left, the frame around $00.
        const QImage grid = d.imgNESColours->Image();
        QCOMPARE(grid.size(), QSize(287, 74));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 16; ++j) QCOMPARE(Rgb(grid.pixel(18 * j + 8, 18 * i + 9)), Rgb(e.rom().GetColor(16 * i + j)));
        QCOMPARE(Rgb(grid.pixel(0, 40)), QRgb(0));
        // The frame starts around $00 because the chosen colour starts at 0.
        for (QPoint q : {QPoint(0, 0), QPoint(17, 0), QPoint(17, 18), QPoint(5, 18)}) QCOMPARE(Rgb(grid.pixel(q)), QRgb(0xFF0000));
        QCOMPARE(e.bytes(), e.original);
    }

    // The expected cells follow column x / 18 and row (y − 1) / 18. (271, 53) gives column 15, row
    // 2, so $2F. (285, 72) gives column 15, row 3, so $3F. x 17 is still column 0, and y 21 is row
    // 1.
    void paletteEditorGridChoosesTheColour_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("colour");
        QTest::newRow("top left") << 0 << 0 << 0x00;
        QTest::newRow("gap right of $00") << 17 << 5 << 0x00;
        QTest::newRow("$01") << 18 << 1 << 0x01;
        QTest::newRow("$25") << 18 * 5 + 9 << 18 * 2 + 9 << 0x25;
        QTest::newRow("$10") << 3 << 18 + 3 << 0x10;
        QTest::newRow("$3F") << 285 << 72 << 0x3F;
        QTest::newRow("$2F") << 18 * 15 + 1 << 18 * 3 - 1 << 0x2F;
    }
    void paletteEditorGridChoosesTheColour() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, colour);
        Editor e;
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        // (131, 23) chooses $17 first, so the frame's move can be checked at the end.
        Press(d.imgNESColours, Qt::LeftButton, 18 * 7 + 5, 18 * 1 + 5);  // somewhere else first
        Press(d.imgNESColours, Qt::LeftButton, x, y);
        QCOMPARE(int(d.CurrentColour), colour);
        // The frame is stored at the top-left corner of the chosen colour's cell.
        QCOMPARE(d.ColourFrameX, 18 * (colour % 16));
        QCOMPARE(d.ColourFrameY, 18 * (colour / 16));
        QCOMPARE(d.lblCurrentPalette->text(), "Palette Colour Under Mouse: $" + HexPair(colour));
        // The frame surrounds the colour's cell, one pixel outside it where the grid has room.
        const QImage grid = d.imgNESColours->Image();
        // The left edge is one pixel outside the cell, at 18c − 1, except in column 0, where it
        // stays at 0.
        const int left = colour % 16 == 0 ? 0 : 18 * (colour % 16) - 1, top = 18 * (colour / 16);
        const int right = 18 * (colour % 16) + 17, bottom = top + 18;
        for (QPoint q : {QPoint(left, top), QPoint(left, bottom), QPoint(right - 1, top), QPoint(right - 1, bottom)}) QCOMPARE(Rgb(grid.pixel(q)), QRgb(0xFF0000));
        // The last column's right edge falls beyond the picture.
        if (right < grid.width()) QCOMPARE(Rgb(grid.pixel(right, top + 9)), QRgb(0xFF0000));
        else QCOMPARE(right, 287);
        // The old frame around $17 is gone.
        QVERIFY(Rgb(grid.pixel(18 * 7 - 1, 18 + 9)) != QRgb(0xFF0000));
        // Choosing a grid colour alone does not mark the palette as changed.
        QVERIFY(!d.PaletteChanged);
    }

    void paletteEditorLabelFollowsTheMouse() {
        Editor e;
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        Press(d.imgNESColours, Qt::LeftButton, 18 * 10 + 4, 18 * 2 + 4);  // $2A
        // Hovering over (22, 58), column 1 row 3, shows $31 without choosing it.
        Move(d.imgNESColours, Qt::NoButton, 18 * 1 + 4, 18 * 3 + 4);
        QCOMPARE(d.lblCurrentPalette->text(), QString("Palette Colour Under Mouse: $31"));
        QCOMPARE(int(d.CurrentColour), 0x2A);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(d.imgNESColours, &leave);
        // Once the mouse leaves the grid, the label shows the chosen colour again.
        QCOMPARE(d.lblCurrentPalette->text(), QString("Palette Colour Under Mouse: $2A"));
    }

    void paletteEditorEntryZeroIsRefused() {
        Editor e;
        const QImage view = e.w->imgScreen->Image();
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        const TPaletteBuffer before = d.Colours();
        QCOMPARE(before, Colours(e));
        const QString hint = d.imgBGPal[2]->toolTip();
        Press(d.imgNESColours, Qt::LeftButton, 18 * 3 + 4, 4);  // $03
        // x 24 is entry 0 of sub-palette 2, which holds the fixed 0x0F. The edit is refused and
        // the prompter records the message.
        Release(d.imgBGPal[2], Qt::LeftButton, 24, 10);
        QCOMPARE(e.prompt.texts.last(), QString("This palette entry is not editable."));
        QCOMPARE(d.Colours(), before);
        QCOMPARE(d.imgBGPal[2]->toolTip(), hint);
        // PaletteChanged is already set even though the only edit was refused.
        QVERIFY(d.PaletteChanged);
        // Still a change: closing without OK ends any preview and redraws in the stage's own colours.
        TPaletteBuffer odd = before;
        // Index 5 is sub-palette 1, entry 1: a preview that no dialog action made.
        odd[5] = 0x30;
        e.doc().Renderer().SetPalettePreview(odd);
        // A blank view, so a redraw on closing can be told apart from no redraw.
        e.w->imgScreen->SetBitmap(TBitmap32(256, 256));
        PaletteEditorClosed(*e.w, d, false);
        QCOMPARE(e.doc().Renderer().StageColours(0, 0), before);
        QCOMPARE(e.w->imgScreen->Image(), view);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
    }

    void paletteEditorAnyButtonSetsAnEntry_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void paletteEditorAnyButtonSetsAnEntry() {
        QFETCH(int, button);
        Editor e;
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        Press(d.imgNESColours, Qt::LeftButton, 18 * 12 + 4, 18 * 3 + 4);  // $3C
        TPaletteBuffer want = d.Colours();
        // x 99 is entry 3 of sub-palette 3, which is buffer index 4·3 + 3 = 15.
        Release(d.imgBGPal[3], Qt::MouseButton(button), 99, 3);  // sub-palette 3, entry 3
        want[15] = 0x3C;
        QCOMPARE(d.Colours(), want);
        // The tooltip lists entries 12 to 15 of the working copy.
        QCOMPARE(d.imgBGPal[3]->toolTip(), "$0F $" + HexPair(want[13]) + " $" + HexPair(want[14]) + " $3C");
        QCOMPARE(Rgb(d.imgBGPal[3]->Image().pixel(90, 10)), Rgb(e.rom().GetColor(0x3C)));
        QVERIFY(d.PaletteChanged);
        QCOMPARE(e.bytes(), e.original);  // only the working copy until OK
        // A release beyond the swatch sets nothing.
        Release(d.imgBGPal[3], Qt::MouseButton(button), 130, 3);
        QCOMPARE(d.Colours(), want);
    }

    void paletteEditorPreviewThenCancelRestoresTheStage() {
        Editor e;
        const TPaletteBuffer own = Colours(e);
        const QImage view = e.w->imgScreen->Image();
        int previews = 0;
        TfrmPaletteEditor d(
            e.rom(), e.place(),
            [&](const TPaletteBuffer& colours) {
                ++previews;
                e.doc().Renderer().SetPalettePreview(colours);
                e.w->RefreshGraphics();
            },
            e.w.get());
        d.show();
        // Showing the dialog does not preview.
        QCOMPARE(previews, 0);
        // Choosing another palette number previews once, with that palette's colours read from the
        // ROM.
        d.cbPaletteIndex->setCurrentIndex(5);
        QCOMPARE(previews, 1);
        QVERIFY(d.PaletteChanged);
        QCOMPARE(d.Colours(), PaletteOf(e.rom(), 5));
        QCOMPARE(e.doc().Renderer().StageColours(0, 0), PaletteOf(e.rom(), 5));
        // The main window shows the stage in palette $05, as a renderer given that preview draws it.
        TRenderer preview(e.rom());
        preview.SetPalettePreview(PaletteOf(e.rom(), 5));
        TStageViewParams p;
        p.ShowMask = e.w->ShowMask();
        p.Gridlines = {false, 0};
        TBitmap32 expected;
        ComposeStageView(preview, e.place(), p, expected);
        QCOMPARE(e.w->imgScreen->Image(), ToImage(expected));
        QVERIFY2(ToImage(expected) != view, "palette $05 draws the stage as its own palette does: the comparison above would show nothing");
        QCOMPARE(d.imgBGPal[1]->toolTip(), QString("$0F $3F $00 $01"));  // 12*5+3 = $3F, then wrapping
        // Closing without OK takes the stage back to its own colours and view and writes nothing.
        PaletteEditorClosed(*e.w, d, false);
        QCOMPARE(e.doc().Renderer().StageColours(0, 0), own);
        QCOMPARE(e.w->imgScreen->Image(), view);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.w->UndoStack().count(), 0);
    }

    void paletteEditorOKWithoutChangesWritesNothing() {
        Editor e;
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        d.cmdOK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // OK with nothing changed adds no undo step and leaves the title without " *".
        PaletteEditorClosed(*e.w, d, true);
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.w->UndoStack().count(), 0);
        QVERIFY(!e.w->windowTitle().endsWith(" *"));
    }

    void paletteEditorOKWritesNumberAndColoursAsOneStep() {
        Editor e;
        const TPaletteBuffer own = Colours(e);
        const QImage view = e.w->imgScreen->Image();
        TfrmPaletteEditor d(
            e.rom(), e.place(),
            [&](const TPaletteBuffer& colours) {
                e.doc().Renderer().SetPalettePreview(colours);
                e.w->RefreshGraphics();
            },
            e.w.get());
        d.show();
        d.cbPaletteIndex->setCurrentIndex(5);
        Press(d.imgNESColours, Qt::LeftButton, 18 * 10 + 4, 18 * 2 + 4);  // $2A
        // x 60 is entry 2 of sub-palette 1: buffer index 6, and record byte 3·1 + 2 − 1 = 4.
        Release(d.imgBGPal[1], Qt::LeftButton, 60, 10);                   // sub-palette 1, entry 2
        d.cmdOK->click();
        PaletteEditorClosed(*e.w, d, true);

        // paletteEntry is the file offset of stage 1-1's palette number.
        const TStageLayout& s = e.folder.game.levels[0].stages[0];
        QCOMPARE(e.bytes()[static_cast<size_t>(s.paletteEntry)], uint8_t(5));
        const TOffset record = e.rom().PaletteRecord(5);
        std::vector<size_t> changed;
        for (size_t i = 0; i < e.bytes().size(); ++i)
            if (e.bytes()[i] != e.original[i]) changed.push_back(i);
        // Exactly two bytes change: the stage's palette number and the one colour in palette 5's
        // record.
        QCOMPARE(changed, (std::vector<size_t>{static_cast<size_t>(s.paletteEntry), static_cast<size_t>(record + 4)}));
        QCOMPARE(e.bytes()[static_cast<size_t>(record + 4)], uint8_t(0x2A));
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Palette"));
        // Every stage that uses palette $05 shows the change: the second level's stages do.
        QCOMPARE(e.rom().StagePalette(1, 0)[6], uint8_t(0x2A));

        // One undo reverts both bytes, the stage colours and the view.
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(Colours(e), own);
        QCOMPARE(e.w->imgScreen->Image(), view);
        e.w->UndoStack().redo();
        QCOMPARE(e.bytes()[static_cast<size_t>(record + 4)], uint8_t(0x2A));
        QCOMPARE(e.bytes()[static_cast<size_t>(s.paletteEntry)], uint8_t(5));
    }

    void paletteEditorNumberBeyondTheListIsKept() {
        Editor e(StandardLevels(), [](TProgramFolder& f) {
            // Sets stage 1-1's palette number to 0x20, beyond the list's last entry, 0x16.
            f.game.rom.Byte(f.game.levels[0].stages[0].paletteEntry, 0x20);
            f.dir.Write("game.nes", f.game.rom.bytes);
        });
        const TPaletteBuffer own = Colours(e);
        TfrmPaletteEditor d(e.rom(), e.place(), [](const TPaletteBuffer&) {}, e.w.get());
        d.show();
        // No entry matches, so the list shows none and PaletteNumber gives −1.
        QCOMPARE(d.cbPaletteIndex->currentIndex(), -1);
        QCOMPARE(d.PaletteNumber(), -1);
        Press(d.imgNESColours, Qt::LeftButton, 18 * 4 + 4, 4);  // $04
        // x 30 is entry 1 of sub-palette 0.
        Release(d.imgBGPal[0], Qt::LeftButton, 30, 10);
        QCOMPARE(d.Colours()[1], uint8_t(0x04));
        d.cmdOK->click();
        PaletteEditorClosed(*e.w, d, true);
        // With a number outside the list, OK writes nothing, not even the colour change, and the
        // stage keeps its own colours.
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(!e.rom().Modified());
        QCOMPARE(e.doc().Renderer().StageColours(0, 0), own);
        QCOMPARE(e.w->UndoStack().count(), 0);
    }

    void paletteCommandRunsTheDialog() {
        Editor e;
        bool seen = false;
        // Changing the number and then cancelling leaves the ROM and the shown colours as they
        // were.
        WhenModal<TfrmPaletteEditor>(seen, [](TfrmPaletteEditor* d) {
            QCOMPARE(d->parentWidget()->objectName(), QString("frmEditorMain"));
            d->cbPaletteIndex->setCurrentIndex(2);
            d->cmdCancel->click();
        });
        e.w->Actions().actPaletteEditor->trigger();
        QVERIFY(seen);
        QCOMPARE(e.bytes(), e.original);
        // Entry 1 of the stage's colours equals the first byte of palette 0's record, as loaded.
        QCOMPARE(e.doc().Renderer().StageColours(0, 0)[1], e.original[static_cast<size_t>(e.rom().PaletteRecord(0))]);

        WhenModal<TfrmPaletteEditor>(seen, [](TfrmPaletteEditor* d) {
            d->cbPaletteIndex->setCurrentIndex(2);
            d->cmdOK->click();
        });
        e.w->Actions().actPaletteEditor->trigger();
        QVERIFY(seen);
        // OK writes palette number 2 as one undo step.
        QCOMPARE(e.doc().CurrentStage().GetPaletteIndex(), uint8_t(2));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Edit Palette"));
        // No modal dialog is left open after exec() returns.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

};

QTEST_MAIN(TestGraphicsDialogs)
#include "tst_graphics_dialogs.moc"
