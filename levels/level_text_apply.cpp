// A checked import made through the model's own operations, each the one the editor's window or
// dialog uses for the same change, so that the bytes come out as the editor writes them.

#include "levels/level_text_import.h"

#include "model/IniFile.h"

namespace {

void Must(bool done, const std::string& what) {
    if (!done) throw EditorError("the model refused " + what);
}

// Pattern pages and solidity tables are written for a page some stage has as its background, as the
// tile and solidity editors do.
void RequireShownPage(const TROMData& rom, int page) {
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s)
            if (rom.Levels[l].Stages[s].GetBGPatternTable() == page) return;
    Must(false, "page $" + HexByte(page) + ": no stage has it as its background");
}

// Painting, as the map tool does: a screen that shows the room, and SetBlock where a block differs.
void PaintRoom(TROMData& rom, const TLevelTables& tables, const TImportPlan::Room& room) {
    const TiNESImage& img = rom.Image();
    const TOffset at = rom.RoomBaseOf(rom.Levels[room.Level]) + 48LL * room.Number;
    bool changed = false;
    for (int i = 0; i < 48; ++i) changed = changed || img.ReadByte(at + i) != room.Blocks[static_cast<size_t>(i)];
    if (!changed) return;
    // A screen that shows the room now, on a stage that is not glitched where there is one.
    TPlace where{-1, -1};
    int screen = -1;
    for (const TPlace& p : tables.StagesShowing(room.Level, room.Number)) {
        const TSideScrLevel& stage = rom.Levels[p.Level].Stages[p.Stage];
        if (where.Level >= 0 && (stage.Glitched || !rom.Levels[where.Level].Stages[where.Stage].Glitched)) continue;
        for (int k = 0; k < stage.ScreenCount(); ++k)
            if (stage.GetRoom(k) == room.Number) {
                where = p;
                screen = k;
                break;
            }
    }
    Must(screen >= 0, "room $" + HexByte(room.Number) + ": no screen shows it");
    const TScreenRef shown{where.Level, where.Stage, screen};
    for (int w = 0; w < RoomRows; ++w)
        for (int c = 0; c < 8; ++c) {
            const uint8_t v = room.Blocks[static_cast<size_t>(8 * w + c)];
            if (rom.GetBlock(shown, c, w) != v) Must(rom.SetBlock(shown, c, w, v), "a block of room $" + HexByte(room.Number));
        }
}

// Block editing, as the picker does it: SetTSATile per tile, CycleAttribute per quarter.
void EditBlock(TROMData& rom, const TImportPlan::Block& block, TPlace user) {
    const TiNESImage& img = rom.Image();
    const TOffset tsa = rom.TSAOf(user.Level, user.Stage), attr = rom.AttrOf(user.Level, user.Stage);
    const std::string what = "block $" + HexByte(block.Number);
    if (block.Tiles)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t t = (*block.Tiles)[static_cast<size_t>(4 * y + x)];
                if (img.ReadByte(tsa + 16LL * block.Number + 4 * y + x) != t)
                    Must(rom.SetTSATile(user.Level, user.Stage, block.Number, x, t, y), what);
            }
    if (block.Attr)
        for (int q = 0; q < 4; ++q) {
            const int want = (*block.Attr >> (2 * q)) & 3;
            while (((img.ReadByte(attr + block.Number) >> (2 * q)) & 3) != want)
                Must(rom.CycleAttribute(user.Level, user.Stage, block.Number, q & 1, q >> 1), what);
        }
}

}  // namespace

void ApplyImportPlan(TROMData& rom, const TLevelTables& tables, const TImportPlan& plan) {
    // Stage settings first: the rooms and pages the rest is written through.
    for (const TImportPlan::Stage& s : plan.Stages) {
        TSideScrLevel& stage = rom.Levels[s.Place.Level].Stages[s.Place.Stage];
        if (s.Rooms)
            for (size_t k = 0; k < s.Rooms->size(); ++k) stage.SetRoom(static_cast<int>(k), (*s.Rooms)[k]);
        if (s.BGPage) stage.SetBGPatternTable(*s.BGPage);
        if (s.SprPage) stage.SetSprPatternTable(*s.SprPage);
        if (s.Palette) stage.SetPaletteIndex(*s.Palette);
        if (s.SpriteChanges)
            for (int k = 0; k < 4; ++k) stage.SetSpriteChange(k, (*s.SpriteChanges)[static_cast<size_t>(k)]);
    }
    for (const TImportPlan::Room& room : plan.Rooms) PaintRoom(rom, tables, room);

    std::map<TTableKey, TPlace> users;
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s)
            if (const auto key = tables.Key(TTableKind::Blocks, {l, s})) users.try_emplace(*key, TPlace{l, s});
    for (const TImportPlan::Block& block : plan.Blocks) EditBlock(rom, block, users.at(block.Table));

    // The palette window's way: read the palette, set its entries, write it.
    for (const TImportPlan::Palette& p : plan.Palettes) {
        TPaletteBuffer colours = rom.ReadPalette(p.Number);
        for (int sub = 0; sub < 4; ++sub)
            for (int e = 1; e <= 3; ++e) TROMData::SetPaletteEntry(colours, sub, e, p.Colours[static_cast<size_t>(3 * sub + e - 1)]);
        Must(rom.WritePalette(p.Number, colours), "the colours of palette $" + HexByte(p.Number));
    }

    for (const auto& [page, bytes] : plan.Pages) {
        RequireShownPage(rom, page);
        TPatternBuffer tiles;
        std::copy(bytes.begin(), bytes.end(), tiles.begin());
        Must(rom.WritePatternPage(page, tiles), "pattern page $" + HexByte(page));
    }
    for (const TImportPlan::Solidity& table : plan.SolidityTables) {
        TSolidityList current;
        rom.ReadSolidityOf(table.Page, current);
        bool changed = current.Count() != static_cast<int>(table.Entries.size());
        for (int i = 0; !changed && i < current.Count(); ++i)
            changed = current[i].UpToTile != table.Entries[static_cast<size_t>(i)].UpToTile ||
                      current[i].TileType != table.Entries[static_cast<size_t>(i)].TileType;
        if (!changed) continue;
        RequireShownPage(rom, table.Page);
        TSolidityList list;
        for (const TSolidity& e : table.Entries) list.Emplace(e);
        Must(rom.WriteSolidity(table.Page, list), "the solidity table of page $" + HexByte(table.Page));
    }
}
