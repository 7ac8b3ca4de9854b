// The data-file check: one small fixture per kind of fault, and the notes that are not faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "model/classes_romdata.h"
#include "support/fixtures.h"
#include "model/check.h"

namespace {

// Formats a value the way the check's messages do: "$" and upper-case hex digits, or "-$" and the
// magnitude for a negative offset. So -0x7FF0 gives "-$7FF0" and 0x40010 gives "$40010".
std::string H(long long v) {
    std::ostringstream o;
    o << (v < 0 ? "-$" : "$") << std::uppercase << std::hex << (v < 0 ? -v : v);
    return o.str();
}

// Reads an offset key of the data file as hex text. A missing key reads as "0", so it gives offset
// 0 instead of throwing.
TOffset Key(const TTestGame& g, const std::string& section, const std::string& key) {
    return std::stoll(g.ini.ReadString(section, key, "0"), nullptr, 16);
}

// The file offset a stored CPU pointer leads to, the way the game's tables are read (the pointer's own bank).
TOffset Follow(const TRomBytes& rom, TOffset at, int cpuBase) {
    // Takes the little-endian pointer at at, subtracts the CPU window base, and adds the start of
    // the 16 KiB bank that holds at, counted after the file's first 16 bytes. For a $C000-window
    // pointer of 0 in bank 1 this is 0 - 0xC000 + 0x4000 + 16 = -0x7FF0, the negative offset that
    // one of the cases expects.
    return rom.At(at) + 256 * rom.At(at + 1) - cpuBase + (at - 16) / 0x4000 * 0x4000 + 16;
}

// A game after one save, so that its enemies lie in the enemy region as the editor packs them.
TTestGame SavedGame(const std::vector<TLevelSpec>& levels = StandardLevels(), const std::function<void(TTestGame&)>& prepare = {}) {
    // This is the fixture as built, before any save; prepare may change it here so that the save
    // packs its changes too.
    TTestGame g = BuildTestGame(levels);
    if (prepare) prepare(g);
    TTempDir dir;
    g.Write(dir);
    TROMData rom(dir.File("game.nes"), g.IniPath(dir), dir.Path());
    rom.LoadObjects();
    // A refused save throws with the editor's own reason, so a broken fixture stops the test
    // instead of checking an unsaved game.
    if (!rom.SaveROM()) throw std::runtime_error(rom.SaveError());
    // The temporary folder is removed when this returns, so the saved bytes are read back into the
    // game held in memory. Every later write starts from the editor's packing.
    g.rom.bytes = ReadFileBytes(dir.File("game.nes"));
    return g;
}

std::vector<std::string> Check(const TTestGame& g) {
    // Each call writes the game into a fresh folder, so cases that break a copy never see each
    // other's files.
    TTempDir dir;
    g.Write(dir);
    TROMData rom(dir.File("game.nes"), g.IniPath(dir), dir.Path());
    std::vector<std::string> lines;
    // Findings become the exact lines the command prints, and the tests compare them as text.
    for (const TFinding& f : CheckOpenedROM(rom)) lines.push_back(FormatFinding(f));
    return lines;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    // Each line ends in a newline, so an empty list gives the empty string that a clean check is
    // compared with.
    for (const auto& l : lines) out += l + "\n";
    return out;
}

long long Faults(const std::vector<std::string>& lines) {
    // A line counts as a fault only when it begins with "fault"; notes and other lines are left
    // out.
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("fault", 0) == 0; });
}

}  // namespace

TEST(Check, ASavedGameHasNoFindings) { EXPECT_EQ(Lines(Check(SavedGame())), ""); }

TEST(Check, EachKindOfFault) {
    const TTestGame saved = SavedGame();
    const TTestGame built = BuildTestGame(StandardLevels());  // its enemy lists lie after the enemy region
    const TLevelLayout& L0 = saved.levels[0];
    const TStageLayout& S00 = L0.stages[0];
    // romEnd is the file's size, the offset that each "outside the ROM" message names as the ROM's
    // end.
    const TOffset start = saved.startEnemyData, end = saved.endEnemyData, romEnd = static_cast<TOffset>(saved.rom.bytes.size());
    struct Case {
        const char* name;
        // Breaks the game and gives the line the check must print for it.
        std::function<std::string(TTestGame&)> breakIt;
        int faults;  // how many fault lines in all, 0 where others follow from it
    };
    const std::vector<Case> cases = {
        {"a pointer key outside the ROM",
         [&](TTestGame& g) {
             // The key is read as hex, so this points at $7FFFF, past romEnd.
             g.ini.WriteString("Level1", "LevelScrollDataPointer", "7FFFF");
             return "fault level 2 at $7FFFF: the pointer LevelScrollDataPointer lies outside the ROM (which ends at " + H(romEnd) + ")";
         },
         2},  // and the editor's refusal: read over the screens of no scroll data, the enemy lists never end
        {"a table outside the ROM",
         [&](TTestGame& g) {
             // A $C000-window pointer of 0 in bank 1 leads before the start of the file.
             const TOffset entry = Follow(g.rom, Key(g, "Level0", "LevelScrollDataPointer"), 0xC000);
             // Zeroing the table entry makes it lead before the file's first byte. The -$7FF0 in
             // the expected line is the Follow arithmetic for bank 1 and the $C000 window.
             g.rom.Bytes(entry, {0x00, 0x00});
             return "fault level 1 stage 1 at -$7FF0: the scroll data lies outside the ROM (which ends at " + H(romEnd) + ")";
         },
         2},
        {"TSA blocks up to MaxTiles run into the attribute table",
         [&](TTestGame& g) {
             g.ini.WriteString("Level0", "MaxTiles", "50");  // the builder's tables hold blocks 0 to $4F
             return "fault level 1 stage 1 at " + H(L0.tsa) + ": the TSA table's blocks up to $50 run into the attribute table at " +
                    H(L0.attr) + ": from block $50 on, the picker offers blocks built from attribute bytes";
         },
         1},
        {"TSA blocks up to MaxTiles past the end of the ROM",
         [&](TTestGame& g) {
             // The file is cut $300 bytes after the TSA table starts, short of the 1040 bytes the
             // message gives for blocks up to $40.
             g.rom.bytes.resize(static_cast<size_t>(L0.tsa + 16 * 0x30));
             return "fault level 1 stage 1 at " + H(L0.tsa) + ": the TSA table (blocks up to $40) runs past the end of the ROM (1040 bytes; the ROM ends at " +
                    H(L0.tsa + 16 * 0x30) + ")";
         },
         0},
        {"a special-object list without an end",
         [&](TTestGame& g) {
             g.rom.Byte(S00.specObjList + 16, 0x00);  // the $FF after the stage's two objects
             // Cutting the file right after the zeroed byte leaves no $FF anywhere further on to
             // end the list.
             g.rom.bytes.resize(static_cast<size_t>(S00.specObjList + 17));
             return "fault level 1 stage 1 at " + H(S00.specObjList) + ": the special-object list has no $FF end inside the ROM";
         },
         0},
        {"a room past the level's room data",
         [&](TTestGame& g) {
             g.rom.Byte(S00.scrollData + 2 + 4, 0x06);  // screen 4 shows room 6; the level has rooms 0 to 5
             // Rooms are 48 bytes apart, so rooms 0 to 5 fill 288 bytes. Room 6 therefore starts
             // exactly where the level's room data ends, at roomBase + 48 * 6, which is both
             // offsets in the message.
             return "fault level 1 stage 1 at " + H(L0.roomBase + 48 * 6) + ": room $06 (screen 4) lies past the level's room data, which ends at " +
                    H(L0.roomBase + 48 * 6) + ": there begins the pointer LevelDataPointer of level 1";
         },
         1},
        {"a world map outside the ROM",
         [&](TTestGame& g) {
             // Two zero bytes make the world map's pointer lead before the start of the file.
             g.rom.Bytes(Key(g, "Level0", "WorldLevelDataPointer"), {0x00, 0x00});
             return "fault level 1 at -$3FF0: world room $00 (world screen 0) lies outside the ROM (which ends at " + H(romEnd) + ")";
         },
         0},
        {"enemies outside the enemy region",
         [&](TTestGame& g) {
             // Screen 1 of stage 1-1 points at the list the builder wrote after the region, still in the ROM.
             const TOffset list = Follow(built.rom, Follow(built.rom, S00.enemyPointer, 0x8000) + 2, 0x8000);
             // The second 2-byte entry of the table at the start of the region belongs to screen
             // 1. It now leads to the list that the unsaved build left after the region.
             g.rom.Pointer(start + 2, list, 0x8000);
             return "fault level 1 stage 1 at " + H(list) + ": the enemy list of screen 1 lies outside the enemy region (" + H(start) + " to " +
                    H(end) + ")";
         },
         1},
        {"more enemies than TotalEnemies",
         [&](TTestGame& g) {
             // The fixture's stages hold 5 enemies in all, so a total of 3 is two short.
             g.ini.WriteString("EnemyData", "TotalEnemies", "3");
             return "fault: the stages hold 5 enemies, more than TotalEnemies (3)";
         },
         1},
        {"packed enemies past EndEnemyData",
         [&](TTestGame& g) {
             // substr(1) drops the "$" because the key is bare hex. A region of $20 is 32 bytes,
             // and the 47 packed bytes are 15 more than that.
             g.ini.WriteString("EnemyData", "EndEnemyData", H(start + 0x20).substr(1));
             return "fault at " + H(start) + ": the packed enemies take 47 bytes, 15 more than the enemy region holds, so saving is refused";
         },
         0},
        {"a solidity table without an $FF entry",
         [&](TTestGame& g) {
             const TOffset table = Follow(g.rom, g.solidityPointers, 0xC000);  // background page $0D
             // 600 bytes of $10 cover the table so that no $FF entry is left in it.
             for (int i = 0; i < 600; ++i) g.rom.Byte(table + i, 0x10);
             return "fault level 1 stage 1 at " + H(table) + ": the solidity table of background page $0D has no $FF entry";
         },
         0},
        {"a palette record outside the ROM",
         [&](TTestGame& g) {
             // Palette pointers in the last bank of the file: palette 0's record starts one byte before the end.
             g.ini.WriteString("General", "PalettePointers", "3FFF0");
             // The entry $FFFF, read in bank 15 with the $C000 window, leads to 0x3FFF + 0x3C000 +
             // 16 = $4000F. That is the last byte of a file that ends at $40010.
             g.rom.Bytes(0x3FFF0, {0xFF, 0xFF});
             return "fault level 1 stage 1 at $4000F: the record of palette $00 runs past the end of the ROM (12 bytes; the ROM ends at $40010)";
         },
         0},
        {"a pattern page past the ROM's pages",
         [&](TTestGame& g) {
             // Page $30 is page 48, past pages 0 to 31.
             g.rom.Byte(L0.stages[1].patTable, 0x30);
             return "fault level 1 stage 2 at $50010: the background pattern page $30 lies past the ROM's 32 pattern pages";
         },
         0},
        {"an enemy region outside the bank of the enemy pointers",
         [&](TTestGame& g) {
             // Both keys are hex. (0xF010 - 16) / 0x4000 is 3, so the region now lies in bank 3
             // while the pointer table stays in bank 2.
             g.ini.WriteString("EnemyData", "StartEnemyData", "F010");
             g.ini.WriteString("EnemyData", "EndEnemyData", "F810");
             // The fault is placed at the offset of the enemy pointer table.
             const TOffset table = Follow(g.rom, Key(g, "Level0", "LevelEnemyDataPointer"), 0x8000);
             return "fault level 1 at " + H(table) +
                    ": the enemy pointers lie in PRG bank 2 but the enemy region in bank 3: saved pointers carry no bank, so the enemies would be "
                    "read from the wrong place";
         },
         0},
    };
    for (const Case& c : cases) {
        // Each case breaks its own copy of the saved game, so one case's damage never reaches the
        // next.
        TTestGame g = saved;
        const std::string expected = c.breakIt(g);
        const auto lines = Check(g);
        // The expected line must be among the printed lines. Other findings may come with it, and
        // all of them are shown on failure.
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << c.name << "\nexpected: " << expected << "\ngot:\n" << Lines(lines);
        // A count of 0 leaves the number of fault lines unchecked.
        if (c.faults) {
            EXPECT_EQ(Faults(lines), c.faults) << c.name << "\n" << Lines(lines);
        }
    }
}

// The room-data pointer of level 1 moved into the last bank of CHR-ROM, past the PRG banks: the rooms its
// stages show begin where the table says, and each one that leaves the ROM is a fault.
TEST(Check, RoomsPastTheEndOfTheROMAreFaultsWhereverThePointerLies) {
    struct Case {
        const char* name;
        TOffset base;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"the room data begins 24 bytes before the end",
         0x3FFF8,
         {"fault level 1 at $3FFF8: the room data runs past the end of the ROM (48 bytes; the ROM ends at $40010)",
          "fault level 1 stage 1 at $3FFF8: room $00 (screen 0) runs past the end of the ROM (which ends at $40010)",
          "fault level 1 stage 1 at $40028: room $01 (screen 1) lies outside the ROM (which ends at $40010)",
          "fault level 1 stage 1 at $400E8: room $05 (screen 5) lies outside the ROM (which ends at $40010)",
          "fault level 1 stage 2 at $40058: room $02 (screen 0) lies outside the ROM (which ends at $40010)"}},
        {"the first rooms in the ROM, the others past its end",
         0x3FF20,
         {"fault level 1 stage 1 at $3FFE0: room $04 (screen 4) lies past the level's room data, which ends at $3FFF0: there begins the "
          "pointer LevelDataPointer of level 1",
          "fault level 1 stage 1 at $40010: room $05 (screen 5) lies outside the ROM (which ends at $40010)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestGame g = SavedGame();
        // The room-data pointer itself now sits at $3FFF0, in bank 15.
        g.ini.WriteString("Level0", "LevelDataPointer", "3FFF0");
        // Bank 15 starts at file offset $3C010, so base $3FFF8 gives 0x3FE8 + 0x8000 = $BFE8.
        // Follow turns that back into $3FFF8.
        const int cpu = static_cast<int>(c.base - 0x3C010 + 0x8000);  // the pointer's own bank, 15
        // The low byte comes first, the order in which Follow reads pointers.
        g.rom.Bytes(0x3FFF0, {static_cast<uint8_t>(cpu), static_cast<uint8_t>(cpu >> 8)});
        const auto lines = Check(g);
        // With base $3FFF8 only 24 bytes are left before $40010, so room 0 runs past the end and
        // room 1 starts at $40028. With base $3FF20, rooms 0 to 3 end at $3FFE0, before the
        // pointer; room 4 crosses $3FFF0 and room 5 starts at $40010.
        for (const std::string& line : c.lines) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << Lines(lines);
        // Rooms that lie in the ROM before the pointer are no fault.
        for (const std::string& line : lines) EXPECT_EQ(line.find("room $00 (screen 0) lies past"), std::string::npos) << line;
    }
}

TEST(Check, StagesWithoutATSAOrAttributeTable) {
    TLevelSpec level;
    level.stages = {TStageSpec()};
    level.tsa = TTSAForm::None;
    // The whole output is compared, so these two faults must be the only findings.
    EXPECT_EQ(Lines(Check(SavedGame({level}))),
              "fault level 1 stage 1: no TSA table: neither Stage0TSA nor the level's LevelTSAPointer or Level5TSAStart is given\n"
              "fault level 1 stage 1: no attribute table: neither Stage0Attribute nor the level's LevelAttributePointer or "
              "Level5AttributeStart is given\n");
}

TEST(Check, SharedTablesAreNotesNotFaults) {
    TLevelSpec a, b;
    a.stages = {TStageSpec(), TStageSpec()};
    a.stages[0].enemies = {{0, 0x10, 0x20, 0x01}};
    a.stages[0].objects = {{0, 0x05, 0x40, 0x50, {1, 2, 3, 4}}};
    b.stages = {TStageSpec()};
    TOffset objects = 0;
    // prepare runs before the save, so the shared pointers are what the editor packs.
    const TTestGame g = SavedGame({a, b}, [&](TTestGame& game) {
        // Level 2 reads level 1's enemy pointers; stage 1-2 reads stage 1-1's special objects.
        game.ini.WriteString("Level1", "LevelEnemyDataPointer", game.ini.ReadString("Level0", "LevelEnemyDataPointer", ""));
        // The offset is captured for the expected note, which names the shared list's offset.
        objects = game.levels[0].stages[0].specObjList;
        game.rom.Pointer(game.levels[0].stages[1].specObjPointer, objects, 0x8000);
    });
    // The whole output is compared: two notes and no fault line. Level 2's note names
    // startEnemyData, where the saved game's first enemy table lies.
    EXPECT_EQ(Lines(Check(g)), "note level 1 stage 2 at " + H(objects) + ": shares its special-object list with level 1 stage 1\n" +
                                   "note level 2 stage 1 at " + H(g.startEnemyData) + ": shares its enemy table with level 1 stage 1\n");
}

TEST(CheckCommand, TheDemoPassesAndFaultsSetTheStatus) {
    // Without --data, the demo passes with a clean summary and status 0.
    TCliResult r = RunCli({"check", std::string(QB_BIN_DIR) + "/demo.nes"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "0 faults, 0 notes\n");

    TTempDir dir;
    TTestGame g = SavedGame();
    // MaxTiles of $50 is a fault, while an EndEnemyData of 0 is only a note, so this run has one
    // of each.
    g.ini.WriteString("Level0", "MaxTiles", "50");
    g.ini.WriteString("EnemyData", "EndEnemyData", "0");
    const std::string rom = g.Write(dir);
    r = RunCli({"check", rom, "--data", g.IniPath(dir), "--data-dir", dir.Path()});
    // Any fault gives status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "note at " + H(g.startEnemyData) +
                         ": EndEnemyData is not above StartEnemyData, so the end of the enemy region is not checked\n"
                         "fault level 1 stage 1 at " + H(g.levels[0].tsa) + ": the TSA table's blocks up to $50 run into the attribute table at " +
                         H(g.levels[0].attr) + ": from block $50 on, the picker offers blocks built from attribute bytes\n"
                         "1 fault, 1 note\n");

    // Notes alone pass.
    g.ini.WriteString("Level0", "MaxTiles", "40");
    // The ROM path from the first write stays valid; only the data file changes.
    g.Write(dir);
    r = RunCli({"check", rom, "--data", g.IniPath(dir), "--data-dir", dir.Path()});
    EXPECT_EQ(r.status, 0) << r.out;
    // rfind from size - 2 skips the final newline and finds the one before it, so only the summary
    // line is compared.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), "0 faults, 1 note\n");

    r = RunCli({"check", rom, "--data", dir.File("missing.ini")});
    // A missing data file gives status 2, unlike faults and usage errors.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: no such data file: " + dir.File("missing.ini") + "\n");
    r = RunCli({"check"});
    // Giving no ROM is a usage error: status 1 with the command's usage.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("  quillborn-cli check ROM [--data FILE]\n"), std::string::npos) << r.out;
}
