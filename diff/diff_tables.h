#pragma once
// Inside the difference engine: the tables two models have, which places use each one, and the
// comparison of one table at a time, so that the editor can compare again only what a stage uses.

#include <compare>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "diff/diff.h"
#include "model/classes_romdata.h"

namespace diff_detail {

// In the order their changes are reported at one place.
enum class TTable {
    Header,
    Screens,
    WorldScreens,
    Room,
    WorldRoom,
    Blocks,
    WorldBlocks,
    Page,
    Palette,
    Solidity,
    Enemies,
    Objects,
    Settings,
    WorldSettings,
    SpriteChanges,
    EnemyTypes,
    Pointers,
};

// One table: its kind and where it lies in OLD and in NEW (offsets, numbers, or the model's lists).
struct TTableId {
    TTable Table = TTable::Header;
    int64_t A = 0, B = 0, C = 0, D = 0;
    auto operator<=>(const TTableId&) const = default;
};

// A pointer of the data file: two bytes at Before in OLD and at After in NEW. Named by a key of the data
// file or by what it leads to; a stage's own key (Stage, "TSA": "Stage1TSA") or a per-stage table's entry
// (Entry: "Level5TSAStart entry 1") carries its stage number.
struct TSlot {
    const char* Name = "";
    TOffset Before = 0, After = 0;
    int Stage = -1;
    bool Entry = false;
    std::string Text() const;
};

struct TTableUse {
    TTableId Id;
    // In place order; the first is where the changes are placed. None: a table of the ROM as a whole.
    std::vector<TDiffUse> Users;
    // The level and stage (-1: the level's world map or pointers) through whose models the table is read.
    int Level = -1, Stage = -1;
    int Count = 0;             // block tables: how many blocks are compared
    std::vector<TSlot> Slots;  // pointers
};

// File bytes a comparison looked at, as (offset, length), in OLD and in NEW.
struct TSpans {
    std::vector<std::pair<TOffset, TOffset>> Before, After;
};

struct TCompared {
    std::vector<TDifference> Changes;
    TSpans Covered;
};

// Every table of the two models, in the order the places that use them come.
std::vector<TTableUse> TablesOf(const TROMData& before, const TROMData& after);
TCompared Compare(const TROMData& before, const TROMData& after, const TTableUse& table);
// The enemy and special-object lists (diff_objects.cpp).
TCompared CompareEnemies(const TROMData& before, const TROMData& after, const TTableUse& table);
TCompared CompareObjects(const TROMData& before, const TROMData& after, const TTableUse& table);
// The bytes that differ and that no comparison looked at, as ranges (diff_bytes.cpp). The enemies'
// bytes count as looked at: they are packed afresh on save and compared as lists.
std::vector<TDifference> UncoveredBytes(const TROMData& before, const TROMData& after, const std::vector<const TSpans*>& covered);

// Shared by the comparisons.
std::string Dollar(long long value);             // "$1C010"
std::string Byte(int value);                     // "$0A": a report has hundreds of them, so they are made without printf
std::string PlaceText(const TDiffPlace& place);  // "level 1 stage 2", "level 1 world map", "level 1", "the ROM"
// Fills in a table's changes: the place, the other places and the suffix "(also level 1 stage 2 screens
// 0, 1)", worked out once for all of them.
class TPlacer {
public:
    explicit TPlacer(const TTableUse& table) : t_(table) {}
    // withScreens: a room's cell, named with the screens that show the room.
    void Place(TDifference& change, bool withScreens);

private:
    const TTableUse& t_;
    bool ready_[2] = {false, false};
    std::string suffix_[2];
    std::vector<TDiffUse> also_[2];
};
// The name a list gives the code, or "<noun> $0A" where the list has only its default.
std::string Named(const TNameList& names, int code, const char* noun);

}  // namespace diff_detail
