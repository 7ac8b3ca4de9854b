/*
 * Builds whole-stage and whole-world sheets through a TRenderer, so each screen looks exactly as
 * its view draws it. SheetRefusal holds the single size test, SizeSheet turns its message into an
 * EditorError or sizes the sheet, and StageSheetRefusal lets callers ask the same question before
 * drawing.
 */
#include "render/stage_sheet.h"

#include <string>

#include "render/Renderer.h"
#include "render/map_views.h"
#include "rom/Errors.h"

namespace {

// An empty string means the sheet may be drawn; otherwise the text says why not.
std::string SheetRefusal(int across, int down, int cellWidth, int cellHeight, const std::string& what) {
    if (across == 0 || down == 0) return what + " has no screens.";
    // Computed in long long so that a 255x255 grid cannot overflow before the comparison.
    const long long pixels = static_cast<long long>(across) * cellWidth * down * cellHeight;
    if (pixels > MaxSheetPixels)
        return what + " is " + std::to_string(across) + "x" + std::to_string(down) + " screens; a picture of that size is too large.";
    return "";
}

void SizeSheet(TBitmap32& sheet, int across, int down, int cellWidth, int cellHeight, const std::string& what) {
    const std::string refusal = SheetRefusal(across, down, cellWidth, cellHeight, what);
    if (!refusal.empty()) throw EditorError(refusal);
    sheet.SetSize(across * cellWidth, down * cellHeight);
}

constexpr int ScreenHeight = RoomRows * BlockSize;

}  // namespace

// The same test DrawWholeStage applies, so asking first gives the message it would throw.
std::string StageSheetRefusal(int width, int height) { return SheetRefusal(width, height, ViewSize, ScreenHeight, "The stage"); }

void DrawWholeStage(TRenderer& renderer, int level, int stage, const TMarkerOptions& markers, TBitmap32& sheet) {
    const TSideScrLevel& s = renderer.Model().Stage(level, stage);
    const int width = s.Width(), height = s.Height();
    SizeSheet(sheet, width, height, ViewSize, ScreenHeight, "The stage");
    // DrawScreen writes straight into the sheet at the screen's offset: with width 3, screen 4
    // goes to x = ViewSize, y = ScreenHeight.
    for (int n = 0; n < width * height; ++n)
        renderer.DrawScreen(sheet, {level, stage, n}, markers, ViewSize * (n % width), ScreenHeight * (n / width));
}

void DrawWholeWorld(TRenderer& renderer, int level, TBitmap32& sheet) {
    const TLevel& l = renderer.Model().Level(level);
    const std::string name = "Level " + std::to_string(level + 1);
    // Checked before the world's width and height are read.
    if (!l.HasWorldMap()) throw EditorError(name + " has no world map.");
    const int width = l.WorldWidth(), height = l.WorldHeight();
    SizeSheet(sheet, width, height, ViewSize, ViewSize, "The world map of " + name);
    TBitmap32 screen(ViewSize, ViewSize);
    // Each world screen overwrites the one scratch picture and is then copied to column n mod
    // width, row n div width.
    for (int n = 0; n < width * height; ++n) {
        renderer.DrawWorldScreen(screen, level, n);
        sheet.Draw(ViewSize * (n % width), ViewSize * (n / width), screen);
    }
}
