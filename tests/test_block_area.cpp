// Areas of cells: reading across screens, the clipboard's text forms, and paste, clear, fill and
// replace planned before anything is written.
#include <gtest/gtest.h>

#include "model/block_area.h"
#include "support/fixtures.h"

namespace {

// Builds the fixture game, writes it to a temporary folder and opens it as the editor does, with
// objects loaded, so each test edits its own copy through rom.
struct Game {
    TTempDir dir;
    TTestGame game;
    std::unique_ptr<TROMData> rom;
    explicit Game(const std::vector<TLevelSpec>& levels = StandardLevels(), int totalEnemies = 100) : game(BuildTestGame(levels, totalEnemies)) {
        game.Write(dir);
        rom = std::make_unique<TROMData>(dir.File("game.nes"), game.IniPath(dir), dir.Path());
        rom->LoadObjects();
    }
    // The fixture's rooms: cell c of room r holds (7r + c) & $3F.
    static uint8_t Built(int room, int col, int row) { return static_cast<uint8_t>((room * 7 + 8 * row + col) & 0x3F); }
    // Each room takes 48 bytes: 6 rows of 8 cells stored row by row from the level's roomBase.
    // Cell(0, 1, 1, 2) is roomBase + 48 + 16 + 1.
    TOffset Cell(int level, int room, int col, int row) const { return game.levels[static_cast<size_t>(level)].roomBase + 48 * room + 8 * row + col; }
};

// One stage of the given width whose screens show the given rooms.
TLevelSpec Rooms(int width, std::vector<uint8_t> rooms) {
    // Height is the room count divided by width, so Rooms(2, {4, 4}) is a 2x1 stage whose two
    // screens both show room 4. The level holds this one stage only.
    TLevelSpec l;
    TStageSpec s;
    s.width = width;
    s.height = static_cast<int>(rooms.size()) / width;
    s.rooms = std::move(rooms);
    l.stages = {s};
    return l;
}

}  // namespace

// Screens are 8 cells wide and 6 high, numbered row by row. Locate(23, 11) is screen column 2,
// screen row 1, so it is screen 1 * 3 + 2 = 5 at cell (7, 5).
TEST(BlockArea, GridCellsMapToScreensAndRooms) {
    Game g;
    const TStageGrid grid(g.rom->Stage(0, 0));  // 3 x 2 screens
    EXPECT_EQ(grid.Columns(), 24);
    EXPECT_EQ(grid.Rows(), 12);
    EXPECT_EQ(grid.Locate(0, 0), (TCellRef{0, 0, 0}));
    EXPECT_EQ(grid.Locate(9, 2), (TCellRef{1, 1, 2}));
    EXPECT_EQ(grid.Locate(23, 11), (TCellRef{5, 7, 5}));
    // Screen 4 is column 1, row 1 of the 3-wide grid, so its corner is cell (8, 6).
    EXPECT_EQ(grid.ScreenLeft(4), 8);
    EXPECT_EQ(grid.ScreenTop(4), 6);
    EXPECT_EQ(CellOffset(*g.rom, 0, 0, 9, 2), g.Cell(0, 1, 1, 2));
    // Cell (17, 7) lies in screen 5 at (1, 1), and with the default rooms screen 5 shows room 5.
    EXPECT_EQ(CellBlock(*g.rom, 0, 0, 17, 7), Game::Built(5, 1, 1));
}

TEST(BlockArea, ReadAcrossScreenBordersWithTheObjectsInside) {
    Game g;
    // Columns 6..9 and rows 4..6: screens 0 and 1 above, 3 and 4 below.
    const TBlockArea area = ReadArea(*g.rom, 0, 0, {6, 4, 4, 3}, true);
    ASSERT_EQ(area.Width, 4);
    ASSERT_EQ(area.Height, 3);
    // Rows 4 and 5 are the last two rows of the top screens, and grid row 6 is row 0 of screens 3
    // and 4. Columns 8 and 9 are columns 0 and 1 of the next screen.
    const uint8_t expected[3][4] = {
        {Game::Built(0, 6, 4), Game::Built(0, 7, 4), Game::Built(1, 0, 4), Game::Built(1, 1, 4)},
        {Game::Built(0, 6, 5), Game::Built(0, 7, 5), Game::Built(1, 0, 5), Game::Built(1, 1, 5)},
        {Game::Built(3, 6, 0), Game::Built(3, 7, 0), Game::Built(4, 0, 0), Game::Built(4, 1, 0)},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(area.At(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(area.Source, BlockTableOf(*g.rom, 0, 0));

    // Enemy 0 of screen 0 lies at ($20, $40), outside; an area around it holds it, relative to its corner.
    EXPECT_TRUE(area.Enemies.empty());
    // Cells are 32 pixels each way, so an area at cell (1, 2) starts at pixel (32, 64), and the
    // enemy at ($20, $40) sits at its corner, (0, 0).
    const TBlockArea around = ReadArea(*g.rom, 0, 0, {1, 2, 2, 1}, true);
    ASSERT_EQ(around.Enemies.size(), 1u);
    EXPECT_EQ(around.Enemies[0], (TAreaEnemy{0x20 - 32, 0x40 - 64, 0x01}));
    // Object 1 of screen 1 at ($60, $20): grid pixel (256 + $60, $20).
    const TBlockArea object = ReadArea(*g.rom, 0, 0, {11, 1, 1, 1}, true);
    ASSERT_EQ(object.Objects.size(), 1u);
    EXPECT_EQ(object.Objects[0].Kind, 7);
    EXPECT_EQ(object.Objects[0].X, 256 + 0x60 - 11 * 32);
    // With the last argument false, no objects are gathered.
    EXPECT_TRUE(ReadArea(*g.rom, 0, 0, {11, 1, 1, 1}, false).Objects.empty());
    // Cut at the stage's edges.
    EXPECT_EQ(ReadArea(*g.rom, 0, 0, {22, 10, 5, 5}, false).Width, 2);
}

TEST(BlockArea, TextFormsRoundTripAndStrangeTextIsRefused) {
    Game g;
    const TBlockArea area = ReadArea(*g.rom, 0, 0, {6, 4, 4, 3}, true);
    // The first row is cells 6 to 9 of grid row 4. Built gives $26 and $27 in room 0 and $27 and
    // $28 in room 1, written as two hex digits, separated by spaces and ended by a newline.
    EXPECT_EQ(AreaToText(area).substr(0, 12), "26 27 27 28\n");
    const auto text = AreaFromText(AreaToText(area));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Blocks, area.Blocks);
    EXPECT_EQ(text->Width, 4);
    // The data form carries enemies and objects too: a whole stage read with them comes back
    // equal.
    const auto data = AreaFromData(AreaToData(ReadArea(*g.rom, 0, 0, {0, 0, 24, 12}, true)));
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, ReadArea(*g.rom, 0, 0, {0, 0, 24, 12}, true));

    struct Case {
        const char* text;
        int width, height;  // 0: refused
    };
    // Lines may end in CRLF, cells may carry a $ and be split by commas or tabs, blank lines are
    // skipped, and a single digit is a block. Ragged rows, non-hex digits, three-digit values,
    // empty text and words are refused.
    const Case cases[] = {
        {"1A 1B\r\n1C 1D\r\n", 2, 2}, {"$1A,$1B\n\n$1C\t1D", 2, 2}, {"a", 1, 1}, {"1A 1B\n1C\n", 0, 0},
        {"1A 1G", 0, 0},          {"123", 0, 0},                  {"", 0, 0},  {"hello world", 0, 0},
    };
    for (const Case& c : cases) {
        const auto a = AreaFromText(c.text);
        EXPECT_EQ(a.has_value(), c.width > 0) << c.text;
        if (a) {
            EXPECT_EQ(std::pair(a->Width, a->Height), std::pair(c.width, c.height)) << c.text;
        }
    }
    // The data form is refused for version 2, for a size that disagrees with the blocks given, for
    // an enemy field of 300, and for a missing blocks section.
    for (const char* bad : {"quillborn-area 2\nsize 1 1\nblocks\n00\n", "quillborn-area 1\nsize 2 1\nblocks\n00\n",
                            "quillborn-area 1\nsize 1 1\nenemy 1 2 300\nblocks\n00\n", "quillborn-area 1\nsize 1 1\n"})
        EXPECT_FALSE(AreaFromData(bad)) << bad;
}

TEST(BlockArea, PastePlansExactBytesAndSaysWhatElseChanges) {
    struct Case {
        const char* what;
        std::vector<TLevelSpec> levels;
        int x, y;
        std::vector<int> otherScreens, otherStages;
    };
    // A 2x2 area of blocks $30-$33.
    TBlockArea area{2, 2, {0x30, 0x31, 0x32, 0x33}, false, {}, {}, {}};
    // Pasting at (7, 5) spans columns 7 and 8 and rows 5 and 6, so the four cells fall in screens
    // 0, 1, 3 and 4. In the 2x1 stage both screens show room 4, so screen 1 is reported as
    // changing along with screen 0.
    const std::vector<Case> cases = {
        {"inside one room", StandardLevels(), 2, 1, {}, {}},
        {"across four screens", StandardLevels(), 7, 5, {}, {}},
        {"a room two screens show", {Rooms(2, {0x04, 0x04})}, 0, 0, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(c.levels);
        const TStageGrid grid(g.rom->Stage(0, 0));
        const TAreaPlan plan = PlanPaste(*g.rom, 0, 0, c.x, c.y, area);
        EXPECT_EQ(plan.Refusal, "");
        EXPECT_EQ(plan.Cells, (TCellRect{c.x, c.y, 2, 2}));
        ASSERT_EQ(plan.Bytes.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const int cx = c.x + i % 2, cy = c.y + i / 2;
            const TCellRef cell = grid.Locate(cx, cy);
            const TOffset at = g.Cell(0, g.rom->Stage(0, 0).GetRoom(cell.Screen), cell.Col, cell.Row);
            // Each planned pair is the offset in the room the screen shows, with its block. Each
            // pair is searched for anywhere in plan.Bytes, since their order is not checked.
            EXPECT_NE(std::find(plan.Bytes.begin(), plan.Bytes.end(), std::pair<TOffset, uint8_t>(at, area.Blocks[static_cast<size_t>(i)])),
                      plan.Bytes.end())
                << i;
        }
        EXPECT_EQ(plan.OtherScreens, c.otherScreens);
        EXPECT_EQ(plan.OtherStages, c.otherStages);
        const auto before = g.rom->Image().Data();
        ASSERT_TRUE(ApplyPlan(*g.rom, 0, 0, plan));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(CellBlock(*g.rom, 0, 0, c.x + i % 2, c.y + i / 2), area.Blocks[static_cast<size_t>(i)]);
        int changed = 0;
        // Exactly four bytes of the whole image differ, so applying the plan writes nothing
        // besides the cells.
        for (size_t i = 0; i < before.size(); ++i) changed += before[i] != g.rom->Image().Data()[i];
        EXPECT_EQ(changed, 4);
    }
    // Level 2: stages 1 and 3 both show room 1.
    Game g;
    const TAreaPlan shared = PlanPaste(*g.rom, 1, 2, 0, 0, area);
    // OtherStages holds zero-based indices, while SharedChangeText names stages from 1 as
    // level-stage. So stages 0 and 1 of level index 1 read 2-1 and 2-2.
    EXPECT_EQ(shared.OtherStages, (std::vector<int>{0, 1}));
    EXPECT_EQ(SharedChangeText(shared, 1), "The rooms changed are also shown on stages 2-1 and 2-2, which change with them.");
    // Cut at the stage's right edge: one column lands.
    EXPECT_EQ(PlanPaste(*g.rom, 0, 0, 23, 0, area).Bytes.size(), 2u);
}

TEST(BlockArea, CopyingWithinOneRoomReadsBeforeItWrites) {
    Game g;
    const TBlockArea area = ReadArea(*g.rom, 0, 0, {0, 0, 3, 1}, false);  // blocks 00 01 02
    // Source and target overlap. Copying cell by cell while reading the grid would give 00 00 00
    // 00, but the area was read first, so cells 1 to 3 get 00 01 02 and cell 0 keeps 00.
    ASSERT_TRUE(ApplyPlan(*g.rom, 0, 0, PlanPaste(*g.rom, 0, 0, 1, 0, area)));
    EXPECT_EQ(CellBlock(*g.rom, 0, 0, 0, 0), 0x00);
    EXPECT_EQ(CellBlock(*g.rom, 0, 0, 1, 0), 0x00);
    EXPECT_EQ(CellBlock(*g.rom, 0, 0, 2, 0), 0x01);
    EXPECT_EQ(CellBlock(*g.rom, 0, 0, 3, 0), 0x02);
}

TEST(BlockArea, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        int level, stage;
        TBlockArea area;
        int totalEnemies;
        const char* says;
    };
    const TBlockArea plain{1, 1, {0x10}, false, {}, {}, {}};
    const TBlockArea high{2, 1, {0x10, 0x41}, false, {}, {}, {}};
    const TBlockArea enemies{2, 1, {0x10, 0x11}, true, {{4, 4, 1}, {40, 4, 2}}, {{8, 8, 3, {}}}, {}};
    // Each refusal names its reason, and the test looks for a fragment of it. With a budget of 6,
    // the area's two enemies are too many.
    const std::vector<Case> cases = {
        {"a glitched stage", 0, 1, plain, 100, "does not have editing support"},
        {"a block past the picker's last", 0, 0, high, 100, "Block $41 lies past the last block of this stage's picker ($40)"},
        {"enemies past the budget", 0, 0, enemies, 6, "more than its 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(StandardLevels(), c.totalEnemies);
        const auto before = g.rom->Image().Data();
        const TObjectState objects = g.rom->CaptureObjects();
        const TAreaPlan plan = PlanPaste(*g.rom, c.level, c.stage, 0, 0, c.area);
        EXPECT_NE(plan.Refusal.find(c.says), std::string::npos) << plan.Refusal;
        EXPECT_FALSE(ApplyPlan(*g.rom, c.level, c.stage, plan));
        // A refused plan leaves the image bytes, the captured objects and the modified flag as
        // they were.
        EXPECT_EQ(g.rom->Image().Data(), before);
        EXPECT_EQ(g.rom->CaptureObjects(), objects);
        EXPECT_FALSE(g.rom->Modified());
    }
    // Within the budget the enemies land on their screens; special objects are never added.
    Game g(StandardLevels(), 7);
    // Enemies are placed from the paste column's pixel, 7 * 32 = 224. 224 + 4 = 228 stays on
    // screen 0, while 224 + 40 = 264 passes 256 and becomes x 8 on screen 1, the last TEnemy
    // argument.
    const TAreaPlan plan = PlanPaste(*g.rom, 0, 0, 7, 0, TBlockArea{2, 1, {0x10, 0x11}, true, {{4, 4, 1}, {40, 4, 2}}, {{8, 8, 3, {}}}, {}});
    ASSERT_EQ(plan.Refusal, "");
    ASSERT_EQ(plan.AddEnemies.size(), 2u);
    EXPECT_EQ(plan.AddEnemies[0], TEnemy(7 * 32 + 4, 4, 1, 0));
    EXPECT_EQ(plan.AddEnemies[1], TEnemy(7 * 32 + 40 - 256, 4, 2, 1));  // past the screen's edge: screen 1
    // The area's one special object is counted as dropped rather than added.
    EXPECT_EQ(plan.DroppedObjects, 1);
    ASSERT_TRUE(ApplyPlan(*g.rom, 0, 0, plan));
    EXPECT_EQ(g.rom->Stage(0, 0).Enemies->Count(), 6);
}

TEST(BlockArea, FillTakesTheConnectedCellsWithinItsLimit) {
    // Room 0 everywhere in a 2x1 stage: clear it to $01, then draw a wall of $02 down column 3.
    Game g({Rooms(2, {0x00, 0x01})});
    // Clearing the full 16x6 rectangle sets every cell of both screens to $01; the second clear
    // makes column 3 a wall of $02.
    ASSERT_TRUE(ApplyPlan(*g.rom, 0, 0, PlanClear(*g.rom, 0, 0, {0, 0, 16, 6}, 0x01)));
    ASSERT_TRUE(ApplyPlan(*g.rom, 0, 0, PlanClear(*g.rom, 0, 0, {3, 0, 1, 6}, 0x02)));
    struct Case {
        const char* what;
        int x, y;
        TCellRect within;
        int cells;  // how many cells hold $07 afterwards
    };
    // Left of the wall is columns 0 to 2, so 3 * 6 = 18 cells; right of it is columns 4 to 15, 12
    // * 6 = 72 cells across both screens. The selection holds 4 * 2 = 8 cells. The wall, holding
    // $02, fills only its own 6 cells, and a start outside the limit fills nothing.
    const Case cases[] = {
        {"left of the wall", 0, 0, {0, 0, 16, 6}, 18},
        {"right of the wall, across the screen border", 10, 2, {0, 0, 16, 6}, 12 * 6},
        {"within a selection", 7, 2, {6, 1, 4, 2}, 8},
        {"the wall itself", 3, 3, {0, 0, 16, 6}, 6},
        {"outside its limit", 0, 0, {6, 1, 4, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = g.rom->Image().Data();
        const TAreaPlan plan = PlanFill(*g.rom, 0, 0, c.x, c.y, 0x07, c.within);
        // When no cells are expected, the || stops before ApplyPlan, so that plan is never
        // applied.
        ASSERT_TRUE(c.cells == 0 || ApplyPlan(*g.rom, 0, 0, plan));
        int sevens = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 16; ++x) sevens += CellBlock(*g.rom, 0, 0, x, y) == 0x07;
        EXPECT_EQ(sevens, c.cells);
        // The plan holds one byte per filled cell.
        EXPECT_EQ(plan.Bytes.size(), static_cast<size_t>(c.cells));
        // Every image byte is written back, so each case starts from the cleared stage with its
        // wall.
        for (size_t i = 0; i < before.size(); ++i) g.rom->Image().WriteByte(static_cast<TOffset>(i), before[i]);
    }
    // Filling with the block already there changes nothing.
    EXPECT_FALSE(PlanFill(*g.rom, 0, 0, 0, 0, 0x01, {0, 0, 16, 6}).Changes());
}

TEST(BlockArea, ReplaceInASelectionAStageOrTheLevel) {
    Game g;
    // Level 2: stage 1 shows rooms 0 and 1, stage 3 room 1. Block $07 is cell 0 of room 1 and cell 7 of room 0.
    ASSERT_EQ(Game::Built(1, 0, 0), 0x07);
    ASSERT_EQ(Game::Built(0, 7, 0), 0x07);
    // The selection covers only screen 1, which shows room 1, so one byte changes. The level's
    // other two stages also show room 1 and are reported.
    const TAreaPlan selection = PlanReplace(*g.rom, 1, 0, TCellRect{8, 0, 8, 6}, false, 0x07, 0x3E);
    EXPECT_EQ(selection.Bytes, (std::vector<std::pair<TOffset, uint8_t>>{{g.Cell(1, 1, 0, 0), 0x3E}}));
    EXPECT_EQ(selection.OtherStages, (std::vector<int>{1, 2}));
    const TAreaPlan stage = PlanReplace(*g.rom, 1, 0, std::nullopt, false, 0x07, 0x3E);
    // Over the whole stage, both the $07 at cell 0 of room 1 and the one at cell 7 of room 0
    // change.
    EXPECT_EQ(stage.Bytes.size(), 2u);
    const TAreaPlan level = PlanReplace(*g.rom, 1, 0, std::nullopt, true, 0x07, 0x3E);
    EXPECT_EQ(level.Bytes.size(), 2u);  // the rooms all stages show, each byte once
    // With the whole level chosen, every stage is already covered, so none is reported as changing
    // besides.
    EXPECT_TRUE(level.OtherStages.empty());
    ASSERT_TRUE(ApplyPlan(*g.rom, 1, 0, level));
    EXPECT_EQ(CellBlock(*g.rom, 1, 2, 0, 0), 0x3E);
    // $41 lies past the picker's last block, $40, so this replace is refused.
    EXPECT_NE(PlanReplace(*g.rom, 0, 0, std::nullopt, false, 0x07, 0x41).Refusal, "");
}

TEST(BlockArea, EnemiesAndScreensInsideAnArea) {
    Game g;
    // Screen 2's enemies at ($80, $60) and ($90, $30): grid pixels (512 + ..).
    EXPECT_EQ(EnemiesInside(*g.rom, 0, 0, {16, 0, 8, 6}), (std::vector<int>{2, 1}));
    // Cell (20, 3) is column 4, row 3 of screen 2, covering pixels $80 to $9F across and $60 to
    // $7F down. That holds the enemy at ($80, $60) and not the one at ($90, $30).
    EXPECT_EQ(EnemiesInside(*g.rom, 0, 0, {20, 3, 1, 1}), (std::vector<int>{1}));
    Game shared({Rooms(3, {0x02, 0x05, 0x02})});
    // Screens 0 and 2 both show room 2, so an area on screen 0 reports screen 2. Screen 1 alone
    // shows room 5 and reports none.
    EXPECT_EQ(ScreensSharingRooms(*shared.rom, 0, 0, {0, 0, 2, 2}), (std::vector<int>{2}));
    EXPECT_TRUE(ScreensSharingRooms(*shared.rom, 0, 0, {8, 0, 2, 2}).empty());
    EXPECT_EQ(LastPickerBlock(*g.rom, 0, 0), 0x40);
    EXPECT_EQ(LastPickerBlock(*g.rom, 0, 1), 0x20);
}
