/*
 * Checks the ROM model and its renderer against a game the test fixtures build and write to a
 * temporary folder, which Game then opens as a TROMData. Tests read and edit stage cells, TSA
 * tiles, attributes, palettes, tiles and solidity tables, and check what the renderer draws and
 * which blocks its caches keep. The enemy tests save the ROM and reopen it, so packing and reading
 * back are checked byte for byte, including tables shared by several stages. Some tests edit
 * g.game's bytes or INI, write them again and reopen, so the ROM sees a layout the builder does
 * not make by itself.
 */
#include <gtest/gtest.h>

#include "model/classes_romdata.h"
#include "render/Renderer.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

namespace {

// Members are constructed in declaration order: the folder first, then the built game, then the
// ROM, which stays empty until the constructor writes the files and calls Reopen.
struct Game {
    TTempDir dir;
    TTestGame game;
    std::unique_ptr<TROMData> rom;
    // Defaults are the standard levels, a TotalEnemies of 100 and an enemy area of 0x800 bytes.
    // The tests lower the last two to reach the limits.
    explicit Game(const std::vector<TLevelSpec>& levels = StandardLevels(), int totalEnemies = 100, int enemyArea = 0x800)
        : game(BuildTestGame(levels, totalEnemies, enemyArea)) {
        game.Write(dir);
        Reopen();
    }
    // Opens the files as they are on disk now (after a save, the saved ROM).
    void Reopen() {
        // This replaces the previous TROMData. Any reference taken from *rom earlier refers to the
        // destroyed object afterwards, so tests reach the ROM through g.rom again after a reopen.
        rom = std::make_unique<TROMData>(dir.File("game.nes"), game.IniPath(dir), dir.Path());
        // The palette and the enemy and special-object lists are loaded on every reopen, so a
        // reopened ROM shows what the saved bytes hold.
        rom->LoadDefaultPalette();
        rom->LoadObjects();
    }
    TiNESImage& img() { return rom->Image(); }
};

// A level of one stage whose grid and enemies are given. Every other setting is TStageSpec's
// default.
TLevelSpec OneStage(int width, int height, std::vector<TEnemySpec> enemies) {
    TLevelSpec l;
    TStageSpec s;
    s.width = width;
    s.height = height;
    s.enemies = std::move(enemies);
    l.stages = {s};
    return l;
}

}  // namespace// ---------------------------------------------------------------- levels, stages and layout

TEST(Model, LevelsAndStagesByNumber) {
    Game g;
    // Stage(level, stage) and Stage(TScreenRef) both return references into Levels, not copies.
    EXPECT_EQ(&g.rom->Stage(0, 1), &g.rom->Levels[0].Stages[1]);
    EXPECT_EQ(&g.rom->Stage(TScreenRef{1, 2, 0}), &g.rom->Levels[1].Stages[2]);
    // A level or stage number past what the game has throws instead of returning.
    EXPECT_THROW(g.rom->Level(2), EditorError);
    EXPECT_THROW(g.rom->Stage(0, 5), EditorError);
    TRenderer renderer(*g.rom);
    // The block cache is one strip of 256 blocks of 32 by 32 pixels each: 256 * 32 = 8192 wide.
    EXPECT_EQ(renderer.BlockCache(0, 0).Width(), 8192);
    EXPECT_EQ(renderer.BlockCache(0, 0).Height(), 32);
}

TEST(Model, AnyCellOfAnyStageIsReadAndWrittenDirectly) {
    Game g;
    const TSideScrLevel& s = g.rom->Stage(0, 0);
    // The standard first stage is a grid of 3 by 2 screens, so screen 4 is the second screen of
    // its second row.
    EXPECT_EQ(s.Width(), 3);
    EXPECT_EQ(s.Height(), 2);
    EXPECT_EQ(s.GetRoom(4), 0x04);
    const TOffset base = g.game.levels[0].roomBase;
    EXPECT_EQ(g.rom->RoomBaseOf(g.rom->Level(0)), base);
    const TScreenRef at{0, 0, 4};
    // Rooms are 48 bytes, rows of 8 blocks, and a screen's room number picks the room. Cell (7, 5)
    // of room 4 is at 48 * 4 + 8 * 5 + 7 = 48 * 4 + 47 from the level's room base.
    EXPECT_EQ(g.rom->CellOffset(at, 7, 5), base + 48 * 4 + 47);
    EXPECT_EQ(g.rom->GetBlock(at, 7, 5), g.img().ReadByte(base + 48 * 4 + 47));
    TRenderer renderer(*g.rom);
    TBitmap32 screen(256, 192);
    renderer.DrawScreen(screen, at, {0, 0, 255});
    // Records which of the 256 blocks the cache marks as drawn, so the state before and after a
    // painted cell can be compared.
    auto drawnBlocks = [&] {
        std::vector<bool> drawn;
        for (int b = 0; b < 256; ++b) drawn.push_back(renderer.BlockDrawn(0, 0, b));
        return drawn;
    };
    const auto drawn = drawnBlocks();
    // SetBlock writes straight into the image byte of the cell and marks the ROM modified.
    ASSERT_TRUE(g.rom->SetBlock(at, 7, 5, 0x99));
    EXPECT_EQ(g.rom->GetBlock(at, 7, 5), 0x99);
    EXPECT_EQ(g.img().ReadByte(base + 48 * 4 + 47), 0x99);
    EXPECT_EQ(drawnBlocks(), drawn);  // a painted cell leaves the block pictures as they were
    EXPECT_TRUE(g.rom->Modified());
    // Another level's stage, with no selection in between.
    const TScreenRef other{1, 2, 0};
    // Another level has its own room base. Cell (3, 2) of the room shown on screen 0 is 8 * 2 + 3
    // into that room.
    const TOffset cell = g.rom->RoomBaseOf(g.rom->Level(1)) + 48 * g.rom->Stage(other).GetRoom(0) + 8 * 2 + 3;
    ASSERT_TRUE(g.rom->SetBlock(other, 3, 2, 0x5A));
    EXPECT_EQ(g.img().ReadByte(cell), 0x5A);
}

TEST(Model, TSAAndAttributeSourcesInOrderOfPrecedence) {
    Game g;
    const auto& L = g.game.levels;
    // Level pointer for stage 0, the stage's own pair for stage 1 (which wins over the level pointer).
    EXPECT_EQ(g.rom->TSAOf(g.rom->Levels[0], 0), L[0].tsa);
    EXPECT_EQ(g.rom->AttrOf(g.rom->Levels[0], 0), L[0].attr);
    EXPECT_EQ(g.rom->TSAOf(0, 1), L[0].stages[1].ownTSA);
    EXPECT_EQ(g.rom->AttrOf(0, 1), L[0].stages[1].ownAttr);
    // Per-stage table: stage 2 takes its pointer from the table's third entry.
    const TLevel& b = g.rom->Levels[1];
    // The level's Level5TSAStart property holds a table of two-byte pointers, one per stage, so
    // stage 2's pointer is at table + 4.
    const TOffset table = b.Properties.Find("Level5TSAStart")->Offset;
    EXPECT_EQ(g.rom->TSAOf(b, 2), g.img().ReadPointer(table + 4, 0xC010, 0x8000));
    // The stages get different tables, so the per-stage table is really used rather than its first
    // entry alone.
    EXPECT_NE(g.rom->TSAOf(b, 2), g.rom->TSAOf(b, 0));
    // Every table lies in bank 3.
    for (int s = 0; s < 3; ++s) {
        EXPECT_GE(g.rom->TSAOf(b, s), 0xC010);
        EXPECT_LT(g.rom->TSAOf(b, s), 0x10010);
    }
}

TEST(Model, SetTSATileAndCycleAttribute) {
    Game g;
    const TOffset tsa = g.rom->TSAOf(0, 1), attr = g.rom->AttrOf(0, 1);
    ASSERT_TRUE(g.rom->SetTSATile(0, 1, 5, 3, 0x7F, 2));
    // Block 5's sixteen TSA bytes start at 16 * 5 = 80. The tile at column 3 of row 2 is 4 * 2 + 3
    // = 11 further, at 80 + 8 + 3.
    EXPECT_EQ(g.img().ReadByte(tsa + 80 + 8 + 3), 0x7F);

    struct Case {
        int x, y;
        uint8_t after;
    };
    // The attribute byte holds one two-bit value per quadrant, at bits 2 * (y * 2 + x).
    // CycleAttribute adds one to the value, wrapping 3 to 0. From 0xE4 = 11 10 01 00: (1, 1) turns
    // 3 into 0, giving 0x24; (0, 0) turns 0 into 1, giving 0xE5; (1, 0) turns 1 into 2, giving
    // 0xE8; (0, 1) turns 2 into 3, giving 0xF4.
    for (const Case& c : {Case{1, 1, 0x24}, Case{0, 0, 0xE5}, Case{1, 0, 0xE8}, Case{0, 1, 0xF4}}) {
        // The byte is reset before each case so the four cycles do not add up.
        g.img().WriteByte(attr + 9, 0xE4);
        ASSERT_TRUE(g.rom->CycleAttribute(0, 1, 9, c.x, c.y));
        EXPECT_EQ(g.img().ReadByte(attr + 9), c.after) << c.x << "," << c.y;
    }
}

TEST(Model, TSAEditsAreRefusedWithoutASource) {
    TLevelSpec l = OneStage(1, 1, {});
    l.tsa = TTSAForm::None;
    Game g({l});
    // With no TSA source, the offset reported is 0.
    EXPECT_EQ(g.rom->TSAOf(0, 0), 0);
    EXPECT_FALSE(g.rom->SetTSATile(0, 0, 0, 0, 0x12, 0));
    EXPECT_FALSE(g.rom->CycleAttribute(0, 0, 0, 0, 0));
    EXPECT_FALSE(g.rom->Modified());
    // The image's first byte is unchanged, so nothing was written at the offset 0 the refused
    // edits would have used.
    EXPECT_EQ(g.img().ReadByte(0), 'N');
}

TEST(Model, RenderBlockUsesTSAAttributePatternsAndPalette) {
    Game g;
    TROMData& r = *g.rom;
    TRenderer renderer(r);
    const int n = 0x21;
    // A 32 by 32 block is 4 by 4 tiles. Tile numbers are read at TSA + 16 * n + 4 * ty + tx.
    renderer.RenderBlock(0, 0, n);
    const TOffset tsa = r.TSAOf(0, 0);
    const uint8_t a = g.img().ReadByte(r.AttrOf(0, 0) + n);
    const TPatternBuffer tiles = r.ReadPatternPage(r.Stage(0, 0).GetBGPatternTable());
    const TPaletteBuffer colours = r.StagePalette(0, 0);
    for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            const uint8_t t = g.img().ReadByte(tsa + 16 * n + 4 * ty + tx);
            // Each 2 by 2 group of tiles takes one two-bit sub-palette from the block's attribute
            // byte. For example, tile (3, 1) is in quadrant 1 and reads bits 3 and 2.
            const int q = (a >> (2 * ((ty / 2) * 2 + tx / 2))) & 3;
            TBitmap32 expect(8, 8);
            g.img().DrawTile(expect, tiles.data() + 16 * t, colours.data() + 4 * q, 0, 0);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(renderer.BlockCache(0, 0).Pixel(32 * n + 8 * tx + x, 8 * ty + y), expect.Pixel(x, y));
        }
}

TEST(Model, StageChangesClearTheBlockCacheOnlyForNewGraphics) {
    TLevelSpec l;
    // same has the same settings as a. otherPage changes only the background page, and
    // otherPalette changes only the palette number.
    TStageSpec a, same, otherPage, otherPalette;
    otherPage.bgPage = 0x0E;
    otherPalette.palette = 4;
    l.stages = {a, same, otherPage, otherPalette};
    Game g({l});
    TROMData& r = *g.rom;
    // Without this guarantee the stage-3 expectation of 0 would not show that colours matter.
    ASSERT_NE(r.StagePalette(0, 3), r.StagePalette(0, 0));
    TRenderer renderer(r);
    TBitmap32 strip(32, 6 * 32);
    // Stage s's picker from block 50 on, then how many of 50..55 stage t finds drawn.
    auto pickerDrawnAfter = [&](int s, int t) {
        // The strip is 32 wide and six blocks tall, so it draws blocks 50 to 55 of stage s.
        renderer.DrawTileStrip(strip, 0, s, 50);
        int n = 0;
        for (int b = 50; b <= 55; ++b) n += renderer.BlockDrawn(0, t, b);
        return n;
    };
    // What stage s drew is found drawn for stage t only when the two stages show the same page in
    // the same colours.
    EXPECT_EQ(pickerDrawnAfter(0, 0), 6);
    EXPECT_EQ(pickerDrawnAfter(0, 1), 6);  // same page and colours: kept
    EXPECT_EQ(pickerDrawnAfter(0, 2), 0);  // another background page
    EXPECT_EQ(pickerDrawnAfter(0, 3), 0);  // same page, other colours
    // Colours previewed for the stage are other colours too; ending the preview draws in the ROM's again.
    renderer.DrawTileStrip(strip, 0, 0, 50);
    TPaletteBuffer preview = r.StagePalette(0, 0);
    // Flipping bit 4 of one colour makes the preview differ from the ROM's palette.
    preview[1] ^= 0x10;
    renderer.SetPalettePreview(preview);
    EXPECT_EQ(renderer.StageColours(0, 0), preview);
    // Setting a preview drops the blocks drawn in the old colours.
    EXPECT_FALSE(renderer.BlockDrawn(0, 0, 50));
    renderer.SetPalettePreview(std::nullopt);
    EXPECT_EQ(renderer.StageColours(0, 0), r.StagePalette(0, 0));
}

TEST(Model, StagesWithTheirOwnTSANeverShowAnotherStagesBlocks) {
    // Level 2 of the standard game: per-stage TSA tables, stages 1 and 2 on the same page and palette.
    Game g;
    TROMData& r = *g.rom;
    TRenderer renderer(r);
    TBitmap32 strip(32, 256 * 32);
    // Draws all 256 blocks of level 2's first stage.
    renderer.DrawTileStrip(strip, 1, 0, 0, 256);
    // Every block the cache claims as drawn for stage 2 must be the block of stage 2's own tables.
    TRenderer fresh(r);
    int drawn = 0;
    for (int n = 0; n < 256; ++n) {
        if (!renderer.BlockDrawn(1, 1, n)) continue;
        ++drawn;
        fresh.RenderBlock(1, 1, n);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(renderer.BlockCache(1, 1).Pixel(32 * n + x, y), fresh.BlockCache(1, 1).Pixel(32 * n + x, y)) << "block " << n;
    }
    // Drawing stage 1 marks no block as drawn for stage 2, whose TSA table is its own, so the loop
    // above compares nothing here.
    EXPECT_EQ(drawn, 0);
}

// ---------------------------------------------------------------- world map

TEST(Model, WorldMap) {
    Game g;
    TLevel& level = g.rom->Level(0);
    ASSERT_TRUE(level.HasWorldMap());
    EXPECT_EQ(level.WorldWidth(), 2);
    EXPECT_EQ(level.WorldHeight(), 2);
    EXPECT_EQ(level.WorldScrollData, g.game.levels[0].worldScroll);
    TRenderer renderer(*g.rom);
    // The world map's block cache holds 256 blocks of 32 pixels side by side, like a stage's.
    EXPECT_EQ(renderer.WorldBlockCache(0).Width(), 8192);
    // Palette number 2, pattern page 3 (bytes set by the builder).
    const TOffset d = g.rom->PaletteRecord(2);
    // A palette record stores three colours for each of four sub-palettes, 12 bytes in all. Colour
    // 0 of every sub-palette is 0F and is not stored.
    const TPaletteBuffer expectPal = {0x0F, g.img().ReadByte(d), g.img().ReadByte(d + 1), g.img().ReadByte(d + 2),
                                      0x0F, g.img().ReadByte(d + 3), g.img().ReadByte(d + 4), g.img().ReadByte(d + 5),
                                      0x0F, g.img().ReadByte(d + 6), g.img().ReadByte(d + 7), g.img().ReadByte(d + 8),
                                      0x0F, g.img().ReadByte(d + 9), g.img().ReadByte(d + 10), g.img().ReadByte(d + 11)};
    EXPECT_EQ(level.WorldPaletteNumber(), 2);
    EXPECT_EQ(g.rom->ReadPalette(level.WorldPaletteNumber()), expectPal);
    EXPECT_EQ(level.WorldPatternPage(), 3);

    // A world screen holds 64 bytes, an 8 by 8 grid of blocks. Block (7, 7) of screen 3 is at 64 *
    // 3 + 8 * 7 + 7 = 64 * 3 + 63.
    EXPECT_EQ(level.GetWorldBlock(3, 7, 7), g.img().ReadByte(g.game.levels[0].worldBase + 64 * 3 + 63));
    TBitmap32 screenA(256, 256), screenB(256, 256), other(256, 256);
    renderer.DrawWorldScreen(screenA, 0, 0);
    // Drawing screen 3 between the two draws of screen 0 must not change what screen 0 looks like.
    renderer.DrawWorldScreen(other, 0, 3);
    renderer.DrawWorldScreen(screenB, 0, 0);
    EXPECT_EQ(screenA, screenB);
    // The first world block drawn from tile 0 of page 3 in sub-palette (attribute) colours.
    const uint8_t shown = level.GetWorldBlock(0, 0, 0);
    EXPECT_TRUE(renderer.WorldBlockDrawn(0, shown));
    const TPatternBuffer page3 = g.rom->ReadPatternPage(3);
    // The world block's top-left tile is the first of its 16 TSA bytes. Its sub-palette is in the
    // low two bits of the block's attribute byte.
    const uint8_t tile = g.img().ReadByte(level.WorldTSA() + 16 * shown);
    const int q = g.img().ReadByte(level.WorldAttr() + shown) & 3;
    TBitmap32 expect(8, 8);
    g.img().DrawTile(expect, page3.data() + 16 * tile, expectPal.data() + 4 * q, 0, 0);
    // Only the top-left 8 by 8 tile of the screen is compared.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(screenA.Pixel(x, y), expect.Pixel(x, y));
    // Another level's world map forgets these blocks.
    EXPECT_FALSE(renderer.WorldBlockDrawn(1, shown));
}



// ---------------------------------------------------------------- enemies and special objects

TEST(Enemies, LoadedFromEveryStage) {
    Game g;
    const TEnemyList& e = *g.rom->Levels[0].Stages[0].Enemies;
    ASSERT_EQ(e.Count(), 4);
    EXPECT_EQ(e[0].Screen, 0);
    EXPECT_EQ(e[1].Screen, 2);
    EXPECT_EQ(e[1].X(), 0x80);
    EXPECT_EQ(e[1].Y(), 0x60);
    // The same flags byte gives the type slot and the bit checked next.
    EXPECT_EQ(e[1].Flags, 0x82);
    EXPECT_EQ(e[1].TypeSlot(), 2);
    EXPECT_TRUE(e[1].UnknownBit1());
    EXPECT_EQ(g.rom->Levels[1].Stages[0].Enemies->Count(), 1);
    // The 4 enemies here and level 2's first stage's 1 make the 5 EnemyCount reports.
    EXPECT_EQ(g.rom->EnemyCount(), 5);
}

// The packed form is a table of two-byte pointers, one per screen, followed by the screens' lists.
// Each enemy takes 3 bytes (x, y + 16, flags) and each list ends with FF. All empty screens point
// at one shared FF. The first case has width 2, so the table is 4 bytes. Screen 0 points at the FF
// at offset 4, and screen 1 points at offset 5: 40, 30 (0x20 + 16), 82, FF.
TEST(Enemies, PackingMatchesTheGameLayoutByteForByte) {
    struct Case {
        const char* name;
        int width;
        std::vector<TEnemySpec> enemies;
        std::vector<uint8_t> expected;  // the bytes from StartEnemyData; pointer bytes checked separately
        std::vector<int> screenTargets;  // offset of each screen's list from the start
    };
    const std::vector<Case> cases = {
        {"one enemy on screen 1 of 2", 2, {{1, 0x40, 0x20, 0x82}}, {0xFF, 0x40, 0x30, 0x82, 0xFF}, {4, 5}},
        {"three empty screens", 3, {}, {0xFF}, {6, 6, 6}},
        {"screens 0 and 1 empty", 3, {{2, 0x10, 0x00, 0x01}}, {0xFF, 0x10, 0x10, 0x01, 0xFF}, {6, 6, 7}},
        {"y limits", 1, {{0, 1, -16, 0}, {0, 2, 239, 0}}, {0x01, 0x00, 0x00, 0x02, 0xFF, 0x00, 0xFF}, {2}},
    };
    for (const auto& c : cases) {
        Game g({OneStage(c.width, 1, c.enemies)});
        const TOffset p = g.rom->StartEnemyData;
        // The offsets below are checked on the saved image, after packing has written the table at
        // StartEnemyData.
        ASSERT_TRUE(g.rom->SaveROM()) << g.rom->SaveError();
        const TOffset table = p;
        EXPECT_EQ(g.img().ReadPointer(g.rom->Stage(0, 0).EnemyPointer, 0, 0x8000), table) << c.name;
        for (size_t k = 0; k < c.screenTargets.size(); ++k)
            EXPECT_EQ(g.img().ReadPointer(table + 2 * static_cast<TOffset>(k), 0, 0x8000), p + c.screenTargets[k]) << c.name << " screen " << k;
        // The lists follow the 2 * width bytes of the screen table.
        const TOffset lists = p + 2 * c.width;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(g.img().ReadByte(lists + static_cast<TOffset>(i)), c.expected[i]) << c.name << " byte " << i;
        // The packed size counts the table and the lists: for the first case, 4 + 5 = 9.
        EXPECT_EQ(g.rom->PackedEnemySize(), 2 * c.width + static_cast<long long>(c.expected.size())) << c.name;

        // Read back, the enemies are the same.
        auto before = g.rom->CaptureObjects();
        g.Reopen();
        EXPECT_EQ(g.rom->CaptureObjects(), before) << c.name;
    }
}

TEST(Enemies, StagesFollowEachOtherAndScreensPastTheGridAreDropped) {
    TLevelSpec l = OneStage(2, 1, {{1, 0x40, 0x20, 0x82}});
    l.stages.push_back(l.stages[0]);
    Game g({l});
    // Screen 7 is past the two screens of this stage, so packing drops this enemy.
    g.rom->Stage(0, 0).Enemies->Emplace(1, 1, 0, 7);  // screen 7 of a two-screen stage
    ASSERT_TRUE(g.rom->SaveROM());
    const TOffset p = g.rom->StartEnemyData;
    // The first stage packs to 9 bytes (a 4-byte table, one FF, then one enemy and its FF), so the
    // second stage's table starts at p + 9. The dropped enemy took no bytes.
    EXPECT_EQ(g.img().ReadPointer(g.rom->Levels[0].Stages[1].EnemyPointer, 0, 0x8000), p + 9);
    g.Reopen();
    EXPECT_EQ(g.rom->Levels[0].Stages[0].Enemies->Count(), 1);
}

TEST(Enemies, SaveRefusesWhenTheEnemiesPassTheEnd) {
    // Two screens, one enemy: 4 + 1 + 4 = 9 bytes; an area of 10 holds one more enemy but not two.
    Game g({OneStage(2, 1, {{1, 0x40, 0x20, 0x82}})}, 100, 10);
    // The image is snapshotted before the failed save, to show that a refused save writes nothing
    // to the image or the file.
    const auto bytesBefore = g.img().Data();
    ASSERT_TRUE(g.rom->AddEnemy({0, 0, 1}));
    ASSERT_TRUE(g.rom->AddEnemy({0, 0, 1}));
    const std::string file = g.rom->ROMFileName();
    const auto fileBefore = ReadFileBytes(file);
    EXPECT_FALSE(g.rom->SaveROM());
    // 9 + 3 + 3 = 15 bytes in an area of 10 is 5 too many.
    EXPECT_NE(g.rom->SaveError().find("5 bytes too many"), std::string::npos) << g.rom->SaveError();
    EXPECT_EQ(g.img().Data(), bytesBefore);
    EXPECT_EQ(ReadFileBytes(file), fileBefore);
    // The edits are still unsaved, so the ROM stays modified.
    EXPECT_TRUE(g.rom->Modified());
    // The two added enemies are at indices 1 and 2. Deleting 2 first keeps index 1 pointing at the
    // other added one.
    g.rom->DeleteEnemy(0, 0, 2);
    g.rom->DeleteEnemy(0, 0, 1);
    EXPECT_TRUE(g.rom->SaveROM()) << g.rom->SaveError();
}

TEST(Enemies, AddedOnTheirScreenAndSaved) {
    Game g;
    // A new enemy is appended to the stage's list on the given screen, at (0, 0) with flags 0x80.
    ASSERT_TRUE(g.rom->AddEnemy({0, 0, 2}));
    const TEnemy& added = g.rom->Stage(0, 0).Enemies->Last();
    EXPECT_EQ(added.X(), 0);
    EXPECT_EQ(added.Y(), 0);
    EXPECT_EQ(added.Flags, 0x80);
    EXPECT_EQ(added.Screen, 2);
    EXPECT_TRUE(g.rom->Modified());
    EXPECT_EQ(g.rom->Stage(0, 0).Enemies->Count(), 5);
    ASSERT_TRUE(g.rom->SaveROM());
    g.Reopen();
    EXPECT_EQ(g.rom->Stage(0, 0).Enemies->Count(), 5);
    EXPECT_EQ(g.rom->EnemyCount(), 6);
}

TEST(Enemies, BudgetHitTestsAndDeletion) {
    // A TotalEnemies of 6 against the standard game's 5 leaves room for exactly one more.
    Game g(StandardLevels(), 6);
    const TScreenRef first{0, 0, 0}, third{0, 0, 2};
    EXPECT_TRUE(g.rom->AddEnemy(first));  // 5 -> 6
    EXPECT_FALSE(g.rom->AddEnemy(first));
    EXPECT_EQ(g.rom->EnemyCount(), 6);

    TEnemyList& list = *g.rom->Stage(first).Enemies;
    list[0].SetX(0x40);
    list[0].SetY(0x20);
    // With the enemy at (0x40, 0x20), the hit area includes (0x50, 0x30) and the enemy's own
    // corner, but not x 0x51.
    EXPECT_EQ(g.rom->EnemyAt(first, 0x50, 0x30), 0);
    EXPECT_EQ(g.rom->EnemyAt(first, 0x40, 0x20), 0);
    EXPECT_EQ(g.rom->EnemyAt(first, 0x51, 0x30), -1);
    EXPECT_EQ(g.rom->EnemyAt(first, 0x80, 0x60), -1);  // on screen 2, not this one
    EXPECT_EQ(g.rom->EnemyAt(third, 0x80, 0x60), 1);
    g.rom->DeleteEnemy(0, 0, 1);
    EXPECT_EQ(g.rom->EnemyAt(third, 0x80, 0x60), -1);
    // An index past the list throws rather than deleting nothing.
    EXPECT_THROW(g.rom->DeleteEnemy(0, 0, 40), EditorError);

    list[0].SetX(255);
    // SetX clamps to 0..254.
    EXPECT_EQ(list[0].X(), 254);  // 255 would end the screen's list
    list[0].SetX(-3);
    EXPECT_EQ(list[0].X(), 0);
}

TEST(SpecialObjects, ReadWrittenInPlaceAndShared) {
    Game g;
    TSpecObjList& objs = *g.rom->Stage(0, 0).SpecObjs;
    ASSERT_EQ(objs.Count(), 2);
    EXPECT_EQ(objs[1].Kind, 7);
    EXPECT_EQ(objs[1].Y(), 0x20);
    EXPECT_EQ(objs[1].Extra[3], 8);
    EXPECT_EQ(g.rom->SpecObjAt({0, 0, 0}, 0x41, 0x51), 0);
    objs[0].SetY(300);
    // SetY clamps to -16..239.
    EXPECT_EQ(objs[0].Y(), 239);
    objs[0].SetX(0x33);
    objs[0].SetY(-16);
    ASSERT_TRUE(g.rom->SaveROM());
    const TOffset list = g.game.levels[0].stages[0].specObjList;
    // In the saved list the first object's x is at +2 and its y at +3. y is stored plus 16, so -16
    // is written as 00. The byte at +16 still ends the list.
    EXPECT_EQ(g.img().ReadByte(list + 2), 0x33);
    EXPECT_EQ(g.img().ReadByte(list + 3), 0x00);
    EXPECT_EQ(g.img().ReadByte(list + 16), 0xFF);

    // Two stages pointing at one list share it, so neither copy overwrites the other's edit.
    Game h;
    // Stage 2's special-object pointer is changed to name stage 1's list. The files are rewritten
    // and reopened so the ROM reads both stages from it.
    h.game.rom.Pointer(h.game.levels[0].stages[1].specObjPointer, h.game.levels[0].stages[0].specObjList, 0x8000);
    h.game.Write(h.dir);
    h.Reopen();
    // Both stages hold one and the same list object, not two equal copies.
    EXPECT_EQ(h.rom->Levels[0].Stages[0].SpecObjs, h.rom->Levels[0].Stages[1].SpecObjs);
    h.rom->Levels[0].Stages[0].SpecObjs->Items(0).Kind = 0x42;
    ASSERT_TRUE(h.rom->SaveROM());
    EXPECT_EQ(h.img().ReadByte(h.game.levels[0].stages[0].specObjList + 1), 0x42);
}

TEST(Enemies, LevelsWithOneEnemyPointerShareTheirTables) {
    // Level 2 names level 1's LevelEnemyDataPointer: stage 1 of each reads the same screen table.
    TLevelSpec a = OneStage(3, 1, {{0, 0x20, 0x40, 0x01}, {2, 0x80, 0x60, 0x82}});
    TLevelSpec b = OneStage(2, 1, {{1, 0x50, 0x50, 0x03}});
    // A game with level a alone, to compare the packed size with.
    const Game alone({a});
    Game g({a, b});
    // Copying Level0's LevelDataPointer string makes both levels' first stages read one screen
    // table.
    g.game.ini.WriteString("Level1", "LevelEnemyDataPointer", g.game.ini.ReadString("Level0", "LevelEnemyDataPointer", ""));
    g.game.Write(g.dir);
    g.Reopen();
    TSideScrLevel& first = g.rom->Levels[0].Stages[0];
    TSideScrLevel& second = g.rom->Levels[1].Stages[0];
    ASSERT_EQ(first.Enemies, second.Enemies);
    // Read over the most screens of the stages that share it; counted and packed once.
    ASSERT_EQ(first.Enemies->Count(), 2);
    EXPECT_EQ(first.Enemies->Items(1).Screen, 2);
    EXPECT_EQ(g.rom->EnemyCount(), 2);
    // The shared table is packed only once, so the two levels pack to what level a packs to alone.
    EXPECT_EQ(g.rom->PackedEnemySize(), alone.rom->PackedEnemySize());

    // An enemy moved in the second level is what the first one shows, and what is saved.
    g.rom->Stage(1, 0).Enemies->Items(0).SetX(0x66);
    // An edit through the second level shows in the first, because both refer to one list.
    EXPECT_EQ(first.Enemies->Items(0).X(), 0x66);
    ASSERT_TRUE(g.rom->SaveROM()) << g.rom->SaveError();
    g.Reopen();
    EXPECT_EQ(g.rom->Levels[0].Stages[0].Enemies->Items(0).X(), 0x66);
    EXPECT_EQ(g.rom->Levels[1].Stages[0].Enemies, g.rom->Levels[0].Stages[0].Enemies);
    EXPECT_EQ(g.rom->Levels[0].Stages[0].Enemies->Items(1).Screen, 2);  // the screen the second level lacks is kept
}

TEST(Enemies, StagesWithEqualPointersShareOneListThroughEditsSavesAndUndo) {
    TLevelSpec l = OneStage(2, 1, {{1, 0x40, 0x20, 0x82}});
    l.stages.push_back(l.stages[0]);
    l.stages[1].enemies.clear();
    Game g({l}, 3);
    const TStageLayout& s0 = g.game.levels[0].stages[0];
    const TStageLayout& s1 = g.game.levels[0].stages[1];
    // Stage 2's pointer is rewritten to stage 1's table. The files are written again and reopened
    // so the ROM reads both stages from that one table.
    const TOffset table0 = g.img().ReadPointer(s0.enemyPointer, 0, 0x8000);
    g.game.rom.Pointer(s1.enemyPointer, table0, 0x8000);
    g.game.Write(g.dir);
    g.Reopen();
    TROMData& r = *g.rom;
    ASSERT_EQ(r.Levels[0].Stages[0].Enemies, r.Levels[0].Stages[1].Enemies);

    // Added in stage 2, seen in stage 1; the budget of 3 counts the shared enemies once.
    const TObjectState before = r.CaptureObjects();
    const TScreenRef second{0, 1, 1};
    ASSERT_TRUE(r.AddEnemy(second));
    ASSERT_TRUE(r.AddEnemy(second));
    // The budget of 3 counts the one shared list once: the first enemy plus two added, and no
    // more.
    EXPECT_FALSE(r.AddEnemy(second));
    EXPECT_EQ(r.Levels[0].Stages[0].Enemies->Count(), 3);

    // Undo keeps the sharing.
    r.RestoreObjects(before);
    EXPECT_EQ(r.Levels[0].Stages[0].Enemies, r.Levels[0].Stages[1].Enemies);
    EXPECT_EQ(r.CaptureObjects(), before);
    ASSERT_TRUE(r.AddEnemy(second));
    // After the undo the list is back to one enemy, and adding through stage 2 still shows in
    // stage 1.
    EXPECT_EQ(r.Levels[0].Stages[0].Enemies->Count(), 2);

    // Saved as one table that both stages point at.
    ASSERT_TRUE(r.SaveROM()) << r.SaveError();
    EXPECT_EQ(r.Image().ReadPointer(s0.enemyPointer, 0, 0x8000), r.StartEnemyData);
    EXPECT_EQ(r.Image().ReadPointer(s1.enemyPointer, 0, 0x8000), r.StartEnemyData);
    EXPECT_EQ(r.PackedEnemySize(), 2 * 2 + 1 + (3 * 2 + 1));  // one screen table, screen 0 empty, two enemies on screen 1
    const TObjectState saved = r.CaptureObjects();
    g.Reopen();
    EXPECT_EQ(g.rom->CaptureObjects(), saved);
    EXPECT_EQ(g.rom->Levels[0].Stages[0].Enemies, g.rom->Levels[0].Stages[1].Enemies);
}

// The captured state covers both enemies and special objects. Restoring it brings back an equal
// state after an enemy was added and an object moved.
TEST(Objects, CaptureAndRestore) {
    Game g;
    const TObjectState before = g.rom->CaptureObjects();
    g.rom->AddEnemy({0, 0, 0});
    g.rom->Stage(0, 0).SpecObjs->Items(0).SetX(9);
    EXPECT_FALSE(g.rom->CaptureObjects() == before);
    g.rom->RestoreObjects(before);
    EXPECT_EQ(g.rom->CaptureObjects(), before);
}

// ---------------------------------------------------------------- graphics settings

TEST(Graphics, PaletteReadAndWrite) {
    Game g;
    TROMData& r = *g.rom;
    // The buffer holds 16 colours, four per sub-palette, with colour 0 of each always 0F.
    TPaletteBuffer colours = r.ReadPalette(5);
    const TOffset rec = r.PaletteRecord(5);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(TROMData::PaletteEntry(colours, s, 0), 0x0F);
        // Colour e of sub-palette s comes from byte rec + 3 * s + e - 1.
        for (int e = 1; e <= 3; ++e) EXPECT_EQ(TROMData::PaletteEntry(colours, s, e), g.img().ReadByte(rec + 3 * s + e - 1));
    }
    // Changing the buffer does not touch the ROM. Colour 2 of sub-palette 1 lands at rec + 3 + 1 =
    // rec + 4 when written.
    TROMData::SetPaletteEntry(colours, 1, 2, 0x21);
    EXPECT_FALSE(r.Modified());
    // The bytes just before and just after the 12-byte record must survive the write.
    const uint8_t around[2] = {g.img().ReadByte(rec - 1), g.img().ReadByte(rec + 12)};
    ASSERT_TRUE(r.WritePalette(5, colours));
    EXPECT_EQ(g.img().ReadByte(rec + 4), 0x21);
    EXPECT_EQ(g.img().ReadByte(rec - 1), around[0]);
    EXPECT_EQ(g.img().ReadByte(rec + 12), around[1]);
    EXPECT_EQ(r.ReadPalette(5), colours);
}

TEST(Graphics, TilesReadAndWriteThroughThePage) {
    Game g;
    TROMData& r = *g.rom;
    const int bg = r.Stage(0, 0).GetBGPatternTable();
    const TOffset page = g.img().PatternPageOffset(bg);
    TTileGrid grid;
    // Writing a tile back unchanged writes the same bytes and leaves the ROM unmodified.
    r.ReadTile(bg, 3, grid);
    ASSERT_TRUE(r.WriteTile(bg, 3, grid));
    EXPECT_FALSE(r.Modified());  // same bytes back

    // A tile is 16 bytes: bytes 0 to 7 are the low bit plane of rows 0 to 7 and bytes 8 to 15 the
    // high plane, with bit 7 as the leftmost pixel. 0x80 in the low plane of row 0 makes pixel (0,
    // 0) colour 1, and 0x01 in the high plane makes pixel (7, 0) colour 2.
    g.img().WriteByte(page + 16 * 4 + 0, 0x80);
    g.img().WriteByte(page + 16 * 4 + 8, 0x01);
    r.ReadTile(bg, 4, grid);
    EXPECT_EQ(grid.At(0, 0), 1);
    EXPECT_EQ(grid.At(7, 0), 2);
    EXPECT_EQ(grid.At(3, 0), 0);

    // Clearing the flag first shows that WriteTile sets it.
    g.img().SetModified(false);
    // Colour 3 at (2, 5) sets bit 7 - 2 = 5, that is 0x20, in both planes of row 5.
    grid.At(2, 5) = 3;
    ASSERT_TRUE(r.WriteTile(bg, 9, grid));
    EXPECT_EQ(g.img().ReadByte(page + 16 * 9 + 5) & 0x20, 0x20);
    EXPECT_EQ(g.img().ReadByte(page + 16 * 9 + 8 + 5) & 0x20, 0x20);
    EXPECT_TRUE(r.Modified());

    // A page past the ROM's CHR pages reads blank and takes no writes.
    for (uint8_t b : r.ReadPatternPage(0x40)) ASSERT_EQ(b, 0);
    r.ReadTile(0x40, 9, grid);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(grid.At(x, y), 0);
    grid.At(0, 0) = 3;
    const auto before = g.img().Data();
    EXPECT_FALSE(r.WriteTile(0x40, 9, grid));
    EXPECT_FALSE(r.WritePatternPage(0x40, r.ReadPatternPage(bg)));
    EXPECT_EQ(g.img().Data(), before);
}

TEST(Graphics, DrawPatternPageLayouts) {
    Game g;
    TROMData& r = *g.rom;
    TBitmap32 none(128, 128), inter(128, 128);
    const int page = 0x0D;
    // Layout 0 places tiles row by row, 16 to a row. Layout 1 stacks pairs of tiles vertically, so
    // each band of 32 tiles is two tile rows tall.
    TRenderer::DrawPatternPage(r, none, r.StagePalette(0, 0), 0, 0, page);
    TRenderer::DrawPatternPage(r, inter, r.StagePalette(0, 0), 0, 1, page);
    auto same = [](const TBitmap32& a, int ax, int ay, const TBitmap32& b, int bx, int by) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (a.Pixel(ax + x, ay + y) != b.Pixel(bx + x, by + y)) return false;
        return true;
    };
    // tile t sits at (8*(t%16), 8*(t/16)) in layout 0
    EXPECT_TRUE(same(inter, 0, 8, none, 8, 0));    // tile 1 below tile 0
    EXPECT_TRUE(same(inter, 8, 0, none, 16, 0));   // tile 2 right of tile 0
    EXPECT_TRUE(same(inter, 0, 16, none, 0, 16));  // tile 32 starts the second band
    // The last tile, 255, sits at (120, 120) in both layouts.
    EXPECT_TRUE(same(inter, 120, 120, none, 120, 120));
}

TEST(Graphics, EnemySets) {
    Game g;
    // The builder gives slot k of sprite page q the type q*8+k.
    EXPECT_EQ(g.rom->EnemyTypeFor(0x11, 3), 0x11 * 8 + 3);
    // The standard first stage's sprite page is 0x10.
    EXPECT_EQ(g.rom->EnemyTypeFor(g.rom->Stage(0, 0).GetSprPatternTable(), 5), 0x10 * 8 + 5);
    EXPECT_EQ(g.rom->EnemyTypeFor(0x11, 7), 0x11 * 8 + 7);
}

TEST(Graphics, SolidityTables) {
    Game g;
    TROMData& r = *g.rom;
    TSolidityList list;
    // A solidity table is a list of entries, each an UpToTile and a TileType. Its last entry is up
    // to FF.
    ASSERT_EQ(r.ReadSolidityOf(0x0D, list), TSolidityRead::Ok);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[1].UpToTile, 0x7F);
    EXPECT_EQ(list[1].TileType, 0x0D);
    EXPECT_EQ(list.Last().UpToTile, 0xFF);
    // Writing the table back unchanged leaves the ROM unmodified.
    ASSERT_TRUE(r.WriteSolidity(0x0D, list));
    EXPECT_FALSE(r.Modified());
    list[0].TileType = 9;
    ASSERT_TRUE(r.WriteSolidity(0x0D, list));
    // The TileType of entry 0 is the second byte of the table.
    EXPECT_EQ(g.img().ReadByte(r.SolidityTableOffset(0x0D) + 1), 9);

    // Each page has its own table.
    TSolidityList other;
    ASSERT_EQ(r.ReadSolidityOf(0x0E, other), TSolidityRead::Ok);
    EXPECT_EQ(other[1].TileType, 0x0E);

    // A table of one entry up to $FF.
    g.img().WriteByte(r.SolidityTableOffset(0x0E), 0xFF);
    TSolidityList one;
    EXPECT_EQ(r.ReadSolidityOf(0x0E, one), TSolidityRead::Ok);
    EXPECT_EQ(one.Count(), 1);

    // Pages below $0D have no table; tables that never end are reported, not walked forever.
    TSolidityList none;
    EXPECT_EQ(r.ReadSolidityOf(0x05, none), TSolidityRead::NoTable);
    EXPECT_FALSE(r.WriteSolidity(0x05, list));
    const TOffset t = r.SolidityTableOffset(0x0F);
    // 600 bytes with no FF: the read stops at 256 entries and reports the table as unterminated
    // instead of running on.
    for (int i = 0; i < 600; ++i) g.img().WriteByte(t + i, 0x10);
    TSolidityList endless;
    EXPECT_EQ(r.ReadSolidityOf(0x0F, endless), TSolidityRead::Unterminated);
    EXPECT_EQ(endless.Count(), 256);
}
