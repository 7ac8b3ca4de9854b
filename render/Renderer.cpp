/*
 * Builds 32x32-pixel block pictures from a ROM image and composes stage screens, world screens,
 * picker strips, pattern sheets and the level map from them. A TBlockCache keeps one picture with
 * 256 block slots, keyed by each block's 16 TSA bytes and its attribute byte, and redraws a slot
 * only when that key changes; decoded 8x8 tiles are kept per tile and sub-palette. TRenderer owns
 * one cache slot for the stage last asked for and one for the world map. StageSlot or WorldSlot
 * must run before drawing: through Fill they forget every block when the pattern page, colours or
 * tables change, and they load the slot's own pattern and colour buffers that the cache reads.
 */
#include "render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "render/markers.h"

// ---------------------------------------------------------------- block cache

TBlockCache::TBlockCache() { picture_.SetSize(BlockCacheWidth, BlockSize); }

// The key is what a block's picture depends on inside the image: for block 3 with TSA at $1000,
// the bytes $1030..$103F (its 4x4 tile numbers, row by row), then the attribute byte at Attr + 3.
TBlockCache::TKey TBlockCache::KeyOf(const TiNESImage& image, int block, const TBlockSources& s) {
    TKey key;
    const TOffset tsa = s.TSA + 16 * block;
    // The usual case reads straight from the image; entries that leave it read as $FF.
    if (image.InRange(tsa, 16))
        std::memcpy(key.data(), image.Data().data() + tsa, 16);
    else
        for (int i = 0; i < 16; ++i) key[static_cast<size_t>(i)] = image.ReadByte(tsa + i);
    // Byte 16 holds the attribute, so Render reads the sub-palette bits from the key rather than
    // from the image again.
    key[16] = image.ReadByte(s.Attr + block);
    return key;
}

// Because the key is read afresh on every call, an edit of TSA or attribute bytes redraws the
// block with no explicit invalidation; pattern or colour changes are not part of the key and need
// Forget instead.
void TBlockCache::Ensure(const TiNESImage& image, int block, const TBlockSources& sources) {
    if (block < 0 || block > 255) return;
    const size_t b = static_cast<size_t>(block);
    if (drawn_[b] && keys_[b] == KeyOf(image, block, sources)) return;
    Render(image, block, sources);
}

// Slot 4t + q covers t 0..255 and q 0..3, so 1024 slots of 64 pixels; for t = 5, q = 2 the slot is
// 22 and its pixels start at 1408.
const TColor32* TBlockCache::Tile(const TiNESImage& image, int t, int q, const TBlockSources& s) {
    const size_t slot = static_cast<size_t>(4 * t + q);
    TColor32* out = tiles_.data() + 64 * slot;
    if (!tileDecoded_[slot]) {
        // Each tile takes 16 bytes of the page: eight rows of the low bit plane, then eight rows
        // of the high bit plane.
        const uint8_t* bits = s.Patterns->data() + 16 * t;
        const uint8_t* numbers = s.Palette->data() + 4 * q;
        const TColor32 colours[4] = {image.GetColor(numbers[0]), image.GetColor(numbers[1]), image.GetColor(numbers[2]),
                                     image.GetColor(numbers[3])};
        for (int r = 0; r < 8; ++r) {
            const uint8_t lo = bits[r], hi = bits[r + 8];
            // Column c takes bit 7 - c of both planes, low plane as bit 0 and high plane as bit 1;
            // with lo = $80 and hi = $80, pixel 0 gets colour 3 and the other seven get colour 0.
            for (int c = 0; c < 8; ++c) out[8 * r + c] = colours[((lo >> (7 - c)) & 1) | (((hi >> (7 - c)) & 1) << 1)];
        }
        tileDecoded_[slot] = true;
    }
    return out;
}

// Without a pattern page or palette nothing is drawn and the slot stays marked as not drawn.
void TBlockCache::Render(const TiNESImage& image, int block, const TBlockSources& sources) {
    if (block < 0 || block > 255 || !sources.Patterns || !sources.Palette) return;
    const TKey key = KeyOf(image, block, sources);
    const uint8_t a = key[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Each 16x16 quarter of the block takes its sub-palette from two bits of the attribute.
            const int quarter = (y / 2) * 2 + (x / 2);
            // Quarter 0 is top left, 1 top right, 2 bottom left, 3 bottom right; the tile at x =
            // 3, y = 1 is in quarter 1 and uses attribute bits 2 and 3.
            const TColor32* tile = Tile(image, key[static_cast<size_t>(4 * y + x)], (a >> (2 * quarter)) & 3, sources);
            // Tile row r lands in picture row 8y + r at column BlockSize * block + 8x, so block n
            // occupies columns 32n..32n + 31.
            for (int r = 0; r < 8; ++r)
                std::memcpy(picture_.Row(8 * y + r) + BlockSize * block + 8 * x, tile + 8 * r, 8 * sizeof(TColor32));
        }
    // The key is stored only after drawing, so Ensure treats a slot as current only once its
    // pixels are in place.
    keys_[static_cast<size_t>(block)] = key;
    drawn_[static_cast<size_t>(block)] = true;
}

// ---------------------------------------------------------------- renderer

TRenderer::TRenderer(const TROMData& rom) : rom_(rom) {}
TRenderer::~TRenderer() = default;

// An equal key keeps every drawn block; any difference forgets the whole cache and reloads the
// slot's pattern and colour buffers, which Sources() hands to the cache by pointer.
void TRenderer::Fill(TCacheSlot& slot, const TSourceKey& key) {
    if (key == slot.Key) return;
    slot.Cache.Forget();
    slot.Key = key;
    rom_.Image().ReadPatternPage(key.Page, slot.Patterns.data());
    slot.Colours = key.Colours;
}

// While a preview is set, it replaces the palette of every stage, not only the one being edited.
TPaletteBuffer TRenderer::StageColours(int level, int stage) const {
    return preview_ ? *preview_ : rom_.StagePalette(level, stage);
}

TRenderer::TCacheSlot& TRenderer::StageSlot(int level, int stage) {
    // Blocks drawn for another stage stay valid only when every source of their picture is the same:
    // the pattern page and colours, and the TSA and attribute tables, which some stages have of their own.
    const TSideScrLevel& s = rom_.Stage(level, stage);
    // The level is stored as -1, so two stages, even of different levels, that share tables,
    // pattern page and colours keep the same cached blocks.
    Fill(stage_, {-1, rom_.TSAOf(level, stage), rom_.AttrOf(level, stage), s.GetBGPatternTable(), StageColours(level, stage)});
    return stage_;
}

TRenderer::TCacheSlot& TRenderer::WorldSlot(int level) {
    const TLevel& l = rom_.Level(level);
    // World keys carry the level, so switching levels forgets the world blocks even when every
    // table and colour matches.
    Fill(world_, {level, l.WorldTSA(), l.WorldAttr(), l.WorldPatternPage(), rom_.ReadPalette(l.WorldPaletteNumber())});
    return world_;
}

// Asking for another stage can forget every block first, so the picture returned may be mostly
// undrawn.
const TBitmap32& TRenderer::BlockCache(int level, int stage) { return StageSlot(level, stage).Cache.Picture(); }

// After a switch to another stage with different sources, this reports false for every block until
// it is drawn again.
bool TRenderer::BlockDrawn(int level, int stage, int block) { return StageSlot(level, stage).Cache.Drawn(block); }

// Redraws the block even when its key is unchanged.
void TRenderer::RenderBlock(int level, int stage, int block) {
    TCacheSlot& slot = StageSlot(level, stage);
    slot.Cache.Render(rom_.Image(), block, slot.Sources());
}

void TRenderer::ForgetBlocks() {
    // The next drawing reads tiles and colours again, whatever stage it is for.
    stage_.Key = {};
    world_.Key = {};
    stage_.Cache.Forget();
    world_.Cache.Forget();
}

void TRenderer::SetPalettePreview(std::optional<TPaletteBuffer> colours) { preview_ = colours; }

void TRenderer::DrawScreen(TBitmap32& target, const TScreenRef& at, const TMarkerOptions& markers, int x, int y) {
    const TiNESImage& image = rom_.Image();
    TCacheSlot& slot = StageSlot(at.Level, at.Stage);
    TBlockCache& cache = slot.Cache;
    const TBlockSources sources = slot.Sources();

    // The room is resolved once; this runs on every mouse move while painting.
    const TOffset base = rom_.CellOffset(at, 0, 0);
    const TBitmap32& pictures = cache.Picture();
    // The fast path applies only when the whole screen lies inside the clip rectangle, so rows can
    // be copied without checking each pixel.
    const bool whole = x >= target.ClipLeft() && y >= target.ClipTop() && x + RoomColumns * BlockSize <= target.ClipRight() &&
                       y + RoomRows * BlockSize <= target.ClipBottom();
    if (whole) {
        // Reading and drawing every block first means the copy pass below reads only slots that
        // are already up to date.
        uint8_t blocks[RoomRows][RoomColumns];
        for (int row = 0; row < RoomRows; ++row)
            for (int col = 0; col < RoomColumns; ++col) {
                blocks[row][col] = image.ReadByte(base + RoomColumns * row + col);
                cache.Ensure(image, blocks[row][col], sources);
            }
        // Whole rows of the screen at a time, in fixed-size pieces the compiler copies inline.
        const TColor32* in0 = pictures.Bits();
        for (int row = 0; row < RoomRows; ++row)
            for (int py = 0; py < BlockSize; ++py) {
                TColor32* out = target.Row(y + BlockSize * row + py) + x;
                // Pixel row py of every block sits in cache row py; block b starts at column
                // BlockSize * b, so block 7 is read from columns 224..255.
                const TColor32* in = in0 + static_cast<size_t>(py) * pictures.Stride();
                for (int col = 0; col < RoomColumns; ++col)
                    std::memcpy(out + BlockSize * col, in + BlockSize * blocks[row][col], BlockSize * sizeof(TColor32));
            }
    } else {
        // Only the cells inside the clip rectangle, each read from the room as it is drawn: a changed cell
        // of a large picture costs one cell.
        const int c0 = std::max(0, (target.ClipLeft() - x) / BlockSize), c1 = std::min(RoomColumns, (target.ClipRight() - x + BlockSize - 1) / BlockSize);
        // Only the rows and columns touching the clip rectangle are drawn; with ClipTop = y + 40
        // and ClipBottom = y + 100, r0 = 1 and r1 = (100 + 31) / 32 = 4, so rows 1..3.
        const int r0 = std::max(0, (target.ClipTop() - y) / BlockSize), r1 = std::min(RoomRows, (target.ClipBottom() - y + BlockSize - 1) / BlockSize);
        for (int row = r0; row < r1; ++row)
            for (int col = c0; col < c1; ++col) {
                const uint8_t b = image.ReadByte(base + RoomColumns * row + col);
                cache.Ensure(image, b, sources);
                const int cx = x + BlockSize * col, cy = y + BlockSize * row;
                // A cell wholly inside the clip rectangle is copied row by row directly; a cell
                // cut by its edge goes through target.Draw with the source rectangle instead.
                if (cx >= target.ClipLeft() && cy >= target.ClipTop() && cx + BlockSize <= target.ClipRight() && cy + BlockSize <= target.ClipBottom()) {
                    CopyPixelRows(target.Row(cy) + cx, target.Stride(), pictures.Bits() + BlockSize * b, pictures.Stride(), BlockSize, BlockSize);
                } else {
                    target.Draw(cx, cy, pictures, BlockSize * b, 0, BlockSize, BlockSize);
                }
            }
    }
    // Markers are drawn after the blocks, so they lie on top.
    DrawMarkers(target, at, markers, x, y);
}

void TRenderer::DrawMarkers(TBitmap32& target, const TScreenRef& at, const TMarkerOptions& options, int x, int y) {
    const TSideScrLevel& stage = rom_.Stage(at);
    const bool enemies = (options.ShowMask & 1) && stage.Enemies && !stage.Enemies->Empty();
    const bool specObjs = (options.ShowMask & 2) && stage.SpecObjs && !stage.SpecObjs->Empty();
    // Returning here before loading means the marker pictures are read only when some marker would
    // be drawn.
    if (!enemies && !specObjs) return;
    if (!markers_) markers_ = TMarkerPictures::Load(rom_.DataDir());
    const TMarkerPictures& m = *markers_;
    // Without the numbers picture no marker is drawn, and this is no error.
    if (!m.HasNumbers) return;
    const TBlendedMarkers* blend = nullptr;
    if (options.Opacity < 255) {
        // The blended pictures are rebuilt only when the opacity differs from the one they were
        // made for.
        if (!blended_ || blended_->Opacity != options.Opacity) blended_ = std::make_unique<TBlendedMarkers>(m, options.Opacity);
        blend = blended_.get();
    }
    // A marker near the screen's edge is cut there, as the screen alone shows it.
    const TClipScope clip(target, x, y, x + RoomColumns * BlockSize, y + RoomRows * BlockSize);
    // When the clip rectangle set by the scope has no area, there is nothing to draw.
    if (target.ClipRight() <= target.ClipLeft() || target.ClipBottom() <= target.ClipTop()) return;

    if (enemies) {
        // A blank enemy picture that failed to load throws here, only when an enemy marker is
        // actually about to be drawn.
        m.RequireBlankEnemy();
        const int view = options.EnemyView;
        // EnemyView 2 reads sprite change 1; 0 or any value outside 1..4 uses the stage's own
        // sprite pattern table.
        const uint8_t page = view >= 1 && view <= 4 ? stage.GetSpriteChange(view - 1) : stage.GetSprPatternTable();
        for (const auto& e : *stage.Enemies) {
            if (e->Screen != at.Screen) continue;
            // The number drawn is the enemy type the sprite page gives this enemy's slot, shown as
            // two hexadecimal digits.
            const uint8_t type = rom_.EnemyTypeFor(page, e->TypeSlot());
            if (blend)
                blend->DrawMarker(target, blend->BlankEnemy, x + e->X(), y + e->Y(), type);
            else
                m.DrawMarker(target, m.BlankEnemy, x + e->X(), y + e->Y(), type, 255);
        }
    }
    // After the enemies, so an object's marker covers an enemy's where they overlap.
    if (specObjs) {
        // As with enemies, a failed blank picture throws only when a special object would be
        // drawn.
        m.RequireBlankSpecObj();
        for (const auto& o : *stage.SpecObjs) {
            if (o->Screen != at.Screen) continue;
            if (blend)
                blend->DrawMarker(target, blend->BlankSpecObj, x + o->X(), y + o->Y(), o->Kind);
            else
                m.DrawMarker(target, m.BlankSpecObj, x + o->X(), y + o->Y(), o->Kind, 255);
        }
    }
}

// Cell i goes to y = BlockSize * i at x = 0; numbers outside 0..255 leave their cell untouched, so
// with first = 250 and 8 cells the last two stay as they were.
void TRenderer::DrawStrip(TCacheSlot& slot, TBitmap32& target, int first, int cells) {
    const TBlockSources sources = slot.Sources();
    for (int i = 0; i < cells; ++i) {
        const int b = first + i;
        if (b < 0 || b > 255) continue;
        slot.Cache.Ensure(rom_.Image(), b, sources);
        target.Draw(0, BlockSize * i, slot.Cache.Picture(), BlockSize * b, 0, BlockSize, BlockSize);
    }
}

void TRenderer::DrawTileStrip(TBitmap32& target, int level, int stage, int first, int cells) {
    DrawStrip(StageSlot(level, stage), target, first, cells);
}

// Numbers outside 0..255 draw nothing.
void TRenderer::DrawBlock(TBitmap32& target, int level, int stage, int block, int x, int y) {
    if (block < 0 || block > 255) return;
    TCacheSlot& slot = StageSlot(level, stage);
    slot.Cache.Ensure(rom_.Image(), block, slot.Sources());
    target.Draw(x, y, slot.Cache.Picture(), BlockSize * block, 0, BlockSize, BlockSize);
}

void TRenderer::DrawWorldScreen(TBitmap32& target, int level, int screen) {
    TCacheSlot& slot = WorldSlot(level);
    const TBlockSources sources = slot.Sources();
    const TLevel& l = rom_.Level(level);
    // World rooms are 64 bytes apart after WorldBase; the room number comes from the level's world
    // screen table.
    const TOffset base = l.WorldBase() + 64 * l.GetWorldRoom(screen);
    for (int row = 0; row < WorldRoomRows; ++row)
        for (int col = 0; col < RoomColumns; ++col) {
            const uint8_t b = rom_.Image().ReadByte(base + RoomColumns * row + col);
            slot.Cache.Ensure(rom_.Image(), b, sources);
            target.Draw(BlockSize * col, BlockSize * row, slot.Cache.Picture(), BlockSize * b, 0, BlockSize, BlockSize);
        }
}

void TRenderer::DrawWorldTileStrip(TBitmap32& target, int level, int first, int cells) { DrawStrip(WorldSlot(level), target, first, cells); }

// Draws all 256 tiles of the page in sub-palette sub & 3; in layout 0 tile 37 lands at (40, 16),
// in layout 1 band 1 and pair index 5 put it at (16, 24), below tile 36.
void TRenderer::DrawPatternPage(const TROMData& rom, TBitmap32& bitmap, const TPaletteBuffer& palette, int sub, int layout, int page) {
    const TPatternBuffer tiles = rom.ReadPatternPage(page);
    const uint8_t* colours = palette.data() + 4 * (sub & 3);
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

// Each screen is a red 16x16 square framed in white, in Width columns and Height rows.
void TRenderer::DrawLevelMap(const TSideScrLevel& stage, TBitmap32& target) {
    const int width = stage.Width(), height = stage.Height();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            target.FillRect(16 * c, 16 * r, 16 * c + 16, 16 * r + 16, clRed32);
            target.FrameRect(16 * c, 16 * r, 16 * c + 16, 16 * r + 16, clWhite32);
        }
}
