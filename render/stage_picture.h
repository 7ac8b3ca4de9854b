#pragma once
// Whole pictures of any stage or world map of a const model, named by level and stage rather than
// selected: for comparing two models, where both are drawn side by side and neither has a selection.

#include <cstdint>

#include "model/classes_romdata.h"
#include "rom/Bitmap32.h"

struct TMarkerPictures;

// Palette `number` as blocks are drawn in it: colour 0 of every sub-palette is $0F, the other twelve
// are the palette's record.
TPaletteBuffer ReadPaletteBuffer(const TROMData& rom, uint8_t number);

// Stage `stage` of level `level` (from 0), Width*256 by Height*192, each screen as the stage view draws
// it: blocks from the stage's own tables, page and palette, then, as showMask says (bit 0 enemies,
// bit 1 special objects), its markers clipped to their screen. markers may be null for none. Throws
// EditorError for a stage without screens, too large a picture, or a marker picture that cannot be read.
void DrawStagePicture(const TROMData& rom, int level, int stage, uint8_t showMask, const TMarkerPictures* markers, TBitmap32& sheet);
// The world map of a level that has one, WorldWidth*256 by WorldHeight*256; throws as above.
void DrawWorldPicture(const TROMData& rom, int level, TBitmap32& sheet);
