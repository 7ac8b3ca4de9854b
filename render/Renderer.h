#pragma once
// Every picture of the open ROM: block caches of the stage and world map last drawn, the marker
// pictures, and the drawing of screens, pickers, pattern sheets and the level map. The model only
// holds data; a renderer reads it (never changes it) and keeps what it drew.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/classes_romdata.h"
#include "rom/Bitmap32.h"

struct TMarkerPictures;
struct TBlendedMarkers;

// Where a block's picture comes from: its TSA entry at TSA + 16n, its attribute at Attr + n, and the
// tiles and colours it is drawn in.
struct TBlockSources {
    TOffset TSA = 0;
    TOffset Attr = 0;
    const TPatternBuffer* Patterns = nullptr;
    const TPaletteBuffer* Palette = nullptr;
};

// 256 slots of 32x32 pixels (an 8192x32 picture). A slot is drawn once and drawn again when the block's
// TSA entry or attribute has changed since, so an edit of a block never shows an old picture.
class TBlockCache {
public:
    TBlockCache();
    const TBitmap32& Picture() const { return picture_; }
    bool Drawn(int block) const { return block >= 0 && block < 256 && drawn_[static_cast<size_t>(block)]; }
    // Every slot stale: the tiles or colours changed.
    void Forget() {
        drawn_.fill(false);
        tileDecoded_.fill(false);
    }
    // Draws the block unless its slot is up to date.
    void Ensure(const TiNESImage& image, int block, const TBlockSources& sources);
    void Render(const TiNESImage& image, int block, const TBlockSources& sources);

private:
    using TKey = std::array<uint8_t, 17>;  // the TSA entry and the attribute the slot was drawn from
    static TKey KeyOf(const TiNESImage& image, int block, const TBlockSources& sources);
    // Tile t in sub-palette q, decoded once (until Forget) and then copied into every block that uses it.
    const TColor32* Tile(const TiNESImage& image, int t, int q, const TBlockSources& sources);
    TBitmap32 picture_;
    std::array<bool, 256> drawn_{};
    std::array<TKey, 256> keys_{};
    std::vector<TColor32> tiles_ = std::vector<TColor32>(1024 * 64);
    std::array<bool, 1024> tileDecoded_{};
};

// What a stage screen shows beside its blocks.
struct TMarkerOptions {
    uint8_t ShowMask = 3;         // bit 0: enemies, bit 1: special objects
    int EnemyView = 0;            // 0: the stage's sprite page, 1..4: sprite change 1..4
    uint8_t Opacity = 255;        // the markers' opacity; below 255 they are blended
};

class TRenderer {
public:
    explicit TRenderer(const TROMData& rom);
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    const TROMData& Model() const { return rom_; }

    // ---- Stages ----
    // A screen's blocks and markers with its top-left corner at (x, y) of target. Markers stay inside
    // their screen; only target's clip rectangle is touched. Throws EditorError when a marker picture
    // cannot be read.
    void DrawScreen(TBitmap32& target, const TScreenRef& at, const TMarkerOptions& markers, int x = 0, int y = 0);
    // Blocks first..first + cells - 1 of the stage, one under the other.
    void DrawTileStrip(TBitmap32& target, int level, int stage, int first, int cells = 6);
    // One block of the stage at (x, y).
    void DrawBlock(TBitmap32& target, int level, int stage, int block, int x, int y);
    // The stage's block cache with every block drawn that the stage's screens and its picker show.
    const TBitmap32& BlockCache(int level, int stage);
    bool BlockDrawn(int level, int stage, int block);
    void RenderBlock(int level, int stage, int block);
    // Tiles or colours changed: every block is drawn again when next needed.
    void ForgetBlocks();
    // The palette editor's colours instead of the stage's own while it is open (nullopt: the ROM's).
    void SetPalettePreview(std::optional<TPaletteBuffer> colours);
    // The colours a stage is drawn in: the preview's while there is one, else its palette's.
    TPaletteBuffer StageColours(int level, int stage) const;

    // ---- World maps ----
    void DrawWorldScreen(TBitmap32& target, int level, int screen);
    void DrawWorldTileStrip(TBitmap32& target, int level, int first, int cells = 8);
    const TBitmap32& WorldBlockCache(int level) { return WorldCache(level).Picture(); }
    bool WorldBlockDrawn(int level, int block) { return WorldCache(level).Drawn(block); }

    // ---- Sheets, drawn afresh each time from the model ----
    // 128x128: layout 0 = 16 rows of 16 tiles (a stage's background tiles when page is its background
    // page), 1 = tile pairs stacked in 16-pixel bands.
    static void DrawPatternPage(const TROMData& rom, TBitmap32& bitmap, const TPaletteBuffer& colours, int sub, int layout, int page);
    // One 16x16 square per screen of the stage.
    static void DrawLevelMap(const TSideScrLevel& stage, TBitmap32& target);

private:
    struct TSourceKey {
        int Level = -1;
        TOffset TSA = -1, Attr = -1;
        int Page = -1;
        TPaletteBuffer Colours{};
        bool operator==(const TSourceKey&) const = default;
    };
    struct TCacheSlot {
        TBlockCache Cache;
        TSourceKey Key;
        TPatternBuffer Patterns{};
        TPaletteBuffer Colours{};
        TBlockSources Sources() const { return {Key.TSA, Key.Attr, &Patterns, &Colours}; }
    };
    // A cache follows the stage it is asked for: another stage's blocks are forgotten when any source
    // of their pictures differs (tables, pattern page, colours).
    TCacheSlot& StageSlot(int level, int stage);
    TBlockCache& WorldCache(int level) { return WorldSlot(level).Cache; }
    TCacheSlot& WorldSlot(int level);
    void Fill(TCacheSlot& slot, const TSourceKey& key);
    void DrawStrip(TCacheSlot& slot, TBitmap32& target, int first, int cells);
    void DrawMarkers(TBitmap32& target, const TScreenRef& at, const TMarkerOptions& options, int x, int y);

    const TROMData& rom_;
    TCacheSlot stage_;
    TCacheSlot world_;
    std::optional<TPaletteBuffer> preview_;
    std::shared_ptr<const TMarkerPictures> markers_;  // read from the Data folder at the first drawing that needs them
    std::unique_ptr<TBlendedMarkers> blended_;        // the markers prepared for the last opacity below 255
};
