#pragma once
// Areas of a stage's cells, read and written as a whole: copy and paste, delete, fill and replace.
// A stage's cells form one grid, 8 columns by 6 rows per screen with the screens in their
// width x height places. A cell is a byte of the room its screen shows, and several screens (and
// stages) may show one room: every write here is planned first, says what else it changes, and is
// refused whole when any part of it cannot be made.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/classes_romdata.h"

// A rectangle of cells in a stage's grid (columns 0 .. 8 x width - 1, rows 0 .. 6 x height - 1).
struct TCellRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
    int Right() const { return Left + Width; }    // exclusive
    int Bottom() const { return Top + Height; }  // exclusive
    bool Contains(int x, int y) const { return x >= Left && x < Right() && y >= Top && y < Bottom(); }
    TCellRect Intersected(const TCellRect& o) const;
    // The smallest rectangle that holds both corners' cells.
    static TCellRect Spanning(int x1, int y1, int x2, int y2);
    bool operator==(const TCellRect&) const = default;
};

// One cell of a stage: its screen position and its place in the screen's room.
struct TCellRef {
    int Screen = 0, Col = 0, Row = 0;
    bool operator==(const TCellRef&) const = default;
};

// The grid of a stage: sizes in cells, and the way between grid cells and screens.
struct TStageGrid {
    int Width = 0, Height = 0;  // in screens
    explicit TStageGrid(const TSideScrLevel& stage) : Width(stage.Width()), Height(stage.Height()) {}
    int Columns() const { return RoomColumns * Width; }
    int Rows() const { return RoomRows * Height; }
    TCellRect All() const { return {0, 0, Columns(), Rows()}; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Columns() && y < Rows(); }
    TCellRef Locate(int x, int y) const { return {(y / RoomRows) * Width + x / RoomColumns, x % RoomColumns, y % RoomRows}; }
    // The grid cell of a screen's top-left cell.
    int ScreenLeft(int screen) const { return RoomColumns * (screen % std::max(1, Width)); }
    int ScreenTop(int screen) const { return RoomRows * (screen / std::max(1, Width)); }
};

struct TAreaEnemy {
    int X = 0, Y = 0;  // pixels from the area's top-left corner
    uint8_t Flags = 0;
    bool operator==(const TAreaEnemy&) const = default;
};

struct TAreaObject {
    int X = 0, Y = 0;
    uint8_t Kind = 0;
    std::array<uint8_t, 4> Extra{};
    bool operator==(const TAreaObject&) const = default;
};

// Where blocks came from: a block number means the same picture only in the same block table.
struct TBlockTableId {
    TOffset TSA = -1, Attr = -1;
    int Page = -1;
    bool operator==(const TBlockTableId&) const = default;
};

// A copied area: its block numbers row by row and, when copied with them, the objects inside.
struct TBlockArea {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Blocks;
    bool HasObjects = false;
    std::vector<TAreaEnemy> Enemies;
    std::vector<TAreaObject> Objects;
    TBlockTableId Source;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t At(int x, int y) const { return Blocks[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
    bool operator==(const TBlockArea&) const = default;
};

TBlockTableId BlockTableOf(const TROMData& rom, int level, int stage);
// The block a cell of the stage's grid shows.
uint8_t CellBlock(const TROMData& rom, int level, int stage, int x, int y);
TOffset CellOffset(const TROMData& rom, int level, int stage, int x, int y);

// The area's blocks and, with objects, the enemies and special objects whose corner lies inside it.
TBlockArea ReadArea(const TROMData& rom, int level, int stage, const TCellRect& rect, bool objects);

// Rows of two-digit hexadecimal block numbers separated by spaces, as the level folders write rooms.
std::string AreaToText(const TBlockArea& area);
// The same rows read back (spaces, tabs, commas and a "$" before a number are allowed; rows must be
// equally long); nullopt for anything else.
std::optional<TBlockArea> AreaFromText(std::string_view text);
// The clipboard's own form: the blocks, the source table and the objects, one item a line.
std::string AreaToData(const TBlockArea& area);
std::optional<TBlockArea> AreaFromData(std::string_view data);

// Bytes to write, planned before anything is written.
struct TAreaPlan {
    std::vector<std::pair<TOffset, uint8_t>> Bytes;  // each offset once, only where the byte changes
    std::vector<TEnemy> AddEnemies;                    // with their screens, for the target stage
    int DroppedObjects = 0;                            // special objects not placed: their lists cannot grow
    TCellRect Cells;                                   // the cells written, in the stage's grid
    // Screens of the stage outside those cells that show a changed room, and other stages of the level
    // that show one: they change too.
    std::vector<int> OtherScreens;
    std::vector<int> OtherStages;
    // Why nothing may be written; empty when the plan can be applied.
    std::string Refusal;
    bool Changes() const { return !Bytes.empty() || !AddEnemies.empty(); }
};

// The area with its top-left corner on cell (x, y), cut at the stage's edges.
TAreaPlan PlanPaste(const TROMData& rom, int level, int stage, int x, int y, const TBlockArea& area);
// Every cell of rect to one block; with objects, the enemies inside the rect are removed (EnemiesInside).
TAreaPlan PlanClear(const TROMData& rom, int level, int stage, const TCellRect& rect, uint8_t block);
// The cells connected to (x, y) through equal blocks, within `within`, to `block`.
TAreaPlan PlanFill(const TROMData& rom, int level, int stage, int x, int y, uint8_t block, const TCellRect& within);
// Every cell showing `from` to `to`: within rect of the stage, or (allStages) every stage of the level.
TAreaPlan PlanReplace(const TROMData& rom, int level, int stage, const std::optional<TCellRect>& rect, bool allStages, uint8_t from, uint8_t to);

// Writes the plan's bytes and adds its enemies; false (and nothing written) when it is refused.
bool ApplyPlan(TROMData& rom, int level, int stage, const TAreaPlan& plan);
// The list indices of the stage's enemies whose corner lies inside rect, highest first.
std::vector<int> EnemiesInside(const TROMData& rom, int level, int stage, const TCellRect& rect);

// Screens of the stage outside rect that show a room a screen inside rect shows.
std::vector<int> ScreensSharingRooms(const TROMData& rom, int level, int stage, const TCellRect& rect);
// The last block the stage's picker offers (255 when neither the stage nor the level limits it).
int LastPickerBlock(const TROMData& rom, int level, int stage);
// Which blocks the screens of the level's stages show (glitched stages included).
std::array<bool, 256> BlocksUsedInLevel(const TROMData& rom, int level);
// A sentence for the status bar: what else a plan changes, or empty.
std::string SharedChangeText(const TAreaPlan& plan, int level);
