#pragma once
// Whole-stage and whole-world pictures, every screen at its place in the grid, for export.

#include <cstdint>
#include <string>

#include "render/Renderer.h"
#include "rom/Bitmap32.h"

// Above this many pixels a sheet is refused rather than allocated: a hostile data file can claim
// 255x255 screens.
constexpr long long MaxSheetPixels = 1LL << 26;

// Whether a stage of width x height screens may be drawn whole; the message says why not.
std::string StageSheetRefusal(int width, int height);
// A stage, Width*256 by Height*192: screen position s at column s mod Width, row s div Width, each drawn
// as DrawScreen draws it (markers clipped to their screen). Throws EditorError for a stage without
// screens or too large a picture.
void DrawWholeStage(TRenderer& renderer, int level, int stage, const TMarkerOptions& markers, TBitmap32& sheet);
// A level's world map, WorldWidth*256 by WorldHeight*256, no markers. Throws EditorError for a level
// without a world map, one without screens, or too large a picture.
void DrawWholeWorld(TRenderer& renderer, int level, TBitmap32& sheet);
