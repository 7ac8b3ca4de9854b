/*
 * Exercises the editor's data-file layer with GoogleTest: the INI reader and writer, the
 * hex-reading wrapper, the 256-entry name lists, and the ROM data model built from a ROM image
 * plus INI text. Each case writes its inputs into a TTempDir, loads them through the public entry
 * points, and checks the resulting values or the exact EditorError message. The Open helper writes
 * r.nes and d.ini into one directory, so a test can also place an enemy.dat beside them.
 * Construction with bad input is expected to throw.
 */
#include <gtest/gtest.h>

#include "model/MemINIHexFile.h"
#include "model/NameList.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

TEST(IniFile, SectionsAndKeysIgnoreCaseAndKeepOrder) {
    // The text mixes CRLF and LF endings, has a comment before any section, and repeats [General]
    // as [GENERAL]; section and key lookups both ignore case.
    TIniFile ini = TIniFile::FromText("; top comment\r\n[General]\r\nLevels = 3\r\n; note\r\nfoo=bar\r\n[level0]\nNumOfStages=2\n[GENERAL]\nextra=1\n");
    EXPECT_EQ(ini.ReadInteger("general", "LEVELS", 0), 3);
    EXPECT_EQ(ini.ReadString("Level0", "numofstages", ""), "2");
    EXPECT_EQ(ini.ReadString("General", "extra", ""), "1");  // a repeated section joins the first
    EXPECT_FALSE(ini.ValueExists("General", "missing"));
    EXPECT_FALSE(ini.ValueExists("Nowhere", "Levels"));
    ini.WriteString("general", "Levels", "4");
    ini.WriteString("New", "Key", "v");
    const std::string text = ini.ToText();
    // Line endings come out as LF, comments stay where they were, the rewritten key is written
    // without spaces, the repeated section's key is appended to the first [General], and the new
    // section goes last.
    EXPECT_EQ(text, "; top comment\n[General]\nLevels=4\n; note\nfoo=bar\nextra=1\n[level0]\nNumOfStages=2\n[New]\nKey=v\n");
}

TEST(IniFile, DecimalReading) {
    struct Case {
        const char* text;
        int expected;
    };
    // A result of 7 means the value was rejected. 0x, 0X and $ prefixes are read as hex and
    // surrounding spaces are trimmed, but a bare 0x, a fraction, text, an empty value or a number
    // beyond 32 bits falls back to the default.
    const Case cases[] = {{"3", 3},     {"0x3", 3},  {"0X1f", 31}, {"$10", 16}, {"abc", 7}, {"", 7},
                          {"-5", -5},   {"0x", 7},   {"1.5", 7},   {" 12 ", 12}, {"99999999999", 7}};
    for (const auto& c : cases) {
        TIniFile ini = TIniFile::FromText(std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("S", "K", 7), c.expected) << c.text;
    }
}

TEST(DataFile, HexValues) {
    struct Case {
        const char* text;
        int expected;
    };
    // ReadHex takes bare hex digits and wraps to a signed 32-bit int, so FFFFFFFF reads as -1.
    const Case cases[] = {{"1C3F0", 0x1C3F0}, {"0", 0}, {"ff", 0xFF}, {"FFFFFFFF", -1}};
    for (const auto& c : cases) {
        TMemINIHexFile ini(TIniFile::FromText(std::string("[S]\nK=") + c.text + "\n"));
        EXPECT_EQ(ini.ReadHex("S", "K"), c.expected) << c.text;
    }
    TMemINIHexFile empty;
    // A key missing from an empty file reads as 0 rather than raising an error.
    EXPECT_EQ(empty.ReadHex("General", "SolidityPointers"), 0);
    // Unlike ReadInteger, malformed hex throws. Prefixes, inner spaces, empty text and nine digits
    // are all refused, and the message quotes the raw value.
    for (const char* bad : {"xyz", "$1C", "", "0x10", "1 2", "100000000"}) {
        TMemINIHexFile ini(TIniFile::FromText(std::string("[S]\nK=") + bad + "\n"));
        try {
            ini.ReadHex("S", "K");
            ADD_FAILURE() << bad << " was accepted";
        } catch (const EditorError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(NameLists, DefaultsAndLines) {
    TNameList list;
    TTempDir dir;
    // A missing file still fills all 256 slots with a placeholder built from the two-digit
    // uppercase hex index.
    LoadNameList(list, dir.File("missing.dat"));
    ASSERT_EQ(list.size(), 256u);
    EXPECT_EQ(list[10], "$0A - N\\A");
    EXPECT_EQ(list[255], "$FF - N\\A");

    // Each line is index:name with a hex index, split at the first colon only, so the time text
    // keeps its colons. Comment lines and lines without a colon are skipped, a later duplicate
    // wins, and an empty name keeps the placeholder.
    LoadNameList(list, dir.Write("names.dat",
                                 "// comment: 01:Nope\r\n"
                                 "a:Test\r\n"
                                 "0B: Spaced\n"
                                 "0C:First\n"
                                 "0C:Second\n"
                                 "no colon here\n"
                                 "0D:\n"
                                 "\n"
                                 "10:Time: 12:30\n"));
    EXPECT_EQ(list[1], "$01 - N\\A");
    // The label keeps the index text as written, so a single lowercase digit stays $a, and names
    // are not trimmed, so Spaced keeps its leading space.
    EXPECT_EQ(list[10], "$a - Test");
    EXPECT_EQ(list[11], "$0B -  Spaced");
    EXPECT_EQ(list[12], "$0C - Second");
    EXPECT_EQ(list[13], "$0D - N\\A");
    EXPECT_EQ(list[16], "$10 - Time: 12:30");

    try {
        // A non-hex index aborts the load with the same message that ReadHex uses.
        LoadNameList(list, dir.Write("bad.dat", "zz:Bad\n"));
        ADD_FAILURE();
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "'zz' is not a valid integer value");
    }
    try {
        // Index 0x100 is 256, one past the last slot, and the error reports it in decimal.
        LoadNameList(list, dir.Write("big.dat", "100:Too far\n"));
        ADD_FAILURE();
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (256)");
    }
}

namespace {

// Writes the ROM bytes and INI text under fixed names, so each call overwrites the previous files,
// then builds a TROMData from both paths and the directory.
std::unique_ptr<TROMData> Open(const TTempDir& dir, const std::string& iniText, const TRomBytes& rom = TRomBytes()) {
    return std::make_unique<TROMData>(dir.Write("r.nes", rom.bytes), dir.Write("d.ini", iniText), dir.Path());
}

}  // namespace

TEST(DataFile, LevelsStagesAndProperties) {
    TTempDir dir;
    // Level1 has no stages and an unparseable DamStage, while Level0 mixes level-wide keys with
    // per-stage keys prefixed Stage and the stage index.
    auto rom = Open(dir,
                    "[General]\nLevels=2\n"
                    "[Level0]\nNumOfStages=3\nDamStage=1\nLevelTSAPointer=10\nLevel5TSAStart=20\nLevel5AttributeStart=30\nMaxTiles=1FF\n"
                    "Stage2MaxTiles=22\nStage1Glitched=1\nStage0TSA=4010\n"
                    "[Level1]\nNumOfStages=0\nNoWorldMap=0\nDamStage=x\n");
    ASSERT_EQ(rom->Levels.Count(), 2);
    const TLevel& a = rom->Levels[0];
    const TLevel& b = rom->Levels[1];
    ASSERT_EQ(a.Stages.Count(), 3);
    EXPECT_EQ(b.Stages.Count(), 0);
    EXPECT_EQ(a.DamStage, 1);
    EXPECT_EQ(b.DamStage, 0);  // present but unreadable
    EXPECT_FALSE(a.Stages[0].IsDamStage);
    EXPECT_TRUE(a.Stages[1].IsDamStage);
    EXPECT_TRUE(a.Stages[1].Glitched);
    EXPECT_EQ(a.Stages[2].MaxTiles, 0x22);
    EXPECT_EQ(a.Stages[0].TSAPointer, 0x4010);
    EXPECT_EQ(a.MaxTiles, 0xFF);  // low byte of 1FF
    EXPECT_FALSE(a.HasWorldMap());
    EXPECT_TRUE(b.HasWorldMap());

    // Property names follow a fixed list and its order, not the INI's order. Level5AttributeStart
    // is listed but Level5TSAStart is not.
    const std::vector<std::string> expectedA = {"LevelDataPointer",     "LevelTSAPointer",      "Level5AttributeStart",
                                                "LevelScrollDataPointer", "LevelEnemyDataPointer", "LevelSpecialObjPointer",
                                                "LevelPalettePointer",  "LevelPatTablePointer", "LevelBossDataPointer",
                                                "LevelExitDataPointer", "LevelSpriteChangePointer"};
    EXPECT_EQ(a.Properties.Names, expectedA);
    // LevelTSAPointer=10 is read as hex, giving offset 0x10, and the lookup ignores case.
    EXPECT_EQ(a.Properties.Find("leveltsapointer")->Offset, 0x10);
    EXPECT_EQ(a.Properties.Find("Level5TSAStart"), nullptr);
    // Level1, which has a world map, carries 7 world entries first and then 9 more.
    EXPECT_EQ(b.Properties.Names.size(), 7u + 9u);
    EXPECT_EQ(b.Properties.Names[0], "WorldLevelDataPointer");
    EXPECT_EQ(b.Properties.Names[6], "WorldPatternTable");
    EXPECT_FALSE(rom->ObjectsLoaded());
}

TEST(DataFile, GlobalKeysAndDefaults) {
    TTempDir dir;
    // Levels accepts the 0x prefix, while StartEnemyData and PalettePointers are bare hex; a
    // textual TotalEnemies falls back to 0 without throwing.
    auto rom = Open(dir, "[General]\nLevels=0x3\nPalettePointers=1C000\n[EnemyData]\nStartEnemyData=1C3F0\nTotalEnemies=abc\n[Level0]\n[Level1]\n[Level2]\n");
    EXPECT_EQ(rom->Levels.Count(), 3);
    EXPECT_EQ(rom->StartEnemyData, 0x1C3F0);
    EXPECT_EQ(rom->PalettePointers, 0x1C000);
    EXPECT_EQ(rom->SolidityPointers, 0);
    EXPECT_EQ(rom->TotalEnemies, 0);
    EXPECT_EQ(rom->EnemyNames.size(), 256u);

    // An empty INI gives no levels, so any level index is out of range and throws.
    auto none = Open(dir, "");
    EXPECT_EQ(none->Levels.Count(), 0);
    EXPECT_THROW(none->Level(0), EditorError);
    // A level without stages has no stage to name.
    EXPECT_THROW(rom->Stage(1, 0), EditorError);
}

TEST(DataFile, ErrorsLeaveNoModel) {
    TTempDir dir;
    struct Case {
        const char* ini;
        const char* message;
    };
    // Each case must throw from the constructor: bad hex in a level or global key, or a level or
    // stage count above 255.
    const Case cases[] = {
        {"[General]\nLevels=1\n[Level0]\nLevelDataPointer=xyz\n", "'xyz' is not a valid integer value"},
        {"[General]\nSolidityPointers=$1C\n", "'$1C' is not a valid integer value"},
        {"[General]\nLevels=300\n", "The data file lists 300 levels; at most 255 are supported."},
        {"[General]\nLevels=1\n[Level0]\nNumOfStages=256\n", "Level 1 of the data file lists 256 stages; at most 255 are supported."},
    };
    for (const auto& c : cases) {
        try {
            Open(dir, c.ini);
            ADD_FAILURE() << c.ini;
        } catch (const EditorError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A bad name file ends the construction too.
    dir.Write("enemy.dat", "1FF:Too far\n");
    try {
        Open(dir, "");
        ADD_FAILURE();
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (511)");
    }
}

TEST(DataFile, ValidityCheckAndHeaderRestore) {
    TTempDir dir;
    TRomBytes good;  // mapper 1, 8 PRG, 16 CHR
    EXPECT_TRUE(Open(dir, "", good)->IsValidROM());
    TRomBytes bad = good;
    // Byte 2 lies inside the iNES signature, so changing it invalidates the image.
    bad.Byte(2, 'Z');
    EXPECT_FALSE(Open(dir, "", bad)->IsValidROM());
    // Declaring mapper 4 against a mapper 1 image fails the check, while an image built for mapper
    // 4 with matching sizes passes.
    EXPECT_FALSE(Open(dir, "[Mapper]\nMapperNum=4\n", good)->IsValidROM());
    EXPECT_TRUE(Open(dir, "[Mapper]\nMapperNum=4\nPRGSize=8\nCHRSize=16\n", TRomBytes(8, 16, 4))->IsValidROM());

    TRomBytes dirty = good;
    // Overwrites bytes 4 to 15 with wrong bank counts and flags, and puts the DiskDude! text in
    // the header padding.
    dirty.Bytes(4, {1, 2, 0xF3, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e', '!'});
    auto rom = Open(dir, "[Mapper]\nMapperNum=1\nPRGSize=8\nCHRSize=16\n", dirty);
    EXPECT_TRUE(rom->HasDiskDudeTag());
    rom->RestoreHeader();
    // The header is rebuilt from the INI: 8 PRG and 16 CHR banks, then byte 6 as 0x11, which is
    // mapper 1 in the high nibble plus the vertical mirroring bit, then zeros.
    const std::vector<uint8_t> expected = {0x4E, 0x45, 0x53, 0x1A, 0x08, 0x10, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rom->Image().ReadByte(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(rom->Modified());
    EXPECT_FALSE(rom->HasDiskDudeTag());

    // Restoring a header that already holds the values changes nothing.
    TRomBytes clean = good;
    // With byte 6 set to 0x11, the header already equals what the restore writes, so Modified
    // stays false.
    clean.Byte(6, 0x11);
    auto same = Open(dir, "[Mapper]\nMapperNum=1\nPRGSize=8\nCHRSize=16\n", clean);
    same->RestoreHeader();
    EXPECT_FALSE(same->Modified());

    // The restore's own defaults: mapper 2, 8 PRG, 0 CHR, vertical.
    auto defaults = Open(dir, "", good);
    defaults->RestoreHeader();
    EXPECT_EQ(defaults->Image().ReadByte(5), 0);
    // 0x21 is mapper 2 in the high nibble with the vertical bit, and byte 5 is zero CHR banks.
    EXPECT_EQ(defaults->Image().ReadByte(6), 0x21);
}
