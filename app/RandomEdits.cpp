/*
 * Makes a run of random edits to a document from one seeded Mersenne Twister. Each helper picks a
 * screen with AnyScreen, reads what it needs, opens a named edit transaction, sets the edit place,
 * changes the model and commits. MakeRandomEdits draws a kind from 0 to 11 for each step: five of
 * the twelve paint, two move an object, one redraws a tile, one changes a colour, two undo and one
 * redoes. Every choice comes from the one generator in a fixed order, so the same seed on the same
 * ROM repeats the same run.
 */
#include "app/RandomEdits.h"

#include <random>

#include "document/Document.h"

namespace {

// Below takes the generator's value modulo n; for n of 0 or 1 it returns 0 without drawing a
// number, which changes how many draws later steps see.
struct TRandom {
    std::mt19937 rng;
    explicit TRandom(uint32_t seed) : rng(seed) {}
    // 0 .. n-1
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(rng() % static_cast<uint32_t>(n)); }
};

// A screen of a stage that the data file gives, chosen at random.
TScreenRef AnyScreen(const TROMData& rom, TRandom& r) {
    // Only levels with at least one stage are candidates, so the stage drawn next always names a
    // real stage.
    std::vector<int> levels;
    for (int l = 0; l < rom.Levels.Count(); ++l)
        if (!rom.Level(l).Stages.Empty()) levels.push_back(l);
    const int level = levels[static_cast<size_t>(r.Below(static_cast<int>(levels.size())))];
    const int stage = r.Below(rom.Level(level).Stages.Count());
    // A stage with no screens still yields screen 0, since Below(1) is 0.
    return {level, stage, r.Below(std::max(1, rom.Stage(level, stage).ScreenCount()))};
}

void Paint(TDocument& doc, TRandom& r) {
    TROMData& rom = doc.Model();
    const TScreenRef at = AnyScreen(rom, r);
    // A cell with a column below 8 and a row below 6 of the chosen screen.
    const int col = r.Below(8), row = r.Below(6);
    // The block number is below the level's MaxTiles; a MaxTiles of 0 or less gives block 0.
    const uint8_t block = static_cast<uint8_t>(r.Below(std::max<int>(1, rom.Level(at.Level).MaxTiles)));
    TEditTransaction edit = doc.Edit("Paint Blocks");
    doc.SetEditPlace(at);
    // The transaction is opened and committed even when the stage has no block source, so such a
    // step is an empty edit that still counts.
    if (TROMData::HasTSASource(rom.Level(at.Level), rom.Stage(at))) rom.SetBlock(at, col, row, block);
    edit.Commit();
}

void MoveObject(TDocument& doc, TRandom& r) {
    TROMData& rom = doc.Model();
    const TScreenRef at = AnyScreen(rom, r);
    TSideScrLevel& stage = rom.Stage(at);
    // Two chances in three of an enemy. If the stage has no enemies, the special objects are tried
    // instead, and a stage with neither gives no edit at all.
    const bool enemy = r.Below(3) != 0;
    // X from 0 to 254 and Y from 0 to 223, drawn before knowing which object moves, so the number
    // of draws does not depend on the stage.
    const int x = r.Below(255), y = r.Below(224);
    if (enemy && stage.Enemies && !stage.Enemies->Empty()) {
        TEditTransaction edit = doc.Edit("Move Enemy");
        doc.SetEditPlace(at);
        TEnemy& e = (*stage.Enemies)[r.Below(stage.Enemies->Count())];
        e.SetX(x);
        e.SetY(y);
        edit.Commit();
    } else if (stage.SpecObjs && !stage.SpecObjs->Empty()) {
        TEditTransaction edit = doc.Edit("Move Special Object");
        doc.SetEditPlace(at);
        TSpecObj& o = (*stage.SpecObjs)[r.Below(stage.SpecObjs->Count())];
        o.SetX(x);
        o.SetY(y);
        edit.Commit();
    }
}

void DrawTile(TDocument& doc, TRandom& r) {
    TROMData& rom = doc.Model();
    const TScreenRef at = AnyScreen(rom, r);
    // One of the 256 tiles of the stage's background pattern table.
    const int page = rom.Stage(at).GetBGPatternTable(), n = r.Below(256);
    TTileGrid grid;
    rom.ReadTile(page, n, grid);
    // Six pixels get a colour from 0 to 3; the same pixel can be drawn twice, so fewer than six
    // may change.
    for (int i = 0; i < 6; ++i) grid.At(r.Below(8), r.Below(8)) = static_cast<uint8_t>(r.Below(4));
    // Graphics is flagged with Edit so the change is known to touch pictures, not only the map.
    TEditTransaction edit = doc.Edit("Edit Tile", int(TChange::Edit) | int(TChange::Graphics));
    doc.SetEditPlace(at);
    rom.WriteTile(page, n, grid);
    edit.Commit();
}

void Recolour(TDocument& doc, TRandom& r) {
    TROMData& rom = doc.Model();
    const TScreenRef at = AnyScreen(rom, r);
    const uint8_t number = rom.Stage(at).GetPaletteIndex();
    TPaletteBuffer colours = rom.ReadPalette(number);
    // Colour slot 1 to 3 of one of four sub-palettes, set to a value below 0x40; slot 0 is never
    // changed.
    TROMData::SetPaletteEntry(colours, r.Below(4), 1 + r.Below(3), static_cast<uint8_t>(r.Below(0x40)));
    TEditTransaction edit = doc.Edit("Edit Palette", int(TChange::Edit) | int(TChange::Graphics));
    doc.SetEditPlace(at);
    rom.WritePalette(number, colours);
    edit.Commit();
}

}  // namespace

void MakeRandomEdits(TDocument& doc, uint32_t seed, int count) {
    TRandom r(seed);
    for (int i = 0; i < count; ++i) {
        // Kinds 0–4 paint, 5–6 move, 7 tile, 8 palette, 9–10 undo, 11 redo. An undo or redo with
        // nothing to undo or redo falls through to painting, so every step still does something.
        const int kind = r.Below(12);
        if (kind < 5) Paint(doc, r);
        else if (kind < 7) MoveObject(doc, r);
        else if (kind == 7) DrawTile(doc, r);
        else if (kind == 8) Recolour(doc, r);
        else if (kind < 11 && doc.UndoStack().canUndo()) doc.UndoStack().undo();
        else if (kind == 11 && doc.UndoStack().canRedo()) doc.UndoStack().redo();
        else Paint(doc, r);
    }
}
