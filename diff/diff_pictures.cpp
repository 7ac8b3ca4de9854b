/*
 * Draws, for each stage or world map that a change is placed on, OLD and NEW with the existing
 * stage and world renderers, frames every change's location on both, joins the two and scales the
 * result. For each pattern page with changed tiles, it draws both ROMs' 256 tiles as grey sheets
 * with those tiles framed. GridOf rebuilds each side's screen layout so that MarkSide can turn a
 * change's room, cell, block or spot into pixel positions. PictureToPNG encodes any finished
 * picture as PNG bytes through stb_image_write.
 */
#include "diff/diff_pictures.h"

#include <stb_image_write.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "levels/chr_png.h"
#include "model/IniFile.h"
#include "model/classes_romdata.h"
#include "render/map_views.h"
#include "render/markers.h"
#include "render/stage_picture.h"
#include "rom/Errors.h"

namespace {

constexpr TColor32 CellColour = 0xFFFF00FF, BlockColour = 0xFF00FFFF, ScreenColour = 0xFFFFFF00;
constexpr TColor32 AddedColour = 0xFF00FF00, RemovedColour = 0xFFFF0000, MovedColour = 0xFFFFFF00, ChangedColour = 0xFFFF8000;
constexpr TColor32 Backdrop = 0xFF303030, TileGrid = 0xFF404040;
// Pixels between the two sides in SideBySide; they keep the Backdrop colour.
constexpr int Gap = 8;
constexpr int TilePitch = 9;  // a tile and the line that parts it from the next, where a frame goes

// A stage or world map as one model has it: its grid and the room each screen shows.
struct TGrid {
    // Rooms holds the room index each screen shows, in screen order; Image and Base are where
    // Block reads the room bytes.
    const TiNESImage* Image = nullptr;
    TOffset Base = 0;
    int Width = 1, Rows = RoomRows;
    std::vector<int> Rooms;
    int Block(int screen, int col, int row) const {
        // Each room is Rows rows of 8 bytes, so room 2, row 1, col 3 reads Base + 16*Rows + 8 + 3.
        return Image->ReadByte(Base + 8LL * Rows * Rooms[static_cast<size_t>(screen)] + 8 * row + col);
    }
    // Screens fill rows of Width. With Width 4, screen 5 is column 1 of row 1, so X is ViewSize
    // and Y is Rows*BlockSize.
    int X(int screen) const { return ViewSize * (screen % Width); }
    int Y(int screen) const { return Rows * BlockSize * (screen / Width); }
    int Screens() const { return static_cast<int>(Rooms.size()); }
};

// Width is clamped to at least 1 so that the % and / in X and Y never divide by zero. A world map
// reads WorldWidth*WorldHeight rooms with WorldRoomRows rows, and a stage reads one room per
// screen.
TGrid GridOf(const TROMData& rom, const TDiffPlace& p) {
    TGrid g;
    g.Image = &rom.Image();
    const TLevel& level = rom.Levels[p.Level];
    if (p.World) {
        g.Base = level.WorldBase();
        g.Width = std::max(1, static_cast<int>(level.WorldWidth()));
        g.Rows = WorldRoomRows;
        for (int k = 0; k < level.WorldWidth() * level.WorldHeight(); ++k) g.Rooms.push_back(level.GetWorldRoom(k));
    } else {
        const TSideScrLevel& stage = level.Stages[p.Stage];
        g.Base = rom.RoomBaseOf(level);
        g.Width = std::max(1, static_cast<int>(stage.Width()));
        for (int k = 0; k < stage.ScreenCount(); ++k) g.Rooms.push_back(stage.GetRoom(k));
    }
    return g;
}

// A frame with a black edge outside, so that it shows on every colour of the game.
void Frame(TBitmap32& picture, int x, int y, int w, int h, TColor32 colour, int thickness) {
    // The black rectangle lies one pixel outside the box; the coloured rectangles then step inward
    // one pixel per unit of thickness.
    picture.FrameRect(x - 1, y - 1, x + w + 1, y + h + 1, clBlack32);
    for (int i = 0; i < thickness; ++i) picture.FrameRect(x + i, y + i, x + w - i, y + h - i, colour);
}

// This is a range test, so it counts on every enemy and object kind lying between EnemyAdded and
// ObjectChanged in the enum.
bool IsListed(TDiffKind k) { return k >= TDiffKind::EnemyAdded && k <= TDiffKind::ObjectChanged; }

TColor32 ListColour(TDiffKind k) {
    switch (k) {
    case TDiffKind::EnemyAdded:
    case TDiffKind::ObjectAdded: return AddedColour;
    case TDiffKind::EnemyRemoved:
    case TDiffKind::ObjectRemoved: return RemovedColour;
    case TDiffKind::EnemyMoved:
    case TDiffKind::ObjectMoved: return MovedColour;
    // The default covers EnemyChanged, ObjectChanged and any other kind.
    default: return ChangedColour;
    }
}

// The marks of one side: redrawn blocks under changed cells, those under changed screens, objects on top.
void MarkSide(TBitmap32& picture, const TGrid& grid, std::vector<const TDifference*> changes, bool after) {
    // Blocks rank 0, cells 1, screens 2 and all else 3. Later frames draw over earlier ones, so
    // object frames end up on top, and the stable sort keeps the result's order within a rank.
    // changes is a copy, so sorting leaves the caller's list as it was.
    auto rank = [](const TDifference* d) {
        return d->Kind == TDiffKind::Block ? 0 : d->Kind == TDiffKind::Cell ? 1 : d->Kind == TDiffKind::Screen ? 2 : 3;
    };
    std::stable_sort(changes.begin(), changes.end(), [&](const TDifference* x, const TDifference* y) { return rank(x) < rank(y); });
    const int screenHeight = grid.Rows * BlockSize;
    for (const TDifference* d : changes) {
        if (d->Kind == TDiffKind::Block || d->Kind == TDiffKind::Cell) {
            // A Block change frames every cell, on every screen, whose byte equals its block
            // number. A Cell change frames only Col/Row on screens that show its Room, so a room
            // used by several screens is framed on each.
            for (int k = 0; k < grid.Screens(); ++k)
                for (int row = 0; row < grid.Rows; ++row)
                    for (int col = 0; col < RoomColumns; ++col) {
                        const bool hit = d->Kind == TDiffKind::Block
                                             ? grid.Block(k, col, row) == d->Block
                                             : grid.Rooms[static_cast<size_t>(k)] == d->Room && col == d->Col && row == d->Row;
                        if (hit)
                            Frame(picture, grid.X(k) + BlockSize * col, grid.Y(k) + BlockSize * row, BlockSize, BlockSize,
                                  d->Kind == TDiffKind::Block ? BlockColour : CellColour, d->Kind == TDiffKind::Block ? 1 : 2);
                    }
        } else if (d->Kind == TDiffKind::Screen && !d->Screens.empty() && d->Screens[0] < grid.Screens()) {
            const int k = d->Screens[0];
            Frame(picture, grid.X(k), grid.Y(k), ViewSize, screenHeight, ScreenColour, 2);
        } else if (IsListed(d->Kind)) {
            // NEW's side uses To and OLD's uses From. A spot whose screen is negative or past the
            // grid is skipped, which leaves an added item off OLD's side.
            const TDiffSpot& at = after ? d->To : d->From;
            if (at.Screen < 0 || at.Screen >= grid.Screens()) continue;
            // The marker's 17x17 box, framed outside it.
            Frame(picture, grid.X(at.Screen) + at.X - 2, grid.Y(at.Screen) + at.Y - 2, 21, 21, ListColour(d->Kind), 2);
        }
    }
}

TBitmap32 SideBySide(const TBitmap32& a, const TBitmap32& b) {
    // The sides are stacked when the widest side is wider than the tallest is tall. Two 1024x240
    // pictures become one 1024x488 picture with the 8-pixel gap between them.
    const bool stacked = std::max(a.Width(), b.Width()) > std::max(a.Height(), b.Height());
    TBitmap32 out(stacked ? std::max(a.Width(), b.Width()) : a.Width() + Gap + b.Width(),
                  stacked ? a.Height() + Gap + b.Height() : std::max(a.Height(), b.Height()));
    // Clearing first fills the gap and any part the smaller side leaves uncovered.
    out.Clear(Backdrop);
    out.Draw(0, 0, a);
    out.Draw(stacked ? 0 : a.Width() + Gap, stacked ? a.Height() + Gap : 0, b);
    return out;
}

TBitmap32 Scaled(const TBitmap32& p, int zoom) {
    // The copy is nearest-neighbour: output pixel (x,y) takes source pixel (x/zoom, y/zoom), so
    // each source pixel becomes a zoom-by-zoom square.
    if (zoom == 1) return p;
    TBitmap32 out(p.Width() * zoom, p.Height() * zoom);
    for (int y = 0; y < out.Height(); ++y) {
        const TColor32* in = p.Row(y / zoom);
        TColor32* row = out.Row(y);
        for (int x = 0; x < out.Width(); ++x) row[x] = in[x / zoom];
    }
    return out;
}

// The page's 256 tiles in the four greys, each in a 9-pixel cell so that a frame round a tile hides none
// of its pixels.
TBitmap32 PageSheet(const TiNESImage& img, int page, const std::set<int>& changed) {
    // 16 tiles per row at 9 pixels each, plus one closing grid line, gives 145 pixels.
    TBitmap32 sheet(16 * TilePitch + 1, 16 * TilePitch + 1);
    sheet.Clear(TileGrid);
    TPatternBuffer tiles;
    img.ReadPatternPage(page, tiles.data());
    for (int t = 0; t < 256; ++t) {
        const int x0 = 1 + TilePitch * (t % 16), y0 = 1 + TilePitch * (t / 16);
        for (int r = 0; r < 8; ++r) {
            // Each tile takes 16 bytes: 8 low-plane rows, then 8 high-plane rows.
            const uint8_t lo = tiles[static_cast<size_t>(16 * t + r)], hi = tiles[static_cast<size_t>(16 * t + 8 + r)];
            for (int c = 0; c < 8; ++c) {
                // Bit 7-c of lo gives bit 0 of the grey index and the same bit of hi gives bit 1.
                // With lo=0x80 and hi=0x80, column 0 gets index 3.
                const TColor32 grey = PatternGreys[static_cast<size_t>(((lo >> (7 - c)) & 1) | (((hi >> (7 - c)) & 1) << 1))];
                // The grey goes into all three colour bytes, under an opaque alpha byte.
                sheet.SetPixel(x0 + c, y0 + r, 0xFF000000u | grey << 16 | grey << 8 | grey);
            }
        }
    }
    // The frame covers the grid lines around the tile: tile 17 (row 1, col 1) spans 9..19 on both
    // axes. Both sheets are framed with the same set.
    for (int t : changed)
        sheet.FrameRect(TilePitch * (t % 16), TilePitch * (t / 16), TilePitch * (t % 16) + TilePitch + 1,
                        TilePitch * (t / 16) + TilePitch + 1, RemovedColour);
    return sheet;
}

std::string PictureName(const TDiffPlace& p) {
    // Levels and stages are counted from 1 here, so Level 0, Stage 1 gives "level-1-stage-2.png".
    const std::string level = "level-" + std::to_string(p.Level + 1);
    return p.World ? level + "-world.png" : level + "-stage-" + std::to_string(p.Stage + 1) + ".png";
}

}  // namespace

std::vector<TDiffPicture> DiffPictures(const TROMData& before, const TROMData& after, const TDiffResult& result, int zoom,
                                       std::vector<std::string>& skipped) {
    // A zoom outside 1 to 4 throws before anything is drawn.
    if (zoom < 1 || zoom > 4) throw EditorError("the zoom is " + std::to_string(zoom) + "; pictures are drawn at 1 to 4");
    std::vector<TDiffPlace> places;
    std::map<int, std::set<int>> pages;
    for (const TDifference& d : result.Changes) {
        const TDiffPlace& p = d.Place;
        // Places are kept once each, in first-seen order. A change with no level, or with neither
        // a stage nor the world map, gets no map picture.
        if (p.Level >= 0 && (p.Stage >= 0 || p.World) && std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
        if (d.Kind == TDiffKind::Tile) pages[d.Page].insert(d.Tile);
    }

    std::vector<TDiffPicture> out;
    // The markers load once, at the first stage, and are shared by later stages; world maps never
    // load them. The load sits inside the try, so an EditorError there skips that stage.
    std::shared_ptr<const TMarkerPictures> markers;
    for (const TDiffPlace& p : places) {
        std::vector<const TDifference*> marks;
        // A change also counts here when its Also list names this place, so a change shared by
        // several stages is marked on each.
        for (const TDifference& d : result.Changes)
            if (d.Place == p || std::any_of(d.Also.begin(), d.Also.end(), [&](const TDiffUse& u) { return u.Place == p; }))
                marks.push_back(&d);
        TBitmap32 a, b;
        try {
            if (p.World) {
                DrawWorldPicture(before, p.Level, a);
                DrawWorldPicture(after, p.Level, b);
            } else {
                if (!markers) markers = TMarkerPictures::Load(before.DataDir());
                DrawStagePicture(before, p.Level, p.Stage, 3, markers.get(), a);
                DrawStagePicture(after, p.Level, p.Stage, 3, markers.get(), b);
            }
        } catch (const EditorError& e) {
            // A stage without screens or too large to draw: its lines say what changed.
            skipped.push_back(PictureName(p) + ": " + e.what());
            continue;
        }
        // Each side's grid comes from its own ROM, so the frames follow that ROM's room layout.
        MarkSide(a, GridOf(before, p), marks, false);
        MarkSide(b, GridOf(after, p), marks, true);
        out.push_back({PictureName(p), Scaled(SideBySide(a, b), zoom)});
    }
    // Page pictures follow all map pictures, in ascending page order.
    for (const auto& [page, tiles] : pages)
        out.push_back({"page-" + HexByte(page) + ".png",
                       Scaled(SideBySide(PageSheet(before.Image(), page, tiles), PageSheet(after.Image(), page, tiles)), zoom)});
    return out;
}

std::vector<uint8_t> PictureToPNG(const TBitmap32& picture) {
    const int w = picture.Width(), h = picture.Height();
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
        // The top byte is dropped; bits 16-23 become red, 8-15 green and 0-7 blue, which gives
        // 3-channel RGB.
        const TColor32 px = picture.Row(static_cast<int>(i / static_cast<size_t>(w)))[i % static_cast<size_t>(w)];
        rgb[3 * i] = static_cast<uint8_t>(px >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(px >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(px);
    }
    std::vector<uint8_t> png;
    // The writer can call this several times, and each call appends its chunk to png.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3)) throw EditorError("cannot encode a picture as PNG");
    return png;
}
