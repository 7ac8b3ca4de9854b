#include "model/classes_level.h"

TOffset TLevel::WorldBase() const { return Image->ReadPointer(Source.WorldLevelData, 0, 0x8000); }
TOffset TLevel::WorldTSA() const { return Image->ReadPointer(Source.WorldTSA, 0x10010, 0x8000); }
TOffset TLevel::WorldAttr() const { return Image->ReadPointer(Source.WorldAttr, 0x10010, 0x8000); }
uint8_t TLevel::WorldPaletteNumber() const { return Image->ReadByte(Source.WorldPalette); }
uint8_t TLevel::WorldPatternPage() const { return Image->ReadByte(Source.WorldPatternTable); }

uint8_t TLevel::GetWorldBlock(int col, int row) const {
    return Image->ReadByte(WorldBase() + 64 * GetWorldRoom(WorldScreen) + 8 * row + col);
}

void TLevel::LoadWorldPalette(TOffset palettePointers) {
    const uint8_t v = WorldPaletteNumber();
    const TOffset d = Image->ReadPointer(palettePointers + 2 * v, 0, 0xC000);
    for (int i = 0; i < 4; ++i) {
        WorldPaletteBuffer[4 * i] = 0x0F;
        for (int j = 1; j <= 3; ++j) WorldPaletteBuffer[4 * i + j] = Image->ReadByte(d + 3 * i + j - 1);
    }
}

void TLevel::LoadWorldPatterns() { Image->ReadPatternPage(WorldPatternPage(), WorldPatternBuffer.data()); }

