/*
 * Composes the main window's view and picker pictures on a caller-kept bitmap: it sizes the bitmap
 * when needed, has the renderer draw stage or world blocks into it, then adds gridlines or picker
 * marks on top. The renderer call must come first, because marks and gridlines are drawn over the
 * blocks. Picker marks are drawn in the order separators, unused marks, changed marks, then Left
 * and Middle frames, and the Left and Middle labels are returned for the caller to draw.
 */
#include "render/map_views.h"

#include <algorithm>
#include <cstring>

#include "render/Renderer.h"

namespace {

// A picture of the right size keeps its pixels and buffer; only a size change reallocates it.
void EnsureSize(TBitmap32& target, int width, int height) {
    if (target.Width() != width || target.Height() != height) target.SetSize(width, height);
}

// Clears the alpha byte, giving the $00RRGGBB form the labels carry.
TColor32 WithoutAlpha(TColor32 c) { return c & 0x00FFFFFFu; }

}  // namespace

// Lines are limited to the ViewSize square even on a larger picture; at width 256 the vertical
// lines fall at x = 32, 64, ..., 224.
void DrawGridlines(TBitmap32& target, TColor32 colour) {
    // Row by row rather than line by line: seven pixels of each row in one pass over the picture.
    const int width = std::min(target.Width(), ViewSize), height = std::min(target.Height(), ViewSize);
    for (int y = 0; y < height; ++y) {
        TColor32* row = target.Row(y);
        for (int x = BlockSize; x < width; x += BlockSize) row[x] = colour;
    }
    // Horizontal lines run the full width, so they cross the vertical ones.
    for (int y = BlockSize; y < height; y += BlockSize) std::fill_n(target.Row(y), width, colour);
}

void ComposeStageView(TRenderer& renderer, const TScreenRef& at, const TStageViewParams& params, TBitmap32& target) {
    if (target.Width() != ViewSize || target.Height() != ViewSize) {
        target.SetSize(ViewSize, ViewSize);
    } else {
        // The blocks cover the top 192 rows; only what lies below them must start blank again.
        constexpr int top = RoomRows * BlockSize;
        // Clears rows 192..255 in one call, as one run of 64 rows of ViewSize pixels.
        std::memset(target.Row(top), 0, sizeof(TColor32) * ViewSize * (ViewSize - top));
    }
    // The screen is drawn at (0, 0), covering the top 192 rows.
    renderer.DrawScreen(target, at, params.Markers());
    if (params.Gridlines.Show) DrawGridlines(target, params.Gridlines.Colour);
}

void ComposeWorldView(TRenderer& renderer, int level, int screen, const TGridlines& gridlines, TBitmap32& target) {
    EnsureSize(target, ViewSize, ViewSize);
    // A level without a world map gets a picture cleared to 0, with gridlines over it if they are
    // shown.
    if (renderer.Model().Level(level).HasWorldMap())
        renderer.DrawWorldScreen(target, level, screen);  // covers the whole picture
    else
        target.Clear(0);
    if (gridlines.Show) DrawGridlines(target, gridlines.Colour);
}

std::vector<TPickerLabel> DrawPickerMarks(TBitmap32& strip, int cells, const TPickerMarks& marks) {
    // Separators at y = 32, 64, ...; none above the first cell.
    for (int i = 1; i < cells; ++i) strip.HorzLine(0, BlockSize * i, PickerWidth - 1, clWhite32);
    if (marks.Unused)
        for (int i = 0; i < cells; ++i) {
            const int b = marks.First + i;
            if (b < 0 || b > 255 || !(*marks.Unused)[static_cast<size_t>(b)]) continue;
            const int y = BlockSize * i + 2;
            // Unused mark: a 5x5 white square with a 3x3 black centre, 2 pixels in from the right
            // edge and top.
            strip.FillRect(PickerWidth - 7, y, PickerWidth - 2, y + 5, clWhite32);
            strip.FillRect(PickerWidth - 6, y + 1, PickerWidth - 3, y + 4, clBlack32);
        }
    if (marks.Changed)
        for (int i = 0; i < cells; ++i) {
            const int b = marks.First + i;
            if (b < 0 || b > 255 || !(*marks.Changed)[static_cast<size_t>(b)]) continue;
            const int y = BlockSize * i + 2;
            // Changed mark: a 6x6 black square with a 4x4 coloured centre, 2 pixels in from the
            // left edge and top.
            strip.FillRect(2, y, 8, y + 6, clBlack32);
            strip.FillRect(3, y + 1, 7, y + 5, 0xFFFF40FFu);
        }

    std::vector<TPickerLabel> labels;
    const int first = marks.First, last = marks.First + cells - 1;
    // When both choices are one block, Left draws only its left and top edges and Middle its right
    // and bottom edges, so both colours show.
    const bool same = marks.LeftBlock == marks.MiddleBlock;
    if (first <= marks.LeftBlock && marks.LeftBlock <= last) {
        const int y = BlockSize * (marks.LeftBlock - first);
        const TColor32 c = marks.LeftColour;
        if (same) {
            strip.VertLine(0, y, y + BlockSize - 1, c);
            strip.HorzLine(0, y, PickerWidth - 1, c);
        } else {
            strip.FrameRect(0, y, PickerWidth, y + BlockSize, c);
        }
        // The Left label sits at the block's top; the Middle label sits 16 pixels lower, so on a
        // shared block the two do not overlap.
        if (marks.ShowLabels) labels.push_back({"Left", 1, y, WithoutAlpha(c)});
    }
    if (first <= marks.MiddleBlock && marks.MiddleBlock <= last) {
        const int y = BlockSize * (marks.MiddleBlock - first);
        const TColor32 c = marks.MiddleColour;
        if (same) {
            // Right and bottom edges only, so one block chosen for both shows both colours.
            strip.VertLine(PickerWidth - 1, y, y + BlockSize - 1, c);
            strip.HorzLine(0, y + BlockSize - 1, PickerWidth - 1, c);
        } else {
            strip.FrameRect(0, y, PickerWidth, y + BlockSize, c);
        }
        if (marks.ShowLabels) labels.push_back({"Middle", 1, y + 16, WithoutAlpha(c)});
    }
    return labels;
}

std::vector<TPickerLabel> ComposeTilePicker(TRenderer& renderer, int level, int stage, const TPickerMarks& marks, TBitmap32& target,
                                            int cells) {
    // Clearing first gives black cells where the strip leaves blocks outside 0..255 undrawn.
    EnsureSize(target, PickerWidth, cells * BlockSize);
    target.Clear(0);
    renderer.DrawTileStrip(target, level, stage, marks.First, cells);
    return DrawPickerMarks(target, cells, marks);
}

std::vector<TPickerLabel> ComposeWorldPicker(TRenderer& renderer, int level, const TPickerMarks& marks, TBitmap32& target) {
    EnsureSize(target, PickerWidth, WorldPickerCells * BlockSize);
    target.Clear(0);
    // Without a world map the strip stays black and only the marks are drawn.
    if (renderer.Model().Level(level).HasWorldMap()) renderer.DrawWorldTileStrip(target, level, marks.First);
    return DrawPickerMarks(target, WorldPickerCells, marks);
}
