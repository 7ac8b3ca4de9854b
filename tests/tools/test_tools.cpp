// The gesture tools without a window: gestures in, bytes and undo steps out.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "tools/MapTool.h"
#include "tools/ObjectTool.h"
#include "tools/PickerTool.h"

namespace {

// Records what the tools ask of their window.
struct FakeHost {
    int viewRedraws = 0, pickerRedraws = 0, statusShown = 0;
    std::vector<int> broughtIntoPicker, enemyProperties, specObjProperties;
    std::vector<QString> refusals;
    bool allowDelete = true;
    int deleteQuestions = 0;
    uint8_t mask = 3;
    std::vector<TCellRect> changedCells;
    int selectionChanges = 0;
    QStringList said;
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

struct Bench {
    TTempDir dir;
    TTestGame game;
    std::unique_ptr<TDocument> doc;
    TEditorState state;
    FakeHost host;
    explicit Bench(const std::vector<TLevelSpec>& levels = StandardLevels()) : game(BuildTestGame(levels)) {
        game.Write(dir);
        auto rom = std::make_unique<TROMData>(dir.File("game.nes"), game.IniPath(dir), dir.Path());
        rom->LoadDefaultPalette();
        doc = std::make_unique<TDocument>(std::move(rom));
        doc->SetLevel(0);
    }
    TROMData& rom() { return doc->Model(); }
    uint8_t Cell(int col, int row) { return rom().GetBlock(doc->Place(), col, row); }
    std::vector<uint8_t> bytes() { return rom().Image().Data(); }
    QUndoStack& undo() { return doc->UndoStack(); }
};

TPointer At(int x, int y, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButtons held = {}) {
    return {button, held ? held : Qt::MouseButtons(button), mods, x, y};
}

}  // namespace

TEST(MapTool, GesturesPaintAndPickCells) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        int painted;  // the block now in cell (1, 2), or -1: the cell keeps its block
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.state.LeftBlock = 0x3C;
        b.state.MiddleBlock = 0x3D;
        const uint8_t under = b.Cell(1, 2);
        // The cell holds neither slot's block, so every paint and every pick changes something.
        ASSERT_NE(under, 0x3C);
        ASSERT_NE(under, 0x3D);
        const std::vector<uint8_t> before = b.bytes();
        TMapTool tool(*b.doc, b.state, b.host.host);
        tool.Press(At(40, 70, c.button, c.mods));
        tool.Release(At(40, 70, c.button, c.mods));
        EXPECT_EQ(b.Cell(1, 2), c.painted >= 0 ? c.painted : under);
        EXPECT_EQ(b.state.LeftBlock, c.left == -2 ? under : c.left);
        EXPECT_EQ(b.state.MiddleBlock, c.middle == -2 ? under : c.middle);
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
    uint8_t blocks[6][8];
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) blocks[row][col] = b.Cell(col, row);
    TMapTool tool(*b.doc, b.state, b.host.host);
    tool.Press(At(5, 5, Qt::LeftButton));
    for (auto [x, y] : {std::pair{40, 5}, {-1, 5}, {256, 5}, {100, 192}, {100, -1}, {255, 191}})
        tool.Move(At(x, y, Qt::NoButton, Qt::NoModifier, Qt::LeftButton));
    tool.Release(At(255, 191, Qt::LeftButton));
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 8; ++col) {
            const bool painted = (row == 0 && (col == 0 || col == 1)) || (row == 5 && col == 7);
            EXPECT_EQ(b.Cell(col, row), painted ? 0x33 : blocks[row][col]) << col << "," << row;
        }
    ASSERT_EQ(b.undo().count(), 1);
    b.undo().undo();
    EXPECT_EQ(b.bytes(), before);
    EXPECT_FALSE(b.rom().Modified());
}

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
        tool.Press(At(e.X() + 3, e.Y() + 3, Qt::LeftButton));
        EXPECT_EQ(b.state.DragKind, TDragKind::Enemy);
        tool.Move(At(0x30, 0x30, Qt::NoButton, c.mods, Qt::LeftButton));
        tool.Move(At(c.toX, c.toY, Qt::NoButton, c.mods, Qt::LeftButton));
        tool.Release(At(c.toX, c.toY, Qt::LeftButton));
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
        EXPECT_EQ(b.undo().count(), c.enemiesLeft == 4 ? 0 : 1);
        EXPECT_EQ(b.state.DragIndex, -1);
    }
}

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
    EXPECT_EQ(b.undo().count(), 0);

    // With a tile chosen: the clicked tile (column 2, row 1) of block $11 takes it.
    b.state.TSATile = 0x5C;
    const TOffset tsa = b.rom().TSAOf(0, 0);
    tool.Press(At(2 * 8 + 1, 32 + 8 + 1, Qt::LeftButton));
    EXPECT_EQ(b.rom().Image().ReadByte(tsa + 0x11 * 16 + 4 + 2), 0x5C);
    EXPECT_EQ(b.undo().undoText(), QString("Edit Block"));
    // The lower right quarter's two bits (6 and 7) go one round on.
    const TOffset attrAt = b.rom().AttrOf(0, 0) + 0x11;
    const uint8_t attr = b.rom().Image().ReadByte(attrAt);
    tool.Press(At(20, 32 + 20, Qt::RightButton));
    EXPECT_EQ(b.rom().Image().ReadByte(attrAt), (attr & 0x3F) | ((((attr >> 6) + 1) & 3) << 6));
    EXPECT_EQ(b.undo().undoText(), QString("Change Block Colours"));
    EXPECT_EQ(b.undo().count(), 2);
}

TEST(PickerTool, BlockEditsWithoutATableAreRefusedWithTheReason) {
    TLevelSpec level;
    level.tsa = TTSAForm::None;
    level.stages = {TStageSpec{}};
    Bench b({level});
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
