// The main window driven as a user drives it: commands, mouse gestures on the views, keys.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QMenuBar>
#include <QtTest>
#include <filesystem>

#include "rom/Errors.h"

#include "app/Application.h"
#include "app/frm_EditorMain.h"
#include "ui/ui_support.h"

namespace {

// Cell (c, r) of the stage view, in view pixels (the picture is shown at scale 2).
QPoint Cell(int c, int r) { return QPoint(64 * c + 10, 64 * r + 10); }

// Fixture for the tests that need an open ROM, holding its own scripted prompter. Open() runs in
// the constructor body, after the base and the prompt member are built, so the prompter already
// exists for any message the opening shows. The second argument passes the enemy total on to
// TOpenEditor; deletingAndAddingEnemies passes 5 to reach the limit.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels(), int totalEnemies = 100) : TOpenEditor(levels, totalEnemies) {
        Open();
    }
    // A click is a press and a release at the same point inside one cell of imgScreen. For
    // example, cell (1, 1) is pressed and released at pixel (74, 74), which is 10 pixels inside
    // the cell's top left corner. Both events carry the same modifiers, because the window reads
    // the modifiers on each event.
    void Click(int c, int r, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Press(w->imgScreen, b, Cell(c, r).x(), Cell(c, r).y(), mods);
        Release(w->imgScreen, b, Cell(c, r).x(), Cell(c, r).y(), mods);
    }
    // HandlePageKey reports whether the window took the key, and the check records a failure if it
    // did not. A failed check leaves this helper at once, so the calling test goes on running
    // after it.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QVERIFY(w->HandlePageKey(key, mods)); }
};

}  // namespace

// Each private slot is one test case. QTest::qExec in main runs them in the order they are
// declared, and each builds its own window and temporary program folder.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // With no ROM open, the window has no model, saving is disabled, Open ROM is enabled and the
    // stage view is hidden.
    void startsWithoutROM() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        TfrmEditorMain w(folder.Folder());
        QCOMPARE(w.windowTitle(), QString("Quillborn v0.2 ~ The TMNT Editor"));
        QVERIFY(!w.Model());
        QVERIFY(!w.Actions().actSaveROM->isEnabled());
        QVERIFY(w.Actions().actOpenROM->isEnabled());
        QCOMPARE(w.StatusPanels[0]->text(), QString("ROM not loaded."));
        QVERIFY(w.imgScreen->isHidden());
        // The menus in order, and the debug viewer's item hidden.
        QStringList menus;
        for (QAction* a : w.menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, QStringList({"&File", "&Edit", "&View", "&Tools", "&Help"}));
        QVERIFY(!w.Actions().actDebugROMViewer->isVisible());
        QCOMPARE(w.Actions().actGoToLevel->shortcut(), QKeySequence("Ctrl+J"));
        QCOMPARE(w.Actions().actPaletteEditor->toolTip(), QString("Activates the palette editing dialog"));
    }

    // Putting a directory at the settings file's path makes every write of options.ini fail. The
    // window should show exactly one message naming the problem and still build.
    void settingsThatCannotBeSavedAreReported() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        std::filesystem::remove(folder.dir.File("options.ini"));
        std::filesystem::create_directories(folder.dir.File("options.ini"));  // a folder where the file should be
        TfrmEditorMain w(folder.Folder());
        QVERIFY(prompt.texts.size() == 1 && prompt.texts[0].startsWith("The settings cannot be saved to"));
        // MapperWarnings 1 means ask first, as silentReturnsAndMapperReactions shows.
        QCOMPARE(int(w.Settings().MapperWarnings()), 1);  // the settings in memory are the defaults, and valid
    }

    // After the fixture opens the ROM, the title names the ROM file and the three status panels
    // show the mode, the position and the data file.
    void opensAndShowsTheFirstStage() {
        Editor e;
        QVERIFY(e.w->Model());
        QCOMPARE(e.w->windowTitle(), QString("Quillborn v" QUILLBORN_VERSION " ~ The TMNT Editor - [game.nes]"));
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Map Editing Mode"));
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 1-1 Screen: 00 Screen ID: 00"));
        QCOMPARE(e.w->StatusPanels[2]->text(), QString("game.ini"));
        // At scale 2, the 512 by 384 view covers 256 by 192 pixels of the 256 by 256 picture.
        QCOMPARE(e.w->imgScreen->size(), QSize(512, 384));
        QCOMPARE(e.w->scrLevel->maximum(), 2);
        QCOMPARE(e.w->scrLevelV->maximum(), 1);
        // 0x40 blocks minus 5 gives 59, the picker range that pickerScrollRules relies on.
        QCOMPARE(e.w->scrTiles->maximum(), 0x40 - 5);
        QCOMPARE(e.w->imgScreen->Image().size(), QSize(256, 256));
        QVERIFY(e.w->Actions().actSaveROM->isEnabled());
        // The recent files list the ROM, with the submenu shown.
        QCOMPARE(QString::fromStdString(e.w->Settings().RecentFile(0)), e.folder.Rom());
        QVERIFY(e.w->findChild<QMenu*>("mnuRecent")->menuAction()->isVisible());
    }

    // A ROM path that does not exist returns with no message at all.
    void silentReturnsAndMapperReactions() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        TfrmEditorMain w(folder.Folder());
        w.OpenROM(folder.Folder() + "/missing.nes", folder.DataFile(), false);
        QVERIFY(prompt.texts.isEmpty());
        // A missing data file is named, so the user knows why nothing opened.
        w.OpenROM(folder.Rom(), folder.Folder() + "/missing.ini", false);
        QVERIFY(!w.Model());
        QCOMPARE(prompt.texts, QStringList({"The data file \"" + folder.Folder() + "/missing.ini\" does not exist. Choose another in Open ROM or Preferences."}));
        prompt.texts.clear();

        // A header that does not match the data file.
        TRomBytes other = folder.game.rom;
        other.Byte(4, 4);
        // The ROM, with one header byte changed, is written as bad.nes so it can be opened under
        // each MapperWarnings setting.
        const QString bad = QString::fromStdString(folder.dir.Write("bad.nes", other.bytes));
        // Setting 0 refuses the mismatched ROM with a plain message and asks no question. The file
        // still goes to the top of the recent list.
        w.Settings().SetMapperWarnings(0);
        w.OpenROM(bad, folder.DataFile(), false);
        QVERIFY(!w.Model());
        QCOMPARE(prompt.texts.last(), QString("This is not a Teenage Mutant Ninja Turtles ROM."));
        QCOMPARE(QString::fromStdString(w.Settings().RecentFile(0)), bad);  // still the newest recent file

        // Setting 1 asks first: the answer No refuses the ROM, and the answer Yes opens it anyway.
        w.Settings().SetMapperWarnings(1);
        prompt.answers = {TAnswer::No};
        w.OpenROM(bad, folder.DataFile(), false);
        QVERIFY(!w.Model());
        QVERIFY(prompt.texts.last().startsWith("The memory mapper of this ROM does not match"));
        prompt.answers = {TAnswer::Yes};
        w.OpenROM(bad, folder.DataFile(), false);
        QVERIFY(w.Model());

        // Setting 2 opens the ROM and shows nothing, so the count of messages stays the same.
        w.Settings().SetMapperWarnings(2);
        const int shown = prompt.texts.size();
        w.OpenROM(bad, folder.DataFile(), false);
        QVERIFY(w.Model());
        QCOMPARE(prompt.texts.size(), shown);
    }

    // An AutoCheck section is written into Data/game.ini. The data file named at open does not
    // exist and the last argument is true, so the window has to find game.ini itself, as status
    // panel 2 then shows.
    void detectionPicksTheDataFile() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        folder.game.ini.WriteString("AutoCheck", "Location", "0");
        folder.game.ini.WriteString("AutoCheck", "Auto1", "4E");
        folder.game.ini.WriteString("AutoCheck", "Auto2", "45");
        folder.game.ini.WriteString("AutoCheck", "Auto3", "53");
        folder.game.ini.WriteString("AutoCheck", "Auto4", "1A");
        folder.dir.Write("Data/game.ini", folder.game.ini.ToText());
        TfrmEditorMain w(folder.Folder());
        w.OpenROM(folder.Rom(), folder.Folder() + "/Data/nothing.ini", true);
        QVERIFY(w.Model());
        QCOMPARE(w.StatusPanels[2]->text(), QString("game.ini"));
    }

    void droppedFilesOpenTheFirst() {
        Editor e;
        e.w->OpenROM(e.folder.Rom(), e.folder.DataFile(), false);
        const QString second = QString::fromStdString(e.folder.dir.Write("second.nes", e.folder.game.rom.bytes));
        // An empty drop is refused and returns false.
        QVERIFY(!e.w->DropFiles({}));
        // With two files dropped, only the first is opened, so the open ROM becomes second.nes.
        QVERIFY(e.w->DropFiles({QUrl::fromLocalFile(second), QUrl::fromLocalFile(e.folder.Rom())}));
        QCOMPARE(QString::fromStdString(e.rom().ROMFileName()), second);
    }

    // The mouse rules on the stage view: a left click paints the Left block, and Shift with left
    // or a middle click paints the Middle block. Shift with middle picks the block under the
    // pointer into Middle, and a right click picks it into Left.
    void paintingSavingAndTheTitle() {
        Editor e;
        e.w->State.LeftBlock = 0x11;
        e.w->State.MiddleBlock = 0x22;
        e.Click(1, 1, Qt::LeftButton);
        QCOMPARE(e.rom().GetBlock(e.place(), 1, 1), uint8_t(0x11));
        // An unsaved change adds " *" to the title, and a save removes it.
        QVERIFY(e.w->windowTitle().endsWith(" *"));
        e.Click(2, 1, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(e.rom().GetBlock(e.place(), 2, 1), uint8_t(0x22));
        e.Click(3, 1, Qt::MiddleButton);
        QCOMPARE(e.rom().GetBlock(e.place(), 3, 1), uint8_t(0x22));
        const uint8_t under = e.rom().GetBlock(e.place(), 4, 4);
        e.Click(4, 4, Qt::MiddleButton, Qt::ShiftModifier);  // picks the middle block, paints nothing
        QCOMPARE(e.w->State.MiddleBlock, under);
        e.Click(4, 4, Qt::RightButton);
        QCOMPARE(e.w->State.LeftBlock, under);

        e.w->SaveROMCommand();
        QCOMPARE(e.prompt.texts.last(), QString("Changes saved."));
        QVERIFY(!e.w->windowTitle().endsWith(" *"));
        TiNESImage saved(e.folder.Rom().toStdString());
        // Cell (1, 1) is stored at row 1 times 8 cells plus column 1, which is byte 9 after the
        // room base.
        QCOMPARE(saved.ReadByte(e.rom().RoomBaseOf(e.doc().CurrentLevel()) + 8 + 1), uint8_t(0x11));
    }

    // A drag starts with a press at cell (0, 2) and moves through columns 1 to 7 of the same row.
    // It must paint all eight cells but leave a single undo step.
    void dragPaintsEveryCellAsOneStep() {
        Editor e;
        e.w->State.LeftBlock = 0x33;
        Press(e.w->imgScreen, Qt::LeftButton, Cell(0, 2).x(), Cell(0, 2).y());
        for (int c = 1; c < 8; ++c) Move(e.w->imgScreen, Qt::LeftButton, Cell(c, 2).x(), Cell(c, 2).y());
        // Pixel 600 lies past the 512 pixel width of the view, so this move and the release hit no
        // cell.
        Move(e.w->imgScreen, Qt::LeftButton, 600, 100);  // outside: nothing, no error
        Release(e.w->imgScreen, Qt::LeftButton, 600, 100);
        for (int c = 0; c < 8; ++c) QCOMPARE(e.rom().GetBlock(e.place(), c, 2), uint8_t(0x33));
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->Actions().actUndo->text(), QString("Undo Paint Blocks"));
        e.w->UndoStack().undo();
        // Some of these cells may already hold 0x33, so the check asks only that one of the two
        // end cells differs after undo.
        QVERIFY(e.rom().GetBlock(e.place(), 0, 2) != 0x33 || e.rom().GetBlock(e.place(), 7, 2) != 0x33);
        // Undoing the only step brings the ROM back to its unmodified state, and the title's " *"
        // goes with it.
        QVERIFY(!e.rom().Modified());
        QVERIFY(!e.w->windowTitle().endsWith(" *"));
        e.w->UndoStack().redo();
        for (int c = 0; c < 8; ++c) QCOMPARE(e.rom().GetBlock(e.place(), c, 2), uint8_t(0x33));
    }

    void pickerScrollRules() {
        Editor e;  // picker range 0..59
        // Above the picker's maximum: the choice is kept, the picker goes only to its maximum.
        e.rom().SetBlock(e.place(), 0, 0, 0x50);
        // Block 0x50 (80) is above the picker's last start, 59. The Left block still becomes 0x50,
        // and the picker scrolls only as far as 59.
        e.Click(0, 0, Qt::RightButton);
        QCOMPARE(e.w->State.LeftBlock, uint8_t(0x50));
        QCOMPARE(e.w->scrTiles->value(), 59);
        // Shown in slots 1..5 (positions first+1..first+4 strictly inside): the picker stays.
        e.w->scrTiles->setValue(10);
        e.rom().SetBlock(e.place(), 0, 0, 12);
        e.Click(0, 0, Qt::RightButton);
        QCOMPARE(e.w->scrTiles->value(), 10);
        // The sixth slot: the block comes to the top.
        e.rom().SetBlock(e.place(), 0, 0, 15);
        e.Click(0, 0, Qt::RightButton);
        QCOMPARE(e.w->scrTiles->value(), 15);

        // Picker presses choose blocks: left the Left block, Shift+left and middle the Middle block.
        e.w->scrTiles->setValue(20);
        Press(e.w->imgTiles, Qt::LeftButton, 10, 64 * 2 + 5);
        QCOMPARE(e.w->State.LeftBlock, uint8_t(22));
        Press(e.w->imgTiles, Qt::MiddleButton, 10, 64 * 3 + 5);
        QCOMPARE(e.w->State.MiddleBlock, uint8_t(23));
        Press(e.w->imgTiles, Qt::LeftButton, 10, 64 * 5 + 5, Qt::ShiftModifier);
        QCOMPARE(e.w->State.MiddleBlock, uint8_t(25));
    }

    // While a TSA tile is chosen, a left press in the picker writes that tile into a block's tile
    // table and does not change the Left block. A right press steps the block's attribute.
    void pickerEditsBlocksWhileATileIsChosen() {
        Editor e;
        e.w->State.TSATile = 0x7E;  // as the TSA editor sets it
        e.w->scrTiles->setValue(4);
        const TOffset tsa = e.rom().TSAOf(e.place().Level, e.place().Stage);
        const uint8_t leftBefore = e.w->State.LeftBlock;
        // The picker starts at 4, so y = 99 is row 1 and block 5. Inside the block, x = 50 and y =
        // 35 fall on tiles of 16 pixels: column 3, row 2. That is byte 16 * 5 + 4 * 2 + 3 = 91 of
        // the table.
        Press(e.w->imgTiles, Qt::LeftButton, 3 * 16 + 2, 64 + 2 * 16 + 3);  // block 5, tile column 3, tile row 2
        QCOMPARE(e.rom().Image().ReadByte(tsa + 16 * 5 + 4 * 2 + 3), uint8_t(0x7E));
        QCOMPARE(e.w->State.LeftBlock, leftBefore);
        const uint8_t attr = e.rom().Image().ReadByte(e.rom().AttrOf(e.place().Level, e.place().Stage) + 5);
        // Pixel (40, 40) inside block 5 is its bottom right quarter. The top two bits of the
        // block's attribute byte step by one and wrap, so 3 becomes 0.
        Press(e.w->imgTiles, Qt::RightButton, 40, 64 + 40);  // bottom right quarter
        QCOMPARE(int(e.rom().Image().ReadByte(e.rom().AttrOf(e.place().Level, e.place().Stage) + 5) >> 6), ((attr >> 6) + 1) % 4);
        // The tile write and the attribute step are separate undo steps, and undoing both restores
        // the attribute byte.
        QCOMPARE(e.w->UndoStack().count(), 2);
        e.w->UndoStack().undo();
        e.w->UndoStack().undo();
        QCOMPARE(e.rom().Image().ReadByte(e.rom().AttrOf(e.place().Level, e.place().Stage) + 5), attr);
    }

    // Screen coordinates are twice the picture coordinates. A press at (0x48, 0x88) is at picture
    // point (0x24, 0x44), 4 pixels inside the enemy at (0x20, 0x40).
    void objectDraggingSnapsAndHitOrder() {
        Editor e;
        e.w->SetObjectEditingMode();
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Object Editing Mode"));
        TEnemy& enemy = e.doc().CurrentStage().Enemies->Items(0);  // screen 0 at (0x20, 0x40)
        // Hidden enemies cannot be picked.
        QVERIFY(!e.w->Actions().mnuEnemies->isChecked());
        Press(e.w->imgScreen, Qt::LeftButton, 2 * 0x24, 2 * 0x44);
        QCOMPARE(int(e.w->State.DragKind), int(TDragKind::None));
        Release(e.w->imgScreen, Qt::LeftButton, 2 * 0x24, 2 * 0x44);
        e.w->Actions().mnuEnemies->setChecked(true);
        Press(e.w->imgScreen, Qt::LeftButton, 2 * 0x24, 2 * 0x44);
        QCOMPARE(int(e.w->State.DragKind), int(TDragKind::Enemy));
        // Without Ctrl, a drag to (0x55, 0x33) places the enemy at (0x50, 0x32). With Ctrl it
        // lands exactly on the pointer. In both cases the position is taken from the pointer, not
        // offset from the point where it was grabbed.
        Move(e.w->imgScreen, Qt::LeftButton, 2 * 0x55, 2 * 0x33);
        QCOMPARE(int(enemy.X()), 0x50);
        QCOMPARE(int(enemy.Y()), 0x32);
        Move(e.w->imgScreen, Qt::LeftButton, 2 * 0x55, 2 * 0x33, Qt::ControlModifier);
        QCOMPARE(int(enemy.X()), 0x55);
        QCOMPARE(int(enemy.Y()), 0x33);
        Release(e.w->imgScreen, Qt::LeftButton, 2 * 0x55, 2 * 0x33);
        QCOMPARE(e.w->State.DragIndex, -1);
        // The snapped and unsnapped moves of one drag form a single undo step, and the release
        // clears DragIndex.
        QCOMPARE(e.w->UndoStack().count(), 1);
        QCOMPARE(e.w->Actions().actUndo->text(), QString("Undo Move Enemy"));

        // An enemy over a special object is hit first.
        TSpecObj& obj = e.doc().CurrentStage().SpecObjs->Items(0);  // (0x40, 0x50)
        // With the enemy set on top of the special object, a press there picks the enemy. Once the
        // enemy is moved away to x 0xC0, the same press picks the object.
        enemy.SetX(obj.X());
        enemy.SetY(obj.Y());
        Press(e.w->imgScreen, Qt::LeftButton, 2 * obj.X() + 4, 2 * obj.Y() + 4);
        QCOMPARE(int(e.w->State.DragKind), int(TDragKind::Enemy));
        Release(e.w->imgScreen, Qt::LeftButton, 2 * obj.X() + 4, 2 * obj.Y() + 4);
        enemy.SetX(0xC0);
        Press(e.w->imgScreen, Qt::LeftButton, 2 * obj.X() + 4, 2 * obj.Y() + 4);
        QCOMPARE(int(e.w->State.DragKind), int(TDragKind::SpecObj));
        Move(e.w->imgScreen, Qt::LeftButton, 2 * 0x71, 2 * 0x61);
        Release(e.w->imgScreen, Qt::LeftButton, 2 * 0x71, 2 * 0x61);
        // The object dragged to (0x71, 0x61) lands on (0x70, 0x60).
        QCOMPARE(int(obj.X()), 0x70);
        QCOMPARE(int(obj.Y()), 0x60);
        e.w->UndoStack().undo();
        QCOMPARE(int(e.doc().CurrentStage().SpecObjs->Items(0).X()), 0x40);

        // Hidden special objects cannot be picked either.
        const TSpecObj& restored = e.doc().CurrentStage().SpecObjs->Items(0);
        e.w->Actions().mnuSpecialObjects->setChecked(false);
        Press(e.w->imgScreen, Qt::LeftButton, 2 * restored.X() + 4, 2 * restored.Y() + 4);
        QCOMPARE(int(e.w->State.DragKind), int(TDragKind::None));
        Move(e.w->imgScreen, Qt::LeftButton, 2 * 0x91, 2 * 0x61);
        Release(e.w->imgScreen, Qt::LeftButton, 2 * 0x91, 2 * 0x61);
        QCOMPARE(int(restored.X()), 0x40);
        // Pushing a new step would drop the redo of the undone move, so canRedo shows that the
        // ignored drag pushed nothing.
        QVERIFY(e.w->UndoStack().canRedo());  // no new step replaced the undone one
    }

    void objectModeShowsWhatItEdits() {
        Editor e;
        // Entering object editing with nothing shown ticks both kinds, and says so.
        e.w->Actions().mnuSpecialObjects->setChecked(false);
        // ShowMask keeps enemies in bit 1 and special objects in bit 2. It starts at 2, with
        // special objects only, so clearing special objects gives 0 and showing both gives 3.
        QCOMPARE(int(e.w->ShowMask()), 0);
        e.w->Actions().actObjectEditingMode->trigger();
        QCOMPARE(int(e.w->ShowMask()), 3);
        QVERIFY(e.w->statusBar()->currentMessage().contains("now shown"));
        // Adding an enemy while enemies are hidden shows them, so the new one is seen.
        e.w->SetMapEditingMode();
        e.w->Actions().mnuEnemies->setChecked(false);
        e.w->Actions().actAddEnemy->trigger();
        QVERIFY(e.w->Actions().mnuEnemies->isChecked());
        // Delete and properties take only what is shown.
        e.w->SetObjectEditingMode();
        e.w->Actions().mnuEnemies->setChecked(false);
        const int before = e.doc().CurrentStage().Enemies->Count();
        // Ctrl with a right press deletes the object under the pointer. With enemies hidden,
        // nothing is deleted and no question is asked.
        Press(e.w->imgScreen, Qt::RightButton, 2 * 0x24, 2 * 0x44, Qt::ControlModifier);
        QCOMPARE(e.doc().CurrentStage().Enemies->Count(), before);
        QVERIFY(!e.prompt.texts.contains("Are you sure that you wish to delete this enemy?"));
    }

    void deletingAndAddingEnemies() {
        // The enemy total is set to 5, so the one enemy deleted below can be added back once
        // before the limit refuses the next.
        Editor e(StandardLevels(), 5);
        e.w->SetObjectEditingMode();
        e.w->Actions().mnuEnemies->setChecked(true);
        const int before = e.doc().CurrentStage().Enemies->Count();
        e.prompt.answers = {TAnswer::No};
        // The answer No keeps the enemy. The same press answered Yes deletes it and clears
        // DragIndex.
        Press(e.w->imgScreen, Qt::RightButton, 2 * 0x24, 2 * 0x44, Qt::ControlModifier);
        QCOMPARE(e.prompt.texts.last(), QString("Are you sure that you wish to delete this enemy?"));
        QCOMPARE(e.doc().CurrentStage().Enemies->Count(), before);
        e.prompt.answers = {TAnswer::Yes};
        Press(e.w->imgScreen, Qt::RightButton, 2 * 0x24, 2 * 0x44, Qt::ControlModifier);
        QCOMPARE(e.doc().CurrentStage().Enemies->Count(), before - 1);
        QCOMPARE(e.w->State.DragIndex, -1);

        e.w->SetMapEditingMode();
        e.w->Actions().actAddEnemy->trigger();  // back to 5 of 5
        QCOMPARE(e.doc().CurrentStage().Enemies->Count(), before);
        QCOMPARE(int(e.w->State.EditMode), int(TEditMode::Object));  // AutoObjMode is on by default
        e.w->Actions().actAddEnemy->trigger();
        QVERIFY(e.prompt.texts.last().startsWith("You have reached the maximum allowed amount of enemies in the ROM."));
        // The undo stack holds two steps, the delete and the add; the refused add pushes none.
        // Undoing both restores the count and puts the deleted enemy back first, at x 0x20.
        QCOMPARE(e.w->UndoStack().count(), 2);
        e.w->UndoStack().undo();
        e.w->UndoStack().undo();
        QCOMPARE(e.doc().CurrentStage().Enemies->Count(), before);
        QVERIFY(e.doc().CurrentStage().Enemies->Items(0).X() == 0x20);
    }

    void glitchedStagesRefuseEditing() {
        Editor e;
        // Shift+PageUp from the first stage of level 1 wraps to its last stage, index 1.
        e.Key(Qt::Key_PageUp, Qt::ShiftModifier);  // stage 2 of level 1 is glitched
        QCOMPARE(e.doc().StageIndex(), 1);
        const uint8_t before = e.rom().GetBlock(e.place(), 0, 0);
        e.w->State.LeftBlock = before ^ 1;
        // The click changes one bit of the block. The refusal message shows that it is refused,
        // and the block stays the same.
        e.Click(0, 0, Qt::LeftButton);
        QCOMPARE(e.prompt.texts.last(), QString("Quillborn currently does not have editing support for this stage."));
        QCOMPARE(e.rom().GetBlock(e.place(), 0, 0), before);
        // Its own MaxTiles ($20) sets the picker's range.
        QCOMPARE(e.w->scrTiles->maximum(), 0x20 - 5);
    }

    void pageKeysWrapAndTheWorldMapCycle() {
        Editor e;
        e.Key(Qt::Key_PageDown);
        QCOMPARE(e.doc().LevelIndex(), 1);  // the first wraps to the last
        e.Key(Qt::Key_PageUp);
        QCOMPARE(e.doc().LevelIndex(), 0);  // the last wraps to the first

        // Level 1 has a world map and two stages: stage 1 -> world -> stage 2 going down.
        e.Key(Qt::Key_PageDown, Qt::ShiftModifier);
        QVERIFY(e.w->WorldView);
        // The world map view is 512 pixels high, compared with 384 for a stage.
        QCOMPARE(e.w->imgScreen->height(), 512);
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 1 Screen: 00 Screen ID: 00"));
        QCOMPARE(e.doc().WorldScreen, 0);
        e.Key(Qt::Key_PageDown, Qt::ShiftModifier);
        QVERIFY(!e.w->WorldView);
        QCOMPARE(e.doc().StageIndex(), 1);
        QCOMPARE(e.w->imgScreen->height(), 384);
        e.Key(Qt::Key_PageUp, Qt::ShiftModifier);  // from the last stage up: the world map
        QVERIFY(e.w->WorldView);
        e.Key(Qt::Key_PageUp, Qt::ShiftModifier);  // and on to the first stage
        QVERIFY(!e.w->WorldView);
        QCOMPARE(e.doc().StageIndex(), 0);

        // World scroll bars pick world screens; presses there edit nothing.
        e.Key(Qt::Key_PageDown, Qt::ShiftModifier);
        // With both world scroll bars at 1, the world screen is 3. That fits two screens per world
        // row: 1 * 2 + 1.
        e.w->scrLevel->setValue(1);
        e.w->scrLevelV->setValue(1);
        QCOMPARE(e.doc().WorldScreen, 3);
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 1 Screen: 03 Screen ID: 03"));
        // A click on the world map paints nothing, so the ROM stays unmodified.
        e.Click(0, 0, Qt::LeftButton);
        QVERIFY(!e.rom().Modified());

        // Level 2 has no world map: the edges do nothing.
        e.Key(Qt::Key_PageUp);
        QVERIFY(!e.w->WorldView);
        e.Key(Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(e.doc().StageIndex(), 0);
        QVERIFY(!e.w->WorldView);
    }

    void undoAfterALevelChangeShowsTheEdit() {
        Editor e;
        // Scrolling the stage view to 2 moves to screen 2, which undo must return to.
        e.w->scrLevel->setValue(2);  // screen 2
        e.w->State.LeftBlock = 0x3C;
        e.Click(5, 3, Qt::LeftButton);
        e.Key(Qt::Key_PageUp);
        QCOMPARE(e.doc().LevelIndex(), 1);
        // Undoing the paint after moving to another level goes back to level 1, screen 2, and
        // shows that screen in the status panel.
        e.w->UndoStack().undo();
        QCOMPARE(e.doc().LevelIndex(), 0);
        QCOMPARE(e.doc().Screen(), 2);
        QVERIFY(e.rom().GetBlock(e.place(), 5, 3) != 0x3C);
        QCOMPARE(e.w->StatusPanels[1]->text(), QString("Level: 1-1 Screen: 02 Screen ID: 02"));
    }

    void closingAsksAndKeepsOnCancel() {
        Editor e;
        e.w->State.LeftBlock = 0x21;
        e.Click(0, 0, Qt::LeftButton);
        // The answer Cancel to the save question makes CloseROM return false and keeps the ROM and
        // its changes.
        e.prompt.answers = {TAnswer::Cancel};
        QVERIFY(!e.w->CloseROM(false));
        QVERIFY(e.w->Model());
        QCOMPARE(e.prompt.texts.last(), QString("This ROM has some changes. Do you wish to save?"));

        // Opening another ROM asks the same first; Cancel keeps the open one.
        e.prompt.answers = {TAnswer::Cancel};
        e.w->OpenROM(e.folder.Rom(), e.folder.DataFile(), false);
        QVERIFY(e.w->Model()->Modified());

        // The answer No closes without saving, so the file on disk still holds the original bytes
        // and the view is hidden again.
        e.prompt.answers = {TAnswer::No};
        QVERIFY(e.w->CloseROM(false));
        QVERIFY(!e.w->Model());
        QVERIFY(e.w->imgScreen->isHidden());
        TiNESImage onDisk(e.folder.Rom().toStdString());
        QCOMPARE(onDisk.Data(), e.folder.game.rom.bytes);

        // Yes saves, and a save that fails keeps the ROM open.
        e.w->OpenROM(e.folder.Rom(), e.folder.DataFile(), false);
        // LeftBlock is still 0x21 from the first paint, and cell (0, 0) is the first byte after
        // the room base. So the saved file must hold 0x21 at roomBase.
        e.Click(0, 0, Qt::LeftButton);
        e.prompt.answers = {TAnswer::Yes};
        QVERIFY(e.w->CloseROM(false));
        QCOMPARE(TiNESImage(e.folder.Rom().toStdString()).ReadByte(e.folder.game.levels[0].roomBase), uint8_t(0x21));
    }

    void errorsInEventHandlersAreReportedAndTheEditorGoesOn() {
        Editor e;
        // A level without stages cannot be selected: the key's handler fails, the report shows it.
        struct Thrower : QObject {
            bool event(QEvent* ev) override {
                if (ev->type() == QEvent::User) throw EditorError("Level 3 has no stages.");
                return QObject::event(ev);
            }
        } thrower;
        QEvent ev(QEvent::User);
        QApplication::sendEvent(&thrower, &ev);
        QCOMPARE(e.prompt.texts.last(), QString("Level 3 has no stages."));
        e.w->State.LeftBlock = 0x3F;
        e.Click(0, 0, Qt::LeftButton);  // and the editor goes on
        QVERIFY(e.rom().Modified());
    }

    void aSaveThatFailsOnClosingKeepsTheROMOpen() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        // The ROM sits in its own roms folder so that removing the folder later leaves no place to
        // save it.
        std::filesystem::create_directories(folder.dir.File("roms"));
        const QString rom = QString::fromStdString(folder.dir.Write("roms/game.nes", folder.game.rom.bytes));
        TfrmEditorMain w(folder.Folder());
        w.OpenROM(rom, folder.DataFile(), false);
        w.State.LeftBlock = 0x2A;
        // Pixel (10, 10) is Cell(0, 0), so this press and release paint cell (0, 0) and mark the
        // ROM modified.
        Press(w.imgScreen, Qt::LeftButton, 10, 10);
        Release(w.imgScreen, Qt::LeftButton, 10, 10);
        std::filesystem::remove_all(folder.dir.File("roms"));  // nowhere to save to
        prompt.answers = {TAnswer::Yes};
        // The answer Yes tries to save, the save fails, and CloseROM returns false with the ROM
        // still open and still modified.
        QVERIFY(!w.CloseROM(true));
        QVERIFY(w.Model());
        // The reason follows the message: here the folder that is gone.
        QCOMPARE(prompt.texts.last(), "ROM cannot be saved. Another program is probably using the file.\nThe file \"" + rom +
                                          "\" cannot be written. The folder '" + QString::fromStdString(folder.dir.File("roms")) +
                                          "' does not exist.");
        QVERIFY(w.Model()->Modified());
    }

    void viewMenuAndGridlines() {
        Editor e;
        // Triggering the Enemies item adds bit 1 to the mask, and the third sprite change item
        // sets EnemyView to 3.
        QCOMPARE(int(e.w->ShowMask()), 2);  // Enemies clear, Special Objects set at start
        e.w->findChild<QAction*>("mnuEnemies")->trigger();
        QCOMPARE(int(e.w->ShowMask()), 3);
        e.w->findChild<QAction*>("mnuSpriteChange3")->trigger();
        QCOMPARE(e.w->EnemyView, 3);
        const bool grid = e.w->Settings().ShowGridlines();
        // Toggling gridlines flips ShowGridlines and the item's check mark together. Gridlines(),
        // the stored default, stays true.
        e.w->Actions().actEnableGridlines->trigger();
        QCOMPARE(e.w->Settings().ShowGridlines(), !grid);
        QCOMPARE(e.w->Actions().actEnableGridlines->isChecked(), !grid);
        QCOMPARE(e.w->Settings().Gridlines(), true);  // the stored default is not touched
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget is built. qExec then runs every test
    // slot with it in place.
    TQuillbornApp app(argc, argv);  // with the general error report, as the editor runs
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
