#pragma once
// What an import found in a folder, checked and ready to be made through the model's operations.
// Reading and checking fill it (level_text_import.cpp); applying it is level_text_apply.cpp.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "levels/level_text_tables.h"
#include "model/classes_romdata.h"

struct TImportPlan {
    // The settings a stage file gives; what it leaves out stays as the ROM has it.
    struct Stage {
        TPlace Place;
        std::optional<std::vector<uint8_t>> Rooms;
        std::optional<uint8_t> BGPage, SprPage, Palette;
        std::optional<std::array<uint8_t, 4>> SpriteChanges;
    };
    struct Room {
        int Level;  // the level whose file gives it
        uint8_t Number;
        std::array<uint8_t, 48> Blocks{};
    };
    struct Block {
        TTableKey Table;
        int Number;
        std::optional<std::array<uint8_t, 16>> Tiles;
        std::optional<uint8_t> Attr;
    };
    struct Palette {
        uint8_t Number;
        std::array<uint8_t, 12> Colours{};  // colours 1 to 3 of sub-palettes 0 to 3, as the ROM stores them
    };
    struct Solidity {
        int Page;
        std::vector<TSolidity> Entries;
    };
    template <typename T>
    struct List {
        std::vector<T> Items;
        TPlace First;  // the first file that gives it, for messages
        bool Changed = false;
    };

    std::vector<Stage> Stages;
    std::vector<Room> Rooms;
    std::vector<Block> Blocks;
    std::vector<Palette> Palettes;
    std::vector<Solidity> SolidityTables;
    std::map<int, std::array<uint8_t, 4096>> Pages;
    std::map<TEnemyList*, List<TEnemy>> Enemies;
    std::map<TSpecObjList*, List<TSpecObj>> Objects;
};

// Makes the changes of a checked plan through the model's operations; tables holds the stages' grids
// as the folder leaves them, to find a screen that shows each room.
void ApplyImportPlan(TROMData& rom, const TLevelTables& tables, const TImportPlan& plan);
