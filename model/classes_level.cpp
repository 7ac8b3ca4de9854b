/*
 * Reads a level's world-map data: the room base, TSA and attribute tables through pointers at
 * Source's offsets, its palette and pattern-page bytes, and single world blocks.
 */
#include "model/classes_level.h"

TOffset TLevel::WorldBase() const { return Image->ReadPointer(Source.WorldLevelData, 0, 0x8000); }
TOffset TLevel::WorldTSA() const { return Image->ReadPointer(Source.WorldTSA, 0x10010, 0x8000); }
TOffset TLevel::WorldAttr() const { return Image->ReadPointer(Source.WorldAttr, 0x10010, 0x8000); }
uint8_t TLevel::WorldPaletteNumber() const { return Image->ReadByte(Source.WorldPalette); }
uint8_t TLevel::WorldPatternPage() const { return Image->ReadByte(Source.WorldPatternTable); }

uint8_t TLevel::GetWorldBlock(int screen, int col, int row) const {
    // Rows are RoomColumns bytes apart within a 64-byte world room.
    return Image->ReadByte(WorldBase() + 64 * GetWorldRoom(screen) + RoomColumns * row + col);
}
