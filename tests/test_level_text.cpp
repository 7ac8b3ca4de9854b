// Levels as text: round trips, edits in the folder against the same edits through the model, shared
// tables, and the two commands as a user runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

#include "levels/chr_png.h"
#include "support/level_text_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string Demo = std::string(QB_BIN_DIR) + "/demo.nes";
const std::string DemoIni = std::string(QB_BIN_DIR) + "/Data/Quillborn Demo.ini";

// Two stages of one level on one enemy screen table.
void ShareEnemiesBetweenStages(TTestGame& g) {
    const TStageLayout& s0 = g.levels[0].stages[0];
    const TOffset table = (g.rom.At(s0.enemyPointer) | g.rom.At(s0.enemyPointer + 1) << 8) - 0x8000 + 16 + 2 * 0x4000;
    g.rom.Pointer(g.levels[0].stages[1].enemyPointer, table, 0x8000);
}

// The second level reads its stages' enemy pointers from the first level's table.
void ShareEnemyPointersBetweenLevels(TTestGame& g) {
    g.ini.WriteString("Level1", "LevelEnemyDataPointer", g.ini.ReadString("Level0", "LevelEnemyDataPointer", ""));
}

TLevelSpec Stages(int count, std::vector<TEnemySpec> firstEnemies) {
    TLevelSpec l;
    for (int i = 0; i < count; ++i) {
        TStageSpec s;
        s.width = 2;
        s.rooms = {static_cast<uint8_t>(2 * i), static_cast<uint8_t>(2 * i + 1)};
        if (i == 0) s.enemies = firstEnemies;
        l.stages.push_back(s);
    }
    return l;
}

struct GameCase {
    const char* name;
    std::vector<TLevelSpec> levels;
    std::function<void(TTestGame&)> tweak;
};

std::vector<GameCase> Games() {
    TLevelSpec none = Stages(1, {{0, 0x10, 0x20, 0x81}});
    none.tsa = TTSAForm::None;
    return {
        {"world map, per-stage and own block tables, dam and glitched stages", StandardLevels(), {}},
        {"one enemy table for two stages", {Stages(2, {{1, 0x40, 0x20, 0x82}})}, ShareEnemiesBetweenStages},
        {"one enemy pointer table for two levels", {Stages(1, {{1, 0x40, 0x20, 0x82}}), Stages(1, {{0, 8, 8, 1}})}, ShareEnemyPointersBetweenLevels},
        {"one special-object list for two stages", StandardLevels(),
         [](TTestGame& g) { g.rom.Pointer(g.levels[0].stages[1].specObjPointer, g.levels[0].stages[0].specObjList, 0x8000); }},
        {"one room data for two levels", {Stages(2, {}), Stages(1, {})},
         [](TTestGame& g) { g.ini.WriteString("Level1", "LevelDataPointer", g.ini.ReadString("Level0", "LevelDataPointer", "")); }},
        {"a level without a block table", {none}, {}},
    };
}

}  // namespace

// ---------------------------------------------------------------- round trips

TEST(LevelText, RoundTripGivesTheROMBackByteForByte) {
    for (const GameCase& c : Games()) {
        SCOPED_TRACE(c.name);
        const TTextGame g(c.levels, c.tweak);
        const TLevelTextFiles files = g.Export();
        EXPECT_EQ(g.Imported(files), g.Bytes());
        // One level, and one stage, import just that and give the same bytes.
        for (const TExportScope scope : {TExportScope{0, -1}, TExportScope{static_cast<int>(c.levels.size()) - 1, 0}})
            EXPECT_EQ(g.Imported(g.Export(scope)), g.Bytes()) << "level " << scope.Level + 1 << " stage " << scope.Stage + 1;
    }
}

TEST(LevelText, AROMNotYetSavedByTheEditorComesBackAsTheEditorSavesIt) {
    // The builder keeps its enemies outside the enemy area; saving packs them into it.
    const TTextGame g(StandardLevels(), {}, false);
    const std::vector<uint8_t> saved = g.Edited([](TROMData&) {});
    ASSERT_NE(saved, g.Bytes());
    EXPECT_EQ(g.Imported(g.Export()), saved);
}

TEST(LevelText, ScopesWriteOnlyTheirFiles) {
    const TTextGame g;
    auto names = [](const TLevelTextFiles& files) {
        std::vector<std::string> out;
        for (const auto& [name, bytes] : files) out.push_back(name);
        return out;
    };
    EXPECT_EQ(names(g.Export({1, -1})), (std::vector<std::string>{"chr/page-0D.png", "level-2/level.json", "level-2/stage-1.json",
                                                                  "level-2/stage-2.json", "level-2/stage-3.json", "project.json"}));
    const TLevelTextFiles one = g.Export({0, 1});
    EXPECT_EQ(names(one), (std::vector<std::string>{"chr/page-0E.png", "level-1/level.json", "level-1/stage-2.json", "project.json"}));
    // The stage's own rooms and no world map; level 2's stages take palette 5 from its first stage.
    const std::string level = FileText(one, "level-1/level.json");
    EXPECT_NE(level.find("\"02\": ["), std::string::npos);
    EXPECT_EQ(level.find("\"00\": ["), std::string::npos);
    EXPECT_EQ(level.find("world"), std::string::npos);
    EXPECT_NE(FileText(g.Export({1, 1}), "level-2/stage-2.json").find("\"colours\": {\"05\""), std::string::npos);
    EXPECT_NE(FileText(g.Export(), "level-2/stage-2.json").find("\"colours_from\": {\"level\": 2, \"stage\": 1}"), std::string::npos);

    auto rom = g.Open();
    EXPECT_THROW(ExportLevelText(*rom, {2, -1}, "game.ini"), EditorError);
    EXPECT_THROW(ExportLevelText(*rom, {0, 2}, "game.ini"), EditorError);
}

// ---------------------------------------------------------------- edits give the model's bytes

namespace {

// Turns one pixel of a pattern page PNG to the next colour number, through stb rather than our own codec.
void PaintPixel(TLevelTextFiles& files, const std::string& name, int x, int y) {
    const std::vector<uint8_t>& png = files.at(name);
    int w = 0, h = 0, comp = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> grey(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &comp, 1),
                                                   stbi_image_free);
    ASSERT_TRUE(grey);
    ASSERT_EQ(w, 128);
    uint8_t& pixel = grey.get()[y * 128 + x];
    const size_t n = static_cast<size_t>(std::find(PatternGreys.begin(), PatternGreys.end(), pixel) - PatternGreys.begin());
    ASSERT_LT(n, 4u);
    pixel = PatternGreys[(n + 1) % 4];
    std::vector<uint8_t> out;
    stbi_write_png_to_func([](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &out, 128, 128, 1, grey.get(), 128);
    files[name] = out;
}

struct EditCase {
    const char* name;
    std::function<void(TLevelTextFiles&)> folder;
    std::function<void(TROMData&)> model;
};

}  // namespace

TEST(LevelText, AnEditInTheFolderGivesTheBytesOfTheSameEditInTheModel) {
    const std::string stage1 = "level-1/stage-1.json", level1 = "level-1/level.json";
    const std::vector<EditCase> cases = {
        {"a block in a room",
         [&](TLevelTextFiles& f) { Replace(f, level1, "\"25 26 27 28 29 2A 2B 2C\"", "\"25 26 27 28 29 11 2B 2C\"", "\"03\": ["); },
         [](TROMData& r) {
             r.SetBlock({0, 0, 3}, 5, 2, 0x11);
         }},
        {"an enemy moved", [&](TLevelTextFiles& f) { Replace(f, stage1, "\"x\": 128, \"y\": 96", "\"x\": 100, \"y\": -16"); },
         [](TROMData& r) {
             r.Stage(0, 0).Enemies->Items(1).SetX(100);
             r.Stage(0, 0).Enemies->Items(1).SetY(-16);
         }},
        {"an enemy deleted and one added",
         [&](TLevelTextFiles& f) {
             Replace(f, stage1, "{\"screen\": 5, \"x\": 16, \"y\": 16, \"flags\": \"00\"}", "{\"screen\": 1, \"x\": 0, \"y\": 0, \"flags\": \"80\"}");
         },
         [](TROMData& r) {
             r.DeleteEnemy(0, 0, 3);
             ASSERT_TRUE(r.AddEnemy({0, 0, 1}));
         }},
        {"a tile pixel", [](TLevelTextFiles& f) { PaintPixel(f, "chr/page-0D.png", 8 * 5 + 3, 4); },
         [](TROMData& r) {
             TTileGrid grid;
             r.ReadTile(0x0D, 5, grid);
             grid.At(3, 4) = (grid.At(3, 4) + 1) % 4;
             r.WriteTile(0x0D, 5, grid);
         }},
        {"a palette colour", [&](TLevelTextFiles& f) { Replace(f, stage1, "\"0F 03 04 05\"", "\"0F 03 2A 05\""); },
         [](TROMData& r) {
             TPaletteBuffer colours = r.StagePalette(0, 0);
             TROMData::SetPaletteEntry(colours, 1, 2, 0x2A);
             r.WritePalette(r.Stage(0, 0).GetPaletteIndex(), colours);
         }},
        {"a stage's palette number, the colours of its old one left as they were",
         [&](TLevelTextFiles& f) { Replace(f, stage1, "\"palette\": \"00\"", "\"palette\": \"03\""); },
         [](TROMData& r) { r.Stage(0, 0).SetPaletteIndex(3); }},
        {"a stage's background page", [&](TLevelTextFiles& f) { Replace(f, stage1, "\"bg_page\": \"0D\"", "\"bg_page\": \"0F\""); },
         [](TROMData& r) { r.Stage(0, 0).SetBGPatternTable(15); }},
        {"a screen's room and a sprite change",
         [&](TLevelTextFiles& f) {
             Replace(f, stage1, "\"00 01 02 03 04 05\"", "\"00 01 02 03 05 05\"");
             Replace(f, stage1, "\"11 12 13 14\"", "\"11 12 21 14\"");
         },
         [](TROMData& r) {
             r.Stage(0, 0).SetRoom(4, 5);
             r.Stage(0, 0).SetSpriteChange(2, 33);
         }},
        {"a block's tile and attribute",
         [&](TLevelTextFiles& f) {
             Replace(f, level1, "\"05\": {\"tiles\": \"08 09", "\"05\": {\"tiles\": \"F0 09");
             Replace(f, level1, "\"attr\": \"06\"", "\"attr\": \"E4\"", "\"05\": {");
         },
         [](TROMData& r) {
             r.SetTSATile(0, 0, 5, 0, 0xF0, 0);
             // $06 to $E4: quarters 2,1,0,0 to 0,1,2,3.
             for (auto [x, y, times] : {std::tuple{0, 0, 2}, {0, 1, 2}, {1, 1, 3}})
                 for (int i = 0; i < times; ++i) r.CycleAttribute(0, 0, 5, x, y);
         }},
        {"a special object changed", [&](TLevelTextFiles& f) { Replace(f, stage1, "\"x\": 96, \"y\": 32, \"extra\": \"05", "\"x\": 97, \"y\": 40, \"extra\": \"09"); },
         [](TROMData& r) {
             TSpecObj& o = r.Stage(0, 0).SpecObjs->Items(1);
             o.SetX(97);
             o.SetY(40);
             o.Extra[0] = 9;
         }},
        {"a solidity entry", [&](TLevelTextFiles& f) { Replace(f, level1, "\"7F 0D\"", "\"7F 04\""); },
         [](TROMData& r) {
             TSolidityList list;
             r.ReadSolidityOf(0x0D, list);
             list[1].TileType = 4;
             r.WriteSolidity(0x0D, list);
         }},
        {"a block of a stage's own table",
         [](TLevelTextFiles& f) {
             const std::string name = "level-2/stage-3.json", anchor = "\"02\": {\"tiles\": \"";
             const std::string text = FileText(f, name);
             Replace(f, name, anchor + text.substr(text.find(anchor) + anchor.size(), 2), anchor + "F1");
         },
         [](TROMData& r) {
             r.SetTSATile(1, 2, 2, 0, 0xF1, 0);
         }},
    };
    const TTextGame g;
    const TLevelTextFiles clean = g.Export();
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TLevelTextFiles files = clean;
        c.folder(files);
        const std::vector<uint8_t> byModel = g.Edited(c.model);
        ASSERT_NE(byModel, g.Bytes());
        EXPECT_EQ(g.Imported(files), byModel);
    }
}

// ---------------------------------------------------------------- shared tables

TEST(LevelText, ASharedEnemyTableIsWrittenOnceAndAnEditShowsInEveryStage) {
    for (const GameCase& c : {Games()[1], Games()[2]}) {
        SCOPED_TRACE(c.name);
        const TTextGame g(c.levels, c.tweak);
        TLevelTextFiles files = g.Export();
        const std::string second = c.levels.size() > 1 ? "level-2/stage-1.json" : "level-1/stage-2.json";
        EXPECT_NE(FileText(files, second).find("\"enemies_from\": {\"level\": 1, \"stage\": 1}"), std::string::npos);
        EXPECT_EQ(FileText(files, second).find("\"enemies\""), std::string::npos);
        Replace(files, "level-1/stage-1.json", "\"enemies\": [\n", "\"enemies\": [\n    {\"screen\": 1, \"x\": 77, \"y\": 66, \"flags\": \"05\"},\n");

        auto rom = g.Open();
        ImportLevelText(*rom, files);
        const std::string out = g.dir.File("shared.nes");
        ASSERT_TRUE(rom->SaveROMAs(out)) << rom->SaveError();
        TROMData back(out, g.game.IniPath(g.dir), g.dir.Path());
        back.LoadObjects();
        std::vector<const TSideScrLevel*> stages;
        for (const auto& level : back.Levels)
            for (const auto& stage : level->Stages) stages.push_back(stage.get());
        ASSERT_EQ(stages.size(), 2u);
        for (const TSideScrLevel* stage : stages) {
            ASSERT_EQ(stage->Enemies->Count(), 2);
            EXPECT_EQ(stage->Enemies->Items(0).X(), 77);
            EXPECT_EQ(stage->Enemies->Items(0).Flags, 5);
        }
        EXPECT_EQ(stages[0]->Enemies, stages[1]->Enemies);
    }
}

TEST(LevelText, SharedTablesAreWrittenAtTheirFirstUserAndNamedElsewhere) {
    // Stage 1-3 of a copy of the standard game takes stage 1-2's own block table and stage 1-1's objects.
    TLevelSpec a = StandardLevels()[0];
    a.stages.push_back(a.stages[1]);
    const TTextGame g({a, StandardLevels()[1]}, [](TTestGame& t) {
        t.ini.WriteString("Level0", "Stage2TSA", t.ini.ReadString("Level0", "Stage1TSA", ""));
        t.ini.WriteString("Level0", "Stage2Attribute", t.ini.ReadString("Level0", "Stage1Attribute", ""));
        t.rom.Pointer(t.levels[0].stages[2].specObjPointer, t.levels[0].stages[0].specObjList, 0x8000);
    });
    const TLevelTextFiles files = g.Export();
    const std::string third = FileText(files, "level-1/stage-3.json");
    EXPECT_NE(third.find("\"blocks_from\": {\"level\": 1, \"stage\": 2}"), std::string::npos) << third;
    EXPECT_NE(third.find("\"objects_from\": {\"level\": 1, \"stage\": 1}"), std::string::npos);
    EXPECT_NE(third.find("\"colours_from\": {\"level\": 1, \"stage\": 2}"), std::string::npos);
    EXPECT_NE(FileText(files, "level-2/level.json").find("\"0D\": {\"level\": 1}"), std::string::npos);  // page $0D's solidity
    EXPECT_EQ(g.Imported(files), g.Bytes());
}

// A stage may show a room past the level's room data, over another table's bytes: a change made
// through that table shows in the room too, and the folder exported after it imports again.
TEST(LevelText, AByteTwoTablesShareIsChangedThroughTheTableThatEditsIt) {
    const TTextGame g;
    auto rom = g.Open();
    const TSideScrLevel& stage = rom->Levels[0].Stages[0];
    const TOffset from = stage.SpriteChangeData - rom->RoomBaseOf(rom->Levels[0]);
    ASSERT_TRUE(from >= 0 && from / 48 < 256) << "the fixture's sprite changes no longer lie where a room can reach";
    const int room = static_cast<int>(from / 48), cell = static_cast<int>(from % 48);
    TLevelTextFiles files = g.Export({0, 0});
    Replace(files, "level-1/stage-1.json", "\"rooms\": \"" + HexByte(stage.GetRoom(0)), "\"rooms\": \"" + HexByte(room));
    // Past the blocks the stage offers: the room rule would refuse it, the sprite changes take it.
    Replace(files, "level-1/stage-1.json", "\"sprite_changes\": \"" + HexByte(stage.GetSpriteChange(0)), "\"sprite_changes\": \"F0");

    TLevelTextFiles again;
    const std::vector<uint8_t> imported = g.Edited([&](TROMData& r) {
        ImportLevelText(r, files);
        again = ExportLevelText(r, {}, "game.ini");
    });
    ASSERT_EQ(imported[static_cast<size_t>(stage.SpriteChangeData)], 240);
    const std::string roomKey = "\"" + std::string(1, "0123456789ABCDEF"[room >> 4]) + "0123456789ABCDEF"[room & 15] + "\": [";
    ASSERT_NE(FileText(again, "level-1/level.json").find(roomKey), std::string::npos) << "the room the stage shows is exported";
    EXPECT_EQ(g.Imported(again), imported);

    // Without the sprite changes the room's change is its own, and refused as a painted block would be.
    for (int l = 1; l <= 2; ++l)
        for (int st = 1; st <= 3; ++st) {
            const std::string name = "level-" + std::to_string(l) + "/stage-" + std::to_string(st) + ".json";
            if (!again.count(name)) continue;
            std::string text = FileText(again, name);
            if (const size_t at = text.find("  \"sprite_changes\""); at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
            SetFileText(again, name, text);
        }
    try {
        g.Imported(again);
        ADD_FAILURE() << "a block past the picker was taken";
    } catch (const EditorError& e) {
        EXPECT_NE(std::string(e.what()).find("level-1/level.json: rooms." + roomKey.substr(1, 2) + "[" + std::to_string(cell / 8) + "]: block $F0 is past"),
                  std::string::npos)
            << e.what();
    }
}

// Stage 1-3, a copy of stage 1-2 that is not glitched, takes one part of stage 1-2's block table (its
// tiles or its attribute bytes) and keeps the other of its own.
TEST(LevelText, AHalfSharedBlockTableIsWrittenOncePerPartAndEditedInEitherPlace) {
    for (const bool tilesShared : {true, false}) {
        SCOPED_TRACE(tilesShared ? "tiles shared" : "attribute bytes shared");
        TLevelSpec a = StandardLevels()[0];
        TStageSpec copy = a.stages[1];
        copy.glitched = false;
        a.stages.push_back(copy);
        const std::string part = tilesShared ? "TSA" : "Attribute";
        const TTextGame g({a, StandardLevels()[1]},
                          [&](TTestGame& t) { t.ini.WriteString("Level0", "Stage2" + part, t.ini.ReadString("Level0", "Stage1" + part, "")); });
        TLevelTextFiles files = g.Export();
        const std::string second = "level-1/stage-2.json", third = FileText(files, "level-1/stage-3.json");
        EXPECT_NE(third.find(std::string(tilesShared ? "\"block_tiles_from\"" : "\"block_attrs_from\"") + ": {\"level\": 1, \"stage\": 2}"),
                  std::string::npos)
            << third;
        EXPECT_EQ(third.find(tilesShared ? "\"tiles\"" : "\"attr\""), std::string::npos) << third;
        EXPECT_NE(third.find(tilesShared ? "\"attr\"" : "\"tiles\""), std::string::npos) << third;
        EXPECT_EQ(g.Imported(files), g.Bytes());

        // The shared part changed in its one place: taken, as the same edit in the editor.
        auto rom = g.Open();
        const TOffset tsa = rom->TSAOf(rom->Levels[0], 1), attr = rom->AttrOf(rom->Levels[0], 1);
        const uint8_t tile = rom->Image().ReadByte(tsa + 16 * 5), attrByte = rom->Image().ReadByte(attr + 5);
        std::vector<uint8_t> byModel;
        if (tilesShared) {
            Replace(files, second, "\"05\": {\"tiles\": \"" + HexByte(tile), "\"05\": {\"tiles\": \"F0");
            byModel = g.Edited([](TROMData& r) { r.SetTSATile(0, 1, 5, 0, 0xF0, 0); });
        } else {
            const uint8_t cycled = static_cast<uint8_t>((attrByte & ~3) | ((attrByte + 1) & 3));
            Replace(files, second, "\"attr\": \"" + HexByte(attrByte) + "\"", "\"attr\": \"" + HexByte(cycled) + "\"", "\"05\": {");
            byModel = g.Edited([](TROMData& r) { r.CycleAttribute(0, 1, 5, 0, 0); });
        }
        ASSERT_NE(byModel, g.Bytes());
        EXPECT_EQ(g.Imported(files), byModel);
    }
}

// A partial export into a folder that holds the rest names the tables of the files it leaves, exactly as
// an export of everything does; into an empty folder it writes them itself (ScopesWriteOnlyTheirFiles).
TEST(LevelText, APartialExportIntoAFullFolderWritesItsFilesAsTheWholeExportDoes) {
    for (const GameCase& c : Games()) {
        SCOPED_TRACE(c.name);
        const TTextGame g(c.levels, c.tweak);
        const TLevelTextFiles whole = g.Export();
        std::set<std::string> names;
        for (const auto& [name, bytes] : whole) names.insert(name);
        auto rom = g.Open();
        for (int l = 0; l < rom->Levels.Count(); ++l)
            for (int s = -1; s < rom->Levels[l].Stages.Count(); ++s) {
                const TLevelTextExport part = ExportLevelTextInto(*rom, {l, s}, "game.ini", names);
                EXPECT_TRUE(part.Stale.empty());
                for (const auto& [name, bytes] : part.Files) EXPECT_EQ(FileText(part.Files, name), FileText(whole, name)) << "level " << l + 1 << " stage " << s + 1 << ": " << name;
            }
    }
    // Level 2 exported again into the full folder, then an edit of the table it shares with level 1,
    // made where level 1 holds it: one copy, so it imports.
    const GameCase shared = Games()[2];
    const TTextGame g(shared.levels, shared.tweak);
    TLevelTextFiles folder = g.Export();
    std::set<std::string> names;
    for (const auto& [name, bytes] : folder) names.insert(name);
    for (auto& [name, bytes] : ExportLevelTextInto(*g.Open(), {1, -1}, "game.ini", names).Files) folder[name] = bytes;
    Replace(folder, "level-1/stage-1.json", "\"x\": 64", "\"x\": 65");
    EXPECT_NE(g.Imported(folder), g.Bytes());
}

TEST(LevelText, AnImportSaysWhatItChangedStageByStage) {
    const TTextGame g;
    auto fresh = g.Open();
    const TLevelTextImport none = ImportLevelText(*fresh, g.Export());
    EXPECT_TRUE(none.Changes.empty());
    EXPECT_EQ(none.Total, 0);
    EXPECT_TRUE(none.Warnings.empty());

    // Edits made in the editor's model, exported, and imported into the ROM as it was.
    auto edited = g.Open();
    const TScreenRef room3{0, 0, 3};  // room $03
    for (int row : {0, 2, 5}) edited->SetBlock(room3, 1, row, static_cast<uint8_t>((edited->GetBlock(room3, 1, row) + 1) % 0x20));
    ASSERT_TRUE(edited->AddEnemy({0, 0, 1}));
    TPaletteBuffer colours = edited->StagePalette(0, 0);
    TROMData::SetPaletteEntry(colours, 1, 2, 0x2A);
    edited->WritePalette(edited->Stage(0, 0).GetPaletteIndex(), colours);
    TTileGrid grid;
    for (int t = 0; t < 6; ++t) {
        edited->ReadTile(0x0D, t, grid);
        grid.At(1, 1) = static_cast<uint8_t>((grid.At(1, 1) + 1) % 4);
        edited->WriteTile(0x0D, t, grid);
    }
    edited->Levels[1].Stages[0].SetSpriteChange(2, 0x33);
    const TLevelTextFiles files = ExportLevelText(*edited, {}, "game.ini");
    auto rom = g.Open();
    const TLevelTextImport report = ImportLevelText(*rom, files);
    EXPECT_EQ(report.Changes, (std::vector<std::string>{"level 1 stage 1: 3 room rows, 1 colour, 1 enemy; page $0D: 6 tiles", "level 2 stage 1: 1 sprite change"}));
    EXPECT_EQ(report.Total, 12);
}

namespace {

// A format 2 file written as format 1 wrote it: every code a decimal number, runs of codes lists of them.
std::string AsFormat1(std::string text) {
    static const std::regex code("\"(bg_page|spr_page|palette|flags|kind|max_tiles|pattern_page)\": \"([0-9A-F]{2})\"");
    static const std::regex run("\"(rooms|sprite_changes|extra|screens)\": \"([0-9A-F ]+)\"");
    auto rewrite = [](const std::string& in, const std::regex& re, const std::function<std::string(const std::string&)>& value) {
        std::string out;
        auto last = in.cbegin();
        for (std::sregex_iterator it(in.begin(), in.end(), re), end; it != end; ++it) {
            out.append(last, (*it)[0].first);
            out += "\"" + (*it)[1].str() + "\": " + value((*it)[2].str());
            last = (*it)[0].second;
        }
        return out.append(last, in.cend());
    };
    text = rewrite(text, code, [](const std::string& hex) { return std::to_string(*ParseHex(hex)); });
    text = rewrite(text, run, [](const std::string& hex) {
        std::istringstream in(hex);
        std::string out;
        for (std::string c; in >> c;) out += (out.empty() ? "" : ", ") + std::to_string(*ParseHex(c));
        return "[" + out + "]";
    });
    return std::regex_replace(text, std::regex("\"format\": 2"), "\"format\": 1");
}

TLevelTextFiles AsFormat1(TLevelTextFiles files) {
    for (auto& [name, bytes] : files)
        if (name.size() > 5 && name.substr(name.size() - 5) == ".json") SetFileText(files, name, AsFormat1(FileText(files, name)));
    return files;
}

}  // namespace

TEST(LevelText, AFolderOfFormat1StillImports) {
    const TTextGame g;
    TLevelTextFiles two = g.Export();
    TLevelTextFiles one = AsFormat1(two);
    const std::string s1 = "level-1/stage-1.json";
    ASSERT_NE(FileText(one, s1).find("\"bg_page\": 13,"), std::string::npos) << FileText(one, s1);
    ASSERT_NE(FileText(one, "level-1/level.json").find("\"screens\": [0, 1, 2, 3]"), std::string::npos);
    ASSERT_NE(FileText(one, "project.json").find("\"format\": 1,"), std::string::npos);
    EXPECT_EQ(g.Imported(one), g.Bytes());
    // The same edits in either format give the same bytes.
    Replace(one, s1, "\"bg_page\": 13", "\"bg_page\": 15");
    Replace(two, s1, "\"bg_page\": \"0D\"", "\"bg_page\": \"0F\"");
    Replace(one, s1, "\"flags\": 1}", "\"flags\": 130}");
    Replace(two, s1, "\"flags\": \"01\"}", "\"flags\": \"82\"}");
    Replace(one, s1, "\"extra\": [1, 2", "\"extra\": [1, 20");
    Replace(two, s1, "\"extra\": \"01 02", "\"extra\": \"01 14");
    const std::vector<uint8_t> byFormat2 = g.Imported(two);
    ASSERT_NE(byFormat2, g.Bytes());
    EXPECT_EQ(g.Imported(one), byFormat2);
    // A format 1 refusal shows the number as the folder wrote it.
    Replace(one, s1, "\"bg_page\": 15", "\"bg_page\": 40");
    try {
        g.Imported(one);
        ADD_FAILURE() << "imported";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "level-1/stage-1.json: bg_page: 40 is not a pattern page of this ROM ($00 to $1F)");
    }
}

namespace {

// A palette PNG of the page's colour numbers as indices, written by hand the way pixel editors write
// them: any bit depth, rows filtered in turn with each of PNG's five filters, interlaced or not. Its
// palette gives indices 1 and 2 one colour, so only the indices tell them apart.
std::vector<uint8_t> IndexedPNG(const std::vector<uint8_t>& indices, int depth, bool interlaced) {
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        be32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
    };
    std::vector<uint8_t> header;
    be32(header, 128);
    be32(header, 128);
    header.insert(header.end(), {static_cast<uint8_t>(depth), 3, 0, 0, static_cast<uint8_t>(interlaced)});
    chunk("IHDR", header);
    chunk("PLTE", {0x7C, 0x7C, 0x7C, 0x00, 0x00, 0xFC, 0x00, 0x00, 0xFC, 0x44, 0x28, 0xBC, 0xFC, 0xFC, 0xFC});
    struct Pass {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    std::vector<uint8_t> raw;
    int filter = 0;
    for (const Pass& p : passes) {
        const int w = (128 - p.x0 + p.dx - 1) / p.dx, h = (128 - p.y0 + p.dy - 1) / p.dy;
        const size_t stride = static_cast<size_t>((w * depth + 7) / 8);
        std::vector<uint8_t> previous(stride, 0);
        for (int r = 0; r < h; ++r) {
            std::vector<uint8_t> row(stride, 0);
            for (int i = 0; i < w; ++i) {
                const int shift = 8 - depth - (i * depth) % 8;
                row[static_cast<size_t>(i * depth / 8)] |= static_cast<uint8_t>(indices[static_cast<size_t>((p.y0 + r * p.dy) * 128 + p.x0 + i * p.dx)] << shift);
            }
            raw.push_back(static_cast<uint8_t>(filter));
            for (size_t i = 0; i < stride; ++i) {
                const int a = i ? row[i - 1] : 0, b = previous[i], c = i ? previous[i - 1] : 0;
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
                raw.push_back(static_cast<uint8_t>(row[i] - predicted[filter]));
            }
            previous = row;
            filter = (filter + 1) % 5;
        }
    }
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

}  // namespace

TEST(LevelText, IndexedPagesAreReadByTheirIndicesWhateverColoursTheyHold) {
    const TTextGame g;
    auto rom = g.Open();
    TPatternBuffer page{};
    rom->Image().ReadPatternPage(0x0D, page.data());
    std::vector<uint8_t> indices(128 * 128);
    for (int t = 0; t < 256; ++t)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                indices[static_cast<size_t>((8 * (t / 16) + r) * 128 + 8 * (t % 16) + c)] =
                    static_cast<uint8_t>(((page[16 * t + r] >> (7 - c)) & 1) | ((page[16 * t + 8 + r] >> (7 - c)) & 1) << 1);
    const std::array<uint8_t, 4096> expected = [&] {
        std::array<uint8_t, 4096> a{};
        std::copy(page.begin(), page.begin() + 4096, a.begin());
        return a;
    }();
    for (const int depth : {2, 4, 8})
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + " bits" + (interlaced ? ", interlaced" : ""));
            EXPECT_EQ(PatternPageFromPNG(IndexedPNG(indices, depth, interlaced), "chr/page-0D.png"), expected);
        }

    // In a folder: one pixel repainted in a pixel editor imports as the same pixel in greys does.
    std::vector<uint8_t> repainted = indices;
    uint8_t& pixel = repainted[4 * 128 + 8 * 5 + 3];
    pixel = static_cast<uint8_t>((pixel + 1) % 4);
    TLevelTextFiles indexed = g.Export(), greys = g.Export();
    indexed["chr/page-0D.png"] = IndexedPNG(repainted, 4, false);
    PaintPixel(greys, "chr/page-0D.png", 8 * 5 + 3, 4);
    ASSERT_NE(g.Imported(greys), g.Bytes());
    EXPECT_EQ(g.Imported(indexed), g.Imported(greys));

    // An index past the four colour numbers is named with its pixel.
    repainted[5 * 128 + 3] = 4;
    try {
        PatternPageFromPNG(IndexedPNG(repainted, 4, true), "chr/page-0D.png");
        ADD_FAILURE() << "read";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "chr/page-0D.png: pixel (3, 5) has palette index 4; a pattern page uses indices 0 to 3");
    }
}

// ---------------------------------------------------------------- layout

TEST(LevelText, OneChangeIsOneChangedLine) {
    const TTextGame g;
    const TLevelTextFiles before = g.Export();
    auto changedLines = [&](const std::function<void(TROMData&)>& edit) {
        auto rom = g.Open();
        edit(*rom);
        int changed = 0;
        for (const auto& [name, bytes] : ExportLevelText(*rom, {}, "game.ini")) {
            if (name.rfind("chr/", 0) == 0) continue;
            std::istringstream a(FileText(before, name)), b(std::string(bytes.begin(), bytes.end()));
            std::string la, lb;
            while (std::getline(a, la) && std::getline(b, lb)) changed += la != lb;
            EXPECT_FALSE(std::getline(a, la) || std::getline(b, lb)) << name << " changed its length";
        }
        return changed;
    };
    EXPECT_EQ(changedLines([](TROMData& r) { r.SetBlock({0, 0, 0}, 3, 4, 0x3E); }), 1);
    EXPECT_EQ(changedLines([](TROMData& r) { r.Stage(0, 0).Enemies->Items(2).SetX(9); }), 1);
    EXPECT_EQ(changedLines([](TROMData& r) { r.SetTSATile(0, 0, 7, 1, 0x99, 2); }), 1);
    EXPECT_EQ(changedLines([](TROMData& r) { r.Stage(0, 0).SpecObjs->Items(0).SetX(9); }), 1);
}

TEST(LevelText, PatternPagesAreTheTilesInFourGreys) {
    const TTextGame g;
    const TLevelTextFiles files = g.Export();
    const std::vector<uint8_t>& png = files.at("chr/page-0D.png");
    int w = 0, h = 0, comp = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> grey(stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &comp, 1),
                                                   stbi_image_free);
    ASSERT_TRUE(grey);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 128);
    EXPECT_EQ(comp, 1);
    auto rom = g.Open();
    TTileGrid tile;
    for (int t : {0, 1, 17, 200, 255}) {
        rom->ReadTile(0x0D, t, tile);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(grey.get()[(8 * (t / 16) + y) * 128 + 8 * (t % 16) + x], PatternGreys[tile.At(x, y)]) << "tile " << t;
    }
    // Written the same on every export, so an untouched page never shows in a diff.
    EXPECT_EQ(g.Export().at("chr/page-0D.png"), png);
}

// ---------------------------------------------------------------- the commands

TEST(LevelTextCli, DemoRoundTripAndRefusal) {
    TTempDir dir;
    const std::string folder = dir.File("levels"), out = dir.File("out.nes");
    const auto before = ReadFileBytes(Demo);
    TCliResult r = RunCli({"export", Demo, "-o", folder});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(folder + "/level-3/stage-4.json"));
    EXPECT_TRUE(fs::exists(folder + "/chr/page-12.png"));
    r = RunCli({"import", Demo, folder, "--data", DemoIni, "-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(out), before);
    EXPECT_EQ(ReadFileBytes(Demo), before);

    // A refusal names the file and the place, exits with 2 and writes nothing.
    fs::remove(out);
    TLevelTextFiles files = ReadLevelTextFolder(folder);
    {
        // The fifth enemy of stage 2-1 steps past the edge of its screen.
        std::string text = FileText(files, "level-2/stage-1.json");
        size_t at = text.find("\"enemies\"");
        for (int i = 0; i < 5; ++i) at = text.find("\"x\": ", at + 1);
        text.replace(at, text.find(',', at) - at, "\"x\": 300");
        SetFileText(files, "level-2/stage-1.json", text);
    }
    const std::string broken = dir.File("broken");
    WriteLevelTextFolder(broken, {files, {}}, false);
    r = RunCli({"import", Demo, broken, "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: level-2/stage-1.json: enemies[4].x: 300 is above 254\n");
    EXPECT_FALSE(fs::exists(out));
}

TEST(LevelTextCli, FoldersAndArguments) {
    TTempDir dir;
    const std::string folder = dir.File("levels"), out = dir.File("out.nes");
    ASSERT_EQ(RunCli({"export", Demo, "-o", folder, "--level", "2", "--stage", "3"}).status, 0);
    EXPECT_TRUE(fs::exists(folder + "/level-2/stage-3.json"));
    EXPECT_FALSE(fs::exists(folder + "/level-2/stage-1.json"));

    // A folder with something in it is written only with --force, and only the exported files change.
    TCliResult r = RunCli({"export", Demo, "-o", folder});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("is not empty; give --force"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(folder + "/level-1/level.json"));
    std::ofstream(folder + "/notes.txt") << "ours";
    ASSERT_EQ(RunCli({"export", Demo, "-o", folder, "--force"}).status, 0);
    EXPECT_TRUE(fs::exists(folder + "/level-1/level.json"));
    EXPECT_TRUE(fs::exists(folder + "/notes.txt"));

    // Import reads every file: a stray one is refused, hidden ones are not the folder's.
    r = RunCli({"import", Demo, folder, "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("error: notes.txt: not a file of a level folder"), std::string::npos) << r.out;
    fs::remove(folder + "/notes.txt");
    std::ofstream(folder + "/.gitattributes") << "*.png binary\n";
    fs::create_directories(folder + "/.git");
    std::ofstream(folder + "/.git/HEAD") << "ref: refs/heads/main\n";
    r = RunCli({"import", Demo, folder, "-o", out});
    EXPECT_EQ(r.status, 0) << r.out;
    // A linked folder would otherwise be passed over, its files missing from the import.
    fs::rename(folder + "/chr", dir.File("chr"));
    fs::create_directory_symlink(dir.File("chr"), folder + "/chr");
    r = RunCli({"import", Demo, folder, "-o", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: chr: a link to '" + dir.File("chr") + "'; a level folder holds its files themselves, and links are not followed\n");

    // The input ROM is never the output.
    const std::string copy = dir.File("copy.nes");
    fs::copy_file(Demo, copy);
    r = RunCli({"import", copy, folder, "-o", copy});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("is the input ROM"), std::string::npos);

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"export", Demo}, {"export", Demo, "-o", folder, "--stage", "1"},
                                                {"export", Demo, "-o", folder, "--level", "0"}, {"import", Demo, folder},
                                                {"import", Demo, "-o", out}})
        EXPECT_EQ(RunCli(bad).status, 1) << bad.back();
    r = RunCli({"export", Demo, "-o", dir.File("other"), "--level", "4"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("there is no level 4"), std::string::npos);
}
