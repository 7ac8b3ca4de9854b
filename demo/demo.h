#pragma once
// The demo as one object: designed, then written bank by bank, then checked against itself.

#include "builder.h"

namespace demo {

// ---------------------------------------------------------------------------------------------

struct Demo {
    RomBuilder rom;
    std::vector<Theme> themes;       // stage themes, in table order
    std::vector<BuiltPage> built;    // their pages
    std::vector<int> tsaAt, attrAt;  // where each table lies (bank 3)
    std::vector<uint8_t> themePage;
    Theme world;
    BuiltPage worldBuilt;
    World worldMap;
    std::vector<LevelSpec> levels;
    DataFile ini;

    // Expected places, filled while writing and compared by the self-check.
    struct StagePlaces {
        int scroll = 0, pat = 0, pal = 0, spriteChange = 0, enemyPtr = 0, objPtr = 0, objList = 0, tsa = 0, attr = 0;
    };
    std::vector<std::vector<StagePlaces>> places;
    std::vector<int> roomBase;
    int worldBase = 0, worldTSA = 0, worldAttr = 0, worldScroll = 0;
    std::vector<int> paletteAt;
    std::array<int, kPages> setAt{};
    std::map<int, int> solidityAt;  // background page -> table
    int startEnemy = 0, endEnemy = 0, totalEnemies = 0;
    int signatureAt = 0;
    const std::string signature = "QUILLBORN DEMO 1";

    void build();
    void design();
    void writeGraphics();
    void writeLevels();
    void selfCheck() const;
};

// MaxTiles is the last block the picker shows, not a number of blocks: the picker reaches block MaxTiles.
inline uint8_t lastBlock(const Theme& theme) { return static_cast<uint8_t>(theme.count() - 1); }

}  // namespace demo
