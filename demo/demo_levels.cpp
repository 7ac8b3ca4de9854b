// The levels' tables: rooms, scroll data, block tables, world map, enemies, special objects, sprite
// changes, palettes and solidity, with the places the self-check looks for them.

#include "demo.h"

namespace demo {

// Writes each level's tables with rom.place, alloc and pointer, and records each address in
// places, roomBase and the world fields for selfCheck. Each pointer slot goes into keys so the
// data file's sections can be written at the end. Enemy lists are deferred: their pointer slots
// are collected and packed into one bank-5 region once every level is known. It reads tsaAt,
// attrAt, worldTSA and worldAttr, so those must be set before it runs.
void Demo::writeLevels() {
    // Per-level pointer slots, filled below; the enemy tables are packed after all the levels
    // are known, since they share one region.
    std::vector<std::pair<int, const StageSpec*>> enemyStages;
    // For each level, keys maps a data-file key name to the ROM offset it records, and ownKeys
    // maps a stage index to its own TSA and attribute pointer slots.
    std::vector<std::map<std::string, int>> keys(levels.size());
    std::vector<std::map<int, std::pair<int, int>>> ownKeys(levels.size());
    // This replaces any earlier contents, leaving one default entry per stage to be filled below.
    places.assign(levels.size(), {});

    for (size_t li = 0; li < levels.size(); ++li) {
        LevelSpec& L = levels[li];
        auto& K = keys[li];
        const std::string tag = L.name;
        const int n = static_cast<int>(L.stages.size());
        places[li].assign(static_cast<size_t>(n), {});

        // Rooms.
        std::vector<uint8_t> roomBytes;
        // Rooms are concatenated in order, and selfCheck reads room r at base + 48*r.
        for (const Room& r : L.rooms) roomBytes.insert(roomBytes.end(), r.b.begin(), r.b.end());
        int base = rom.place(L.roomBank, roomBytes, tag + " rooms");
        roomBase.push_back(base);
        // A two-byte slot is reserved first, then filled with the room base relative to CPU 0x8000
        // with no bank offset.
        K["LevelDataPointer"] = rom.alloc(L.roomBank, 2, tag + " room pointer");
        rom.pointer(K["LevelDataPointer"], base, 0x8000, 0, tag + " rooms");

        // Block sets.
        if (L.form == TSAForm::LevelPointer) {
            // In this form one shared TSA and attribute pair comes from L.levelTable. The other
            // form writes per-stage pointer arrays in bank 6, with entry s at 2*s.
            K["LevelTSAPointer"] = rom.alloc(L.levelPointerBank, 2, tag + " TSA pointer");
            K["LevelAttributePointer"] = rom.alloc(L.levelPointerBank, 2, tag + " attribute pointer");
            rom.pointer(K["LevelTSAPointer"], tsaAt[static_cast<size_t>(L.levelTable)], 0x8000, 0xC010, tag + " TSA");
            rom.pointer(K["LevelAttributePointer"], attrAt[static_cast<size_t>(L.levelTable)], 0x8000, 0xC010, tag + " attributes");
        } else {
            K["Level5TSAStart"] = rom.alloc(6, 2 * n, tag + " per-stage TSA pointers");
            K["Level5AttributeStart"] = rom.alloc(6, 2 * n, tag + " per-stage attribute pointers");
            for (int s = 0; s < n; ++s) {
                int table = L.stages[static_cast<size_t>(s)].table;
                rom.pointer(K["Level5TSAStart"] + 2 * s, tsaAt[static_cast<size_t>(table)], 0x8000, 0xC010, tag + " stage " + std::to_string(s) + " TSA");
                rom.pointer(K["Level5AttributeStart"] + 2 * s, attrAt[static_cast<size_t>(table)], 0x8000, 0xC010, tag + " stage " + std::to_string(s) + " attributes");
            }
        }
        for (int s = 0; s < n; ++s) {
            const StageSpec& st = L.stages[static_cast<size_t>(s)];
            auto& pl = places[li][static_cast<size_t>(s)];
            // The expected tables are those of the stage's own table index.
            pl.tsa = tsaAt[static_cast<size_t>(st.table)];
            pl.attr = attrAt[static_cast<size_t>(st.table)];
            // Stages with ownTSA get extra pointers in ownTSABank to the same tables. The data
            // file names these StageNTSA and StageNAttribute, and they take precedence when read.
            if (st.ownTSA) {
                int tsaKey = rom.alloc(st.ownTSABank, 2, tag + " " + st.name + " own TSA pointer");
                int attrKey = rom.alloc(st.ownTSABank, 2, tag + " " + st.name + " own attribute pointer");
                rom.pointer(tsaKey, pl.tsa, 0x8000, 0xC010, tag + " " + st.name + " own TSA");
                rom.pointer(attrKey, pl.attr, 0x8000, 0xC010, tag + " " + st.name + " own attributes");
                ownKeys[li][s] = {tsaKey, attrKey};
            }
        }

        // Scroll data, palette numbers and pattern pages, in the fixed bank.
        K["LevelScrollDataPointer"] = rom.alloc(7, 2, tag + " scroll pointer");
        // The scroll table in bank 7 holds one two-byte pointer per stage.
        int scrollTable = rom.alloc(7, 2 * n, tag + " scroll table");
        rom.pointer(K["LevelScrollDataPointer"], scrollTable, 0xC000, 0, tag + " scroll table");
        for (int s = 0; s < n; ++s) {
            const StageSpec& st = L.stages[static_cast<size_t>(s)];
            // The grid must list exactly width*height rooms, so a 3x2 grid needs 6 room numbers.
            if (static_cast<int>(st.grid.rooms.size()) != st.grid.width * st.grid.height) fail(st.name + ": grid size and room count differ");
            std::vector<uint8_t> sd = {static_cast<uint8_t>(st.grid.width), static_cast<uint8_t>(st.grid.height)};
            sd.insert(sd.end(), st.grid.rooms.begin(), st.grid.rooms.end());
            int at = rom.place(7, sd, tag + " " + st.name + " scroll data");
            rom.pointer(scrollTable + 2 * s, at, 0xC000, 0, tag + " " + st.name + " scroll data");
            places[li][static_cast<size_t>(s)].scroll = at;
        }
        K["LevelPalettePointer"] = rom.alloc(7, 2, tag + " palette-number pointer");
        // The palette numbers get one byte per stage and the pattern pages get a (background,
        // sprite) pair per stage. That is why stage s lies at palNumAt+s and patAt+2*s.
        std::vector<uint8_t> palNums, patPairs;
        for (const StageSpec& st : L.stages) {
            palNums.push_back(st.palette);
            patPairs.push_back(st.bgPage);
            patPairs.push_back(st.sprPage);
        }
        int palNumAt = rom.place(7, palNums, tag + " palette numbers");
        rom.pointer(K["LevelPalettePointer"], palNumAt, 0xC000, 0, tag + " palette numbers");
        K["LevelPatTablePointer"] = rom.alloc(7, 2, tag + " pattern pointer");
        int patAt = rom.place(7, patPairs, tag + " pattern pages");
        rom.pointer(K["LevelPatTablePointer"], patAt, 0xC000, 0, tag + " pattern pages");
        for (int s = 0; s < n; ++s) {
            places[li][static_cast<size_t>(s)].pal = palNumAt + s;
            places[li][static_cast<size_t>(s)].pat = patAt + 2 * s;
        }

        // Enemy pointer tables, special objects and sprite changes in bank 5.
        K["LevelEnemyDataPointer"] = rom.alloc(5, 2, tag + " enemy pointer");
        // The entries stay unwritten here, because packEnemies fills them later. The stage
        // pointers kept in enemyStages remain valid only while levels and their stage vectors are
        // not resized.
        int enemyTable = rom.alloc(5, 2 * n, tag + " enemy pointer table");
        rom.pointer(K["LevelEnemyDataPointer"], enemyTable, 0x8000, 0, tag + " enemy pointer table");
        for (int s = 0; s < n; ++s) {
            places[li][static_cast<size_t>(s)].enemyPtr = enemyTable + 2 * s;
            enemyStages.emplace_back(enemyTable + 2 * s, &L.stages[static_cast<size_t>(s)]);
        }
        K["LevelSpecialObjPointer"] = rom.alloc(5, 2, tag + " special-object pointer");
        int objTable = rom.alloc(5, 2 * n, tag + " special-object table");
        rom.pointer(K["LevelSpecialObjPointer"], objTable, 0x8000, 0, tag + " special-object table");
        for (int s = 0; s < n; ++s) {
            const StageSpec& st = L.stages[static_cast<size_t>(s)];
            std::vector<uint8_t> list;
            for (const ObjRec& o : st.objects) {
                // Each record is screen, kind, x, then y+16 masked to a byte, so y -16 is stored
                // as 0. The extra bytes follow the first four.
                list.insert(list.end(), {o.screen, o.kind, o.x, static_cast<uint8_t>((o.y + 16) & 0xFF)});
                list.insert(list.end(), o.extra.begin(), o.extra.end());
            }
            // 0xFF ends each stage's list, and an empty list is just that byte.
            list.push_back(0xFF);
            int at = rom.place(5, list, tag + " " + st.name + " special objects");
            rom.pointer(objTable + 2 * s, at, 0x8000, 0, tag + " " + st.name + " special objects");
            places[li][static_cast<size_t>(s)].objPtr = objTable + 2 * s;
            places[li][static_cast<size_t>(s)].objList = at;
        }
        K["LevelSpriteChangePointer"] = rom.alloc(5, 2, tag + " sprite-change pointer");
        int scTable = rom.alloc(5, 2 * n, tag + " sprite-change table");
        rom.pointer(K["LevelSpriteChangePointer"], scTable, 0x8000, 0, tag + " sprite-change table");
        for (int s = 0; s < n; ++s) {
            const StageSpec& st = L.stages[static_cast<size_t>(s)];
            // The stage's sprite changes are copied as they are. selfCheck reads four of them.
            int at = rom.place(5, std::vector<uint8_t>(st.spriteChanges.begin(), st.spriteChanges.end()), tag + " " + st.name + " sprite changes");
            rom.pointer(scTable + 2 * s, at, 0x8000, 0, tag + " " + st.name + " sprite changes");
            places[li][static_cast<size_t>(s)].spriteChange = at;
        }

        // Boss and exit data: kept by the editor as they are.
        std::vector<uint8_t> boss = {0x0B, static_cast<uint8_t>(0x20 + 0x10 * li), 0xB0, 0x90, static_cast<uint8_t>(L.stages.back().grid.width - 1), 0x04};
        int bossAt = rom.place(6, boss, tag + " boss data");
        K["LevelBossDataPointer"] = rom.alloc(6, 2, tag + " boss pointer");
        rom.pointer(K["LevelBossDataPointer"], bossAt, 0x8000, 0, tag + " boss data");
        std::vector<uint8_t> exits;
        // Each stage contributes its last screen index, width*height-1 (7 for a 4x2 grid), then
        // two fixed bytes, and 0xFF closes the list.
        for (const StageSpec& st : L.stages) exits.insert(exits.end(), {static_cast<uint8_t>(st.grid.width * st.grid.height - 1), 0xF0, 0x70});
        exits.push_back(0xFF);
        int exitAt = rom.place(6, exits, tag + " exit data");
        K["LevelExitDataPointer"] = rom.alloc(6, 2, tag + " exit pointer");
        rom.pointer(K["LevelExitDataPointer"], exitAt, 0x8000, 0, tag + " exit data");

        if (L.worldMap) {
            std::vector<uint8_t> roomsBytes;
            for (const Room& r : worldMap.rooms) roomsBytes.insert(roomsBytes.end(), r.b.begin(), r.b.end());
            worldBase = rom.place(4, roomsBytes, "world rooms");
            K["WorldLevelDataPointer"] = rom.alloc(4, 2, "world room pointer");
            rom.pointer(K["WorldLevelDataPointer"], worldBase, 0x8000, 0, "world rooms");
            K["WorldTSAPointer"] = rom.alloc(4, 2, "world TSA pointer");
            rom.pointer(K["WorldTSAPointer"], worldTSA, 0x8000, 0x10010, "world TSA");
            K["WorldAttributePointer"] = rom.alloc(4, 2, "world attribute pointer");
            rom.pointer(K["WorldAttributePointer"], worldAttr, 0x8000, 0x10010, "world attributes");
            std::vector<uint8_t> ws = {static_cast<uint8_t>(worldMap.width), static_cast<uint8_t>(worldMap.height)};
            // The world scroll data lists screens in order, so screen k shows world room k.
            for (int k = 0; k < worldMap.width * worldMap.height; ++k) ws.push_back(static_cast<uint8_t>(k));
            worldScroll = rom.place(7, ws, "world scroll data");
            K["WorldScrollDataPointer"] = rom.alloc(7, 2, "world scroll pointer");
            rom.pointer(K["WorldScrollDataPointer"], worldScroll, 0xC000, 0, "world scroll data");
            // Entrances: world screen, block column and row, the stage it leads to.
            std::vector<uint8_t> entrances = {0x00, 0x07, 0x03, 0x00, 0x04, 0x02, 0x04, 0x01, 0x05, 0x03, 0x04, 0x02, 0xFF};
            int entAt = rom.place(4, entrances, "world entrances");
            K["WorldEntrancePointer"] = rom.alloc(4, 2, "world entrance pointer");
            rom.pointer(K["WorldEntrancePointer"], entAt, 0x8000, 0, "world entrances");
            // These keys record the offset of the byte itself rather than a pointer slot.
            K["WorldPalette"] = rom.place(7, {kWorldPalette}, "world palette number");
            K["WorldPatternTable"] = rom.place(7, {kPageWorld}, "world pattern page");
        }
    }

    // The enemy region: all stages packed, then plenty of room to grow.
    int enemyCount = 0, screens = 0;
    for (const auto& L : levels)
        for (const auto& st : L.stages) {
            enemyCount += static_cast<int>(st.enemies.size());
            screens += st.grid.width * st.grid.height;
        }
    // The budget is fixed at 200 enemies.
    totalEnemies = 200;
    // Worst case for the budget: every enemy on a screen of its own, each stage's screen 0 empty.
    int worstCase = 2 * screens + 4 * totalEnemies + static_cast<int>(enemyStages.size());
    // The size is rounded up to a multiple of 0x200, then 0x200 is added as spare. For example,
    // 866 (0x362) becomes 0x400 and then 0x600.
    int regionSize = ((worstCase + 0x1FF) & ~0x1FF) + 0x200;
    // One extra byte is reserved so that endEnemy, at start+regionSize, still lies inside the
    // allocation.
    startEnemy = rom.alloc(5, regionSize + 1, "enemy region");
    endEnemy = startEnemy + regionSize;
    // packEnemies fills each stage's enemy pointer slot and returns the offset just past the
    // packed data.
    int packedEnd = packEnemies(rom, startEnemy, enemyStages, "packed");
    if (packedEnd > endEnemy) fail("the demo's enemies do not fit their region");
    // The budget must exceed three times the enemies placed. 66 enemies gives 198, which passes;
    // 67 gives 201, which fails.
    if (enemyCount * 3 >= totalEnemies) fail("the enemy budget leaves too little room");

    // The data file's level sections.
    ini.section("EnemyData");
    ini.hexKey("StartEnemyData", startEnemy);
    ini.hexKey("EndEnemyData", endEnemy);
    ini.decKey("TotalEnemies", totalEnemies);
    ini.section("Mapper");
    ini.decKey("MapperNum", 1);
    ini.decKey("PRGSize", kPRGBanks);
    ini.decKey("CHRSize", kCHRBanks);
    ini.decKey("Vertical", 1);
    ini.section("AutoCheck");
    ini.hexKey("Location", signatureAt);
    // Auto1 to Auto4 take the signature's first four characters as byte values.
    for (int k = 0; k < 4; ++k) ini.hexKey("Auto" + std::to_string(k + 1), static_cast<unsigned char>(signature[static_cast<size_t>(k)]));
    for (size_t li = 0; li < levels.size(); ++li) {
        const LevelSpec& L = levels[li];
        auto& K = keys[li];
        ini.section("Level" + std::to_string(li));
        ini.decKey("NumOfStages", static_cast<int>(L.stages.size()));
        // DamStage is omitted when negative, and readers treat a missing key as -1.
        if (L.damStage >= 0) ini.decKey("DamStage", L.damStage);
        ini.decKey("NoWorldMap", L.worldMap ? 0 : 1);
        if (L.worldMap)
            for (const char* k : {"WorldLevelDataPointer", "WorldTSAPointer", "WorldAttributePointer", "WorldScrollDataPointer", "WorldEntrancePointer", "WorldPalette", "WorldPatternTable"})
                ini.hexKey(k, K.at(k));
        ini.hexKey("LevelDataPointer", K.at("LevelDataPointer"));
        if (L.form == TSAForm::LevelPointer) {
            ini.hexKey("LevelTSAPointer", K.at("LevelTSAPointer"));
            ini.hexKey("LevelAttributePointer", K.at("LevelAttributePointer"));
        } else {
            ini.hexKey("Level5TSAStart", K.at("Level5TSAStart"));
            ini.hexKey("Level5AttributeStart", K.at("Level5AttributeStart"));
        }
        for (const char* k : {"LevelScrollDataPointer", "LevelEnemyDataPointer", "LevelSpecialObjPointer", "LevelPalettePointer", "LevelPatTablePointer",
                              "LevelBossDataPointer", "LevelExitDataPointer", "LevelSpriteChangePointer"})
            ini.hexKey(k, K.at(k));
        // The level's MaxTiles applies to every stage that writes no StageNMaxTiles.
        ini.hexKey("MaxTiles", L.maxTiles);
        for (size_t s = 0; s < L.stages.size(); ++s) {
            const StageSpec& st = L.stages[s];
            const std::string m = "Stage" + std::to_string(s);
            if (st.ownTSA) {
                ini.hexKey(m + "TSA", ownKeys[li].at(static_cast<int>(s)).first);
                ini.hexKey(m + "Attribute", ownKeys[li].at(static_cast<int>(s)).second);
            }
            if (st.glitched) ini.decKey(m + "Glitched", 1);
            // Only a nonzero per-stage value is written, and it then overrides the level's
            // MaxTiles.
            if (st.maxTiles) ini.hexKey(m + "MaxTiles", st.maxTiles);
        }
    }
}

}  // namespace demo
