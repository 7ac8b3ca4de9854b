// Stage rendering and the main window's pictures: blocks, markers, pickers, sheets, and the render command.

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/classes_romdata.h"
#include "render/Renderer.h"
#include "render/map_views.h"
#include "render/stage_sheet.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

namespace {

// ---------------------------------------------------------------- marker pictures written by the tests

// Every marker pixel is opaque (alpha $FF) and differs from its neighbours, so a misplaced or
// mis-chosen glyph cannot go unnoticed; palette colours have alpha 0 and cannot be mistaken for them.
TColor32 GlyphPixel(int digit, int x, int y) { return 0xFF000000u | (16u * digit + x) << 16 | (0x80u + y) << 8 | 0x40u; }
// Red byte $E0 marks the enemy picture and $50 the special-object one; green and blue step by 16
// per pixel, so every pixel of a 16x16 picture differs.
TColor32 BlankEnemyPixel(int x, int y) { return 0xFF000000u | 0xE0u << 16 | (16u * x) << 8 | (16u * y); }
TColor32 BlankSpecObjPixel(int x, int y) { return 0xFF000000u | 0x50u << 16 | (16u * x) << 8 | (16u * y + 1); }

// Writes a 24-bit picture: red from bits 16-23, green from 8-15, blue from 0-7; the alpha byte is
// dropped.
void WriteBMP(const std::string& path, int w, int h, const std::function<TColor32(int, int)>& pixel) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor32 c = pixel(x, y);
            uint8_t* p = &rgb[3 * (static_cast<size_t>(y) * w + x)];
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
        }
    ASSERT_NE(stbi_write_bmp(path.c_str(), w, h, 3, rgb.data()), 0);
}

// Which of the three marker pictures WriteMarkers creates; all by default.
struct TMarkerFiles {
    bool numbers = true, enemy = true, specObj = true;
};

void WriteMarkers(const TTempDir& dir, TMarkerFiles files = {}) {
    // The digit picture is sixteen 8x8 glyphs side by side: glyph d covers x 8d to 8d+7, so x/8
    // picks the digit and x%8 the column inside it.
    if (files.numbers) WriteBMP(dir.File("numbers.bmp"), 128, 8, [](int x, int y) { return GlyphPixel(x / 8, x % 8, y); });
    if (files.enemy) WriteBMP(dir.File("blankenemy.bmp"), 16, 16, BlankEnemyPixel);
    if (files.specObj) WriteBMP(dir.File("blankspecobj.bmp"), 16, 16, BlankSpecObjPixel);
}

// ---------------------------------------------------------------- games

// A model with the renderer that draws it and the screen a test looks at.
struct TDrawnGame {
    // The model and its renderer are kept together; the renderer is built on the model.
    std::unique_ptr<TROMData> model;
    std::unique_ptr<TRenderer> draw;
    TScreenRef at;
    TROMData* operator->() { return model.get(); }
    TROMData& operator*() { return *model; }
    TSideScrLevel& Stage() { return model->Stage(at); }
    // Block n sits at x 32n, rows 0-31, of this cache, as SameBlock reads it.
    const TBitmap32& Cache() { return draw->BlockCache(at.Level, at.Stage); }
    bool BlockDrawn(int block) { return draw->BlockDrawn(at.Level, at.Stage, block); }
};

TDrawnGame Open(const TTestGame& game, const TTempDir& dir, const std::string& dataDir, int level = 0) {
    // dataDir is where the renderer finds the marker pictures.
    auto rom = std::make_unique<TROMData>(game.Write(dir), game.IniPath(dir), dataDir);
    rom->LoadDefaultPalette();
    rom->LoadObjects();
    auto draw = std::make_unique<TRenderer>(*rom);
    // The screen looked at starts as stage 0, screen 0 of the given level.
    return {std::move(rom), std::move(draw), {level, 0, 0}};
}

// One stage of two screens that show the same room (so screen position, not room, must pick the objects).
TTestGame MarkerGame(uint8_t sprPage = 0x00) {
    TLevelSpec level;
    TStageSpec stage;
    stage.width = 2;
    // Both screens show room 0, so a marker that follows the room instead of the screen would
    // appear on both.
    stage.rooms = {0x00, 0x00};
    stage.sprPage = sprPage;
    level.stages = {stage};
    return BuildTestGame({level});
}

// The 16x16 marker of `kind` showing `value`: digits over the top half, the blank picture below.
TColor32 MarkerPixel(bool enemy, uint8_t value, int lx, int ly) {
    // The left glyph shows the high nibble and the right glyph the low one: value $FA draws glyph
    // 15 at x 0-7 and glyph 10 at x 8-15.
    if (ly < 8) return GlyphPixel(lx < 8 ? value >> 4 : value & 15, lx % 8, ly);
    return enemy ? BlankEnemyPixel(lx, ly) : BlankSpecObjPixel(lx, ly);
}

struct TMarkerAt {
    bool enemy;
    int x, y;
    uint8_t value;
};

// The picture as it should be: `base` with each marker painted in order, cut at the edges of the
// 256x192 screen (a taller picture keeps its rows below the screen).
TBitmap32 Painted(const TBitmap32& base, const std::vector<TMarkerAt>& markers) {
    // Markers are painted in list order onto a copy, so a later one covers an earlier one where
    // they overlap.
    TBitmap32 out = base;
    for (const auto& m : markers)
        for (int ly = 0; ly < 16; ++ly)
            for (int lx = 0; lx < 16; ++lx)
                if (m.y + ly < 192) out.SetPixel(m.x + lx, m.y + ly, MarkerPixel(m.enemy, m.value, lx, ly));
    return out;
}

// The default height of 256 is taller than the 192-row screen, so rows below the screen show what
// DrawScreen leaves alone; mask bit 1 shows enemies and bit 2 special objects.
TBitmap32 Screen(TDrawnGame& rom, uint8_t mask, int view = 0, uint8_t opacity = 255, int height = 256) {
    TBitmap32 pic(256, height);
    rom.draw->DrawScreen(pic, rom.at, {mask, view, opacity});
    return pic;
}

// Pixels of `a` inside the rectangle equal those of `cache` at (sx, 0).
bool SameBlock(const TBitmap32& a, int x, int y, const TBitmap32& cache, int sx) {
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (a.Pixel(x + c, y + r) != cache.Pixel(sx + c, r)) return false;
    return true;
}

// Block n as it should look in the stage, drawn into a cache of its own.
TBitmap32 FreshBlocks(TDrawnGame& rom) {
    // A new renderer has its own cache, so drawing all 256 blocks into it gives the blocks as the
    // model is now, whatever the tested renderer has kept.
    TRenderer fresh(*rom);
    for (int n = 0; n < 256; ++n) fresh.RenderBlock(rom.at.Level, rom.at.Stage, n);
    return fresh.BlockCache(rom.at.Level, rom.at.Stage);
}

}  // namespace

// ---------------------------------------------------------------- DrawScreen: blocks

TEST(DrawScreen, CopiesTheBlocksOfTheSelectedScreenFromTheCache) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    // Three screens, so a screen-0 picture reused for the others would fail.
    for (int screen : {0, 4, 5}) {
        rom.at.Screen = screen;
        TBitmap32 pic = Screen(rom, 0);
        const TBitmap32 fresh = FreshBlocks(rom);
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 8; ++col) {
                const int b = rom->GetBlock(rom.at, col, row);
                // The picture must match both the tested renderer's cache and a freshly drawn
                // cache, so a stale cache that agrees with the picture still fails.
                EXPECT_TRUE(SameBlock(pic, 32 * col, 32 * row, rom.Cache(), 32 * b)) << screen << " " << col << "," << row;
                EXPECT_TRUE(SameBlock(pic, 32 * col, 32 * row, fresh, 32 * b)) << screen << " " << col << "," << row;
            }
        // Rows below the screen are left alone.
        for (int x = 0; x < 256; x += 17) EXPECT_EQ(pic.Pixel(x, 200), 0u);
    }
}

TEST(DrawScreen, RendersABlockWhoseCacheSlotIsStale) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const TBitmap32 fresh = FreshBlocks(rom);
    // A block painted after a stage change: its slot holds no picture yet.
    const uint8_t painted = 0xC8;
    // Block $C8 must be undrawn at the start, or the case would not exercise a stale slot.
    ASSERT_FALSE(rom.BlockDrawn(painted));
    ASSERT_TRUE(rom->SetBlock(rom.at, 5, 3, painted));
    TBitmap32 pic = Screen(rom, 0);
    EXPECT_TRUE(SameBlock(pic, 32 * 5, 32 * 3, fresh, 32 * painted));
    EXPECT_TRUE(rom.BlockDrawn(painted));
    // Drawing the screen also fills the block's slot in the cache.
    EXPECT_TRUE(SameBlock(rom.Cache(), 32 * painted, 0, fresh, 32 * painted));
}

TEST(DrawScreen, ABlockWhoseTSAOrAttributeChangedIsDrawnAgain) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const uint8_t b = rom->GetBlock(rom.at, 2, 1);
    // Filling the cache first means a stale block picture would be reused unless the TSA and
    // attribute changes cause a redraw.
    Screen(rom, 0);  // the cache now holds the screen's blocks
    ASSERT_TRUE(rom->SetTSATile(0, 0, b, 1, 0x37, 2));
    ASSERT_TRUE(rom->CycleAttribute(0, 0, b, 1, 1));
    const TBitmap32 pic = Screen(rom, 0);
    EXPECT_TRUE(SameBlock(pic, 32 * 2, 32 * 1, FreshBlocks(rom), 32 * b));
}

TEST(DrawScreen, AtAnOffsetTouchesOnlyTheClipRectangle) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x00), dir, data.Path());
    rom.Stage().Enemies->Clear();
    rom.Stage().Enemies->Emplace(40, 20, 0x01, 0);  // across cells (1,0), (2,0), (1,1) and (2,1)
    rom.Stage().Enemies->Emplace(250, 180, 0x02, 0);  // cut at the screen's corner
    // The reference is the same screen drawn alone at the screen's own 192 rows.
    const TBitmap32 whole = Screen(rom, 3, 0, 255, 192);
    const TColor32 untouched = 0x00ABCDEFu;
    struct Case {
        int x1, y1, x2, y2;  // the clip, in the big picture
    };
    // The screen is drawn 64 pixels right and 40 down inside a 600x500 picture.
    const int ox = 64, oy = 40;
    // The clips are a rectangle inside the screen, one larger than the whole picture, and one
    // crossing the screen's bottom-right corner, which ends at x 320 and y 232.
    for (const Case& c : {Case{ox + 32, oy + 32, ox + 96, oy + 64}, Case{0, 0, 600, 500}, Case{ox + 240, oy + 170, ox + 300, oy + 230}}) {
        TBitmap32 big(600, 500);
        big.Clear(untouched);
        {
            // The scope sets the clip and gives the previous one back when the block ends.
            const TClipScope clip(big, c.x1, c.y1, c.x2, c.y2);
            rom.draw->DrawScreen(big, rom.at, {3, 0, 255}, ox, oy);
        }
        EXPECT_EQ(big.ClipRight(), 600);  // the scope gives the clip back
        int wrong = 0;
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 600; ++x) {
                const bool inScreen = x >= ox && x < ox + 256 && y >= oy && y < oy + 192;
                const bool inClip = x >= c.x1 && x < c.x2 && y >= c.y1 && y < c.y2;
                // A pixel must match the reference only where it lies both in the screen and in
                // the clip; everywhere else it keeps the fill colour.
                wrong += big.Pixel(x, y) != (inScreen && inClip ? whole.Pixel(x - ox, y - oy) : untouched);
            }
        EXPECT_EQ(wrong, 0) << c.x1 << "," << c.y1;
    }
}

// ---------------------------------------------------------------- DrawScreen: markers

TEST(DrawScreen, EnemyMarkersShowTheTypeOfTheirSlotAsTwoGlyphs) {
    struct Case {
        uint8_t sprPage;
        uint8_t flags;  // type slot in bits 0-2; the other bits must not matter
        uint8_t type;   // fixture: slot k of page q is type q*8+k
    };
    // The type is the page times 8 plus the slot from the low three bits of the flags: page $1F
    // and flags $FA give slot 2 and type $F8 + 2 = $FA; page $01 and slot 7 give $0F.
    const std::vector<Case> cases = {
        {0x00, 0x05, 0x05},  // below $10: a leading zero
        {0x10, 0x81, 0x81},
        {0x1F, 0xFA, 0xFA},  // letters, upper case; slot 2 from flags $FA
        {0x01, 0x07, 0x0F},  // slot 7 reads past the six shown slots
    };
    for (const auto& c : cases) {
        TTempDir dir, data;
        WriteMarkers(data);
        auto rom = Open(MarkerGame(c.sprPage), dir, data.Path());
        rom.Stage().Enemies->Clear();
        rom.Stage().Enemies->Emplace(0x30, 0x40, c.flags, 0);
        const TBitmap32 base = Screen(rom, 0);
        // Mask 1 draws the enemy markers only, over the same blocks.
        EXPECT_EQ(Screen(rom, 1), Painted(base, {{true, 0x30, 0x40, c.type}})) << int(c.type);
    }
}

TEST(DrawScreen, EnemyViewResolvesTypesWithASpriteChangePage) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x10), dir, data.Path());  // sprite changes $11 $12 $13 $14
    rom.Stage().Enemies->Clear();
    rom.Stage().Enemies->Emplace(0x50, 0x20, 0x03, 0);
    const TBitmap32 base = Screen(rom, 0);
    // View 0 uses the stage's page $10; view v above 0 uses the sprite change v-1: view 1 reads
    // $11 and gives $11 * 8 + 3 = $8B.
    const std::vector<std::pair<int, uint8_t>> cases = {{0, 0x83}, {1, 0x8B}, {2, 0x93}, {3, 0x9B}, {4, 0xA3}};
    for (const auto& [view, type] : cases)
        EXPECT_EQ(Screen(rom, 1, view), Painted(base, {{true, 0x50, 0x20, type}})) << view;
    // A changed sprite-change byte is read at the next drawing.
    ASSERT_TRUE(rom.Stage().SetSpriteChange(2, 0x05));
    // View 3 reads sprite change 2, now 5, so slot 3 gives 5 * 8 + 3 = $2B.
    EXPECT_EQ(Screen(rom, 1, 3), Painted(base, {{true, 0x50, 0x20, 0x2B}}));
}

TEST(DrawScreen, MarkersFollowTheMaskAndTheirScreenPositionInListOrder) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x00), dir, data.Path());
    auto& enemies = *rom.Stage().Enemies;
    auto& objects = *rom.Stage().SpecObjs;
    enemies.Clear();
    objects.Clear();
    enemies.Emplace(0x40, 0x40, 0x01, 0);
    enemies.Emplace(0x48, 0x44, 0x02, 0);  // over the first one
    enemies.Emplace(0x80, 0x80, 0x03, 1);  // screen 1 shows the same room
    // Adds a special object on the given screen at the given position.
    auto add = [&](int screen, uint8_t kind, int x, int y) {
        TSpecObj& o = objects.Emplace();
        o.Screen = static_cast<uint8_t>(screen);
        o.Kind = kind;
        o.SetX(x);
        o.SetY(y);
    };
    add(0, 0x3C, 0x44, 0x48);  // over both enemies
    add(1, 0x07, 0x10, 0x10);

    struct Case {
        int screen;
        uint8_t mask;
        std::vector<TMarkerAt> markers;
    };
    // Enemies are painted before special objects, each kind in list order, and only the markers of
    // the selected screen appear although both screens show the same room.
    const std::vector<Case> cases = {
        {0, 0, {}},
        {0, 1, {{true, 0x40, 0x40, 0x01}, {true, 0x48, 0x44, 0x02}}},
        {0, 2, {{false, 0x44, 0x48, 0x3C}}},
        {0, 3, {{true, 0x40, 0x40, 0x01}, {true, 0x48, 0x44, 0x02}, {false, 0x44, 0x48, 0x3C}}},
        {1, 3, {{true, 0x80, 0x80, 0x03}, {false, 0x10, 0x10, 0x07}}},
    };
    for (const auto& c : cases) {
        rom.at.Screen = c.screen;
        const TBitmap32 base = Screen(rom, 0);
        EXPECT_EQ(Screen(rom, c.mask), Painted(base, c.markers)) << c.screen << " mask " << int(c.mask);
    }
}

TEST(DrawScreen, MarkersAreClippedAtEveryEdge) {
    struct Case {
        bool enemy;
        int x, y;
        int height;  // of the target
    };
    // The positions cross the left, top, right and bottom edges, one marker lies wholly to the
    // right of the screen, and one target has only the screen's 192 rows.
    const std::vector<Case> cases = {
        {false, -5, -3, 256}, {false, -20, 40, 256}, {true, 0, -16, 256},  {true, 254, 100, 256},
        {false, 250, 239, 256}, {true, 100, 239, 256}, {true, 20, 185, 192}, {false, 300, 10, 256},
    };
    for (const auto& c : cases) {
        TTempDir dir, data;
        WriteMarkers(data);
        auto rom = Open(MarkerGame(0x00), dir, data.Path());
        rom.Stage().Enemies->Clear();
        rom.Stage().SpecObjs->Clear();
        uint8_t value;
        if (c.enemy) {
            rom.Stage().Enemies->Emplace(c.x, c.y, 0x04, 0);
            value = 0x04;
        } else {
            TSpecObj& o = rom.Stage().SpecObjs->Emplace();
            // The kind and the expected value are set together.
            o.Kind = value = 0xB9;
            o.SetX(c.x);
            o.SetY(c.y);
        }
        const TBitmap32 base = Screen(rom, 0, 0, 255, c.height);
        EXPECT_EQ(Screen(rom, 3, 0, 255, c.height), Painted(base, {{c.enemy, c.x, c.y, value}})) << c.x << "," << c.y;
    }
}

TEST(DrawScreen, MarkersBelowFullOpacityAreBlendedOverTheBlocks) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x00), dir, data.Path());
    rom.Stage().Enemies->Clear();
    rom.Stage().SpecObjs->Clear();
    rom.Stage().Enemies->Emplace(0x30, 0x30, 0x05, 0);
    TSpecObj& o = rom.Stage().SpecObjs->Emplace();
    o.Kind = 0x2A;
    o.SetX(0x38);
    o.SetY(0x38);
    const TBitmap32 base = Screen(rom, 0);

    // Builds a picture of the given size from a pixel function.
    auto picture = [](int w, int h, const std::function<TColor32(int, int)>& px) {
        TBitmap32 b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.SetPixel(x, y, px(x, y));
        return b;
    };
    auto glyph = [&](int d) { return picture(8, 8, [d](int x, int y) { return GlyphPixel(d, x, y); }); };
    // Each part of a marker is blended on its own in drawing order: the blank picture, then the
    // high and low digit; $05 gives digits 0 and 5, $2A digits 2 and 10.
    for (uint8_t opacity : {0, 1, 128, 200, 254}) {
        TBitmap32 expected = base;
        expected.DrawBlended(0x30, 0x30, picture(16, 16, BlankEnemyPixel), opacity);
        expected.DrawBlended(0x30, 0x30, glyph(0), opacity);
        expected.DrawBlended(0x38, 0x30, glyph(5), opacity);
        expected.DrawBlended(0x38, 0x38, picture(16, 16, BlankSpecObjPixel), opacity);
        expected.DrawBlended(0x38, 0x38, glyph(2), opacity);
        expected.DrawBlended(0x40, 0x38, glyph(10), opacity);
        const TBitmap32 pic = Screen(rom, 3, 0, opacity);
        EXPECT_EQ(pic, expected) << int(opacity);
        // Blending keeps the blocks' alpha byte: the picture stays a palette picture.
        EXPECT_EQ(pic.Pixel(0x3A, 0x3C) >> 24, 0u) << int(opacity);
    }
    // Opacity 0 leaves the blocks untouched; 255 paints markers exactly as the opaque case does.
    EXPECT_EQ(Screen(rom, 3, 0, 0), base);
    EXPECT_EQ(Screen(rom, 3, 0, 255),
              Painted(base, {{true, 0x30, 0x30, 0x05}, {false, 0x38, 0x38, 0x2A}}));
}

TEST(DrawScreen, NoMarkersOfEitherKindWithoutTheDigitPicture) {
    // The digit picture is missing in both cases, with and without the blank pictures: no markers
    // of either kind are drawn.
    for (TMarkerFiles files : {TMarkerFiles{false, true, true}, TMarkerFiles{false, false, false}}) {
        TTempDir dir, data;
        WriteMarkers(data, files);
        auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
        ASSERT_FALSE(rom.Stage().Enemies->Empty());
        ASSERT_FALSE(rom.Stage().SpecObjs->Empty());
        EXPECT_EQ(Screen(rom, 3), Screen(rom, 0));
    }
}

TEST(DrawScreen, AnUnreadableBlankMarkerIsAnErrorNamingTheFile) {
    struct Case {
        TMarkerFiles files;
        const char* broken;  // written as a file that is not a picture; nullptr: missing
        uint8_t mask;
        const char* named;  // nullptr: no error
    };
    // A missing or broken blank picture is an error only when its kind is shown: mask 2 hides
    // enemies, so a broken enemy picture is never read.
    const std::vector<Case> cases = {
        {{true, false, true}, "blankenemy.bmp", 1, "blankenemy.bmp"},
        {{true, false, true}, nullptr, 3, "blankenemy.bmp"},
        {{true, false, true}, "blankenemy.bmp", 2, nullptr},  // enemies hidden: the picture is not needed
        {{true, true, false}, "blankspecobj.bmp", 3, "blankspecobj.bmp"},
        {{true, true, false}, nullptr, 1, nullptr},
        {{false, true, true}, "numbers.bmp", 3, "numbers.bmp"},  // there but unreadable
    };
    for (const auto& c : cases) {
        TTempDir dir, data;
        WriteMarkers(data, c.files);
        // The text is written under the picture's name, so the file exists but cannot be read as a
        // picture.
        if (c.broken) data.Write(c.broken, std::string("this is no bitmap"));
        auto rom = Open(MarkerGame(0x00), dir, data.Path());
        rom.Stage().Enemies->Emplace(0x10, 0x10, 0x01, 0);
        // The object is added with its kind set in one step.
        rom.Stage().SpecObjs->Emplace().Kind = 0x01;
        const TBitmap32 blocks = Screen(rom, 0);
        TBitmap32 pic(256, 256);
        if (!c.named) {
            EXPECT_NO_THROW(rom.draw->DrawScreen(pic, rom.at, {c.mask, 0, 255})) << int(c.mask);
            continue;
        }
        try {
            rom.draw->DrawScreen(pic, rom.at, {c.mask, 0, 255});
            // Reached only when DrawScreen returned without throwing.
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const EditorError& e) {
            // The message must hold the full path of the failing picture.
            EXPECT_NE(std::string(e.what()).find(data.File(c.named)), std::string::npos) << e.what();
        }
        // What was drawn before the error stays: the blocks at least.
        for (int y = 0; y < 192; y += 31) EXPECT_EQ(pic.Pixel(200, y), blocks.Pixel(200, y));
    }
}

TEST(DrawScreen, MarkerPicturesAreReadOncePerModel) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x00), dir, data.Path());
    rom.Stage().Enemies->Emplace(0x10, 0x10, 0x01, 0);
    const TBitmap32 first = Screen(rom, 3);
    ASSERT_NE(first, Screen(rom, 0));
    // With the data folder gone, an identical second drawing shows the pictures were kept from the
    // first read.
    std::filesystem::remove_all(data.Path());
    EXPECT_EQ(Screen(rom, 3), first);
}

// ---------------------------------------------------------------- tile strip, pattern table, level map

TEST(DrawTileStrip, RendersWhatItShowsAndSetsTheFlags) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const TBitmap32 fresh = FreshBlocks(rom);
    // A first block of 250 shows blocks 250 to 255, the last six.
    for (int first : {0, 0x60, 0xC8, 250}) {
        TBitmap32 strip(32, 192);
        rom.draw->DrawTileStrip(strip, 0, 0, first);
        for (int i = 0; i < 6; ++i) {
            // Each block shown in the strip is marked as drawn.
            EXPECT_TRUE(rom.BlockDrawn(static_cast<size_t>(first + i)));
            EXPECT_TRUE(SameBlock(strip, 0, 32 * i, fresh, 32 * (first + i))) << first << "+" << i;
        }
    }
}

TEST(DrawPatternPage, StageOrWorldTilesThroughTheChosenSubPalette) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const TLevel& level = rom->Level(0);
    const int stagePage = rom.Stage().GetBGPatternTable(), worldPage = level.WorldPatternPage();
    // The two pages differ, so a sheet drawn from the wrong one would be caught.
    ASSERT_NE(rom->ReadPatternPage(stagePage), rom->ReadPatternPage(worldPage));
    for (bool world : {false, true})
        for (int sub = 0; sub < 4; ++sub) {
            const int page = world ? worldPage : stagePage;
            const TPatternBuffer tiles = rom->ReadPatternPage(page);
            const TPaletteBuffer palette = world ? rom->ReadPalette(level.WorldPaletteNumber()) : rom->StagePalette(0, 0);
            TBitmap32 sheet(128, 128);
            TRenderer::DrawPatternPage(*rom, sheet, palette, sub, 0, page);
            int mismatches = 0;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x) {
                    // The sheet is 16x16 tiles of 8x8; a tile takes 16 bytes, plane 0 in its first
                    // eight and plane 1 in the next, with bit 7 the leftmost pixel: (9, 3) is tile
                    // 1, row 3, bit 6.
                    const int t = 16 * (y / 8) + x / 8, r = y % 8, bit = 7 - x % 8;
                    const int v = ((tiles[16 * t + r] >> bit) & 1) + 2 * ((tiles[16 * t + 8 + r] >> bit) & 1);
                    // The 2-bit value picks one of the four entries of the chosen sub-palette.
                    mismatches += sheet.Pixel(x, y) != rom->GetColor(palette[4 * sub + v]);
                }
            EXPECT_EQ(mismatches, 0) << "world " << world << " sub " << sub;
        }
}

TEST(DrawLevelMap, OneRedSquareWithAWhiteOutlinePerScreen) {
    TLevelSpec level;
    TStageSpec stage;
    stage.width = 4;
    stage.height = 2;
    level.stages = {stage};
    TTempDir dir, data;
    auto rom = Open(BuildTestGame({level}), dir, data.Path());
    // Each screen of the 4x2 stage gets a 16x16 square.
    TBitmap32 map(16 * rom.Stage().Width(), 16 * rom.Stage().Height());
    ASSERT_EQ(map.Width(), 64);
    ASSERT_EQ(map.Height(), 32);
    TRenderer::DrawLevelMap(rom.Stage(), map);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // The first and last row and column of each square are white; the rest is red.
            const bool edge = x % 16 == 0 || x % 16 == 15 || y % 16 == 0 || y % 16 == 15;
            EXPECT_EQ(map.Pixel(x, y), edge ? 0xFFFFFFFFu : 0xFFFF0000u) << x << "," << y;
        }
}

// ---------------------------------------------------------------- composed views

TEST(StageView, GridlinesOverBlocksAndMarkers) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const TColor32 grid = 0xFF123456u;
    TBitmap32 view;
    // The view is 256x256 although the screen has 192 rows; gridlines are drawn after the markers.
    ComposeStageView(*rom.draw, rom.at, {3, 0, 255, {true, grid}}, view);
    ASSERT_EQ(view.Width(), 256);
    ASSERT_EQ(view.Height(), 256);
    auto column = [&](int x, int rows) {
        for (int y = 0; y < rows; ++y)
            if (view.Pixel(x, y) != grid) return false;
        return true;
    };
    auto row = [&](int y) {
        for (int x = 0; x < 256; ++x)
            if (view.Pixel(x, y) != grid) return false;
        return true;
    };
    std::vector<int> columns, rows, allRows;
    for (int x = 0; x < 256; ++x)
        if (column(x, 192)) columns.push_back(x);
    for (int y = 0; y < 192; ++y)
        if (row(y)) rows.push_back(y);
    for (int y = 0; y < 256; ++y)
        if (row(y)) allRows.push_back(y);
    // Columns are full lines only at inner multiples of 32, not at 0.
    EXPECT_EQ(columns, (std::vector<int>{32, 64, 96, 128, 160, 192, 224}));
    EXPECT_EQ(rows, (std::vector<int>{32, 64, 96, 128, 160}));
    // Below the screen only the gridlines are drawn, so rows 192 and 224 are found once the rows
    // past 192 are searched.
    EXPECT_EQ(allRows, (std::vector<int>{32, 64, 96, 128, 160, 192, 224}));
    // The enemy at ($20, $40) lies under the line x = 32.
    EXPECT_NE(view.Pixel(0x22, 0x42) >> 24, 0u);

    // Off: the picture is the screen alone.
    ComposeStageView(*rom.draw, rom.at, {3, 0, 255, {false, grid}}, view);
    // With the grid off, the view equals the screen drawn into 256 rows with the same mask.
    EXPECT_EQ(view, Screen(rom, 3));
}

TEST(StageView, AReusedPictureMatchesAFreshOne) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(MarkerGame(0x00), dir, data.Path());
    rom.Stage().Enemies->Clear();
    // The marker starts at row 184, so eight of its rows fall below the 192-row screen and are
    // cut.
    rom.Stage().Enemies->Emplace(0x60, 0xB8, 0x02, 0);  // cut at the screen's bottom edge
    TBitmap32 reused;
    ComposeStageView(*rom.draw, rom.at, {3, 0, 255, {true, 0xFFFFFFFFu}}, reused);
    // Below the screen only the gridlines are drawn, and a reused picture must lose them.
    ASSERT_EQ(reused.Pixel(0x62, 0xE0), 0xFFFFFFFFu);
    ASSERT_EQ(reused.Pixel(0x62, 0xC2), 0u);
    struct Case {
        TStageViewParams params;
        int screen;
    };
    // One case turns the grid off, one draws it in another colour on screen 1, one shows only
    // enemies through view 2 at opacity 90.
    const std::vector<Case> cases = {{{0, 0, 255, {false, 0}}, 0}, {{3, 0, 255, {true, 0xFF00FF00u}}, 1}, {{1, 2, 90, {false, 0}}, 0}};
    for (const auto& c : cases) {
        rom.at.Screen = c.screen;
        ComposeStageView(*rom.draw, rom.at, c.params, reused);
        TBitmap32 fresh;
        ComposeStageView(*rom.draw, rom.at, c.params, fresh);
        // Each reused picture must lose everything the previous composition left, matching a new
        // one.
        EXPECT_EQ(reused, fresh);
    }
}

TEST(WorldView, TheSelectedWorldScreenWithGridlines) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    TLevel& level = rom->Level(0);
    TBitmap32 view;
    // World screen 3 of level 0 with the grid off: 8x8 blocks of 32 pixels.
    ComposeWorldView(*rom.draw, 0, 3, {false, 0}, view);
    ASSERT_EQ(view.Width(), 256);
    ASSERT_EQ(view.Height(), 256);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            EXPECT_TRUE(SameBlock(view, 32 * col, 32 * row, rom.draw->WorldBlockCache(0), 32 * level.GetWorldBlock(3, col, row)));
    ComposeWorldView(*rom.draw, 0, 3, {true, 0xFF0000FFu}, view);
    // Gridlines are drawn at every inner multiple of 32 in both directions; sampled every 15
    // pixels.
    for (int i = 1; i <= 7; ++i)
        for (int t = 0; t < 256; t += 15) {
            EXPECT_EQ(view.Pixel(32 * i, t), 0xFF0000FFu);
            EXPECT_EQ(view.Pixel(t, 32 * i), 0xFF0000FFu);
        }
}

namespace {

// What a picker pixel should be: the mark's edges, else a separator, else the block itself.
TColor32 PickerPixel(const TBitmap32& blocks, const TPickerMarks& m, int x, int y) {
    // cell is the block's place among the shown ones; b the block drawn there.
    const int cell = y / 32, ly = y % 32, b = m.First + cell;
    const bool left = b == m.LeftBlock, middle = b == m.MiddleBlock;
    const bool border = x == 0 || x == 31 || ly == 0 || ly == 31;
    // A block both marks choose is split: its right and bottom edges take the middle colour, its
    // left and top edges the left colour, so (31, 0) and (0, 31) are middle-coloured.
    if (left && middle) {
        if (x == 31 || ly == 31) return m.MiddleColour;
        if (x == 0 || ly == 0) return m.LeftColour;
    } else if (left && border) {
        return m.LeftColour;
    } else if (middle && border) {
        return m.MiddleColour;
    }
    // The top row of every cell but the first is a white separator, unless a mark's edge covers
    // it.
    if (ly == 0 && cell > 0) return 0xFFFFFFFFu;
    return blocks.Pixel(x, y);
}

}  // namespace

TEST(Pickers, MarksSeparatorsAndLabels) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    const TColor32 L = 0xFFE01020u, M = 0x8010E030u;  // the label colours lose the alpha byte
    struct Case {
        int first, left, middle;
        bool labels;
        std::vector<TPickerLabel> expected;
    };
    // A Left label sits at 32 times the cell, a Middle label 16 lower: with first 10, left 15 is
    // cell 5 at 160 and middle 10 is cell 0 at 16.
    const std::vector<Case> cases = {
        {0, 2, 2, true, {{"Left", 1, 64, 0xE01020u}, {"Middle", 1, 80, 0x10E030u}}},
        {0, 1, 3, true, {{"Left", 1, 32, 0xE01020u}, {"Middle", 1, 112, 0x10E030u}}},
        {0, 1, 3, false, {}},
        {10, 15, 10, true, {{"Left", 1, 160, 0xE01020u}, {"Middle", 1, 16, 0x10E030u}}},
        {10, 9, 16, true, {}},  // just outside on both sides
        {0x60, 0, 0xFF, true, {}},
        {250, 255, 255, true, {{"Left", 1, 160, 0xE01020u}, {"Middle", 1, 176, 0x10E030u}}},
    };
    for (const auto& c : cases) {
        const TPickerMarks marks{c.first, c.left, c.middle, L, M, c.labels};
        TBitmap32 picker;
        // ComposeTilePicker returns the labels and fills a 32x192 picker of six blocks.
        const auto labels = ComposeTilePicker(*rom.draw, 0, 0, marks, picker);
        ASSERT_EQ(picker.Width(), 32);
        ASSERT_EQ(picker.Height(), 192);
        TBitmap32 blocks(32, 192);
        rom.draw->DrawTileStrip(blocks, 0, 0, c.first);
        int wrong = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 32; ++x) wrong += picker.Pixel(x, y) != PickerPixel(blocks, marks, x, y);
        EXPECT_EQ(wrong, 0) << c.first << " " << c.left << " " << c.middle;
        EXPECT_EQ(labels, c.expected) << c.first << " " << c.left << " " << c.middle;
    }
}

TEST(Pickers, TheWorldPickerShowsEightBlocksAndTheWorldMarks) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    for (int first : {0, 1, 0x40}) {
        // Both marks are on block 0, so labels appear only when the picker starts at 0.
        const TPickerMarks marks{first, 0, 0, 0xFFFF0000u, 0xFF00FF00u, true};
        TBitmap32 picker;
        const auto labels = ComposeWorldPicker(*rom.draw, 0, marks, picker);
        ASSERT_EQ(picker.Width(), 32);
        ASSERT_EQ(picker.Height(), 256);
        TBitmap32 blocks(32, 256);
        rom.draw->DrawWorldTileStrip(blocks, 0, first);
        // The world strip holds eight blocks taken from the level's world block cache.
        for (int i = 0; i < 8; ++i) EXPECT_TRUE(SameBlock(blocks, 0, 32 * i, rom.draw->WorldBlockCache(0), 32 * (first + i)));
        int wrong = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 32; ++x) wrong += picker.Pixel(x, y) != PickerPixel(blocks, marks, x, y);
        EXPECT_EQ(wrong, 0) << first;
        EXPECT_EQ(labels.size(), first == 0 ? 2u : 0u) << first;
    }
}

// ---------------------------------------------------------------- sheets

TEST(Sheets, AWholeStageIsEveryScreenAtItsGridPlace) {
    TTempDir dir, data;
    WriteMarkers(data);
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    TBitmap32 sheet;
    // Screen s lies at (256 * (s % 3), 192 * (s / 3)) on the 3x2 sheet: screen 4 at (256, 192).
    DrawWholeStage(*rom.draw, 0, 0, {3, 0, 255}, sheet);
    ASSERT_EQ(sheet.Width(), 3 * 256);
    ASSERT_EQ(sheet.Height(), 2 * 192);
    for (int s = 0; s < 6; ++s) {
        rom.at.Screen = s;
        const TBitmap32 screen = Screen(rom, 3, 0, 255, 192);
        TBitmap32 cut(256, 192);
        cut.Draw(0, 0, sheet, 256 * (s % 3), 192 * (s / 3), 256, 192);
        EXPECT_EQ(cut, screen) << s;
    }
}

TEST(Sheets, AWholeWorldMapAndItsRefusals) {
    TTempDir dir, data;
    auto rom = Open(BuildTestGame(StandardLevels()), dir, data.Path());
    TBitmap32 sheet;
    // The world map is 2x2 screens of 256x256; screen s lies at (256 * (s % 2), 256 * (s / 2)).
    DrawWholeWorld(*rom.draw, 0, sheet);
    ASSERT_EQ(sheet.Width(), 512);
    ASSERT_EQ(sheet.Height(), 512);
    for (int s = 0; s < 4; ++s) {
        TBitmap32 screen(256, 256), cut(256, 256);
        rom.draw->DrawWorldScreen(screen, 0, s);
        cut.Draw(0, 0, sheet, 256 * (s % 2), 256 * (s / 2), 256, 256);
        EXPECT_EQ(cut, screen) << s;
    }
    // Level index 1 is refused with EditorError.
    EXPECT_THROW(DrawWholeWorld(*rom.draw, 1, sheet), EditorError);
}

// ---------------------------------------------------------------- the render command

namespace {

struct TCliRun {
    int status;
    std::string err;
};

TCliRun RunCli(const TTempDir& dir, const std::string& args) {
    const std::string errFile = dir.File("stderr.txt");
    // Error output goes to a file for the checks; standard output is discarded.
    const std::string cmd = std::string(QB_BIN_DIR) + "/quillborn-cli " + args + " 2>\"" + errFile + "\" >/dev/null";
    const int raw = std::system(cmd.c_str());
    const auto bytes = ReadFileBytes(errFile);
    // The exit status counts only after a normal exit; any other end gives -1.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(bytes.begin(), bytes.end())};
}

// The model's own drawing as the PNG should hold it: opaque.
TColor32 Opaque(TColor32 c) { return c | 0xFF000000u; }

}  // namespace

TEST(RenderCommand, WritesScreensStagesAndWorldMaps) {
    TTempDir dir, data;
    WriteMarkers(data);
    const TTestGame game = BuildTestGame(StandardLevels());
    const std::string romPath = game.Write(dir);
    const std::string common = "render \"" + romPath + "\" --data \"" + game.IniPath(dir) + "\" --data-dir \"" + data.Path() + "\" ";
    const std::string out = dir.File("out.png");

    // An in-process model of the same game supplies the expected pixels.
    TDrawnGame drawn = Open(game, dir, data.Path());

    struct Case {
        std::string args;
        int width, height;
        int screen;   // which screen the probe falls on
        int px, py;   // probe inside that screen
        uint8_t mask;
    };
    // Levels and stages are numbered from 1 on the command line, so level 1 stage 1 is model level
    // 0, stage 0; --all gives a 3x2 sheet of 256x192 screens.
    const std::vector<Case> cases = {
        {"--level 1 --stage 1", 256, 192, 0, 0x25, 0x45, 3},           // on the enemy marker at ($20, $40)
        {"--level 1 --stage 1 --no-markers", 256, 192, 0, 0x25, 0x45, 0},
        {"--level 1 --stage 1 --screen 4", 256, 192, 4, 77, 150, 3},
        {"--level 1 --stage 1 --all", 768, 384, 5, 0x12, 0x14, 3},   // enemy on screen 5 at ($10, $10)
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        const TCliRun run = RunCli(dir, common + c.args + " -o \"" + out + "\"");
        ASSERT_EQ(run.status, 0) << c.args << ": " << run.err;
        TBitmap32 png;
        ASSERT_TRUE(png.LoadFromFile(out)) << c.args;
        EXPECT_EQ(png.Width(), c.width) << c.args;
        EXPECT_EQ(png.Height(), c.height) << c.args;
        drawn.at.Screen = c.screen;
        const TBitmap32 expected = Screen(drawn, c.mask, 0, 255, 192);
        // Only the sheet is offset: screen 5 lies at (512, 192).
        const int ox = c.width > 256 ? 256 * (c.screen % 3) : 0, oy = c.width > 256 ? 192 * (c.screen / 3) : 0;
        // The PNG is opaque, so the expected pixel has its alpha byte forced to $FF.
        EXPECT_EQ(png.Pixel(ox + c.px, oy + c.py), Opaque(expected.Pixel(c.px, c.py))) << c.args;
        int alphaNot255 = 0;
        for (int y = 0; y < png.Height(); y += 7)
            for (int x = 0; x < png.Width(); x += 7) alphaNot255 += (png.Pixel(x, y) >> 24) != 0xFF;
        EXPECT_EQ(alphaNot255, 0) << c.args;
    }
    // The marker is really there in the first case and absent in the second.
    ASSERT_EQ(RunCli(dir, common + "--level 1 --stage 1 -o \"" + out + "\"").status, 0);
    TBitmap32 png;
    ASSERT_TRUE(png.LoadFromFile(out));
    // Row 12 lies in the marker's lower half, which shows the blank enemy picture.
    EXPECT_EQ(png.Pixel(0x20 + 3, 0x40 + 12), BlankEnemyPixel(3, 12));

    // The world map, whole.
    ASSERT_EQ(RunCli(dir, common + "--level 1 --world -o \"" + out + "\"").status, 0);
    ASSERT_TRUE(png.LoadFromFile(out));
    EXPECT_EQ(png.Width(), 512);
    EXPECT_EQ(png.Height(), 512);
    // The whole map puts world screen 3 at (256, 256).
    TBitmap32 world(256, 256);
    drawn.draw->DrawWorldScreen(world, 0, 3);
    EXPECT_EQ(png.Pixel(256 + 99, 256 + 201), Opaque(world.Pixel(99, 201)));
}

TEST(RenderCommand, PaletteFileColoursEveryPixel) {
    TTempDir dir, data;
    const TTestGame game = BuildTestGame(StandardLevels());
    const std::string romPath = game.Write(dir);
    std::vector<uint8_t> pal;
    // All 64 palette entries hold the same colour, and the data folder has no marker pictures, so
    // every pixel must be that colour.
    for (int i = 0; i < 64; ++i) pal.insert(pal.end(), {0x12, 0x34, 0x56});
    const std::string palPath = dir.Write("flat.pal", pal);
    const std::string out = dir.File("flat.png");
    const TCliRun run = RunCli(dir, "render \"" + romPath + "\" --data \"" + game.IniPath(dir) + "\" --data-dir \"" + data.Path() +
                                        "\" --level 2 --stage 1 --palette \"" + palPath + "\" -o \"" + out + "\"");
    ASSERT_EQ(run.status, 0) << run.err;
    TBitmap32 png;
    ASSERT_TRUE(png.LoadFromFile(out));
    int other = 0;
    for (int y = 0; y < png.Height(); ++y)
        for (int x = 0; x < png.Width(); ++x) other += png.Pixel(x, y) != 0xFF123456u;
    EXPECT_EQ(other, 0);
}

TEST(RenderCommand, RefusesWhatItCannotDraw) {
    TTempDir dir, data;
    const TTestGame game = BuildTestGame(StandardLevels());
    const std::string romPath = game.Write(dir);
    const std::string common = "render \"" + romPath + "\" --data \"" + game.IniPath(dir) + "\" --data-dir \"" + data.Path() + "\" ";
    const std::string out = " -o \"" + dir.File("x.png") + "\"";
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Values the game cannot provide, an unwritable output and a missing palette end with status
    // 2; a missing or conflicting option ends with status 1.
    const std::vector<Case> cases = {
        {"--level 2 --world" + out, 2, "no world map"},
        {"--level 3 --stage 1" + out, 2, "level 3"},
        {"--level 0 --stage 1" + out, 2, "level 0"},
        {"--level 1 --stage 3" + out, 2, "stage 3"},
        {"--level 1 --stage 1 --screen 6" + out, 2, "screen 6"},
        {"--level 1 --stage 1 --screen -1" + out, 2, "screen -1"},
        {"--level 1 --stage 1 -o \"" + dir.File("no/such/folder/x.png") + "\"", 2, "cannot write"},
        {"--level 1 --stage 1 --palette \"" + dir.File("missing.pal") + "\"" + out, 2, "missing.pal"},
        {"--level 1" + out, 1, "--stage"},
        {"--level 1 --stage 1 --world" + out, 1, "--stage"},
        {"--level 1 --stage 1 --screen 1 --all" + out, 1, "--all"},
        {"--level 1 --world --all" + out, 1, "--world"},
        {"--stage 1" + out, 1, "--level"},
        {"--level 1 --stage 1", 1, "-o"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(dir, common + c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
    }
    // No refused run leaves an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
}

TEST(RenderCommand, EveryStageAndWorldMapOfTheDemo) {
    const std::string bin = QB_BIN_DIR, romPath = bin + "/demo.nes", ini = bin + "/Data/Quillborn Demo.ini";
    ASSERT_TRUE(std::filesystem::exists(romPath) && std::filesystem::exists(ini)) << "the demo ROM is generated by the build";
    // The reference model reads its data folder next to the command-line program.
    TROMData rom(romPath, ini, bin + "/Data");
    rom.LoadDefaultPalette();
    rom.LoadObjects();
    TRenderer renderer(rom);
    TTempDir dir;
    const std::string out = dir.File("demo.png");
    const std::string common = "render \"" + romPath + "\" --data \"" + ini + "\" -o \"" + out + "\" ";
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        const std::string level = "--level " + std::to_string(l + 1);
        for (int s = 0; s < rom.Level(l).Stages.Count(); ++s) {
            const std::string args = level + " --stage " + std::to_string(s + 1) + " --all";
            ASSERT_EQ(RunCli(dir, common + args).status, 0) << args;
            TBitmap32 png, sheet;
            ASSERT_TRUE(png.LoadFromFile(out)) << args;
            DrawWholeStage(renderer, l, s, {3, 0, 255}, sheet);
            // The stage sheet is 256 pixels per screen across and 192 down.
            ASSERT_EQ(png.Width(), 256 * rom.Stage(l, s).Width()) << args;
            ASSERT_EQ(png.Height(), 192 * rom.Stage(l, s).Height()) << args;
            int wrong = 0;
            for (int y = 0; y < png.Height(); y += 3)
                for (int x = 0; x < png.Width(); x += 3) wrong += png.Pixel(x, y) != Opaque(sheet.Pixel(x, y));
            EXPECT_EQ(wrong, 0) << args;
        }
        const TCliRun world = RunCli(dir, common + level + " --world");
        // A level without a world map must be refused with status 2.
        if (!rom.Level(l).HasWorldMap()) {
            EXPECT_EQ(world.status, 2) << level;
            continue;
        }
        ASSERT_EQ(world.status, 0) << level << ": " << world.err;
        TBitmap32 png;
        ASSERT_TRUE(png.LoadFromFile(out));
        EXPECT_EQ(png.Width(), 256 * rom.Level(l).WorldWidth()) << level;
        EXPECT_EQ(png.Height(), 256 * rom.Level(l).WorldHeight()) << level;
    }
}
