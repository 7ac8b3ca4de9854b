#pragma once
// Every picture of the open ROM: the block caches of the current stage and of the current level's world
// map, the marker pictures, and the drawing of screens, pickers, pattern sheets and the level map.
// The model only holds data; a renderer reads it and keeps what it drew.

#include <array>
#include <cstdint>
#include <memory>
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

class TRenderer {
public:
    explicit TRenderer(TROMData& rom);
    ~TRenderer();
    TRenderer(const TRenderer&) = delete;
    TRenderer& operator=(const TRenderer&) = delete;

    TROMData& Model() { return rom_; }

    // ---- The current stage ----
    // Blocks of the current screen and, as showMask says (bit 0 enemies, bit 1 special objects), their
    // markers at the given opacity. Throws EditorError when a marker picture cannot be read.
    void DrawScreen(TBitmap32& target, uint8_t showMask, int enemyView, uint8_t markerOpacity = 255);
    // Six blocks of the picker from first on.
    void DrawTileStrip(TBitmap32& target, int first);
    void CacheScreenBlocks();
    void RenderBlock(int block);
    // The stage's tiles or colours changed: every block is drawn again, those of the screen and the
    // picker's six from first on at once.
    void RefreshBlocks(int first);
    // Every block of the stage and the world map is drawn again when next needed.
    void ForgetBlocks();
    const TBitmap32& BlockCache() { return StageCache().Picture(); }
    bool BlockDrawn(int block) { return StageCache().Drawn(block); }

    // ---- The current level's world map (after InitWorldMap) ----
    void DrawWorldScreen(TBitmap32& target);
    void DrawWorldTileStrip(TBitmap32& target, int first);
    const TBitmap32& WorldBlockCache() { return WorldCache().Picture(); }
    bool WorldBlockDrawn(int block) { return WorldCache().Drawn(block); }

    // ---- Sheets, drawn afresh each time from the model ----
    // The 256 background tiles in sub-palette sub; world: the current level's world tiles and palette.
    static void DrawPatternTable(const TROMData& rom, TBitmap32& target, int sub, bool world);
    // 128x128: layout 0 = 16 rows of 16 tiles, 1 = tile pairs stacked in 16-pixel bands.
    static void DrawPatternPage(const TROMData& rom, TBitmap32& bitmap, int sub, int layout, int page);
    // One 16x16 square per screen of the current stage.
    static void DrawLevelMap(const TROMData& rom, TBitmap32& target);

private:
    struct TStageKey {
        TOffset TSA = -1, Attr = -1;
        int Page = -1, Palette = -1;
        bool operator==(const TStageKey&) const = default;
    };
    // The caches follow the selection: another stage's or level's blocks are forgotten when their
    // sources differ.
    TBlockCache& StageCache();
    TBlockCache& WorldCache();
    TBlockSources StageSources() const;
    TBlockSources WorldSources() const;
    // `cells` blocks from first on, one under the other, each drawn first when its slot is stale.
    void DrawStrip(TBlockCache& cache, const TBlockSources& sources, TBitmap32& target, int first, int cells);

    TROMData& rom_;
    TBlockCache stage_;
    TStageKey stageKey_;
    TBlockCache world_;
    const TLevel* worldLevel_ = nullptr;
    std::shared_ptr<const TMarkerPictures> markers_;  // read from the Data folder at the first drawing that needs them
    std::unique_ptr<TBlendedMarkers> blended_;        // the markers prepared for the last opacity below 255
};
