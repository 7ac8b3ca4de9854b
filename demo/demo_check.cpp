/*
 * Reads the finished ROM the way the editor does: it parses the data file's own text with
 * IniReader, follows each pointer named there through the ROM bytes, and compares both the
 * addresses reached and the bytes found with what Demo recorded while writing. The checks run in
 * order: iNES header and signature, the shared palette, enemy-set and solidity tables, then each
 * level's stages, its world map, and finally the enemy region. That region is repacked on a copy
 * of the ROM and must come out identical. Every mismatch goes to fail with a message naming the
 * item, and the check depends on places, roomBase, paletteAt, setAt, solidityAt and the enemy
 * bounds that writeLevels and the graphics pass filled.
 */
#include "demo.h"

namespace demo {

// ---------------------------------------------------------------------------------------------
// Self-check: read the finished ROM through the data file's text, the way the editor does, and
// compare with what was meant to be written.

void Demo::selfCheck() const {
    const auto& b = rom.bytes();
    // Every pointer-driven read goes through this bounds check, so a wrong pointer reports the
    // offset instead of indexing outside the byte vector.
    auto byte = [&](int off) -> int {
        if (off < 0 || off >= static_cast<int>(b.size())) fail("self-check: read outside the ROM at " + RomBuilder::hex(off));
        return b[static_cast<size_t>(off)];
    };
    // The bank offset and CPU base given here must match the pair that writeLevels passed to
    // rom.pointer for the same slot, in swapped order: for example (0, 0xC000) for fixed-bank
    // tables and (0xC010, 0x8000) for the bank-3 block tables.
    auto rp = [&](int at, int bankOffset, int cpuBase) { return rom.readPointer(at, bankOffset, cpuBase); };
    auto expect = [](bool ok, const std::string& what) {
        if (!ok) fail("self-check: " + what);
    };
    // The check parses the generated text rather than ini's stored keys, so it also covers how the
    // keys are written and read back.
    IniReader in(ini.text());

    expect(b.size() == static_cast<size_t>(kROMSize), "ROM size");
    expect(b[0] == 'N' && b[1] == 'E' && b[2] == 'S' && b[3] == 0x1A, "iNES magic");
    expect(b[4] == in.decValue("Mapper", "PRGSize", 8) && b[5] == in.decValue("Mapper", "CHRSize", 16), "bank counts");
    // The iNES mapper number is split across the high nibbles of header bytes 6 and 7, and byte 7
    // holds the high digit. For mapper 1, byte 6 has high nibble 1 and byte 7 has high nibble 0,
    // giving 0*16+1 = 1.
    expect(((b[7] >> 4) * 16 + (b[6] >> 4)) == in.decValue("Mapper", "MapperNum", 1), "mapper number");
    for (int i = 8; i < 16; ++i) expect(b[static_cast<size_t>(i)] == 0, "header bytes 8-15");
    int loc = in.hexValue("AutoCheck", "Location");
    // Auto1 to Auto4 hold the signature's first four characters, and each must appear at Location
    // onward, compared as single bytes.
    for (int k = 0; k < 4; ++k) expect(byte(loc + k) == (in.hexValue("AutoCheck", "Auto" + std::to_string(k + 1)) & 0xFF), "signature byte " + std::to_string(k));

    const int palTable = in.hexValue("General", "PalettePointers");
    const int solTable = in.hexValue("General", "SolidityPointers");
    const int setTable = in.hexValue("General", "EnemiesUsedSprite");
    // Each palette has a two-byte pointer against CPU base 0xC000 with no bank offset, followed by
    // 12 colour bytes.
    for (size_t n = 0; n < paletteTable().size(); ++n) {
        int at = rp(palTable + 2 * static_cast<int>(n), 0, 0xC000);
        expect(at == paletteAt[n], "palette " + std::to_string(n) + " pointer");
        for (int k = 0; k < 12; ++k) expect(byte(at + k) == paletteTable()[n][static_cast<size_t>(k)], "palette " + std::to_string(n) + " colours");
    }
    auto sets = enemySets();
    // The enemy-set table has one pointer per pattern page, and each set is 8 bytes.
    for (int p = 0; p < kPages; ++p) {
        int at = rp(setTable + 2 * p, 0, 0x8000);
        expect(at == setAt[static_cast<size_t>(p)], "enemy set pointer of page " + std::to_string(p));
        for (int k = 0; k < 8; ++k) expect(byte(at + k) == sets[static_cast<size_t>(p)][static_cast<size_t>(k)], "enemy set bytes");
    }
    // The solidity pointer table begins at page kFirstSolidityPage, so page p uses entry p -
    // kFirstSolidityPage. Its pointers are relative to bank offset 0x1C010.
    auto checkSolidity = [&](int page) {
        expect(page >= kFirstSolidityPage, "background page below $0D");
        int a = rp(solTable + 2 * (page - kFirstSolidityPage), 0x1C010, 0xC000);
        expect(a == solidityAt.at(page), "solidity pointer of page " + std::to_string(page));
        int prev = -1;
        // The table is a run of two-byte entries whose first byte is an upper bound. The bounds
        // must rise strictly, 0xFF closes the table, and every entry must stay inside bank 7.
        for (;;) {
            expect(bankOf(a) == 7 && bankOf(a + 1) == 7, "solidity table runs out of bank 7");
            int upTo = byte(a);
            expect(upTo > prev, "solidity ranges in order");
            prev = upTo;
            if (upTo == 0xFF) break;
            a += 2;
        }
    };

    const int levelCount = in.decValue("General", "Levels", 0);
    expect(levelCount == static_cast<int>(levels.size()), "level count");
    int totalWritten = 0;
    std::vector<std::pair<int, std::vector<EnemyRec>>> loaded;  // enemy pointer and enemies, per stage
    std::vector<int> loadedScreens;
    for (int li = 0; li < levelCount; ++li) {
        const LevelSpec& L = levels[static_cast<size_t>(li)];
        const std::string sec = "Level" + std::to_string(li);
        const int n = in.decValue(sec, "NumOfStages", 0);
        expect(n == static_cast<int>(L.stages.size()), sec + " stage count");
        // writeLevels writes DamStage only when it is 0 or more, so the -1 default matches a level
        // without one.
        expect(in.decValue(sec, "DamStage", -1) == L.damStage, sec + " dam stage");
        // A missing NoWorldMap key falls back to 1, which counts as having no world map.
        const bool hasWorld = in.decValue(sec, "NoWorldMap", 1) == 0;
        expect(hasWorld == L.worldMap, sec + " world map flag");
        const int base = rp(in.hexValue(sec, "LevelDataPointer"), 0, 0x8000);
        expect(base == roomBase[static_cast<size_t>(li)], sec + " room base");
        const int scrollTable = rp(in.hexValue(sec, "LevelScrollDataPointer"), 0, 0xC000);
        for (int s = 0; s < n; ++s) {
            const StageSpec& st = L.stages[static_cast<size_t>(s)];
            const auto& pl = places[static_cast<size_t>(li)][static_cast<size_t>(s)];
            const std::string what = sec + " stage " + std::to_string(s) + " (" + st.name + ")";
            // Where the editor finds the stage's TSA and attribute tables.
            int tsa = 0, attr = 0;
            // A stage's own pointer is preferred when its key reads above zero. Otherwise the
            // level's shared pointer is used, or else entry s of the per-stage Level5 tables at
            // 2*s. All of these are relative to bank offset 0xC010.
            int own = in.hexValue(sec, "Stage" + std::to_string(s) + "TSA");
            int ownA = in.hexValue(sec, "Stage" + std::to_string(s) + "Attribute");
            if (own > 0) tsa = rp(own, 0xC010, 0x8000);
            else if (in.has(sec, "LevelTSAPointer")) tsa = rp(in.hexValue(sec, "LevelTSAPointer"), 0xC010, 0x8000);
            else if (in.has(sec, "Level5TSAStart")) tsa = rp(in.hexValue(sec, "Level5TSAStart") + 2 * s, 0xC010, 0x8000);
            if (ownA > 0) attr = rp(ownA, 0xC010, 0x8000);
            else if (in.has(sec, "LevelAttributePointer")) attr = rp(in.hexValue(sec, "LevelAttributePointer"), 0xC010, 0x8000);
            else if (in.has(sec, "Level5AttributeStart")) attr = rp(in.hexValue(sec, "Level5AttributeStart") + 2 * s, 0xC010, 0x8000);
            expect(tsa == pl.tsa && attr == pl.attr, what + " TSA/attribute tables");
            expect(bankOf(tsa) == 3 && bankOf(attr) == 3, what + " tables outside bank 3");
            // Each block has one attribute byte and 16 TSA bytes, so a 20-block table is checked
            // over 20 attribute bytes and 320 TSA bytes.
            const int blocks = st.theme->count();
            for (int k = 0; k < blocks; ++k)
                expect(byte(attr + k) == built[static_cast<size_t>(st.table)].attr[static_cast<size_t>(k)], what + " attribute bytes");
            for (int k = 0; k < 16 * blocks; ++k)
                expect(byte(tsa + k) == built[static_cast<size_t>(st.table)].tsa[static_cast<size_t>(k)], what + " TSA bytes");
            int stageMax = in.hexValue(sec, "Stage" + std::to_string(s) + "MaxTiles") & 0xFF;
            // A nonzero per-stage MaxTiles overrides the level's MaxTiles.
            int maxTiles = stageMax ? stageMax : (in.hexValue(sec, "MaxTiles") & 0xFF);
            // The picker reaches block MaxTiles: exactly the stage's own blocks, none read from the attribute table.
            expect(blocks >= 6, what + " has fewer blocks than the picker shows");
            // The picker's range includes block MaxTiles itself, so it must equal count-1. A
            // 20-block table therefore needs MaxTiles $13.
            expect(maxTiles == blocks - 1, what + " block picker range: MaxTiles $" + RomBuilder::hex(maxTiles) + " for " +
                                               std::to_string(blocks) + " blocks");
            expect(in.decValue(sec, "Stage" + std::to_string(s) + "Glitched", 0) == (st.glitched ? 1 : 0), what + " glitched flag");

            // Scroll data and rooms.
            int sd = rp(scrollTable + 2 * s, 0, 0xC000);
            expect(sd == pl.scroll, what + " scroll data");
            // Scroll data is the width byte, the height byte, then width*height room numbers.
            int w = byte(sd), h = byte(sd + 1);
            expect(w == st.grid.width && h == st.grid.height, what + " grid size");
            for (int k = 0; k < w * h; ++k) {
                int room = byte(sd + 2 + k);
                expect(room == st.grid.rooms[static_cast<size_t>(k)] && room < static_cast<int>(L.rooms.size()), what + " room numbers");
                // Room r occupies 48 bytes at base + 48*r, so room 3 starts at base+144. Every
                // block number in it must be below the stage's block count.
                for (int c = 0; c < 48; ++c) {
                    int blk = byte(base + 48 * room + c);
                    expect(blk == L.rooms[static_cast<size_t>(room)].b[static_cast<size_t>(c)], what + " room bytes");
                    expect(blk < blocks, what + " uses a block beyond its table");
                }
            }
            // Graphics bytes.
            int pat = rp(in.hexValue(sec, "LevelPatTablePointer"), 0, 0xC000) + 2 * s;
            // Palette numbers take one byte per stage and pattern pages take two per stage
            // (background, then sprite), which is why s and 2*s are added.
            int pal = rp(in.hexValue(sec, "LevelPalettePointer"), 0, 0xC000) + s;
            int scTable = rp(in.hexValue(sec, "LevelSpriteChangePointer"), 0, 0x8000);
            int sc = rp(scTable + 2 * s, 0, 0x8000);
            expect(pat == pl.pat && pal == pl.pal && sc == pl.spriteChange, what + " graphics bytes");
            expect(byte(pat) == st.bgPage && byte(pat + 1) == st.sprPage && byte(pal) == st.palette, what + " pages and palette");
            expect(byte(pat) < kPages && byte(pat + 1) < kPages && byte(pal) < static_cast<int>(paletteTable().size()), what + " numbers in range");
            // Each stage has four sprite-change bytes, and each must be a valid page number.
            for (int k = 0; k < 4; ++k) expect(byte(sc + k) == st.spriteChanges[static_cast<size_t>(k)] && byte(sc + k) < kPages, what + " sprite changes");
            // Solidity is checked only for the stage's background page.
            checkSolidity(byte(pat));
            // The background page is the theme's page, so the blocks draw with their own tiles.
            for (int k = 0; k < 4096; ++k)
                expect(byte(pageOffset(st.bgPage) + k) == built[static_cast<size_t>(st.table)].chr[static_cast<size_t>(k)], what + " background page");

            // Enemies, read as the editor loads them.
            int enemyPtr = rp(in.hexValue(sec, "LevelEnemyDataPointer"), 0, 0x8000) + 2 * s;
            expect(enemyPtr == pl.enemyPtr, what + " enemy pointer");
            // The enemy pointer leads to a table holding one list pointer per screen.
            int table = rp(enemyPtr, 0, 0x8000);
            std::vector<EnemyRec> got;
            for (int k = 0; k < w * h; ++k) {
                int e = rp(table + 2 * k, 0, 0x8000);
                int guard = 0;
                // Each record is x, y+16 and flags, and 0xFF ends the list. A stored y byte of
                // 0x10 reads back as y 0. The guard reports a list with no 0xFF within 256
                // records.
                while (byte(e) != 0xFF) {
                    got.push_back(EnemyRec{k, byte(e), byte(e + 1) - 16, static_cast<uint8_t>(byte(e + 2))});
                    e += 3;
                    expect(++guard < 256, what + " enemy list without an end");
                }
            }
            // The expected list is gathered screen by screen and keeps spec order within a screen,
            // which is the order the lists are read back.
            std::vector<EnemyRec> want;
            for (int k = 0; k < w * h; ++k)
                for (const EnemyRec& e : st.enemies)
                    if (e.screen == k) want.push_back(e);
            expect(got.size() == want.size(), what + " enemy count");
            for (size_t i = 0; i < got.size(); ++i) {
                expect(got[i].screen == want[i].screen && got[i].x == want[i].x && got[i].y == want[i].y && got[i].flags == want[i].flags, what + " enemy " + std::to_string(i));
                // The +16 offset limits y to -16..239. x must stay below 0xFF, presumably so that
                // no x byte can be mistaken for the list end.
                expect(got[i].x < 0xFF && got[i].y >= -16 && got[i].y < 240 && (got[i].flags & 7) <= 5, what + " enemy values");
            }
            totalWritten += static_cast<int>(got.size());
            // Stages are recorded in level-then-stage order, and the repack below pairs them with
            // levels' stages in that same order.
            loaded.emplace_back(enemyPtr, got);
            loadedScreens.push_back(w * h);

            // Special objects.
            int objPtr = rp(in.hexValue(sec, "LevelSpecialObjPointer"), 0, 0x8000) + 2 * s;
            // The list pointer is the bank-5 table entry at 2*s.
            int c = rp(objPtr, 0, 0x8000);
            expect(objPtr == pl.objPtr && c == pl.objList, what + " special-object list");
            size_t count = 0;
            while (byte(c) != 0xFF) {
                expect(count < st.objects.size(), what + " special objects beyond the list");
                const ObjRec& o = st.objects[count];
                // Records are 8 bytes long but only the first four are compared: screen, kind, x
                // and y+16.
                expect(byte(c) == o.screen && byte(c + 1) == o.kind && byte(c + 2) == o.x && byte(c + 3) - 16 == o.y, what + " special object");
                expect(o.screen < w * h, what + " special object on a screen the stage lacks");
                c += 8;
                ++count;
            }
            expect(count == st.objects.size(), what + " special-object count");
        }
        // World TSA and attribute pointers are relative to bank offset 0x10010 and must land in
        // bank 4. World rooms are 64 bytes each.
        if (hasWorld) {
            int wsd = rp(in.hexValue(sec, "WorldScrollDataPointer"), 0, 0xC000);
            int wbase = rp(in.hexValue(sec, "WorldLevelDataPointer"), 0, 0x8000);
            int wtsa = rp(in.hexValue(sec, "WorldTSAPointer"), 0x10010, 0x8000);
            int wattr = rp(in.hexValue(sec, "WorldAttributePointer"), 0x10010, 0x8000);
            expect(wsd == worldScroll && wbase == worldBase && wtsa == worldTSA && wattr == worldAttr, sec + " world map places");
            expect(bankOf(wtsa) == 4 && bankOf(wattr) == 4, sec + " world tables outside bank 4");
            int ww = byte(wsd), wh = byte(wsd + 1);
            expect(ww >= 2 && wh >= 2 && ww == worldMap.width && wh == worldMap.height, sec + " world size");
            for (int k = 0; k < ww * wh; ++k) {
                int room = byte(wsd + 2 + k);
                expect(room < static_cast<int>(worldMap.rooms.size()), sec + " world room number");
                for (int c = 0; c < 64; ++c) expect(byte(wbase + 64 * room + c) < world.count(), sec + " world block beyond its table");
            }
            // WorldPalette and WorldPatternTable name the byte itself, not a pointer to it.
            expect(byte(in.hexValue(sec, "WorldPalette")) == kWorldPalette, sec + " world palette");
            int wpage = byte(in.hexValue(sec, "WorldPatternTable"));
            expect(wpage == kPageWorld, sec + " world pattern page");
            for (int k = 0; k < 4096; ++k) expect(byte(pageOffset(wpage) + k) == worldBuilt.chr[static_cast<size_t>(k)], sec + " world page");
            for (const char* k : {"WorldEntrancePointer"}) expect(in.has(sec, k), sec + " " + k);
        }
        // Boss and exit data are checked only for having a pointer key above zero.
        for (const char* k : {"LevelBossDataPointer", "LevelExitDataPointer"}) expect(in.hexValue(sec, k) > 0, sec + " " + k);
    }

    // Saving must reproduce the enemy region byte for byte, and the budget must fit the region.
    const int start = in.hexValue("EnemyData", "StartEnemyData");
    const int end = in.hexValue("EnemyData", "EndEnemyData");
    const int total = in.decValue("EnemyData", "TotalEnemies", 0);
    expect(start == startEnemy && end == endEnemy && end > start, "enemy region bounds");
    expect(bankOf(start) == bankOf(end), "enemy region crosses a bank");
    // Every stage's enemy pointer table must share a bank with the region it points into.
    for (const auto& [ptr, list] : loaded) expect(bankOf(ptr) == bankOf(start), "enemy pointer table outside the enemy region's bank");
    {
        // The enemies read back are packed into a copy of the ROM from the same start in the same
        // order. Every PRG byte from kHeader to kPRGEnd must then match, so saving what the editor
        // loaded leaves the ROM unchanged.
        RomBuilder copy = rom;
        std::vector<StageSpec> stagesCopy;
        stagesCopy.reserve(loaded.size());
        std::vector<std::pair<int, const StageSpec*>> order;
        size_t i = 0;
        for (const auto& L : levels)
            for (const auto& st : L.stages) {
                // Only name, grid and the enemies read back are filled, since these are all the
                // repack is given here.
                StageSpec t;
                t.name = st.name;
                t.grid = st.grid;
                t.enemies = loaded[i].second;
                stagesCopy.push_back(t);
                ++i;
            }
        for (size_t k = 0; k < loaded.size(); ++k) order.emplace_back(loaded[k].first, &stagesCopy[k]);
        int packedEnd = packEnemies(copy, start, order, "repacked");
        expect(packedEnd <= end, "packed enemies pass the end of the region");
        for (int off = kHeader; off < kPRGEnd; ++off)
            expect(copy.bytes()[static_cast<size_t>(off)] == b[static_cast<size_t>(off)], "repacking the enemies changes byte " + RomBuilder::hex(off));
    }
    int screens = 0;
    for (int s : loadedScreens) screens += s;
    // This is the same worst case writeLevels sized the region with: 2 bytes per screen, 4 per
    // enemy and 1 per stage. For 30 screens, TotalEnemies 200 and 6 stages that gives 60+800+6 =
    // 866 bytes.
    int worst = 2 * screens + 4 * total + static_cast<int>(loadedScreens.size());
    expect(start + worst <= end, "TotalEnemies does not fit the enemy region");
    // The stages must hold strictly fewer enemies than the budget.
    expect(totalWritten < total, "more enemies than TotalEnemies");
}

}  // namespace demo
