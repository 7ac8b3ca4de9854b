// Writes the demo ROM and its data file, so a fresh build has something real to open without any
// commercial ROM. Usage: quillborn-demo-gen ROM-PATH DATA-FILE-PATH
//
// Layout of the PRG banks (file offset = 16 + bank x 0x4000):
//   bank 0-2  room data of levels 1-3 (one bank per level), and their room pointers
//   bank 3    stage TSA and attribute tables (the game reads them from this bank only)
//   bank 4    world-map rooms, TSA and attribute tables
//   bank 5    enemy pointer tables and the enemy region, special objects, sprite changes, enemy sets
//   bank 6    per-stage TSA tables of level 2, boss/exit/entrance data
//   bank 7    the fixed bank ($C000): scroll data, palettes, pattern-table and palette-number bytes,
//             solidity tables, the signature and the reset stub
// The output is the same on every run.

#include <fstream>
#include <iostream>

#include "demo.h"

namespace demo {

// Fills the themes, the world map and the three level specs that writeGraphics and writeLevels
// later turn into bytes. The stage specs below keep pointers into themes (for example s0.theme =
// &city), so themes must not be reassigned or grown after this point, or those pointers would
// dangle.
void Demo::design() {
    themes = {makeCity(), makeSewer(), makeDam(), makeRooftop(), makeWarehouse()};
    // themePage runs parallel to themes by index. writeGraphics writes built[i].chr to page
    // themePage[i] and gives that page the solidity of themes[i], so both lists must keep the same
    // order and length.
    themePage = {kPageCity, kPageSewer, kPageDam, kPageRooftop, kPageWarehouse};
    const Theme& city = themes[0];
    const Theme& sewer = themes[1];
    const Theme& dam = themes[2];
    const Theme& roof = themes[3];
    const Theme& ware = themes[4];
    world = makeWorld();
    worldMap.rooms = worldRooms(world, worldMap.width, worldMap.height);

    // Level 1: the streets, with a world map, one block set for the level and a sewer stage
    // that brings its own.
    {
        LevelSpec L;
        L.name = "Level0";
        L.roomBank = 0;
        // Levels 1 and 3 use the LevelPointer form, which sets levelTable and levelPointerBank.
        // Level 2 uses PerStage and sets neither.
        L.form = TSAForm::LevelPointer;
        L.levelTable = 0;
        L.levelPointerBank = 0;
        // The level-wide tile limit comes from the city set. Stages drawn from another theme (the
        // sewer here, and later the drain and the warehouse) set their own maxTiles from that
        // theme.
        L.maxTiles = lastBlock(city);
        L.worldMap = true;
        // addRooms appends the rooms to L.rooms and returns their ids as bytes, which the stage
        // grids below use directly. Ids from every addRooms call of a level index one shared
        // L.rooms list.
        auto street = addRooms(L.rooms, cityStreetRooms(city));
        std::vector<Room> upper, lower;
        // The two plans are identical, and upper[k] and lower[k] are built from the same index k,
        // so each column of the 4 x 2 sewer grid pairs a matching upper and lower room.
        const SewerPlan up[4] = {{6, 0, true, false}, {-1, 1, false, false}, {-1, 2, false, false}, {1, 3, false, true}};
        const SewerPlan down[4] = {{6, 0, true, false}, {-1, 1, false, false}, {-1, 2, false, false}, {1, 3, false, true}};
        for (int k = 0; k < 4; ++k) {
            upper.push_back(sewerUpper(sewer, up[k]));
            lower.push_back(sewerLower(sewer, down[k]));
        }
        auto top = addRooms(L.rooms, upper);
        auto bottom = addRooms(L.rooms, lower);
        auto plaza = addRooms(L.rooms, {cityPlazaRoom(city)});

        StageSpec s0;
        s0.name = "street";
        s0.theme = &city;
        s0.table = 0;
        // A grid is columns, rows, then room ids: 8 x 1 here. In every stage the first argument to
        // E and O stays below columns times rows, which here means 0 to 7.
        s0.grid = {8, 1, street};
        s0.bgPage = kPageCity;
        // Every sprPage and spriteChanges value in this function lies in 0x01-0x0C or 0x14 and up,
        // the ranges that writeGraphics fills with enemy art.
        s0.sprPage = 0x01;
        s0.palette = 0x01;
        s0.spriteChanges = {0x0B, 0x03, 0x14, 0x15};
        s0.enemies = {E(0, 0xB0, 112, 0), E(0, 0xD8, 112, 1), E(2, 0x60, 48, 4), E(2, 0xA0, 112, 0, 0x00), E(3, 0x40, 112, 2),
                      E(3, 0xC0, 112, 5), E(3, 0x80, 24, 4, 0xC0), E(5, 0xB0, 48, 0), E(6, 0x30, 112, 3), E(6, 0x90, 112, 1, 0x90),
                      E(7, 0x20, 112, 0), E(7, 0x58, 112, 0)};
        s0.objects = {O(1, PizzaSlice, 0x50, 112), O(4, Scroll, 0x38, 96, {0x01, 0x00, 0x00, 0x00}), O(6, WholePizza, 0xA8, 112)};
        L.stages.push_back(s0);

        StageSpec s1;
        s1.name = "sewer";
        s1.theme = &sewer;
        s1.table = 1;
        s1.ownTSA = true;
        s1.ownTSABank = 2;
        s1.maxTiles = lastBlock(sewer);
        std::vector<uint8_t> g(top);
        g.insert(g.end(), bottom.begin(), bottom.end());
        // The four upper ids come before the four lower ids. With 4 columns, the grid's first row
        // is therefore the upper sewer and its second row the lower sewer.
        s1.grid = {4, 2, g};
        s1.bgPage = kPageSewer;
        s1.sprPage = 0x02;
        s1.palette = 0x02;
        s1.spriteChanges = {0x06, 0x0B, 0x16, 0x02};
        s1.enemies = {E(0, 0x70, 144, 0), E(1, 0x98, 56, 1), E(1, 0xC0, 144, 2), E(3, 0x90, 80, 3), E(4, 0xA0, 112, 0),
                      E(5, 0x30, 40, 1), E(5, 0xD0, 112, 4, 0x00), E(7, 0x50, 112, 0), E(7, 0x88, 112, 2, 0xA0)};
        s1.objects = {O(2, HalfPizza, 0x20, 48), O(5, Missiles, 0x70, 80, {0x05, 0x00, 0x00, 0x00}), O(6, PizzaSlice, 0xE0, 112)};
        L.stages.push_back(s1);

        StageSpec s2;
        s2.name = "plaza";
        s2.theme = &city;
        s2.table = 0;
        s2.grid = {1, 1, plaza};
        s2.bgPage = kPageCity;
        s2.sprPage = 0x03;
        s2.palette = 0x03;
        s2.spriteChanges = {0x03, 0x01, 0x17, 0x18};
        s2.enemies = {E(0, 0x40, 112, 1), E(0, 0xC0, 112, 3)};
        L.stages.push_back(s2);
        levels.push_back(std::move(L));
    }
    // Level 2: the river and the dam. Every stage takes its block set from a per-stage table.
    {
        LevelSpec L;
        L.name = "Level1";
        L.roomBank = 1;
        L.form = TSAForm::PerStage;
        L.maxTiles = lastBlock(dam);
        // damStage = 1 refers to the second stage pushed below, "dam", so this level's stage order
        // must stay as written.
        L.damStage = 1;
        auto bank = addRooms(L.rooms, riverbankRooms(dam));
        auto flooded = addRooms(L.rooms, damRooms(dam));
        std::vector<Room> sew;
        // Two upper rooms come before two lower rooms, and the 2 x 2 drain grid takes them in that
        // order.
        sew.push_back(sewerUpper(sewer, {5, 1, true, false}));
        sew.push_back(sewerUpper(sewer, {-1, 3, false, true}));
        sew.push_back(sewerLower(sewer, {5, 2, true, false}));
        sew.push_back(sewerLower(sewer, {-1, 1, false, true}));
        auto sewRooms = addRooms(L.rooms, sew);

        StageSpec s0;
        s0.name = "riverbank";
        s0.theme = &dam;
        s0.table = 2;
        s0.grid = {6, 1, bank};
        s0.bgPage = kPageDam;
        s0.sprPage = 0x04;
        s0.palette = 0x04;
        s0.spriteChanges = {0x04, 0x05, 0x19, 0x1A};
        s0.enemies = {E(0, 0xA0, 112, 0), E(1, 0x48, 100, 1), E(1, 0xB8, 40, 2), E(3, 0x60, 120, 5), E(3, 0xE8, 112, 3),
                      E(4, 0x50, 112, 4, 0x00), E(5, 0x40, 112, 0)};
        s0.objects = {O(2, Boomerangs, 0x80, 112), O(4, HalfPizza, 0xC0, 112)};
        L.stages.push_back(s0);

        StageSpec s1;
        s1.name = "dam";
        s1.theme = &dam;
        s1.table = 2;
        s1.grid = {4, 3, flooded};
        s1.bgPage = kPageDam;
        s1.sprPage = 0x05;
        s1.palette = 0x05;
        s1.spriteChanges = {0x05, 0x05, 0x05, 0x05};
        s1.enemies = {E(1, 0x60, 90, 0), E(2, 0xA0, 100, 1), E(5, 0x40, 60, 0), E(5, 0xC0, 120, 2), E(6, 0x80, 40, 3),
                      E(8, 0x50, 112, 2, 0x00), E(9, 0xA0, 60, 0), E(10, 0x30, 112, 5), E(11, 0x70, 80, 1)};
        // Each of the five DamBomb entries carries its own value, 0 through 4, in its first extra
        // byte, and all carry 1 in the second.
        s1.objects = {O(1, DamBomb, 0x30, 80, {0x00, 0x01, 0x00, 0x00}), O(3, DamBomb, 0xB0, 120, {0x01, 0x01, 0x00, 0x00}),
                      O(6, DamBomb, 0x70, 100, {0x02, 0x01, 0x00, 0x00}), O(9, DamBomb, 0x40, 112, {0x03, 0x01, 0x00, 0x00}),
                      O(11, DamBomb, 0xC0, 112, {0x04, 0x01, 0x00, 0x00}), O(4, WholePizza, 0x60, 40)};
        L.stages.push_back(s1);

        StageSpec s2;
        s2.name = "drain";
        s2.theme = &sewer;
        s2.table = 1;
        s2.maxTiles = lastBlock(sewer);
        s2.grid = {2, 2, sewRooms};
        s2.bgPage = kPageSewer;
        s2.sprPage = 0x06;
        s2.palette = 0x06;
        s2.spriteChanges = {0x06, 0x02, 0x1B, 0x0B};
        s2.enemies = {E(0, 0x90, 144, 0), E(2, 0x40, 112, 1), E(3, 0x90, 112, 3)};
        s2.objects = {O(3, PizzaSlice, 0x30, 112)};
        L.stages.push_back(s2);
        levels.push_back(std::move(L));
    }
    // Level 3: the rooftops, with a warehouse that brings its own block set and a broken stage.
    {
        LevelSpec L;
        L.name = "Level2";
        L.roomBank = 2;
        L.form = TSAForm::LevelPointer;
        L.levelTable = 3;
        L.levelPointerBank = 3;
        L.maxTiles = lastBlock(roof);
        // tops is kept as Room values, not just ids, because the broken stage derives rooms from
        // tops[4] and tops[7]. Its count of 10 matches the 10 x 1 grid and must stay at least 8.
        auto tops = rooftopRooms(roof, 10, 77, true);
        auto topIds = addRooms(L.rooms, tops);
        auto wareIds = addRooms(L.rooms, warehouseRooms(ware));
        auto broken = addRooms(L.rooms, {scrambledRoom(tops[4], roof.count(), 9), scrambledRoom(tops[7], roof.count(), 10)});
        auto dawn = addRooms(L.rooms, rooftopRooms(roof, 2, 31, false));

        StageSpec s0;
        s0.name = "rooftops";
        s0.theme = &roof;
        s0.table = 3;
        s0.grid = {10, 1, topIds};
        s0.bgPage = kPageRooftop;
        s0.sprPage = 0x07;
        s0.palette = 0x07;
        s0.spriteChanges = {0x07, 0x0A, 0x1C, 0x1D};
        s0.enemies = {E(1, 0x50, 40, 2), E(2, 0x80, 20, 0), E(4, 0x30, 30, 1), E(4, 0xB0, 30, 3), E(6, 0x70, 40, 4, 0x00),
                      E(8, 0x40, 30, 0), E(8, 0x90, 30, 5), E(9, 0xC0, 30, 2)};
        s0.objects = {O(3, Shurikens, 0x90, 40), O(7, Invincibility, 0x40, 20, {0x00, 0x00, 0x10, 0x00})};
        L.stages.push_back(s0);

        StageSpec s1;
        s1.name = "warehouse";
        s1.theme = &ware;
        s1.table = 4;
        s1.ownTSA = true;
        s1.ownTSABank = 6;
        s1.maxTiles = lastBlock(ware);
        s1.grid = {2, 3, wareIds};
        s1.bgPage = kPageWarehouse;
        s1.sprPage = 0x08;
        s1.palette = 0x08;
        s1.spriteChanges = {0x08, 0x0C, 0x1E, 0x1F};
        s1.enemies = {E(0, 0xA0, 70, 1), E(2, 0x90, 40, 0), E(3, 0x28, 24, 2), E(4, 0xB0, 112, 4), E(5, 0x60, 112, 3), E(5, 0x30, 60, 5, 0x00)};
        s1.objects = {O(1, Rope, 0x40, 96), O(4, ExtraTurtle, 0x70, 64, {0x00, 0x00, 0x00, 0x01}), O(5, BossDoor, 0x20, 96, {0x02, 0x00, 0x00, 0x00})};
        L.stages.push_back(s1);

        StageSpec s2;
        s2.name = "broken";
        s2.theme = &roof;
        s2.table = 3;
        s2.glitched = true;
        // The broken stage begins with the untouched topIds[4], followed by the two rooms derived
        // from tops[4] and tops[7].
        s2.grid = {3, 1, {topIds[4], broken[0], broken[1]}};
        s2.bgPage = kPageRooftop;
        s2.sprPage = 0x09;
        s2.palette = 0x09;
        s2.spriteChanges = {0x09, 0x09, 0x09, 0x09};
        s2.enemies = {E(1, 0x70, 60, 5)};
        L.stages.push_back(s2);

        StageSpec s3;
        s3.name = "dawn";
        s3.theme = &roof;
        s3.table = 3;
        s3.grid = {2, 1, dawn};
        s3.bgPage = kPageRooftop;
        s3.sprPage = 0x0A;
        s3.palette = 0x0A;
        s3.spriteChanges = {0x0A, 0x07, 0x0C, 0x14};
        s3.enemies = {E(0, 0xC0, 30, 1), E(1, 0x60, 30, 0)};
        s3.objects = {O(1, WholePizza, 0xA0, 30)};
        L.stages.push_back(s3);
        levels.push_back(std::move(L));
    }
}

// Must run after design, because it reads themes, themePage, world and levels. It places the
// pattern pages, then the TSA, attribute, palette, solidity and enemy-set tables. Where each one
// lands is kept in tsaAt, attrAt, paletteAt, solidityAt and setAt, and the matching pointer tables
// and data-file keys are written.
void Demo::writeGraphics() {
    // Pattern pages.
    auto& bytes = rom.bytes();
    auto putPage = [&](int page, const std::vector<uint8_t>& chr) {
        // A page must be exactly 4096 bytes before it is copied in at pageOffset(page); any other
        // size stops the build through fail.
        if (chr.size() != 4096) fail("page " + std::to_string(page) + " is not 4096 bytes");
        std::copy(chr.begin(), chr.end(), bytes.begin() + pageOffset(page));
    };
    // built is pushed to in theme order, so built[i] matches themes[i] only if built is empty on
    // entry. This function therefore runs once per Demo.
    for (const Theme& t : themes) built.push_back(buildPage(t));
    worldBuilt = buildPage(world);
    for (size_t i = 0; i < themes.size(); ++i) putPage(themePage[i], built[i].chr);
    putPage(kPageWorld, worldBuilt.chr);
    putPage(kPageTitle, titlePage());
    putPage(kPageTurtles, turtlePage());
    auto sets = enemySets();
    for (int p = 0; p < kPages; ++p) {
        // Pages 0x01-0x0C and 0x14 up get enemy art, while page 0 and 0x0D-0x13 keep what was
        // written above. The art takes entry p % 6 of the page's own set, so page 0x14 (20) uses
        // entry 2. Each sprite page's set therefore needs more than p % 6 entries.
        bool sprite = (p >= 0x01 && p <= 0x0C) || p >= 0x14;
        if (sprite) putPage(p, enemyPage(sets[static_cast<size_t>(p)], sets[static_cast<size_t>(p)][static_cast<size_t>(p % 6)]));
    }

    // Stage TSA and attribute tables in bank 3; world tables in bank 4.
    for (size_t i = 0; i < themes.size(); ++i) {
        // Pushed in theme order, so tsaAt[i] and attrAt[i] belong to themes[i].
        tsaAt.push_back(rom.place(3, built[i].tsa, themes[i].name + " TSA"));
        attrAt.push_back(rom.place(3, built[i].attr, themes[i].name + " attributes"));
    }
    worldTSA = rom.place(4, worldBuilt.tsa, "world TSA");
    worldAttr = rom.place(4, worldBuilt.attr, "world attributes");

    // Palettes and their pointer table, in the fixed bank.
    const auto& pals = paletteTable();
    // The pointer table is reserved first, at 2 bytes per palette, and slot n is filled once
    // palette n has been placed.
    int palTable = rom.alloc(7, 2 * static_cast<int>(pals.size()), "palette pointers");
    for (size_t n = 0; n < pals.size(); ++n) {
        int at = rom.place(7, std::vector<uint8_t>(pals[n].begin(), pals[n].end()), "palette " + std::to_string(n));
        paletteAt.push_back(at);
        // 0xC000 is the CPU address of the fixed bank 7, and the pointer is written against that
        // base.
        rom.pointer(palTable + 2 * static_cast<int>(n), at, 0xC000, 0, "palette " + std::to_string(n));
    }
    ini.section("General");
    // The level count is already final here, because design runs before this function.
    ini.decKey("Levels", static_cast<int>(levels.size()));
    ini.hexKey("PalettePointers", palTable);

    // Solidity tables for every page from $0D up (pages without a background share a table).
    int solTable = rom.alloc(7, 2 * (kPages - kFirstSolidityPage), "solidity pointers");
    ini.hexKey("SolidityPointers", solTable);
    // Placed once and shared by every page that matches no theme page and is not the world page.
    int plain = rom.place(7, {0xFF, TEmpty}, "solidity of pages without a background");
    for (int p = kFirstSolidityPage; p < kPages; ++p) {
        int target = plain;
        for (size_t i = 0; i < themes.size(); ++i)
            if (themePage[i] == p) target = rom.place(7, built[i].solidity, themes[i].name + " solidity");
        if (p == kPageWorld) target = rom.place(7, worldBuilt.solidity, "world solidity");
        solidityAt[p] = target;
        // 0x1C010 equals 16 + 7 x 0x4000, the file offset of bank 7 in the layout above.
        rom.pointer(solTable + 2 * (p - kFirstSolidityPage), target, 0xC000, 0x1C010, "solidity of page " + std::to_string(p));
    }

    // Enemy sets, one pointer per pattern page.
    int setTable = rom.alloc(5, 2 * kPages, "enemy set pointers");
    ini.hexKey("EnemiesUsedSprite", setTable);
    for (int p = 0; p < kPages; ++p) {
        const auto& s = sets[static_cast<size_t>(p)];
        setAt[static_cast<size_t>(p)] = rom.place(5, std::vector<uint8_t>(s.begin(), s.end()), "enemy set " + std::to_string(p));
        rom.pointer(setTable + 2 * p, setAt[static_cast<size_t>(p)], 0x8000, 0, "enemy set of page " + std::to_string(p));
    }
}

// Order matters. The top of bank 7 is claimed before writeGraphics and writeLevels place anything
// there, and the pointer check and selfCheck run last, once every table and pointer exists.
void Demo::build() {
    design();
    // The fixed bank's top: a reset stub that idles, the signature, and the vectors.
    {
        // Bank 7 sits at $C000, so offset 0x3F00 is $C000 + $3F00 = $FF00.
        const int stub = bankStart(7) + 0x3F00;  // CPU $FF00
        rom.claim(stub, 6, "reset stub");
        // JMP $FF02 jumps back onto itself, so after SEI and CLD the reset path loops forever. The
        // RTI at $FF05 is the byte the NMI and IRQ vectors point at.
        rom.write(stub, {0x78, 0xD8, 0x4C, 0x02, 0xFF, 0x40});  // SEI; CLD; JMP $FF02; RTI
        // The signature starts at $FFD0 and must end before the vectors at $FFFA, which leaves it
        // at most 0x2A (42) bytes.
        signatureAt = bankStart(7) + 0x3FD0;  // CPU $FFD0
        rom.claim(signatureAt, static_cast<int>(signature.size()), "signature");
        rom.write(signatureAt, std::vector<uint8_t>(signature.begin(), signature.end()));
        const int vectors = bankStart(7) + 0x3FFA;
        rom.claim(vectors, 6, "vectors");
        // These are little-endian words at $FFFA, $FFFC and $FFFE: 05 FF is $FF05, the RTI, and 00
        // FF is $FF00, the stub.
        rom.write(vectors, {0x05, 0xFF, 0x00, 0xFF, 0x05, 0xFF});  // NMI and IRQ return, RESET to the stub
    }
    writeGraphics();
    writeLevels();
    rom.verifyPointers();
    selfCheck();
}

// Binary truncate mode means an older, longer file keeps no stale trailing bytes. A failure to
// open the file or to finish the write goes to fail, with the path in the message.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot create " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path);
}

}  // namespace demo

int main(int argc, char** argv) {
    // A wrong argument count exits with 1 before any work is done. argv[0] names the program
    // unless argc is 0.
    if (argc != 3) {
        std::cerr << "usage: " << (argc ? argv[0] : "quillborn-demo-gen") << " ROM-PATH DATA-FILE-PATH\n";
        return 1;
    }
    // Any std::exception from building or writing ends the run with code 2. The ROM is written
    // before the data file, so a failure on the second write leaves the new ROM already on disk.
    try {
        demo::Demo d;
        d.build();
        const auto& b = d.rom.bytes();
        demo::writeFile(argv[1], std::string(b.begin(), b.end()));
        // The data file is the ini text with one leading comment line.
        std::string text = "; Quillborn demo ROM (generated)\n" + d.ini.text();
        demo::writeFile(argv[2], text);
        // The stage and enemy totals are summed over all levels only for the summary line.
        int enemies = 0, stages = 0;
        for (const auto& L : d.levels) {
            stages += static_cast<int>(L.stages.size());
            for (const auto& s : L.stages) enemies += static_cast<int>(s.enemies.size());
        }
        std::cout << "demo ROM: " << b.size() << " bytes, " << d.levels.size() << " levels, " << stages << " stages, " << enemies
                  << " enemies, " << d.rom.pointerCount() << " pointers checked\n";
    } catch (const std::exception& e) {
        std::cerr << "demo generator: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
