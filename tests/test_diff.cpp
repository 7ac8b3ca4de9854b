// The difference engine on games built in memory: every kind of change as exactly one line, shared
// tables once, enemies matched as lists, the bytes outside the tables, the cheap recompare after an edit,
// the pictures and the JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <tuple>

#include "diff/diff.h"
#include "diff/diff_pictures.h"
#include "diff/diff_report.h"
#include "levels/json.h"
#include "model/IniFile.h"
#include "model/classes_romdata.h"
#include "support/fixtures.h"

namespace {

// Formats a byte as the reports print it, a dollar sign before its hex digits, so expected lines
// can be built from whatever byte the fixture holds.
std::string B(int v) { return "$" + HexByte(v); }
// Prints an offset in unpadded upper-case hex with a dollar sign, as the reports print file
// offsets. For example, 0x14110 gives "$14110".
std::string Hex(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%llX", v);
    return buf;
}

// A fixture game on disk, opened as two models: OLD as built, NEW with its bytes or its lists edited.
struct TDiffGame {
    // The tweak edits the built game before it is written, so OLD and every NEW read the tweaked
    // bytes and data file alike.
    explicit TDiffGame(const std::vector<TLevelSpec>& levels = StandardLevels(), const std::function<void(TTestGame&)>& tweak = {})
        : game(BuildTestGame(levels)) {
        if (tweak) tweak(game);
        game.Write(dir);
    }
    // Writes the bytes under the given name in the temporary folder and opens them with the
    // fixture's data file and folder. LoadObjects reads the enemy and object lists, which the
    // engine compares as lists, so it runs before any diff.
    std::unique_ptr<TROMData> Open(const std::vector<uint8_t>& bytes, const std::string& name) const {
        auto rom = std::make_unique<TROMData>(dir.Write(name, bytes), game.IniPath(dir), dir.Path());
        rom->LoadObjects();
        return rom;
    }
    std::unique_ptr<TROMData> Old() const { return Open(game.rom.bytes, "old.nes"); }
    // NEW: the bytes edited before the model is read (pointers are followed when a model is read), then
    // the model edited as the editor edits it.
    std::unique_ptr<TROMData> New(const std::function<void(TRomBytes&)>& bytes, const std::function<void(TROMData&)>& model = {}) const {
        // A copy, so each NEW starts from the fixture's bytes and one case's edit never reaches
        // OLD or another case.
        TRomBytes edited = game.rom;
        if (bytes) bytes(edited);
        auto rom = Open(edited.bytes, "new.nes");
        if (model) model(*rom);
        return rom;
    }
    // Builds a fresh OLD and NEW on every call, so the cases in a loop are independent and each
    // report holds only its own edit.
    std::string Diff(const std::function<void(TRomBytes&)>& bytes, const std::function<void(TROMData&)>& model = {}) const {
        auto a = Old();
        auto b = New(bytes, model);
        TDiffEngine engine(*a, *b);
        return DiffText(engine.Run());
    }
    TOffset PaletteRecord(int n) const { return Old()->PaletteRecord(static_cast<uint8_t>(n)); }
    TOffset Solidity(int page) const { return Old()->SolidityTableOffset(page); }
    // Reads a hex offset from the data file's section "Level" plus the index as given, so Key(0,
    // ...) reads section "Level0". A missing key reads as "0" and gives offset 0.
    TOffset Key(int level, const std::string& key) const {
        return std::stoll(game.ini.ReadString("Level" + std::to_string(level), key, "0"), nullptr, 16);
    }
    uint8_t At(TOffset at) const { return game.rom.At(at); }

    // The files the models open live here. The constructor writes the game into this folder, and
    // Open writes each side's bytes beside it.
    TTempDir dir;
    TTestGame game;
};

// Enemies and SpecObjs are reached through pointers, so stages that share a table share one list,
// and an edit through one stage shows in the other.
TEnemy& EnemyOf(TROMData& rom, int level, int stage, int index) { return (*rom.Levels[level].Stages[stage].Enemies)[index]; }
TSpecObj& ObjectOf(TROMData& rom, int level, int stage, int index) { return (*rom.Levels[level].Stages[stage].SpecObjs)[index]; }

// One row of the table test. A change is made by editing bytes before the model is read, by
// editing the model after it is read, or by both.
struct TSingleChange {
    const char* name;
    std::function<void(TRomBytes&)> bytes;
    std::function<void(TROMData&)> model;
    std::string expected;  // the whole report
};

}  // namespace

// Two separate models of the same bytes. LevelCounts holds one count per level, two here, and both
// must be zero.
TEST(Diff, EqualModelsGiveNoChanges) {
    TDiffGame g;
    auto a = g.Old();
    auto b = g.Old();
    TDiffEngine engine(*a, *b);
    const TDiffResult& r = engine.Run();
    EXPECT_TRUE(r.Equal());
    EXPECT_EQ(DiffText(r), "no changes\n");
    EXPECT_EQ(r.LevelCounts, (std::vector<int>{0, 0}));
}

// Each change alone gives its one line under its place, and nothing else.
TEST(Diff, EverySingleChangeIsExactlyOneLine) {
    // Offsets below are built from the fixture's layout: a room is 48 bytes of 8 cells per row,
    // and a block is 16 bytes. For example, cell = roomBase + 48 + 16 + 3 is room $01, row 2,
    // column 3, which the report names cell (3,2).
    TDiffGame g;
    const TLevelLayout& l1 = g.game.levels[0];
    const TLevelLayout& l2 = g.game.levels[1];
    const TOffset cell = l1.roomBase + 48 * 1 + 8 * 2 + 3;
    const TOffset tsa = l1.tsa + 16 * 3 + 5, attr = l1.attr + 3;
    // File offset of tile $20 of CHR page $0D: the 16-byte iNES header, 8 PRG banks of 0x4000,
    // then 0x0D pages of 0x1000, then 16 bytes per tile times 0x20.
    const TOffset page0D = 16 + 8 * 0x4000 + 0x0D * 0x1000 + 16 * 0x20;
    const TOffset colour = g.PaletteRecord(3) + 3 * 2;
    const TOffset solidity = g.Solidity(0x0E) + 3;
    // World-map rooms are 64 bytes with 8 cells per row, so 64 + 8*3 + 2 is room $01 cell (2,3).
    // worldTSA + 16*5 is the first byte of block $05.
    const TOffset worldCell = l1.worldBase + 64 + 8 * 3 + 2, worldTSA = l1.worldTSA + 16 * 5;
    const TOffset boss = g.Key(0, "LevelBossDataPointer");
    // The enemy-set pointer for sprite page $10 is read from its 2-byte slot. Two bytes past where
    // it points is the slot the report calls slot 2.
    const TOffset enemySet = g.Old()->Image().ReadPointer(g.game.enemySets + 2 * 0x10, 0, 0x8000) + 2;
    // 0x100 bytes into PRG bank 5, a place no table of the fixture covers, so the change falls to
    // the byte ranges.
    const TOffset outside = 16 + 5 * 0x4000 + 0x100;
    // Stage 1-1's scroll data copied to the end of its bank and its pointer led there: only the pointer changed.
    const TOffset scrollSlot = g.Old()->Image().ReadPointer(g.Key(0, "LevelScrollDataPointer"), 0, 0xC000);
    auto moveScroll = [&](TRomBytes& r) {
        // The copy sits 0x40 bytes before the end of bank 1. File offset 0x7FD0, less the 16
        // header bytes, is 0x3FC0 into bank 1; read against 0xC000 it becomes the $FFC0 the report
        // expects.
        const TOffset copy = 16 + 2 * 0x4000 - 0x40;
        // Eight bytes are copied so NEW reads the same scroll data at the new place. Only the
        // pointer then differs, and no screen line appears.
        for (int i = 0; i < 8; ++i) r.Byte(copy + i, r.At(l1.stages[0].scrollData + i));
        r.Pointer(scrollSlot, copy, 0xC000);
    };
    // XOR always gives a different byte. The default bit 0 changes one value by one, and 0x81
    // flips the top and bottom bits of one tile byte, which the report counts as 2 pixels.
    auto flip = [](TOffset at, uint8_t bits = 1) { return [=](TRomBytes& r) { r.Byte(at, static_cast<uint8_t>(r.At(at) ^ bits)); }; };
    auto to = [](TOffset at, uint8_t v) { return [=](TRomBytes& r) { r.Byte(at, v); }; };
    const std::string stage11 = "level 1 stage 1:\n  ", stage12 = "level 1 stage 2:\n  ", world = "level 1 world map:\n  ";
    // Page $0D is also used by all three stages of level 2. The tile and enemy-type lines name
    // those users once, at the first stage that uses the page.
    const std::string page0DUsers = " (also level 2 stage 1; level 2 stage 2; level 2 stage 3)";

    const std::vector<TSingleChange> cases = {
        {"room cell",
         flip(cell),
         {},
         stage11 + "room $01 cell (3,2) on screen 1: block " + B(g.At(cell)) + " to " + B(g.At(cell) ^ 1) + "\n1 change: 1 room cell\n"},
        {"room two stages show",
         flip(l1.roomBase + 48 * 2),
         {},
         stage11 + "room $02 cell (0,0) on screen 2: block $0E to $0F (also level 1 stage 2 screen 0)\n1 change: 1 room cell\n"},
        {"screen", to(l1.stages[0].scrollData + 2 + 4, 0x07), {}, stage11 + "screen 4: room $04 to $07\n1 change: 1 screen\n"},
        {"block tile",
         flip(tsa),
         {},
         stage11 + "block $03: tile (1,1) " + B(g.At(tsa)) + " to " + B(g.At(tsa) ^ 1) + "\n1 change: 1 block\n"},
        {"block attribute",
         flip(attr),
         {},
         stage11 + "block $03: attribute " + B(g.At(attr)) + " to " + B(g.At(attr) ^ 1) + "\n1 change: 1 block\n"},
        {"tile", flip(page0D, 0x81), {}, stage11 + "page $0D tile $20: 2 pixels" + page0DUsers + "\n1 change: 1 tile\n"},
        {"colour",
         to(colour, 0x3D),
         {},
         stage12 + "palette $03 sub-palette 2 colour 1: " + B(g.At(colour)) + " to $3D\n1 change: 1 colour\n"},
        {"solidity",
         to(solidity, 0x05),
         {},
         stage12 + "solidity of page $0E entry 1: up to $7F type $0E to up to $7F type $05\n1 change: 1 solidity entry\n"},
        {"background page", to(l1.stages[0].patTable, 0x0F), {}, stage11 + "background page: $0D to $0F\n1 change: 1 setting\n"},
        {"palette number", to(l1.stages[0].paletteEntry, 0x01), {}, stage11 + "palette number: $00 to $01\n1 change: 1 setting\n"},
        {"sprite change", to(l1.stages[0].spriteChanges + 1, 0x15), {}, stage11 + "sprite change 2: $12 to $15\n1 change: 1 setting\n"},
        {"enemy type",
         to(enemySet, 0x99),
         {},
         stage11 + "enemy types of sprite page $10 slot 2: type $82 to type $99" + page0DUsers + "\n1 change: 1 enemy type\n"},
        {"enemy moved",
         {},
         [](TROMData& r) { EnemyOf(r, 0, 0, 1).SetX(0xA0); },
         stage11 + "enemy 1 (type $82) moved from screen 2 (128,96) to screen 2 (160,96)\n1 change: 1 enemy\n"},
        {"enemy flags",
         {},
         [](TROMData& r) { EnemyOf(r, 0, 0, 1).Flags = 0xC2; },
         stage11 + "enemy 1 (type $82) on screen 2 at (128,96): flags $82 to $C2\n1 change: 1 enemy\n"},
        {"enemy added",
         {},
         [](TROMData& r) { r.Levels[1].Stages[2].Enemies->Emplace(0x30, 0x40, 0x81, 0); },
         "level 2 stage 3:\n  enemy 0 (type $81) added on screen 0 at (48,64), flags $81\n1 change: 1 enemy\n"},
        {"enemy removed",
         {},
         [](TROMData& r) { r.Levels[0].Stages[0].Enemies->Delete(3); },
         stage11 + "enemy 3 (type $80) removed from screen 5 at (16,16), flags $00\n1 change: 1 enemy\n"},
        {"object moved",
         {},
         [](TROMData& r) { ObjectOf(r, 0, 0, 0).SetX(0x48); },
         stage11 + "object 0 (kind $05) moved from screen 0 (64,80) to screen 0 (72,80)\n1 change: 1 special object\n"},
        {"object changed",
         {},
         [](TROMData& r) { ObjectOf(r, 0, 0, 0).Extra[3] = 9; },
         stage11 + "object 0 (kind $05) on screen 0 at (64,80): extra 01 02 03 04 to 01 02 03 09\n1 change: 1 special object\n"},
        {"pointer",
         to(boss, 0x34),
         {},
         "level 1:\n  pointer LevelBossDataPointer at " + Hex(boss) + ": $0000 to $0034\n1 change: 1 pointer\n"},
        {"world cell",
         flip(worldCell),
         {},
         world + "room $01 cell (2,3) on screen 1: block " + B(g.At(worldCell)) + " to " + B(g.At(worldCell) ^ 1) +
             "\n1 change: 1 room cell\n"},
        {"world block",
         flip(worldTSA),
         {},
         world + "block $05: tile (0,0) " + B(g.At(worldTSA)) + " to " + B(g.At(worldTSA) ^ 1) + "\n1 change: 1 block\n"},
        {"world palette", to(g.Key(0, "WorldPalette"), 0x04), {}, world + "palette number: $02 to $04\n1 change: 1 setting\n"},
        {"a stage's pointer",
         moveScroll,
         {},
         stage11 + "pointer to the scroll data at " + Hex(scrollSlot) + ": $" + HexByte(g.At(scrollSlot + 1)) + HexByte(g.At(scrollSlot)) +
             " to $FFC0\n1 change: 1 pointer\n"},
        {"header", to(8, 0x01), {}, "the ROM:\n  header byte 8: $00 to $01\n1 change: 1 header byte\n"},
        {"byte outside the tables", flip(outside), {}, "the ROM:\n  $14110 (bank 5): 1 byte, not level data\n1 change: 1 byte range\n"},
        {"second level's own block table",
         flip(l2.tsa),
         {},
         "level 2 stage 1:\n  block $00: tile (0,0) " + B(g.At(l2.tsa)) + " to " + B(g.At(l2.tsa) ^ 1) + "\n1 change: 1 block\n"},
    };
    // The name is streamed so a failing row says which change it was.
    for (const TSingleChange& c : cases) EXPECT_EQ(g.Diff(c.bytes, c.model), c.expected) << c.name;
}

TEST(Diff, AMovedEnemyIsOneLineARemovedAndAddedOneTwo) {
    TDiffGame g;
    // SetY(0x20) puts the enemy at y = 32. Same type and screen with new coordinates is matched as
    // one move.
    const std::string moved = g.Diff({}, [](TROMData& r) { EnemyOf(r, 0, 0, 1).SetY(0x20); });
    EXPECT_EQ(moved, "level 1 stage 1:\n  enemy 1 (type $82) moved from screen 2 (128,96) to screen 2 (128,32)\n1 change: 1 enemy\n");
    // Another kind elsewhere is not the same enemy moved.
    const std::string replaced = g.Diff({}, [](TROMData& r) {
        // Index 1 (type $82) is removed and a type $80 enemy is added on screen 3. The types
        // differ, so the engine reports a removal and an addition, not a move.
        r.Levels[0].Stages[0].Enemies->Delete(1);
        r.Levels[0].Stages[0].Enemies->Emplace(0x10, 0x10, 0x80, 3);
    });
    EXPECT_EQ(replaced,
              "level 1 stage 1:\n"
              "  enemy 1 (type $82) removed from screen 2 at (128,96), flags $82\n"
              "  enemy 3 (type $80) added on screen 3 at (16,16), flags $80\n"
              "2 changes: 2 enemies\n");
    // A move to another screen, with the list read back in screen order, is still a move.
    const std::string across = g.Diff({}, [](TROMData& r) {
        // Removing enemy 2 and adding it on screen 4 appends it at the end. The swap puts it back
        // in screen order, so the test shows matching holds after a reload's reordering.
        auto& list = *r.Levels[0].Stages[0].Enemies;
        list.Delete(2);
        list.Emplace(0x90, 0x30, 0x03, 4);
        std::swap(list[2], list[3]);  // as a reload orders them: screens 2, 4, 5
    });
    EXPECT_EQ(across, "level 1 stage 1:\n  enemy 2 (type $83) moved from screen 2 (144,48) to screen 4 (144,48)\n1 change: 1 enemy\n");
}

TEST(Diff, ARoomShownOnSeveralScreensIsNamedOnceWithItsScreens) {
    // Stage 1 is three screens wide and shows room 0 on screens 0 and 2; stage 2 shows room 0 on
    // its screen 0. One cell of room 0 is named once, with both screens and the other stage.
    TStageSpec a;
    a.width = 3;
    a.rooms = {0, 1, 0};
    TStageSpec b;
    b.rooms = {0};
    TLevelSpec level;
    level.stages = {a, b};
    TDiffGame g({level});
    // 8 + 1 is row 1, column 1 of room 0, reported as cell (1,1).
    const TOffset at = g.game.levels[0].roomBase + 8 + 1;
    EXPECT_EQ(g.Diff([&](TRomBytes& r) { r.Byte(at, 0x30); }), "level 1 stage 1:\n  room $00 cell (1,1) on screens 0, 2: block " +
                                                                   B(g.At(at)) +
                                                                   " to $30 (also level 1 stage 2 screen 0)\n"
                                                                   "1 change: 1 room cell\n");
}

TEST(Diff, ASharedEnemyTableIsReportedOnceAtItsFirstStage) {
    // Level 2's second stage reads the first stage's screen table.
    TDiffGame g(StandardLevels(), [](TTestGame& game) {
        const TStageLayout& s0 = game.levels[1].stages[0];
        const TStageLayout& s1 = game.levels[1].stages[1];
        game.rom.Byte(s1.enemyPointer, game.rom.At(s0.enemyPointer));
        game.rom.Byte(s1.enemyPointer + 1, game.rom.At(s0.enemyPointer + 1));
    });
    auto a = g.Old();
    ASSERT_EQ(a->Levels[1].Stages[0].Enemies, a->Levels[1].Stages[1].Enemies);
    // The move is reported once, at the first stage that reads the table, with the sharing stage
    // named after it.
    EXPECT_EQ(g.Diff({}, [](TROMData& r) { EnemyOf(r, 1, 0, 0).SetX(0x50); }),
              "level 2 stage 1:\n  enemy 0 (type $82) moved from screen 1 (64,32) to screen 1 (80,32) (also level 2 stage 2)\n"
              "1 change: 1 enemy\n");
}

TEST(Diff, BytesOutsideTheTablesAreRangesWithTheirBank) {
    TDiffGame g;
    // Bank 5 starts at file offset 0x14010, past the 16-byte header and five 0x4000 banks; bank 6
    // starts at 0x18010.
    const TOffset bank5 = 16 + 5 * 0x4000, bank6 = bank5 + 0x4000;
    const std::string text = g.Diff([&](TRomBytes& r) {
        r.Byte(bank5 + 0x10, 1);
        // Offsets 0x14020 and 0x14025 have four equal bytes between them, so they join as one
        // range "2 of 6 bytes". The byte at 0x14050 is too far and starts another range.
        r.Byte(bank5 + 0x15, 1);  // 4 equal bytes apart: one range
        r.Byte(bank5 + 0x40, 1);  // further: another
        // 0x1800F ends bank 5 and 0x18010 begins bank 6. The two are adjacent but a range never
        // crosses a bank, so they make two lines.
        r.Byte(bank6 - 1, 1);     // a bank's last byte and the next bank's first: two ranges
        r.Byte(bank6, 1);
    });
    EXPECT_EQ(text,
              "the ROM:\n"
              "  $14020-$14025 (bank 5): 2 of 6 bytes, not level data\n"
              "  $14050 (bank 5): 1 byte, not level data\n"
              "  $1800F (bank 5): 1 byte, not level data\n"
              "  $18010 (bank 6): 1 byte, not level data\n"
              "4 changes: 4 byte ranges\n");
}

// Enemies are packed afresh on every save: the same lists packed another way are no change.
TEST(Diff, EnemiesPackedAnotherWayAreTheSame) {
    TDiffGame g;
    auto a = g.Old();
    auto b = g.Old();
    // Repacking the enemies rewrites the bytes. The ASSERT proves the images differ, so the "no
    // changes" below comes from comparing the lists and not the bytes.
    b->SaveEnemies();
    ASSERT_NE(a->Image().Data(), b->Image().Data());
    auto reread = g.Open(b->Image().Data(), "saved.nes");
    TDiffEngine engine(*a, *reread);
    EXPECT_EQ(DiffText(engine.Run()), "no changes\n");

    // The same enemies of level 2 stage 1 in a copy of their table and lists that only NEW has.
    const std::string moved = g.Diff([&](TRomBytes& r) {
        // A new enemy table near the end of bank 2. Its two entries point into lists written after
        // it, and level 2 stage 1's pointer is led to the table. NEW reads the same enemies from
        // bytes only it has, and the report must stay empty.
        const TOffset copy = 16 + 3 * 0x4000 - 0x100;
        r.Pointer(copy, copy + 4, 0x8000);
        r.Pointer(copy + 2, copy + 5, 0x8000);
        r.Bytes(copy + 4, {0xFF, 0x40, 0x30, 0x82, 0xFF});
        r.Pointer(g.game.levels[1].stages[0].enemyPointer, copy, 0x8000);
    });
    EXPECT_EQ(moved, "no changes\n");
}

// A change seen through a pointer: the table moves, its contents compared where each model finds it.
TEST(Diff, APointerThatMovesATableIsOneLineAndTheContentsAreComparedWhereTheyAre) {
    TDiffGame g;
    // The slot of level 1's room pointer, read from the data file, and the first byte of the rooms
    // as OLD places them.
    const TOffset slot = g.Key(0, "LevelDataPointer");
    const TOffset base = g.game.levels[0].roomBase;
    const std::string text = g.Diff([&](TRomBytes& r) {
        // The rooms copied to the end of their bank, the pointer led there, and one cell of the copy changed.
        const TOffset copy = 16 + 2 * 0x4000 - 0x400;
        // Six rooms of 48 bytes are copied so every room but the one edited below reads the same
        // at the new place.
        for (int i = 0; i < 48 * 6; ++i) r.Byte(copy + i, r.At(base + i));
        r.Pointer(slot, copy, 0x8000);
        // Room 5, row 0, column 7 of the copy. The engine compares it with OLD's room 5 where OLD
        // keeps it, so one cell line appears, not a line per moved byte.
        r.Byte(copy + 48 * 5 + 7, 0x3F);
    });
    // The pointer's old value, read low byte first, is printed high byte first.
    const int value = g.At(slot) | g.At(slot + 1) << 8;
    EXPECT_EQ(text, "level 1 stage 1:\n  room $05 cell (7,0) on screen 5: block " + B(g.At(base + 48 * 5 + 7)) +
                        " to $3F\n"
                        "level 1:\n  pointer LevelDataPointer at " +
                        Hex(slot) + ": " + "$" + HexByte(value >> 8) + HexByte(value & 0xFF) +
                        " to $BC00\n"
                        "2 changes: 1 room cell, 1 pointer\n");
}

TEST(Diff, AScopeKeepsWhatTheStageUsesWhereverItIsPlaced) {
    TDiffGame g;
    auto a = g.Old();
    auto b = g.New([&](TRomBytes& r) {
        // Room 2 is shown by stages 1 and 2 of level 1, room 0 only by stage 1, and the bank-5
        // byte by no stage. This gives one change per kind of scope.
        r.Byte(g.game.levels[0].roomBase + 48 * 2, 0x3F);  // room 2: level 1 stages 1 and 2
        r.Byte(g.game.levels[0].roomBase + 48 * 0, 0x3F);  // room 0: stage 1 only
        r.Byte(16 + 5 * 0x4000, 1);                        // outside
    });
    TDiffEngine engine(*a, *b);
    const TDiffResult& all = engine.Run();
    EXPECT_EQ(all.Changes.size(), 3u);
    // Both room cells count toward level 1. The byte outside the tables counts in RomCount and in
    // no level.
    EXPECT_EQ(all.LevelCounts, (std::vector<int>{2, 0}));
    EXPECT_EQ(all.RomCount, 1);
    // Scope level 0, stage 1 keeps only the room-2 cell, because stage 2 shows that room. A stage
    // of -1 keeps a whole level, and level 2's scope has nothing.
    const TDiffResult second = DiffInScope(all, 0, 1);
    ASSERT_EQ(second.Changes.size(), 1u);
    EXPECT_EQ(second.Changes[0].Room, 2);
    EXPECT_EQ(DiffInScope(all, 0, -1).Changes.size(), 2u);
    EXPECT_TRUE(DiffInScope(all, 1, -1).Equal());
}

// The editor's compare mode recompares after each edit: only the tables the edited stage uses are
// compared again, and the result is the one a fresh comparison gives.
TEST(Diff, RefreshComparesOnlyWhatTheStageUsesAndAgreesWithAFreshRun) {
    TDiffGame g;
    auto a = g.Old();
    auto b = g.Old();
    TDiffEngine engine(*a, *b);
    // A full run first, so its table count is the baseline a refresh is measured against.
    engine.Run();
    const int all = engine.TablesCompared();

    // An edit on level 1 stage 2: a cell of room 2, which stage 1 shows too, and an object list change.
    b->Image().WriteByte(g.game.levels[0].roomBase + 48 * 2 + 9, 0x3F);
    b->Levels[0].Stages[1].Enemies->Emplace(0x20, 0x20, 0x80, 0);
    // Refresh(0, 1) recompares only what level 1 stage 2 uses. Fewer than half the tables are
    // compared, yet more than none, and its text must equal a full fresh run's.
    const TDiffResult& refreshed = engine.Refresh(0, 1);
    EXPECT_LT(engine.TablesCompared(), all / 2);
    EXPECT_GT(engine.TablesCompared(), 0);
    TDiffEngine fresh(*a, *b);
    EXPECT_EQ(DiffText(refreshed), DiffText(fresh.Run()));
    EXPECT_EQ(refreshed.Changes.size(), 2u);

    // An edit of a table the refreshed stage does not use waits for the stage that uses it.
    b->Image().WriteByte(g.game.levels[1].roomBase, 0x3F);  // level 2's rooms
    EXPECT_EQ(engine.Refresh(0, 0).Changes.size(), 2u);
    EXPECT_EQ(engine.Refresh(1, 0).Changes.size(), 3u);
    // Result() returns the engine's current result after the refreshes, and it must equal a fresh
    // comparison.
    EXPECT_EQ(DiffText(engine.Result()), DiffText(TDiffEngine(*a, *b).Run()));
}

TEST(Diff, TheJsonHoldsEveryChangeWithItsPlaceAndValues) {
    TDiffGame g;
    auto a = g.Old();
    auto b = g.New({}, [](TROMData& r) { EnemyOf(r, 0, 0, 1).SetX(0xA0); });
    TDiffEngine engine(*a, *b);
    const TJson doc = ParseJson(DiffJson(engine.Run()));
    // In the JSON, levels and stages count from 1 as in the text report, while the enemy index
    // keeps the list position 1. The move's from and to carry x and screen.
    EXPECT_FALSE(doc.Find("equal")->BoolValue());
    EXPECT_EQ(doc.Find("count")->IntValue(), 1);
    EXPECT_EQ(doc.Find("counts")->Find("enemy moved")->IntValue(), 1);
    const TJson& change = doc.Find("changes")->Items().at(0);
    EXPECT_EQ(change.Find("kind")->StringValue(), "enemy moved");
    EXPECT_EQ(change.Find("level")->IntValue(), 1);
    EXPECT_EQ(change.Find("stage")->IntValue(), 1);
    EXPECT_EQ(change.Find("index")->IntValue(), 1);
    EXPECT_EQ(change.Find("from")->Find("x")->IntValue(), 128);
    EXPECT_EQ(change.Find("to")->Find("x")->IntValue(), 160);
    EXPECT_EQ(change.Find("to")->Find("screen")->IntValue(), 2);
    EXPECT_EQ(doc.Find("levels")->Items().at(0).Find("changes")->IntValue(), 1);
}

TEST(Diff, PicturesShowBothSidesWithTheChangesMarked) {
    TDiffGame g;
    auto a = g.Old();
    // Room 4, row 1, column 2. The fixture's stage is 3 screens wide and 2 high, so room 4 is
    // shown on screen 4, at column 1, row 1.
    const TOffset cell = g.game.levels[0].roomBase + 48 * 4 + 8 * 1 + 2;  // room 4: screen 4 of the 3x2 stage
    // Tile $21 of page $0D; flipping every bit of its first byte marks the tile as changed.
    const TOffset tile = 16 + 8 * 0x4000 + 0x0D * 0x1000 + 16 * 0x21;
    auto b = g.New(
        [&](TRomBytes& r) {
            r.Byte(cell, 0x3F);
            r.Byte(tile, static_cast<uint8_t>(r.At(tile) ^ 0xFF));
        },
        [](TROMData& r) { r.Levels[0].Stages[0].Enemies->Delete(0); });
    TDiffEngine engine(*a, *b);
    std::vector<std::string> skipped;
    // Zoom 1. skipped collects the pictures that could not be drawn, and here none are.
    const std::vector<TDiffPicture> pictures = DiffPictures(*a, *b, engine.Run(), 1, skipped);
    EXPECT_TRUE(skipped.empty());
    ASSERT_EQ(pictures.size(), 2u);
    // 3x2 screens are wider than tall: OLD above NEW, 8 pixels apart.
    EXPECT_EQ(pictures[0].Name, "level-1-stage-1.png");
    // Three 256-pixel screens across and two 192-pixel screens down give 768 by 384. The stage is
    // wider than tall, so OLD is stacked above NEW with 8 pixels between.
    EXPECT_EQ(pictures[0].Picture.Width(), 768);
    EXPECT_EQ(pictures[0].Picture.Height(), 384 + 8 + 384);
    // The changed cell framed magenta on both sides: screen 4 is column 1, row 1.
    const int x = 256 + 32 * 2, y = 192 + 32 * 1;
    EXPECT_EQ(pictures[0].Picture.Pixel(x, y), 0xFFFF00FFu);
    EXPECT_EQ(pictures[0].Picture.Pixel(x + 31, y + 31), 0xFFFF00FFu);
    EXPECT_EQ(pictures[0].Picture.Pixel(x, 392 + y), 0xFFFF00FFu);
    // The removed enemy (screen 0 at 32,64) framed red on OLD's side only.
    EXPECT_EQ(pictures[0].Picture.Pixel(32 - 2, 64 - 2), 0xFFFF0000u);
    EXPECT_NE(pictures[0].Picture.Pixel(32 - 2, 392 + 64 - 2), 0xFFFF0000u);
    // The page: two 145-pixel sheets side by side, tile $21 framed.
    EXPECT_EQ(pictures[1].Name, "page-0D.png");
    // Each sheet is 145 pixels and the sheets are 8 apart. In 9-pixel steps tile $21 is column 1,
    // row 2, so its frame starts at (9,18), its right edge lies at x 18, and x 45 in that row is
    // not framed.
    EXPECT_EQ(pictures[1].Picture.Width(), 145 * 2 + 8);
    EXPECT_EQ(pictures[1].Picture.Pixel(9 * 1, 9 * 2), 0xFFFF0000u);
    EXPECT_EQ(pictures[1].Picture.Pixel(9 * 2, 9 * 2 + 4), 0xFFFF0000u);  // its right edge
    EXPECT_NE(pictures[1].Picture.Pixel(9 * 5, 9 * 2 + 4), 0xFFFF0000u);
    const std::vector<uint8_t> png = PictureToPNG(pictures[1].Picture);
    ASSERT_GT(png.size(), 8u);
    // Byte 1 of the PNG signature is 'P', which shows real PNG data was written.
    EXPECT_EQ(png[1], 'P');

    // Result() gives the last run's changes again; zoom 2 doubles every dimension, so the page
    // sheet's width doubles too.
    const std::vector<TDiffPicture> zoomed = DiffPictures(*a, *b, engine.Result(), 2, skipped);
    EXPECT_EQ(zoomed[1].Picture.Width(), 2 * (145 * 2 + 8));
}

TEST(Diff, ModelsOneDataFileCannotDescribeAreRefused) {
    TDiffGame g;
    auto a = g.Old();
    TRomBytes bigger = g.game.rom;
    // iNES header byte 4 counts PRG banks of 16 KB, so NEW claims 16 where OLD has 8. The data
    // file's offsets cannot fit both, and CheckComparable throws EditorError.
    bigger.Byte(4, 16);
    auto b = g.Open(bigger.bytes, "bigger.nes");
    try {
        CheckComparable(*a, *b);
        FAIL() << "compared";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(),
                     "OLD has 8 PRG and 16 CHR banks, NEW has 16 PRG and 16 CHR banks: one data file cannot describe both, so their "
                     "tables cannot be compared");
    }
    // Two models with the same bank counts are accepted.
    EXPECT_NO_THROW(CheckComparable(*a, *g.Old()));
}

// ---------------------------------------------------------------- the command line

namespace {

// quillborn-cli diff (or another command) on the fixture game, with its data file and Data folder.
struct TDiffCli : TDiffGame {
    // Every call names the fixture's data file and folder, so detection plays no part unless a
    // test calls RunCli itself.
    TCliResult Run(std::vector<std::string> args) const {
        args.insert(args.end(), {"--data", game.IniPath(dir), "--data-dir", dir.Path()});
        return RunCli(args);
    }
    std::string OldPath() const { return dir.File("game.nes"); }
    // Writes the edited copy of the fixture's bytes next to game.nes and returns its path. The
    // name lets a test keep several copies.
    std::string Edited(const std::function<void(TRomBytes&)>& edit, const std::string& name = "new.nes") const {
        TRomBytes r = game.rom;
        edit(r);
        return dir.Write(name, r.bytes);
    }
};

// The demo ROM from the build folder, which needs no data file on the command line.
const std::string Demo = std::string(QB_BIN_DIR) + "/demo.nes";

}  // namespace

TEST(DiffCli, EqualFilesExitZeroAndAChangeExitsOne) {
    // Exit status 0 means no changes and 1 means changes; the malformed-input tests below expect 2
    // for errors.
    TCliResult r = RunCli({"diff", Demo, Demo});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no changes\n");

    TDiffCli g;
    const TOffset cell = g.game.levels[0].roomBase + 48 + 8 * 2 + 3;
    const std::string edited = g.Edited([&](TRomBytes& b) { b.Byte(cell, 0x3F); });
    r = g.Run({"diff", g.OldPath(), edited});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "level 1 stage 1:\n  room $01 cell (3,2) on screen 1: block " + B(g.At(cell)) + " to $3F\n1 change: 1 room cell\n");
    // Only the part asked for; the part without changes is equal.
    EXPECT_EQ(g.Run({"diff", g.OldPath(), edited, "--level", "1", "--stage", "1"}).status, 1);
    // With the scope narrowed to level 2 the edit in level 1 is out of view, so the run is equal
    // and exits 0.
    r = g.Run({"diff", g.OldPath(), edited, "--level", "2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no changes\n");
    r = g.Run({"diff", g.OldPath(), edited, "--json"});
    EXPECT_EQ(r.status, 1);
    // The JSON kind of a room-cell change is "cell".
    EXPECT_EQ(ParseJson(r.out).Find("changes")->Items().at(0).Find("kind")->StringValue(), "cell");
}

// A patch as NEW is applied to OLD in memory: the report is the edited ROM's, and patch apply --dry-run
// prints it without writing anything.
TEST(DiffCli, APatchAsNewReportsWhatItChanges) {
    TDiffCli g;
    const std::string edited = g.Edited([&](TRomBytes& b) {
        b.Byte(g.game.levels[0].roomBase, 0x3F);
        b.Byte(16 + 5 * 0x4000, 0x01);
    });
    const TCliResult direct = g.Run({"diff", g.OldPath(), edited});
    ASSERT_EQ(direct.status, 1);
    // Each patch format is made from OLD and the edited ROM. Given as NEW it must give the exact
    // report of the edited ROM, and a dry-run apply prints that report with status 0 and writes no
    // file.
    for (const char* ext : {".ips", ".bps"}) {
        const std::string patch = g.dir.File(std::string("hack") + ext);
        ASSERT_EQ(RunCli({"patch", "create", g.OldPath(), edited, patch}).status, 0);
        const TCliResult r = g.Run({"diff", g.OldPath(), patch});
        EXPECT_EQ(r.status, 1) << ext;
        EXPECT_EQ(r.out, direct.out) << ext;
        const std::string out = g.dir.File(std::string("out") + ext + ".nes");
        const TCliResult dry = g.Run({"patch", "apply", "--dry-run", patch, g.OldPath(), out});
        EXPECT_EQ(dry.status, 0) << dry.out;
        EXPECT_EQ(dry.out, direct.out) << ext;
        EXPECT_FALSE(std::filesystem::exists(out)) << ext;
    }
    // A BPS patch made for another file is refused as patch apply refuses it.
    const std::string other = g.Edited([](TRomBytes& b) { b.Byte(16 + 6 * 0x4000, 0x01); }, "other.nes");
    const TCliResult refused = g.Run({"diff", other, g.dir.File("hack.bps")});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("error: This patch is for a different file: expected CRC32"), std::string::npos) << refused.out;
    EXPECT_EQ(g.Run({"patch", "apply", "--dry-run", g.dir.File("hack.bps"), other}).status, 2);
}

// A level folder on either side is applied to the other side's ROM; two folders to the ROM given.
TEST(DiffCli, ALevelFolderOnEitherSide) {
    TDiffCli g;
    const std::string folder = g.dir.File("levels"), moved = g.dir.File("moved");
    // Two exports of the same ROM. One is edited to move enemy 1 from x 128 to 136, and the other
    // stays as exported.
    ASSERT_EQ(g.Run({"export", g.OldPath(), "-o", folder}).status, 0);
    ASSERT_EQ(g.Run({"export", g.OldPath(), "-o", moved}).status, 0);
    const std::string stage = moved + "/level-1/stage-1.json";
    const std::vector<uint8_t> bytes = ReadFileBytes(stage);
    std::string text(bytes.begin(), bytes.end());
    // The exact enemy entry as the export writes it. The ASSERT fails early if the format differs,
    // instead of letting replace run at npos.
    const std::string from = "{\"screen\": 2, \"x\": 128, \"y\": 96, \"flags\": \"82\"}";
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), from.size(), "{\"screen\": 2, \"x\": 136, \"y\": 96, \"flags\": \"82\"}");
    g.dir.Write("moved/level-1/stage-1.json", text);

    const std::string forward =
        "level 1 stage 1:\n  enemy 1 (type $82) moved from screen 2 (128,96) to screen 2 (136,96)\n1 change: 1 enemy\n";
    TCliResult r = g.Run({"diff", g.OldPath(), moved});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, forward);
    // The sides swapped give the move in the other direction, so a folder can be OLD or NEW.
    r = g.Run({"diff", moved, g.OldPath()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "level 1 stage 1:\n  enemy 1 (type $82) moved from screen 2 (136,96) to screen 2 (128,96)\n1 change: 1 enemy\n");
    // Two folders need a ROM to be applied to; --rom supplies it.
    r = g.Run({"diff", folder, moved, "--rom", g.OldPath()});
    EXPECT_EQ(r.out, forward);
    // The unchanged folder is the ROM it came from.
    r = g.Run({"diff", g.OldPath(), folder});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "no changes\n");
}

TEST(DiffCli, MalformedOrMismatchedInputsAreErrors) {
    TDiffCli g;
    const std::string text = g.dir.Write("notes.txt", std::string("just some text\n"));
    const std::string patch = g.dir.File("p.ips");
    ASSERT_EQ(RunCli({"patch", "create", g.OldPath(), g.OldPath(), patch}).status, 0);
    // Setting header byte 4 to 16 claims 16 PRG banks, which the mismatch case below refuses.
    const std::string bigger = g.Edited([](TRomBytes& b) { b.Byte(4, 16); }, "bigger.nes");
    const std::string bad = g.dir.File("bad");
    ASSERT_EQ(g.Run({"export", g.OldPath(), "-o", bad}).status, 0);
    // The broken JSON sits at column 13, where a key should follow the first comma. The error
    // names the file inside the folder, the line and the column.
    g.dir.Write("bad/level-1/stage-1.json", std::string("{\"width\": 3,,}\n"));
    struct TCase {
        std::vector<std::string> args;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {{"diff", g.OldPath(), g.dir.File("missing.nes")}, "error: no such file or folder: " + g.dir.File("missing.nes") + "\n"},
        {{"diff", g.OldPath(), text},
         "error: '" + text + "' is neither an iNES ROM (it does not begin with NES and $1A), an IPS or BPS patch, nor a level folder\n"},
        {{"diff", patch, g.OldPath()},
         "error: '" + patch + "' is a patch; a patch can only be NEW, applied to OLD: give the ROM it is for as OLD\n"},
        {{"diff", bad, bad}, "error: OLD and NEW are both level folders: name the ROM to apply them to with --rom ROM\n"},
        {{"diff", g.OldPath(), bigger},
         "error: OLD has 8 PRG and 16 CHR banks, NEW has 16 PRG and 16 CHR banks: one data file cannot describe both, so their tables "
         "cannot be "
         "compared\n"},
        {{"diff", g.OldPath(), bad},
         "error: " + bad + ": level-1/stage-1.json: line 1, column 13: expected a key in double quotes, found ','\n"},
        {{"diff", g.OldPath(), g.OldPath(), "--level", "3"}, "error: level 3 does not exist (there are 2)\n"},
        {{"diff", g.OldPath(), g.OldPath(), "--level", "1", "--stage", "9"}, "error: stage 9 does not exist (there are 2)\n"},
        {{"diff", g.OldPath(), g.OldPath(), "--png", text},
         "error: '" + text + "' is not a folder; --png names the folder the pictures go into\n"},
    };
    for (const TCase& c : cases) {
        const TCliResult r = g.Run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_EQ(r.out, c.expected) << c.args.back();
    }
    // Mistakes in the command line are status 2 too, as diff has them, with the usage line.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"diff", g.OldPath()},
                                                                                      {"diff", g.OldPath(), g.OldPath(), "--stage", "1"},
                                                                                      {"diff", g.OldPath(), g.OldPath(), "--zoom", "2"},
                                                                                      {"diff", g.OldPath(), g.OldPath(), g.OldPath()}}) {
        const TCliResult r = g.Run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.out.find("quillborn-cli diff OLD NEW"), std::string::npos) << r.out;
    }
}

// Two ROMs that detection pairs with different data files are two games, unless one is named.
TEST(DiffCli, ROMsOfTwoGamesAreRefusedWithoutADataFile) {
    TDiffCli g;
    const TOffset at = 16 + 5 * 0x4000;
    const std::string edited = g.Edited([&](TRomBytes& b) { b.Bytes(at, {1, 2, 3, 4}); });
    // The AutoCheck section names the bank-5 offset without its dollar sign. a.ini's expected
    // bytes there are OLD's, and b.ini's are the 1, 2, 3, 4 written into NEW, so detection pairs
    // each side with a different data file.
    const std::string signature = "[AutoCheck]\nLocation=" + Hex(at).substr(1) + "\n";
    g.dir.Write("data/a.ini", g.game.ini.ToText() + signature + "Auto1=0\nAuto2=0\nAuto3=0\nAuto4=0\n");
    g.dir.Write("data/b.ini", g.game.ini.ToText() + signature + "Auto1=1\nAuto2=2\nAuto3=3\nAuto4=4\n");
    // data.dat lists the data files detection may choose from.
    g.dir.Write("data/data.dat", std::string("a.ini\nb.ini\n"));
    const std::string data = g.dir.File("data");
    TCliResult r = RunCli({"diff", g.OldPath(), edited, "--data-dir", data});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out,
              "error: OLD and NEW are different games or versions: OLD pairs with the data file \"a.ini\", NEW with \"b.ini\"; "
              "name one with --data to compare them anyway\n");
    // Naming a.ini for both sides lets the comparison run. The four bytes lie outside every table
    // and make one range.
    r = RunCli({"diff", g.OldPath(), edited, "--data-dir", data, "--data", data + "/a.ini"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "the ROM:\n  $14010-$14013 (bank 5): 4 bytes, not level data\n1 change: 1 byte range\n");
}

TEST(DiffCli, PicturesGoIntoTheFolderAsPNG) {
    TDiffCli g;
    const std::string edited = g.Edited([&](TRomBytes& b) {
        b.Byte(g.game.levels[0].roomBase + 48 * 2, 0x3F);  // room 2: stages 1 and 2 of level 1
        // The first byte of page $0D, tile 0 of the page. Stage 1 is the first to use the page, so
        // the page picture is made once.
        b.Byte(16 + 8 * 0x4000 + 0x0D * 0x1000, 0xFF);     // page $0D, tile 0: stage 1 first
    });
    const std::string dir = g.dir.File("pictures");
    const TCliResult r = g.Run({"diff", g.OldPath(), edited, "--png", dir, "--zoom", "2"});
    EXPECT_EQ(r.status, 1) << r.out;
    for (const auto& [name, w, h] : std::vector<std::tuple<std::string, int, int>>{{"level-1-stage-1.png", 2 * 768, 2 * (384 + 8 + 384)},
                                                                                   {"page-0D.png", 2 * (145 + 8 + 145), 2 * 145}}) {
        const std::vector<uint8_t> png = ReadFileBytes(dir + "/" + name);
        ASSERT_GT(png.size(), 24u) << name;
        // The IHDR chunk: width and height, big-endian.
        EXPECT_EQ((png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19]), w) << name;
        EXPECT_EQ((png[20] << 24 | png[21] << 16 | png[22] << 8 | png[23]), h) << name;
    }
    // The change is placed at stage 1, which has the picture; stage 2 shares it and gets none of its own.
    EXPECT_FALSE(std::filesystem::exists(dir + "/level-1-stage-2.png"));
}

// As a user tries it: the demo ROM against an edited copy, and against an IPS and a BPS patch of that copy.
TEST(DiffCli, TheDemoAgainstAnEditedCopyAndItsPatches) {
    TTempDir dir;
    std::vector<uint8_t> bytes = ReadFileBytes(Demo);
    ASSERT_FALSE(bytes.empty());
    // Level 1 keeps its rooms at $10: room 3, the fourth screen of the first stage, cell (2,5).
    const size_t cell = 0x10 + 48 * 3 + 8 * 5 + 2;
    const uint8_t was = bytes[cell];
    // Flipping bit 0 always changes the block number, whatever the demo holds there.
    bytes[cell] = static_cast<uint8_t>(was ^ 0x01);
    const std::string edited = dir.Write("edited.nes", bytes);
    const std::string expected =
        "level 1 stage 1:\n  room $03 cell (2,5) on screen 3: block " + B(was) + " to " + B(was ^ 0x01) + "\n1 change: 1 room cell\n";
    TCliResult r = RunCli({"diff", Demo, edited});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, expected);
    // Both patch formats made from the edited copy must report exactly what the edited copy itself
    // reports.
    for (const char* name : {"edited.ips", "edited.bps"}) {
        ASSERT_EQ(RunCli({"patch", "create", Demo, edited, dir.File(name)}).status, 0);
        r = RunCli({"diff", Demo, dir.File(name)});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, expected) << name;
    }
}
