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
        TPlace Place;  // the stage file that gives the colours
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

// What an import changed, stage by stage in the editor's terms: each change is counted on the stage
// where the editor makes it, and a page's tiles and solidity on a stage that has it as its background.
class TChangeCounts {
public:
    // what: "room row", "enemy", "background page", ...; page: -1, or the page the change is of.
    void Add(TPlace stage, const std::string& what, int count, int page = -1);
    // "level 1 stage 2: 3 room rows, 1 enemy; page $0D: 6 tiles", one line a stage in the folder's order.
    std::vector<std::string> Lines() const;
    int Total() const;

private:
    using TItems = std::vector<std::pair<std::string, int>>;
    struct TStage {
        TItems Items;
        std::map<int, TItems> Pages;
    };
    std::map<TPlace, TStage> stages_;
};

// Makes the changes of a checked plan through the model's operations, counting each one that changes
// something; tables holds the stages' grids as the folder leaves them, to find a screen that shows each
// room.
void ApplyImportPlan(TROMData& rom, const TLevelTables& tables, const TImportPlan& plan, TChangeCounts& counts);

// Where the editor makes each change, as the folder leaves the stages: applying a plan makes it there,
// and the import's report names that stage.
struct TPainter {
    TPlace Stage;
    int Screen = -1;  // -1: no screen shows the room
};
// A screen that shows the room, on a stage that is not glitched where there is one.
TPainter RoomPainter(const TROMData& rom, const TLevelTables& tables, int level, uint8_t room);
// The first stage that uses each block table.
std::map<TTableKey, TPlace> BlockEditors(const TROMData& rom, const TLevelTables& tables);
// The first stage that has the page as its background, as the tile and solidity editors need.
std::optional<TPlace> PageEditor(const TROMData& rom, const TLevelTables& tables, int page);
