/*
 * Draws whole stage and world-map pictures straight from a model's image, without a renderer, for
 * side-by-side comparison. Each public function reads its pattern page and palette, bundles them
 * with the block tables into TBlockSources, and hands DrawRooms a room lookup and, for stages, a
 * callback that draws markers. DrawRooms checks the grid size before allocating, builds each
 * screen block by block in a scratch picture, lets the callback draw over it, and copies it into
 * the sheet. Marker pictures are checked before DrawRooms runs, so an unreadable blank marker
 * throws before the sheet is resized.
 */
#include "render/stage_picture.h"

#include <functional>
#include <string>

#include "render/Renderer.h"
#include "render/map_views.h"
#include "render/markers.h"
#include "render/stage_sheet.h"
#include "rom/Errors.h"

namespace {

// Every screen of a grid of rooms, drawn into a screen-sized picture first so that what `over` adds
// (markers) stays on its screen, as in the views.
void DrawRooms(const TiNESImage& img, TOffset base, int rows, int width, int height, const std::function<uint8_t(int)>& roomOf,
               const TBlockSources& sources, const std::function<void(TBitmap32&, int)>& over, const std::string& what, TBitmap32& sheet) {
    // Height of one screen in pixels; the width is always ViewSize, since a room row is drawn
    // RoomColumns blocks wide.
    const int screenHeight = rows * BlockSize;
    // Tested before the size check so that an empty grid gets its own message instead of a
    // zero-sized sheet.
    if (width == 0 || height == 0) throw EditorError(what + " has no screens.");
    // Multiplied in long long: at 256 pixels a screen across, 255x255 screens of 192 rows come to
    // 3,196,108,800 pixels, beyond an int, and far above MaxSheetPixels.
    if (static_cast<long long>(width) * ViewSize * height * screenHeight > MaxSheetPixels)
        throw EditorError(what + " is " + std::to_string(width) + "x" + std::to_string(height) +
                          " screens; a picture of that size is too large.");
    sheet.SetSize(width * ViewSize, height * screenHeight);
    // One cache for every screen of the grid, so a block byte that repeats across screens is
    // prepared by Ensure only once per call of DrawRooms.
    TBlockCache cache;
    TBitmap32 screen(ViewSize, screenHeight);
    for (int s = 0; s < width * height; ++s) {
        // A room takes 8 bytes per row, so its record starts 8*rows*room bytes past base; with 6
        // rows, room 3 starts at base + 144.
        const TOffset room = base + 8LL * rows * roomOf(s);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < RoomColumns; ++col) {
                const uint8_t b = img.ReadByte(room + 8 * row + col);
                // Ensure must come before Picture, which holds block b at column BlockSize*b; the
                // Draw below copies that square.
                cache.Ensure(img, b, sources);
                screen.Draw(BlockSize * col, BlockSize * row, cache.Picture(), BlockSize * b, 0, BlockSize, BlockSize);
            }
        // Drawn over the screen-sized picture, so a marker near the edge is clipped there instead
        // of spilling onto the neighbouring screen in the sheet.
        if (over) over(screen, s);
        // Screen s goes to column s mod width, row s div width: with width 4, screen 6 lands at
        // column 2, row 1.
        sheet.Draw(ViewSize * (s % width), screenHeight * (s / width), screen);
    }
}

// Indices from 0 shown from 1: level 0, stage 2 gives "Stage 1-3".
std::string StageName(int level, int stage) { return "Stage " + std::to_string(level + 1) + "-" + std::to_string(stage + 1); }

}  // namespace

// The record holds three bytes per sub-palette, twelve in all; entry 4s+e comes from record + 3s +
// e - 1, so s = 2, e = 1 reads record + 6 into entry 9.
TPaletteBuffer ReadPaletteBuffer(const TROMData& rom, uint8_t number) {
    TPaletteBuffer palette{};
    const TOffset record = rom.PaletteRecord(number);
    for (int s = 0; s < 4; ++s) {
        palette[static_cast<size_t>(4 * s)] = 0x0F;
        for (int e = 1; e <= 3; ++e) palette[static_cast<size_t>(4 * s + e)] = rom.Image().ReadByte(record + 3 * s + e - 1);
    }
    return palette;
}

void DrawStagePicture(const TROMData& rom, int level, int stage, uint8_t showMask, const TMarkerPictures* markers, TBitmap32& sheet) {
    const TLevel& l = rom.Levels[level];
    const TSideScrLevel& st = l.Stages[stage];
    const TiNESImage& img = rom.Image();
    TPatternBuffer patterns;
    img.ReadPatternPage(st.GetBGPatternTable(), patterns.data());
    const TPaletteBuffer palette = ReadPaletteBuffer(rom, st.GetPaletteIndex());
    const TBlockSources sources{rom.TSAOf(l, stage), rom.AttrOf(l, stage), &patterns, &palette};

    // Markers are drawn only with pictures given, the glyph strip loaded, the showMask bit set and
    // a non-empty list; only then is the blank marker demanded, so a stage whose markers are not
    // shown never fails on an unreadable blank.
    const bool enemies = markers && markers->HasNumbers && (showMask & 1) && st.Enemies && !st.Enemies->Empty();
    const bool objects = markers && markers->HasNumbers && (showMask & 2) && st.SpecObjs && !st.SpecObjs->Empty();
    if (enemies) markers->RequireBlankEnemy();
    if (objects) markers->RequireBlankSpecObj();
    // Captures by reference and is run by DrawRooms once per screen; each enemy or object whose
    // Screen matches s is drawn at its own X and Y within that screen, fully opaque.
    auto drawMarkers = [&](TBitmap32& screen, int s) {
        if (enemies)
            for (const auto& e : *st.Enemies)
                if (e->Screen == s)
                    markers->DrawMarker(screen, markers->BlankEnemy, e->X(), e->Y(),
                                        rom.EnemyTypeFor(st.GetSprPatternTable(), e->TypeSlot()), 255);
        // After the enemies, so an object's marker covers an enemy's where they overlap.
        if (objects)
            for (const auto& o : *st.SpecObjs)
                if (o->Screen == s) markers->DrawMarker(screen, markers->BlankSpecObj, o->X(), o->Y(), o->Kind, 255);
    };
    // The stage's own room lookup and RoomRows drive the grid; the stage name is only used in
    // error messages.
    DrawRooms(
        img, rom.RoomBaseOf(l), RoomRows, st.Width(), st.Height(), [&](int s) { return st.GetRoom(s); }, sources, drawMarkers,
        StageName(level, stage), sheet);
}

void DrawWorldPicture(const TROMData& rom, int level, TBitmap32& sheet) {
    const TLevel& l = rom.Levels[level];
    const std::string name = "The world map of level " + std::to_string(level + 1);
    // Checked before any world table or pattern page is read.
    if (!l.HasWorldMap()) throw EditorError("Level " + std::to_string(level + 1) + " has no world map.");
    TPatternBuffer patterns;
    rom.Image().ReadPatternPage(l.WorldPatternPage(), patterns.data());
    const TPaletteBuffer palette = ReadPaletteBuffer(rom, l.WorldPaletteNumber());
    const TBlockSources sources{l.WorldTSA(), l.WorldAttr(), &patterns, &palette};
    // A null callback makes DrawRooms skip the over step, so world maps carry no markers.
    DrawRooms(
        rom.Image(), l.WorldBase(), WorldRoomRows, l.WorldWidth(), l.WorldHeight(), [&](int s) { return l.GetWorldRoom(s); }, sources,
        nullptr, name, sheet);
}
