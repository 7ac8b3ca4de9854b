#pragma once
// What one ROM changes against another, in the game's own terms: which cells of which rooms hold other
// blocks, which enemies moved, which colours and tiles changed, and which bytes outside every table
// changed, so that nothing is hidden. The engine compares two models read with one data file; the
// command line prints its result, the editor walks it.
//
// A table that several places use (a room several screens show, a block table, an enemy list, a
// palette, a pattern page) is compared once and its changes are placed at the first place that uses it,
// naming the others. Enemies and special objects are compared as lists, not as bytes: the enemies are
// packed afresh on every save.

#include <compare>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rom/ROMImage.h"

class TROMData;

// Where a change shows. Numbers from 0, as the model counts them.
struct TDiffPlace {
    int Level = -1;  // -1: the ROM as a whole (its header, pages and palettes no stage uses, bytes)
    int Stage = -1;  // -1 with a level: the level's world map (World) or its own pointers
    bool World = false;
    auto operator<=>(const TDiffPlace&) const = default;
    bool InScope(int level, int stage) const { return Level >= 0 && Level == level && (stage < 0 || Stage == stage); }
};

// A place that uses a table, with the screens that show the room or screen a change is about.
struct TDiffUse {
    TDiffPlace Place;
    std::vector<int> Screens;
};

enum class TDiffKind {
    Screen,    // a screen shows another room, or the grid of screens changed
    Cell,      // a cell of a room holds another block
    Block,     // a block's tiles or attribute
    Tile,      // pixels of a tile of a pattern page
    Colour,    // a colour of a palette
    Solidity,  // an entry of a solidity table
    EnemyAdded,
    EnemyRemoved,
    EnemyMoved,
    EnemyChanged,  // the same enemy in the same place with other flags
    ObjectAdded,
    ObjectRemoved,
    ObjectMoved,
    ObjectChanged,  // the same special object in the same place with another kind or other bytes
    Setting,        // a stage's pages, palette number or sprite changes; a world map's palette or page
    EnemyType,      // a slot of a sprite page's enemy set
    Pointer,        // a pointer the data file names leads elsewhere
    Header,         // a byte of the iNES header
    Bytes,          // bytes that no table covers
};
// "cell", "enemy moved", ...: the names the JSON output gives the kinds.
const char* DiffKindName(TDiffKind kind);

// An enemy or special object where it stands: screen position and pixels within the screen.
struct TDiffSpot {
    int Screen = -1, X = 0, Y = 0;
    bool operator==(const TDiffSpot&) const = default;
};

struct TDifference {
    TDiffKind Kind = TDiffKind::Bytes;
    TDiffPlace Place;            // the first place that uses the table
    std::vector<int> Screens;    // cells and screens: the screens of Place that show them
    std::vector<TDiffUse> Also;  // the other places that use the table (with their screens for cells)
    // What the change is about; -1 where it does not apply.
    int Room = -1;
    int Col = -1, Row = -1;  // a cell of a room
    int Block = -1;
    int Page = -1, Tile = -1;
    int Palette = -1, Sub = -1, Entry = -1;  // a colour: sub-palette 0-3, colour 1-3
    int Index = -1;       // the enemy or object in OLD's list; the solidity entry; sprite change 0-3; header byte; enemy-set slot
    int NewIndex = -1;    // the enemy or object in NEW's list
    TDiffSpot From, To;   // enemies and objects: where they stand in OLD and in NEW
    int Pixels = 0;       // tiles: how many pixels changed
    TOffset Offset = -1;  // pointers, header and bytes: the first byte in the file
    TOffset Length = 0;   // bytes: how far the range reaches; how many of its bytes changed is Changed
    TOffset Changed = 0;
    int Old = -1, New = -1;  // the value before and after, where one number says it
    std::string Text;        // the report's line for it, without the place
};

struct TDiffResult {
    // In the order a reader scans the levels: by place, then rooms, blocks, tiles, palettes, solidity,
    // enemies, objects, settings, pointers; the ROM's own changes and the bytes last.
    std::vector<TDifference> Changes;
    bool Equal() const { return Changes.empty(); }
    // Changes placed in each level, by level index; changes placed outside the levels.
    std::vector<int> LevelCounts;
    int RomCount = 0;
    int Count(TDiffKind kind) const;
};

// The changes of a result that one level or one stage (stage -1: every stage of the level) uses,
// wherever they are placed; the ROM's own changes and the bytes are left out.
TDiffResult DiffInScope(const TDiffResult& result, int level, int stage);

// OLD and NEW must be read with one data file, so that they have the same levels and stages, and their
// enemy and special-object lists must be loaded (LoadObjects). The engine keeps both
// models by reference and reads them through explicit levels, stages and screens only.
class TDiffEngine {
public:
    TDiffEngine(const TROMData& before, const TROMData& after);
    ~TDiffEngine();
    TDiffEngine(const TDiffEngine&) = delete;
    TDiffEngine& operator=(const TDiffEngine&) = delete;

    // Compares everything.
    const TDiffResult& Run();
    // After NEW changed on one stage: compares again the tables that stage uses (wherever their changes
    // are placed) and the bytes outside the tables, and keeps the rest of the last result. A table that a
    // pointer change brought in is compared too. Run must have run before.
    const TDiffResult& Refresh(int level, int stage);
    const TDiffResult& Result() const { return result_; }

    // How many tables the last Run or Refresh compared (for tests of Refresh).
    int TablesCompared() const { return compared_; }

private:
    struct TState;
    const TROMData& before_;
    const TROMData& after_;
    std::unique_ptr<TState> state_;
    TDiffResult result_;
    int compared_ = 0;
};

// Refuses (EditorError) two models that one data file cannot describe both: another number of PRG or
// CHR banks, or another number of levels or stages.
void CheckComparable(const TROMData& before, const TROMData& after);
