#include "render/Renderer.h"

#include <cstring>

#include "render/markers.h"

// ---------------------------------------------------------------- block cache

TBlockCache::TBlockCache() { picture_.SetSize(BlockCacheWidth, BlockSize); }

TBlockCache::TKey TBlockCache::KeyOf(const TiNESImage& image, int block, const TBlockSources& s) {
    TKey key;
    const TOffset tsa = s.TSA + 16 * block;
    // The usual case reads straight from the image; entries that leave it read as $FF.
    if (image.InRange(tsa, 16))
        std::memcpy(key.data(), image.Data().data() + tsa, 16);
    else
        for (int i = 0; i < 16; ++i) key[static_cast<size_t>(i)] = image.ReadByte(tsa + i);
    key[16] = image.ReadByte(s.Attr + block);
    return key;
}

void TBlockCache::Ensure(const TiNESImage& image, int block, const TBlockSources& sources) {
    if (block < 0 || block > 255) return;
    const size_t b = static_cast<size_t>(block);
    if (drawn_[b] && keys_[b] == KeyOf(image, block, sources)) return;
    Render(image, block, sources);
}

const TColor32* TBlockCache::Tile(const TiNESImage& image, int t, int q, const TBlockSources& s) {
    const size_t slot = static_cast<size_t>(4 * t + q);
    TColor32* out = tiles_.data() + 64 * slot;
    if (!tileDecoded_[slot]) {
        const uint8_t* bits = s.Patterns->data() + 16 * t;
        const uint8_t* numbers = s.Palette->data() + 4 * q;
        const TColor32 colours[4] = {image.GetColor(numbers[0]), image.GetColor(numbers[1]), image.GetColor(numbers[2]),
                                     image.GetColor(numbers[3])};
        for (int r = 0; r < 8; ++r) {
            const uint8_t lo = bits[r], hi = bits[r + 8];
            for (int c = 0; c < 8; ++c) out[8 * r + c] = colours[((lo >> (7 - c)) & 1) | (((hi >> (7 - c)) & 1) << 1)];
        }
        tileDecoded_[slot] = true;
    }
    return out;
}

void TBlockCache::Render(const TiNESImage& image, int block, const TBlockSources& sources) {
    if (block < 0 || block > 255 || !sources.Patterns || !sources.Palette) return;
    const TKey key = KeyOf(image, block, sources);
    const uint8_t a = key[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each 16x16 quarter of the block takes its sub-palette from two bits of the attribute.
            const int quarter = (y / 2) * 2 + (x / 2);
            const TColor32* tile = Tile(image, key[static_cast<size_t>(4 * y + x)], (a >> (2 * quarter)) & 3, sources);
            for (int r = 0; r < 8; ++r)
                std::memcpy(picture_.Row(8 * y + r) + BlockSize * block + 8 * x, tile + 8 * r, 8 * sizeof(TColor32));
        }
    keys_[static_cast<size_t>(block)] = key;
    drawn_[static_cast<size_t>(block)] = true;
}

// ---------------------------------------------------------------- renderer

TRenderer::TRenderer(TROMData& rom) : rom_(rom) {}
TRenderer::~TRenderer() = default;

TBlockSources TRenderer::StageSources() const {
    return {rom_.StageTSA(), rom_.StageAttr(), &rom_.PatternBuffer, &rom_.PaletteBuffer};
}

TBlockSources TRenderer::WorldSources() const {
    const TLevel& level = *rom_.CurrentLevel;
    return {level.WorldTSA(), level.WorldAttr(), &level.WorldPatternBuffer, &level.WorldPaletteBuffer};
}

TBlockCache& TRenderer::StageCache() {
    if (rom_.CurrentStage) {
        // Blocks drawn for another stage stay valid only when every source of their picture is the same:
        // the pattern page and palette number, and the TSA and attribute tables, which some stages have
        // of their own.
        const TStageKey key{rom_.StageTSA(), rom_.StageAttr(), rom_.CurrentStage->GetBGPatternTable(), rom_.CurrentStage->GetPaletteIndex()};
        if (!(key == stageKey_)) {
            stage_.Forget();
            stageKey_ = key;
        }
    }
    return stage_;
}

TBlockCache& TRenderer::WorldCache() {
    if (rom_.CurrentLevel != worldLevel_) {
        world_.Forget();
        worldLevel_ = rom_.CurrentLevel;
    }
    return world_;
}

void TRenderer::CacheScreenBlocks() {
    if (!rom_.CurrentStage) return;
    TBlockCache& cache = StageCache();
    const TBlockSources sources = StageSources();
    const TOffset base = rom_.RoomBase() + 48 * rom_.CurrentStage->GetRoom(rom_.Screen);
    for (int i = 0; i < RoomRows * RoomColumns; ++i) cache.Ensure(rom_.Image(), rom_.Image().ReadByte(base + i), sources);
}

void TRenderer::RenderBlock(int block) {
    if (!rom_.CurrentStage) return;
    StageCache().Render(rom_.Image(), block, StageSources());
}

void TRenderer::ForgetBlocks() {
    stage_.Forget();
    world_.Forget();
}

void TRenderer::RefreshBlocks(int first) {
    ForgetBlocks();
    CacheScreenBlocks();
    if (!rom_.CurrentStage) return;
    for (int n = first; n <= first + 5; ++n) stage_.Ensure(rom_.Image(), n, StageSources());
}

void TRenderer::DrawScreen(TBitmap32& target, uint8_t showMask, int enemyView, uint8_t markerOpacity) {
    TSideScrLevel* stage = rom_.CurrentStage;
    if (!stage) return;
    const TiNESImage& image = rom_.Image();
    TBlockCache& cache = StageCache();
    const TBlockSources sources = StageSources();

    // The room is resolved once; this runs on every mouse move while painting.
    const TOffset base = rom_.RoomBase() + 48 * stage->GetRoom(rom_.Screen);
    uint8_t blocks[RoomRows][RoomColumns];
    for (int row = 0; row < RoomRows; ++row)
        for (int col = 0; col < RoomColumns; ++col) {
            const uint8_t b = image.ReadByte(base + 8 * row + col);
            cache.Ensure(image, b, sources);
            blocks[row][col] = b;
        }
    const TBitmap32& pictures = cache.Picture();
    if (target.Width() >= RoomColumns * BlockSize && target.Height() >= RoomRows * BlockSize) {
        // Whole rows of the screen at a time, in fixed-size pieces the compiler copies inline.
        const TColor32* in0 = pictures.Bits();
        for (int row = 0; row < RoomRows; ++row)
            for (int y = 0; y < BlockSize; ++y) {
                TColor32* out = target.Row(BlockSize * row + y);
                const TColor32* in = in0 + static_cast<size_t>(y) * BlockCacheWidth;
                for (int col = 0; col < RoomColumns; ++col)
                    std::memcpy(out + BlockSize * col, in + BlockSize * blocks[row][col], BlockSize * sizeof(TColor32));
            }
    } else {
        for (int row = 0; row < RoomRows; ++row)
            for (int col = 0; col < RoomColumns; ++col)
                target.Draw(BlockSize * col, BlockSize * row, pictures, BlockSize * blocks[row][col], 0, BlockSize, BlockSize);
    }

    const bool enemies = (showMask & 1) && stage->Enemies && !stage->Enemies->Empty();
    const bool specObjs = (showMask & 2) && stage->SpecObjs && !stage->SpecObjs->Empty();
    if (!enemies && !specObjs) return;
    if (!markers_) markers_ = TMarkerPictures::Load(rom_.DataDir());
    const TMarkerPictures& m = *markers_;
    if (!m.HasNumbers) return;
    const TBlendedMarkers* blend = nullptr;
    if (markerOpacity < 255) {
        if (!blended_ || blended_->Opacity != markerOpacity) blended_ = std::make_unique<TBlendedMarkers>(m, markerOpacity);
        blend = blended_.get();
    }

    if (enemies) {
        m.RequireBlankEnemy();
        const uint8_t page = enemyView >= 1 && enemyView <= 4 ? stage->GetSpriteChange(enemyView - 1) : stage->GetSprPatternTable();
        for (const auto& e : *stage->Enemies) {
            if (e->Screen != rom_.Screen) continue;
            const uint8_t type = rom_.EnemyTypeFor(page, e->TypeSlot());
            if (blend)
                blend->DrawMarker(target, blend->BlankEnemy, e->X(), e->Y(), type);
            else
                m.DrawMarker(target, m.BlankEnemy, e->X(), e->Y(), type, 255);
        }
    }
    // After the enemies, so an object's marker covers an enemy's where they overlap.
    if (specObjs) {
        m.RequireBlankSpecObj();
        for (const auto& o : *stage->SpecObjs) {
            if (o->Screen != rom_.Screen) continue;
            if (blend)
                blend->DrawMarker(target, blend->BlankSpecObj, o->X(), o->Y(), o->Kind);
            else
                m.DrawMarker(target, m.BlankSpecObj, o->X(), o->Y(), o->Kind, 255);
        }
    }
}

void TRenderer::DrawStrip(TBlockCache& cache, const TBlockSources& sources, TBitmap32& target, int first, int cells) {
    for (int i = 0; i < cells; ++i) {
        const int b = first + i;
        if (b < 0 || b > 255) continue;
        cache.Ensure(rom_.Image(), b, sources);
        target.Draw(0, BlockSize * i, cache.Picture(), BlockSize * b, 0, BlockSize, BlockSize);
    }
}

void TRenderer::DrawTileStrip(TBitmap32& target, int first) {
    if (rom_.CurrentStage) DrawStrip(StageCache(), StageSources(), target, first, 6);
}

void TRenderer::DrawWorldScreen(TBitmap32& target) {
    const TLevel* level = rom_.CurrentLevel;
    if (!level) return;
    TBlockCache& cache = WorldCache();
    const TBlockSources sources = WorldSources();
    const TOffset base = level->WorldBase() + 64 * level->GetWorldRoom(level->WorldScreen);
    for (int row = 0; row < WorldRoomRows; ++row)
        for (int col = 0; col < RoomColumns; ++col) {
            const uint8_t b = rom_.Image().ReadByte(base + 8 * row + col);
            cache.Ensure(rom_.Image(), b, sources);
            target.Draw(BlockSize * col, BlockSize * row, cache.Picture(), BlockSize * b, 0, BlockSize, BlockSize);
        }
}

void TRenderer::DrawWorldTileStrip(TBitmap32& target, int first) {
    if (rom_.CurrentLevel) DrawStrip(WorldCache(), WorldSources(), target, first, 8);
}

void TRenderer::DrawPatternTable(const TROMData& rom, TBitmap32& target, int sub, bool world) {
    const uint8_t* tiles = rom.PatternBuffer.data();
    const uint8_t* palette = rom.PaletteBuffer.data();
    if (world) {
        if (!rom.CurrentLevel) return;
        tiles = rom.CurrentLevel->WorldPatternBuffer.data();
        palette = rom.CurrentLevel->WorldPaletteBuffer.data();
    }
    const uint8_t* colours = palette + 4 * (sub & 3);
    for (int t = 0; t < 256; ++t) rom.Image().DrawTile(target, tiles + 16 * t, colours, 8 * (t % 16), 8 * (t / 16));
}

void TRenderer::DrawPatternPage(const TROMData& rom, TBitmap32& bitmap, int sub, int layout, int page) {
    TPatternBuffer tiles;
    rom.Image().ReadPatternPage(page, tiles.data());
    const uint8_t* colours = rom.PaletteBuffer.data() + 4 * (sub & 3);
    for (int t = 0; t < 256; ++t) {
        int x, y;
        if (layout == 1) {
            const int band = t / 32, j = t % 32;
            x = 8 * (j / 2);
            y = 16 * band + 8 * (j % 2);
        } else {
            x = 8 * (t % 16);
            y = 8 * (t / 16);
        }
        rom.Image().DrawTile(bitmap, tiles.data() + 16 * t, colours, x, y);
    }
}

void TRenderer::DrawLevelMap(const TROMData& rom, TBitmap32& target) {
    if (!rom.CurrentStage) return;
    const int width = rom.CurrentStage->Width(), height = rom.CurrentStage->Height();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            target.FillRect(16 * c, 16 * r, 16 * c + 16, 16 * r + 16, clRed32);
            target.FrameRect(16 * c, 16 * r, 16 * c + 16, 16 * r + 16, clWhite32);
        }
}
