// The gesture tools without a window: gestures in, bytes and undo steps out.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "rom/Errors.h"
#include "tools/AreaEdits.h"
#include "tools/AreaTools.h"
#include "tools/MapTool.h"
#include "tools/ObjectTool.h"
#include "tools/PickerTool.h"

namespace {

// Records what the tools ask of their window.
struct FakeHost {
    // Counters bumped by the host's redraw and status callbacks, so a test can see what a gesture
    // asked the window to do without drawing anything.
    int viewRedraws = 0, pickerRedraws = 0, statusShown = 0;
    // The arguments the tools pass, in call order; RightButtonOpensPropertiesOrDeletes counts
    // enemyProperties to tell the properties gesture from the delete gesture.
    std::vector<int> broughtIntoPicker, enemyProperties, specObjProperties;
    // Reasons the tools give when they refuse an edit; the picker tests look in them for the name
    // of the missing table.
    std::vector<QString> refusals;
    // The answer the delete question returns; set to false, a Ctrl+right press asks but leaves all
    // four enemies in place.
    bool allowDelete = true;
    int deleteQuestions = 0;
    // Returned unchanged by the host's mask callback on each call.
    uint8_t mask = 3;
    // Each cell rectangle the tools report as changed, in grid coordinates; a painted cell gives
    // one 1x1 rectangle.
    std::vector<TCellRect> changedCells;
    int selectionChanges = 0;
    // Status texts in the order they are shown; the fill and paste tests compare them word for
    // word.
    QStringList said;
    // The lambdas capture this, so a copy of FakeHost would still record into the original object;
    // each Bench keeps its own FakeHost as a member. The first callback is the delete question: it
    // counts the question and answers with allowDelete.
    TToolHost host{[this] {
                       ++deleteQuestions;
                       return allowDelete;
                   },
                   [this] { ++viewRedraws; },
                   [this] { ++pickerRedraws; },
                   [this] { ++statusShown; },
                   [this](uint8_t block) { broughtIntoPicker.push_back(block); },
                   [this](int index) { enemyProperties.push_back(index); },
                   [this](int index) { specObjProperties.push_back(index); },
                   [this] { return mask; },
                   [this](const QString& why) { refusals.push_back(why); },
                   [this](const TCellRect& cells) { changedCells.push_back(cells); },
                   [this] { ++selectionChanges; },
                   [this](const QString& text) { said << text; }};
};

// A test game written to a temporary folder and opened as a document at level 0, with a fresh
// editor state and fake host; each test and each case builds its own, so no edit or undo step
// carries over between cases.
struct Bench {
    TTempDir dir;
    TTestGame game;
    std::unique_ptr<TDocument> doc;
    TEditorState state;
    FakeHost host;
    // Members are built in declaration order, so dir exists before the body writes the game into
    // it, and game exists before doc is opened on its files.
    explicit Bench(const std::vector<TLevelSpec>& levels = StandardLevels()) : game(BuildTestGame(levels)) {
        game.Write(dir);
        // Opens the game.nes that game.Write just put in dir, and loads the default palette before
        // the document takes ownership of the model.
        auto rom = std::make_unique<TROMData>(dir.File("game.nes"), game.IniPath(dir), dir.Path());
        rom->LoadDefaultPalette();
        doc = std::make_unique<TDocument>(std::move(rom));
        // The tools act on the document's current place, so level 0 is chosen before any tool is
        // made.
        doc->SetLevel(0);
    }
    TROMData& rom() { return doc->Model(); }
    // Reads a cell of the one-screen view, at the document's current level, stage and screen.
    uint8_t Cell(int col, int row) { return rom().GetBlock(doc->Place(), col, row); }
    std::vector<uint8_t> bytes() { return rom().Image().Data(); }
    QUndoStack& undo() { return doc->UndoStack(); }
};

// Field order is button, held buttons, modifiers, x, y. With no held buttons given, a press holds
// its own button; a drag move passes NoButton and holds LeftButton, as a real mouse move does.
TPointer At(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButtons held = {}) {
    return {button, held ? held : Qt::MouseButtons(button), mods, x, y};
}

}  // namespace

TEST(MapTool, GesturesPaintAndPickCells) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        // Block 0x3C is the Left slot and 0x3D the Middle slot, so painted names the slot that was
        // used.
        int painted;  // the block now in cell (1, 2), or -1: the cell keeps its block
        // -2 stands for the block that was under the cell: that slot picked it up.
        int left, middle;  // the slots after the press
    };
    const Case cases[] = {
        {"left paints Left", Qt::LeftButton, Qt::NoModifier, 0x3C, 0x3C, 0x3D},
        {"Shift+left paints Middle", Qt::LeftButton, Qt::ShiftModifier, 0x3D, 0x3C, 0x3D},
        {"middle paints Middle", Qt::MiddleButton, Qt::NoModifier, 0x3D, 0x3C, 0x3D},
        {"right picks into Left", Qt::RightButton, Qt::NoModifier, -1, -2, 0x3D},
        {"Shift+right picks into Middle", Qt::RightButton, Qt::ShiftModifier, -1, 0x3C, -2},
        {"Shift+middle picks into Middle", Qt::MiddleButton, Qt::ShiftModifier, -1, 0x3C, -2},
    };
    // A fresh Bench for each case, so one case's paint or pick cannot change the next case's
    // starting blocks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.state.LeftBlock = 0x3C;
        b.state.MiddleBlock = 0x3D;
        // Read before the tool exists, so the expectations below compare against the block that
        // was there before the gesture.
        const uint8_t under = b.Cell(1, 2);
        // The cell holds neither slot's block, so every paint and every pick changes something.
        ASSERT_NE(under, 0x3C);
        ASSERT_NE(under, 0x3D);
        const std::vector<uint8_t> before = b.bytes();
        TMapTool tool(*b.doc, b.state, b.host.host);
        // Cells are 32 pixels square: x 40 / 32 = column 1 and y 70 / 32 = row 2, which is cell
        // (1, 2).
        tool.Press(At(40, 70, c.button, c.mods));
        tool.Release(At(40, 70, c.button, c.mods));
        EXPECT_EQ(b.Cell(1, 2), c.painted >= 0 ? c.painted : under);
        EXPECT_EQ(b.state.LeftBlock, c.left == -2 ? under : c.left);
        EXPECT_EQ(b.state.MiddleBlock, c.middle == -2 ? under : c.middle);
        // Only a paint that changes the block pushes a step; picks change the slots, which are not
        // in the undo history.
        if (c.painted >= 0 && c.painted != under) {
            ASSERT_EQ(b.undo().count(), 1);
            EXPECT_EQ(b.undo().undoText(), QString("Paint Blocks"));
            b.undo().undo();
            EXPECT_EQ(b.bytes(), before);
        } else {
            EXPECT_EQ(b.undo().count(), 0);
            EXPECT_EQ(b.bytes(), before);
        }
    }
}

TEST(MapTool, ADragIsOneStepAndPointsOutsideThePicturePaintNothing) {
    Bench b;
    b.state.LeftBlock = 0x33;
    const std::vector<uint8_t> before = b.bytes();
    // One screen is 256x192 pixels of 32-pixel cells, which gives 8 columns and 6 rows.
    uint8_t blocks[6][8];
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) blocks[row][col] = b.Cell(col, row);
    TMapTool tool(*b.doc, b.state, b.host.host);
    tool.Press(At(5, 5, Qt::LeftButton));
    // The press at (5, 5) is cell (0, 0) and (40, 5) is cell (1, 0). The next four points lie
    // outside the 256x192 picture, and (255, 191) is cell (7, 5). Those three cells are the only
    // ones painted: nothing fills the gap between (1, 0) and (7, 5).
    for (auto [x, y] : {std::pair{40, 5}, {-1, 5}, {256, 5}, {100, 192}, {100, -1}, {255, 191}})
        tool.Move(At(x, y, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));
    tool.Release(At(255, 191, Qt::LeftButton));
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) {
            const bool painted = (row == 0 && (col == 0 || col == 1)) || (row == 5 && col == 7);
            EXPECT_EQ(b.Cell(col, row), painted ? 0x33 : blocks[row][col]) << col << "," << row;
        }
    // The whole drag, with its three painted cells, is one undo step.
    ASSERT_EQ(b.undo().count(), 1);
    b.undo().undo();
    EXPECT_EQ(b.bytes(), before);
    // Undoing the only step also brings back the unmodified mark.
    EXPECT_FALSE(b.rom().Modified());
}

// Without Ctrl, a drop at (0x67, 0x45) lands the enemy at (0x60, 0x44); with Ctrl it lands exactly
// at the pointer.
TEST(ObjectTool, DragsSnapAndAreOneStep) {
    struct Case {
        Qt::KeyboardModifiers mods;
        int toX, toY, wantX, wantY;
    };
    for (const Case& c : {Case{Qt::NoModifier, 0x67, 0x45, 0x60, 0x44}, Case{Qt::ControlModifier, 0x67, 0x45, 0x67, 0x45}}) {
        Bench b;
        const TObjectState before = b.rom().CaptureObjects();
        const TEnemy e = b.doc->CurrentStage().Enemies->Items(0);
        TObjectTool tool(*b.doc, b.state, b.host.host);
        // A press 3 pixels inside the enemy's point grabs that enemy, and the state records that
        // an enemy is being dragged.
        tool.Press(At(e.X() + 3, e.Y() + 3, Qt::LeftButton));
        EXPECT_EQ(b.state.DragKind, TDragKind::Enemy);
        // An intermediate move, so the check below shows that a drag through several points still
        // makes one step.
        tool.Move(At(0x30, 0x30, Qt::NoButton, c.mods, Qt::LeftButton));
        tool.Move(At(c.toX, c.toY, Qt::NoButton, c.mods, Qt::LeftButton));
        tool.Release(At(c.toX, c.toY, Qt::LeftButton));
        // Release ends the drag: DragIndex goes back to -1.
        EXPECT_EQ(b.state.DragIndex, -1);
        const TEnemy& moved = b.doc->CurrentStage().Enemies->Items(0);
        EXPECT_EQ(moved.X(), c.wantX);
        EXPECT_EQ(moved.Y(), c.wantY);
        ASSERT_EQ(b.undo().count(), 1);
        EXPECT_EQ(b.undo().undoText(), QString("Move Enemy"));
        b.undo().undo();
        EXPECT_TRUE(b.rom().CaptureObjects() == before);
    }
}

// Shift+right opens the enemy's properties. Ctrl+right deletes the enemy only when the host allows
// it. A right press with no modifier changes nothing. The stage starts with four enemies.
TEST(ObjectTool, RightButtonOpensPropertiesOrDeletes) {
    struct Case {
        Qt::KeyboardModifiers mods;
        bool allow;
        int enemiesLeft;
        size_t propertiesOpened;
    };
    for (const Case& c : {Case{Qt::ShiftModifier, true, 4, 1}, Case{Qt::ControlModifier, true, 3, 0}, Case{Qt::ControlModifier, false, 4, 0},
                          Case{Qt::NoModifier, true, 4, 0}}) {
        Bench b;
        b.host.allowDelete = c.allow;
        const TEnemy e = b.doc->CurrentStage().Enemies->Items(0);
        TObjectTool tool(*b.doc, b.state, b.host.host);
        tool.Press(At(e.X(), e.Y(), Qt::RightButton, c.mods));
        tool.Release(At(e.X(), e.Y(), Qt::RightButton, c.mods));
        EXPECT_EQ(b.doc->CurrentStage().Enemies->Count(), c.enemiesLeft);
        EXPECT_EQ(b.host.enemyProperties.size(), c.propertiesOpened);
        // A step is pushed only when an enemy was deleted; opening properties or refusing the
        // delete leaves no undo step.
        EXPECT_EQ(b.undo().count(), c.enemiesLeft == 4 ? 0 : 1);
        EXPECT_EQ(b.state.DragIndex, -1);
    }
}

// In the picker each 32-pixel row is one block counted from the first block: with the first block
// at 0x10, y = 2 * 32 + 4 is row 2, which is block 0x12. Shift+left chooses for the Middle slot,
// as the middle button does.
TEST(PickerTool, ChoosesBlocksOrEditsThemWhileATileIsChosen) {
    Bench b;
    TPickerTool tool(*b.doc, b.state, b.host.host);
    tool.SetFirst(0x10);
    tool.Press(At(5, 2 * 32 + 4, Qt::LeftButton));
    EXPECT_EQ(b.state.LeftBlock, 0x12);
    tool.Press(At(5, 3 * 32 + 4, Qt::MiddleButton));
    EXPECT_EQ(b.state.MiddleBlock, 0x13);
    tool.Press(At(5, 4 * 32 + 4, Qt::LeftButton, Qt::ShiftModifier));
    EXPECT_EQ(b.state.MiddleBlock, 0x14);
    // Choosing blocks pushes no step.
    EXPECT_EQ(b.undo().count(), 0);

    // With a tile chosen: the clicked tile (column 2, row 1) of block $11 takes it.
    b.state.TSATile = 0x5C;
    // Offset of the block table for level 0, stage 0.
    const TOffset tsa = b.rom().TSAOf(0, 0);
    // The point (17, 41) is in block 0x11 (row 1). Inside that block it is 8-pixel tile column 17
    // / 8 = 2, row (41 - 32) / 8 = 1. With 16 bytes per block and 4 per row, the tile's byte sits
    // at 0x11 * 16 + 4 + 2.
    tool.Press(At(2 * 8 + 1, 32 + 8 + 1, Qt::LeftButton));
    EXPECT_EQ(b.rom().Image().ReadByte(tsa + 0x11 * 16 + 4 + 2), 0x5C);
    EXPECT_EQ(b.undo().undoText(), QString("Edit Block"));
    // The lower right quarter's two bits (6 and 7) go one round on.
    const TOffset attrAt = b.rom().AttrOf(0, 0) + 0x11;
    const uint8_t attr = b.rom().Image().ReadByte(attrAt);
    // The point (20, 52) is 20 pixels into block 0x11 each way, which is its lower right quarter.
    // If bits 6 and 7 hold 3, they wrap to 0: 0xC5 becomes 0x05.
    tool.Press(At(20, 32 + 20, Qt::RightButton));
    EXPECT_EQ(b.rom().Image().ReadByte(attrAt), (attr & 0x3F) | ((((attr >> 6) + 1) & 3) << 6));
    EXPECT_EQ(b.undo().undoText(), QString("Change Block Colours"));
    EXPECT_EQ(b.undo().count(), 2);
}

// A level built without the tables: both the tile edit and the colour change are refused, each
// naming the table it lacks, and no byte or step changes.
TEST(PickerTool, BlockEditsWithoutATableAreRefusedWithTheReason) {
    TLevelSpec level;
    level.tsa = TTSAForm::None;
    level.stages = {TStageSpec{}};
    Bench b({level});
    // With a tile chosen, clicks edit blocks instead of choosing them, so both presses reach the
    // refusals.
    b.state.TSATile = 0x21;
    const std::vector<uint8_t> before = b.bytes();
    TPickerTool tool(*b.doc, b.state, b.host.host);
    tool.Press(At(5, 5, Qt::LeftButton));
    tool.Press(At(5, 5, Qt::RightButton));
    ASSERT_EQ(b.host.refusals.size(), 2u);
    EXPECT_TRUE(b.host.refusals[0].contains("no TSA table"));
    EXPECT_TRUE(b.host.refusals[1].contains("no attribute table"));
    EXPECT_EQ(b.bytes(), before);
    EXPECT_EQ(b.undo().count(), 0);
}

// ---------------------------------------------------------------- the whole stage and the area tools

namespace {

// A point of the whole-stage picture in the middle of grid cell (x, y).
TPointer Cell(int x, int y, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier,
              Qt::MouseButtons held = {}) {
    // Cell (9, 7) becomes the pixel (304, 240).
    return At(32 * x + 16, 32 * y + 16, button, mods, held);
}

// Reads through whole-stage grid coordinates at the document's current level and stage, unlike
// Bench::Cell, which reads one screen.
uint8_t GridBlock(Bench& b, int x, int y) { return CellBlock(b.rom(), b.doc->LevelIndex(), b.doc->StageIndex(), x, y); }

// Undo of every step gives the bytes back, and redo gives the edited bytes again.
void ExpectExactUndoRedo(Bench& b, const std::vector<uint8_t>& before) {
    // Taken before undoing, so the redone bytes can be compared with the edited ones.
    const std::vector<uint8_t> after = b.bytes();
    while (b.undo().canUndo()) b.undo().undo();
    EXPECT_EQ(b.bytes(), before);
    // Undoing every step must also bring back the unmodified mark.
    EXPECT_FALSE(b.rom().Modified());
    while (b.undo().canRedo()) b.undo().redo();
    EXPECT_EQ(b.bytes(), after);
}

}  // namespace

// Screens are 8 cells wide and 6 high, three to a row. Cell (9, 7) is in screen 1 * 3 + 1 = 4 at
// column 9 % 8 = 1, row 7 % 6 = 1. Cell (17, 7) is in screen 5 at the same column and row.
TEST(WholeStage, PaintingAndPickingReachEveryScreen) {
    Bench b;
    b.state.WholeStage = true;
    b.state.LeftBlock = 0x3C;
    const std::vector<uint8_t> before = b.bytes();
    TMapTool tool(*b.doc, b.state, b.host.host);
    // Grid cell (9, 7): screen 4 (the second row's middle), column 1, row 1 of its room.
    tool.Press(Cell(9, 7));
    tool.Move(Cell(17, 7, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));  // screen 5
    // x = 3 * 256 + 5 is past the third screen column, so nothing is painted and no rectangle is
    // reported.
    tool.Move(At(3 * 256 + 5, 5, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));  // past the stage: nothing
    tool.Release(Cell(17, 7));
    EXPECT_EQ(b.rom().GetBlock({0, 0, 4}, 1, 1), 0x3C);
    EXPECT_EQ(b.rom().GetBlock({0, 0, 5}, 1, 1), 0x3C);
    ASSERT_EQ(b.undo().count(), 1);
    EXPECT_EQ(b.host.changedCells, (std::vector<TCellRect>{{9, 7, 1, 1}, {17, 7, 1, 1}}));
    // Undo takes the user back to the screen the gesture began on.
    b.doc->SetScreen(0);
    TEditPlace shown{-1, -1, -1};
    QObject::connect(b.doc.get(), &TDocument::changed, [&](TChanges, const TEditPlace& where) { shown = where; });
    b.undo().undo();
    EXPECT_EQ(shown, (TEditPlace{0, 0, 4}));
    EXPECT_EQ(b.bytes(), before);
    // The right button picks from any screen.
    tool.Press(Cell(20, 10, Qt::RightButton));
    EXPECT_EQ(b.state.LeftBlock, b.rom().GetBlock({0, 0, 5}, 4, 4));
}

// The press at (0x24, 0x44) is 4 pixels inside the enemy. The drop at (256 + 0x48, 192 + 0x22) is
// in the second screen column and second screen row, which is screen 4 at local (0x48, 0x22).
TEST(WholeStage, ObjectsDragAcrossScreens) {
    Bench b;
    b.state.WholeStage = true;
    TObjectTool tool(*b.doc, b.state, b.host.host);
    // Enemy 0 at ($20, $40) on screen 0; dragged to screen 4 at ($48, $22).
    tool.Press(At(0x24, 0x44, Qt::LeftButton));
    ASSERT_EQ(b.state.DragKind, TDragKind::Enemy);
    tool.Move(At(256 + 0x48, 192 + 0x22, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));
    tool.Release(At(256 + 0x48, 192 + 0x22, Qt::LeftButton));
    const TEnemy& e = b.doc->CurrentStage().Enemies->Items(0);
    EXPECT_EQ(e.Screen, 4);
    EXPECT_EQ(e.X(), 0x48);
    EXPECT_EQ(e.Y(), 0x22);
    ASSERT_EQ(b.undo().count(), 1);
    b.undo().undo();
    EXPECT_EQ(b.doc->CurrentStage().Enemies->Items(0).Screen, 0);
}

TEST(SelectTool, DragsShiftExtendsCtrlAdds) {
    Bench b;
    b.state.WholeStage = true;
    TSelectTool tool(*b.doc, b.state, b.host.host);
    tool.Press(Cell(6, 4));
    // Columns 6 to 9 and rows 4 to 7 cross both a screen column border and a screen row border, so
    // the selection covers screens 0, 1, 3 and 4.
    tool.Move(Cell(9, 7, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));  // across four screens
    tool.Release(Cell(9, 7));
    EXPECT_EQ(b.state.Selection, (TCellRect{6, 4, 4, 4}));
    // The anchor is (6, 4), so Shift+click at (3, 2) gives columns 3 to 6 and rows 2 to 4: width
    // 4, height 3.
    tool.Press(Cell(3, 2, Qt::LeftButton, Qt::ShiftModifier));  // from the anchor (6, 4)
    EXPECT_EQ(b.state.Selection, (TCellRect{3, 2, 4, 3}));
    // The union of columns 3..6 and rows 2..4 with cell (20, 10) runs over columns 3..20 and rows
    // 2..10, which is 18 by 9.
    tool.Press(Cell(20, 10, Qt::LeftButton, Qt::ControlModifier));  // added: the rectangle holding both
    EXPECT_EQ(b.state.Selection, (TCellRect{3, 2, 18, 9}));
    tool.Press(Cell(1, 1));
    EXPECT_EQ(b.state.Selection, (TCellRect{1, 1, 1, 1}));
    EXPECT_EQ(b.undo().count(), 0);
    EXPECT_GE(b.host.selectionChanges, 4);
    // In the one-screen view the cells are the shown screen's.
    b.state.WholeStage = false;
    b.doc->SetScreen(4);
    // On screen 4 (second column, second row of screens), local cell (0, 0) is grid cell (8, 6).
    tool.Press(At(5, 5, Qt::LeftButton));
    EXPECT_EQ(b.state.Selection, (TCellRect{8, 6, 1, 1}));
}

// The clear makes cells x 1 to 3, y 1 to 2 into 0x3E. The fill from (2, 2) then spreads over equal
// neighbours only inside the selection starting at column 2, so column 1 keeps 0x3E and the
// reported change is {2, 1, 2, 2}.
TEST(FillTool, FillsWithinTheSelectionAsOneNamedStep) {
    Bench b;
    b.state.WholeStage = true;
    const std::vector<uint8_t> before = b.bytes();
    // Make a 3x2 patch of $3E in screen 0 first (a fill needs equal neighbours).
    ASSERT_TRUE(ApplyAreaEdit(*b.doc, "Delete Blocks", 0, 0, PlanClear(b.rom(), 0, 0, {1, 1, 3, 2}, 0x3E)).Done);
    b.state.LeftBlock = 0x3D;
    TFillTool tool(*b.doc, b.state, b.host.host);
    b.state.Selection = TCellRect{2, 1, 5, 5};
    tool.Press(Cell(2, 2));
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x) EXPECT_EQ(GridBlock(b, x, y), x == 1 ? 0x3E : 0x3D) << x << "," << y;
    // Two steps: the clear that set up the patch, then the fill.
    ASSERT_EQ(b.undo().count(), 2);
    EXPECT_EQ(b.undo().undoText(), QString("Fill"));
    EXPECT_EQ(b.host.changedCells.back(), (TCellRect{2, 1, 2, 2}));
    // A click outside the selection, or on a cell that holds the Left block already, changes nothing
    // and says why.
    const std::vector<uint8_t> filled = b.bytes();
    // Cell (1, 1) lies outside the selection, and (2, 2) now holds the Left block 0x3D; each click
    // gives one of the two messages below.
    tool.Press(Cell(1, 1));
    tool.Press(Cell(2, 2));
    EXPECT_EQ(b.bytes(), filled);
    EXPECT_EQ(b.undo().count(), 2);
    EXPECT_EQ(b.host.said, QStringList({"Fill works inside the selection: click inside it, or clear it with Escape.",
                                        "The cell already holds block $3D: pick another Left block to fill with."}));
    ExpectExactUndoRedo(b, before);
}

TEST(PasteTool, FloatsFollowsThePointerAndPlacesOnAClick) {
    struct Case {
        const char* what;
        int level, stage;   // where it is pasted
        int x, y;           // the cell clicked
        bool placed;
        const char* says;   // the refusal, or what else changed
    };
    const Case cases[] = {
        {"inside one room", 0, 0, 2, 1, true, ""},
        {"across screens", 0, 0, 7, 5, true, ""},
        {"onto a room two other stages show", 1, 2, 0, 0, true, "stages 2-1 and 2-2"},
        {"into another stage of another level", 1, 0, 9, 2, true, "stages 2-2 and 2-3"},
        {"onto a stage that cannot be edited", 0, 1, 0, 0, false, "does not have editing support"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.state.WholeStage = true;
        // Copied from level 1 stage 1: a 2x2 area across the border of screens 0 and 1.
        b.state.Floating = ReadArea(b.rom(), 0, 0, {7, 0, 2, 2}, false);
        const TBlockArea area = *b.state.Floating;
        // The level is switched only when it differs, and the stage is always set, so each case
        // pastes at its own place.
        if (c.level != 0) b.doc->SetLevel(c.level);
        b.doc->SetStage(c.stage);
        const std::vector<uint8_t> before = b.bytes();
        TPasteTool tool(*b.doc, b.state, b.host.host);
        // The floating area follows the pointer: its position is the cell under the move, here one
        // column right of where the click will be.
        tool.Move(Cell(c.x + 1, c.y, Qt::NoButton));
        EXPECT_EQ(std::pair(b.state.FloatX, b.state.FloatY), std::pair(c.x + 1, c.y));
        // Placement uses the pressed cell, not the last position shown while moving.
        tool.Press(Cell(c.x, c.y));
        if (!c.placed) {
            EXPECT_EQ(b.bytes(), before);
            EXPECT_EQ(b.undo().count(), 0);
            ASSERT_EQ(b.host.refusals.size(), 1u);
            EXPECT_TRUE(b.host.refusals[0].contains(c.says)) << b.host.refusals[0].toStdString();
            EXPECT_TRUE(b.state.Floating.has_value());  // still there to be placed elsewhere
            continue;
        }
        // i % 2 and i / 2 walk the 2x2 area row by row: i = 3 checks (c.x + 1, c.y + 1).
        for (int i = 0; i < 4; ++i) EXPECT_EQ(GridBlock(b, c.x + i % 2, c.y + i / 2), area.At(i % 2, i / 2)) << i;
        EXPECT_FALSE(b.state.Floating.has_value());
        // The placed area becomes the selection, and the floating area is gone.
        EXPECT_EQ(b.state.Selection, (TCellRect{c.x, c.y, 2, 2}));
        ASSERT_EQ(b.undo().count(), 1);
        EXPECT_EQ(b.undo().undoText(), QString("Paste Blocks"));
        // What the status bar says replaces the hint to click.
        ASSERT_EQ(b.host.said.size(), 1);
        // When the pasted room is shared, the message names the other stages that show it;
        // otherwise it reports the pasted size.
        if (*c.says)
            EXPECT_TRUE(b.host.said[0].contains(c.says)) << b.host.said[0].toStdString();
        else
            EXPECT_EQ(b.host.said[0], QString("Pasted 2x2 blocks."));
        ExpectExactUndoRedo(b, before);
    }
}

TEST(MapTool, AStampPaintsLikeABlockSnappedToCells) {
    Bench b;
    b.state.WholeStage = true;
    // A 2x1 stamp: 0x3A on the left, 0x3B on the right.
    b.state.Stamp = TBlockArea{2, 1, {0x3A, 0x3B}, false, {}, {}, {}};
    const std::vector<uint8_t> before = b.bytes();
    TMapTool tool(*b.doc, b.state, b.host.host);
    // x = 255 is the last pixel of cell (7, 0), so the stamp's right block lands in cell (8, 0) of
    // screen 1.
    tool.Press(At(32 * 7 + 31, 5, Qt::LeftButton));  // cell (7, 0): the stamp reaches into screen 1
    // Moving within the same cell paints nothing again, so only two placements are reported in
    // changedCells.
    tool.Move(Cell(7, 0, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));  // the same cell: painted once
    tool.Move(Cell(2, 3, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));
    tool.Release(Cell(2, 3));
    EXPECT_EQ(GridBlock(b, 7, 0), 0x3A);
    EXPECT_EQ(GridBlock(b, 8, 0), 0x3B);
    EXPECT_EQ(GridBlock(b, 2, 3), 0x3A);
    EXPECT_EQ(GridBlock(b, 3, 3), 0x3B);
    EXPECT_EQ(b.host.changedCells.size(), 2u);
    ASSERT_EQ(b.undo().count(), 1);
    EXPECT_EQ(b.undo().undoText(), QString("Paint Stamp"));
    // A right click picks a block, and the block is the brush again.
    tool.Press(Cell(0, 0, Qt::RightButton));
    EXPECT_FALSE(b.state.Stamp.has_value());
    ExpectExactUndoRedo(b, before);
}

TEST(AreaEdits, DeleteTakesTheEnemiesInsideAndAnExceptionRollsBackWhole) {
    Bench b;
    const std::vector<uint8_t> before = b.bytes();
    const TObjectState objects = b.rom().CaptureObjects();
    // Screen 2 holds enemies 1 and 2.
    const TCellRect screen2{16, 0, 8, 6};
    const TAreaPlan plan = PlanClear(b.rom(), 0, 0, screen2, 0x01);
    const TAreaOutcome done = ApplyAreaEdit(*b.doc, "Delete Blocks", 0, 0, plan, EnemiesInside(b.rom(), 0, 0, screen2));
    ASSERT_TRUE(done.Done);
    // Four enemies minus the two inside screen 2.
    EXPECT_EQ(b.doc->CurrentStage().Enemies->Count(), 2);
    b.undo().undo();
    EXPECT_EQ(b.bytes(), before);
    EXPECT_EQ(b.rom().CaptureObjects(), objects);

    // An exception part-way: the bytes already written go back and no step is pushed.
    const int steps = b.undo().count();
    // Enemy index 40 lies past the stage's enemies, so the edit throws; the checks below show the
    // bytes, the objects, the step count and the unmodified mark as before.
    EXPECT_THROW(ApplyAreaEdit(*b.doc, "Delete Blocks", 0, 0, plan, {40}), EditorError);
    EXPECT_EQ(b.bytes(), before);
    EXPECT_EQ(b.rom().CaptureObjects(), objects);
    EXPECT_EQ(b.undo().count(), steps);
    EXPECT_FALSE(b.rom().Modified());
}
