#pragma once
// Which tables of a ROM a level folder holds, which levels and stages use each one, and how many blocks
// a block table reaches: the one account that the export writes from and the import checks against.
// Tables that several places use are written once, at the first place that uses them; the others name
// that place ("enemies_from": {"level": 1, "stage": 2}). A block table is two tables that the data file
// points at apart, the blocks' tiles (TSA) and their attribute bytes: either may be shared without the
// other, and each part is then written once.

#include <compare>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "levels/json.h"
#include "rom/ROMImage.h"

class TROMData;

// A file of the folder: a level's level.json (Stage -1) or one of its stage files. Numbers from 0.
struct TPlace {
    int Level = -1;
    int Stage = -1;
    auto operator<=>(const TPlace&) const = default;
};
// "level-2/level.json", "level-2/stage-1.json"
std::string PlaceFile(TPlace place);
// {"level": 2} or {"level": 2, "stage": 1}, on one line.
TJson PlaceRef(TPlace place);

// Blocks is a place's block table, both parts; BlockTiles and BlockAttrs are its parts alone.
enum class TTableKind { Blocks, Rooms, Colours, Enemies, Objects, BlockTiles, BlockAttrs };
// "blocks", "rooms", ..., "block_tiles"; the reference key is this name followed by "_from".
const char* TableKey(TTableKind kind);

// What identifies a table: its offsets in the ROM, or the model's list.
struct TTableKey {
    int64_t A = 0, B = 0;
    auto operator<=>(const TTableKey&) const = default;
};

// The blocks a picker offers on a stage: up to MaxTiles, the stage's own or else the level's, and never
// fewer than the six the picker shows.
int PickerReach(const TROMData& rom, int level, int stage);

class TLevelTables {
public:
    explicit TLevelTables(const TROMData& rom);

    // The values of a stage that the folder may change and that decide which tables it uses or shows.
    // They start as the ROM's; the import sets what the folder gives before asking about tables.
    struct TStageState {
        uint8_t Palette = 0;
        uint8_t BGPage = 0;
        std::vector<uint8_t> Rooms;  // one per screen
    };
    TStageState& State(int level, int stage) { return states_[static_cast<size_t>(level)][static_cast<size_t>(stage)]; }
    const TStageState& State(int level, int stage) const { return states_[static_cast<size_t>(level)][static_cast<size_t>(stage)]; }

    // The table of the kind that the place uses, or none: the level's room data and the level's own
    // block table in level.json; a stage's block table, palette, enemies and objects in its stage file.
    std::optional<TTableKey> Key(TTableKind kind, TPlace place) const;
    // The stage takes its blocks from the level's table (no StagemTSA/Attribute of its own, and the
    // level gives LevelTSAPointer and LevelAttributePointer).
    bool UsesLevelBlocks(int level, int stage) const;
    // How many blocks of a table (Blocks, BlockTiles or BlockAttrs) the folder holds: every block that a
    // stage using it offers in its picker or shows in a room, as the ROM stands.
    int BlockCount(const TTableKey& blocks, TTableKind kind = TTableKind::Blocks) const;
    // The same for every table of the kind, with the stages' screens as they are now and the rooms'
    // blocks as highestBlock gives them.
    std::map<TTableKey, int> BlockCounts(const std::function<int(TOffset base, uint8_t room)>& highestBlock,
                                         TTableKind kind = TTableKind::Blocks) const;
    // The blocks that the pickers of the stages using a table offer: up to the highest max_tiles among
    // them (at least the six a picker shows).
    int PickerCount(const TTableKey& blocks, TTableKind kind) const;
    // The most blocks that a room shows where it may be painted: the block count of the tables of the
    // stages that show it now (at least their picker's reach).
    int PaintableBlocks(int level, uint8_t room) const;
    // Stages that show the room on a screen now, in every level that shares the level's room data.
    std::vector<TPlace> StagesShowing(int level, uint8_t room) const;

private:
    const TROMData& rom_;
    std::vector<std::vector<TStageState>> states_;
    std::map<TTableKind, std::map<TTableKey, int>> blockCounts_;
};
