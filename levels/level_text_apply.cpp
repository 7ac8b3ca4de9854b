// A checked import made through the model's own operations, each the one the editor's window or
// dialog uses for the same change, so that the bytes come out as the editor writes them.

#include "levels/level_text_import.h"

#include <algorithm>
#include <cstdlib>

#include "model/IniFile.h"

namespace {

// Turns a model operation's false result into an EditorError, so a setter that declines a value
// stops the import with the thing it was writing named, for example "the model refused block $0D".
void Must(bool done, const std::string& what) {
    if (!done) throw EditorError("the model refused " + what);
}

// Pattern pages and solidity tables are written for a stage that has the page as its background, as the
// tile and solidity editors do; the changes are counted on that stage.
TPlace PageStage(const TROMData& rom, const TLevelTables& tables, int page) {
    // PageEditor gives the first stage, in level and stage order, whose background page is this
    // one; a page no stage uses is refused here instead of being written with nowhere to count it.
    const std::optional<TPlace> where = PageEditor(rom, tables, page);
    Must(where.has_value(), "page $" + HexByte(page) + ": no stage has it as its background");
    return *where;
}

// Painting, as the map tool does: a screen that shows the room, and SetBlock where a block differs.
void PaintRoom(TROMData& rom, const TLevelTables& tables, const TImportPlan::Room& room, TChangeCounts& counts) {
    const TiNESImage& img = rom.Image();
    // Each room takes 48 bytes from the level's room base, eight blocks a row, so room $02 starts
    // at base + 96 and its row w at base + 96 + 8 * w.
    const TOffset at = rom.RoomBaseOf(rom.Levels[room.Level]) + 48LL * room.Number;
    int rows = 0;
    // Counts the rows where any of the eight bytes differs from the plan, before anything is
    // written; this number is what the change line reports.
    for (int w = 0; w < RoomRows; ++w) {
        bool changed = false;
        for (int c = 0; c < 8; ++c) changed = changed || img.ReadByte(at + 8 * w + c) != room.Blocks[static_cast<size_t>(8 * w + c)];
        rows += changed;
    }
    // An unchanged room returns before the screen lookup, so a room that no screen shows is only
    // refused when the plan actually changes it.
    if (rows == 0) return;
    const TPainter painter = RoomPainter(rom, tables, room.Level, room.Number);
    Must(painter.Screen >= 0, "room $" + HexByte(room.Number) + ": no screen shows it");
    const TScreenRef shown{painter.Stage.Level, painter.Stage.Stage, painter.Screen};
    for (int w = 0; w < RoomRows; ++w)
        for (int c = 0; c < 8; ++c) {
            const uint8_t v = room.Blocks[static_cast<size_t>(8 * w + c)];
            // Only blocks that differ go through SetBlock, addressed by column c and row w of the
            // chosen screen; the rows are counted on the stage that did the painting.
            if (rom.GetBlock(shown, c, w) != v) Must(rom.SetBlock(shown, c, w, v), "a block of room $" + HexByte(room.Number));
        }
    counts.Add(painter.Stage, "room row", rows);
}

// Block editing, as the picker does it: SetTSATile per tile, CycleAttribute per quarter.
void EditBlock(TROMData& rom, const TImportPlan::Block& block, TPlace user, TChangeCounts& counts) {
    const TiNESImage& img = rom.Image();
    // A block's 16 tile numbers sit at tsa + 16 * number, row by row (tile x, y at 4 * y + x), and
    // its attribute byte at attr + number.
    const TOffset tsa = rom.TSAOf(user.Level, user.Stage), attr = rom.AttrOf(user.Level, user.Stage);
    const std::string what = "block $" + HexByte(block.Number);
    bool changed = false;
    if (block.Tiles)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t t = (*block.Tiles)[static_cast<size_t>(4 * y + x)];
                if (img.ReadByte(tsa + 16LL * block.Number + 4 * y + x) == t) continue;
                Must(rom.SetTSATile(user.Level, user.Stage, block.Number, x, t, y), what);
                changed = true;
            }
    if (block.Attr)
        for (int q = 0; q < 4; ++q) {
            // Quarter q holds bits 2q and 2q+1 of the attribute byte: for 0xE4 quarter 0 wants 0,
            // quarter 1 wants 1, quarter 2 wants 2 and quarter 3 wants 3.
            const int want = (*block.Attr >> (2 * q)) & 3;
            // CycleAttribute steps a quarter's value, as repeated clicks do; the byte is read
            // again from the image on each pass until the quarter holds the wanted value. Quarter
            // q is passed as q & 1 and q >> 1, so quarter 2 is passed as 0, 1.
            while (((img.ReadByte(attr + block.Number) >> (2 * q)) & 3) != want) {
                Must(rom.CycleAttribute(user.Level, user.Stage, block.Number, q & 1, q >> 1), what);
                changed = true;
            }
        }
    // The bool counts as one block when any tile or quarter changed; a false adds nothing, because
    // Add ignores counts of zero.
    counts.Add(user, "block", changed);
}

// "3 room rows", "1 enemy", "background page" (a setting, counted once)
std::string Counted(const std::string& what, int n) {
    // These three are single settings, reported by name only. Other nouns are plural unless n is
    // 1, with a final y turned into "ies": "3 room rows", "2 solidity entries", "1 enemy".
    if (what == "background page" || what == "sprite page" || what == "palette number") return what;
    std::string noun = what;
    if (n != 1) noun = noun.back() == 'y' ? noun.substr(0, noun.size() - 1) + "ies" : noun + "s";
    return std::to_string(n) + " " + noun;
}

// Settings first, then the tables, as a stage file lists them; a page's tiles before its solidity.
std::string Joined(std::vector<std::pair<std::string, int>> items) {
    static const std::vector<std::string> order = {"screen", "background page", "sprite page", "palette number", "sprite change", "room row",
                                                   "block", "colour", "enemy", "object", "tile", "solidity entry"};
    // A name not in the list ranks at order.size() and sorts after all known names. The stable
    // sort keeps names of equal rank in the order they were first added.
    auto rank = [](const std::string& what) { return std::find(order.begin(), order.end(), what) - order.begin(); };
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) { return rank(a.first) < rank(b.first); });
    std::string out;
    for (const auto& [what, n] : items) out += (out.empty() ? "" : ", ") + Counted(what, n);
    return out;
}

}  // namespace

void TChangeCounts::Add(TPlace stage, const std::string& what, int count, int page) {
    // A zero or negative count adds nothing, so callers can pass a comparison's bool directly. A
    // page of -1 or below counts on the stage itself; any other page gets its own group under that
    // stage.
    if (count <= 0) return;
    TStage& s = stages_[stage];
    TItems& items = page < 0 ? s.Items : s.Pages[page];
    // A name already present on the stage or page is added to its existing count, so each name
    // appears once per group.
    for (auto& [w, n] : items)
        if (w == what) {
            n += count;
            return;
        }
    items.emplace_back(what, count);
}

// One line per stage, in the order of the stages_ map, numbered from 1. The stage's own items come
// first, then one "page $XX: ..." group per page, with "; " between groups.
std::vector<std::string> TChangeCounts::Lines() const {
    std::vector<std::string> out;
    for (const auto& [place, stage] : stages_) {
        std::vector<std::string> groups;
        if (!stage.Items.empty()) groups.push_back(Joined(stage.Items));
        for (const auto& [page, items] : stage.Pages) groups.push_back("page $" + HexByte(page) + ": " + Joined(items));
        std::string line = "level " + std::to_string(place.Level + 1) + " stage " + std::to_string(place.Stage + 1) + ":";
        for (size_t i = 0; i < groups.size(); ++i) line += (i ? "; " : " ") + groups[i];
        out.push_back(line);
    }
    return out;
}

// Settings count as one change each, the same as a single tile or enemy.
int TChangeCounts::Total() const {
    int total = 0;
    for (const auto& [place, stage] : stages_) {
        for (const auto& [what, n] : stage.Items) total += n;
        for (const auto& [page, items] : stage.Pages)
            for (const auto& [what, n] : items) total += n;
    }
    return total;
}

// Of the stages that show the room, a stage not marked Glitched is preferred. A later stage
// replaces the pick only while none has been found or the current pick is glitched and the new one
// is not. Within a stage, the screen is the first index k whose room is this one, and Screen stays
// -1 if none matches.
TPainter RoomPainter(const TROMData& rom, const TLevelTables& tables, int level, uint8_t room) {
    TPainter out{{-1, -1}, -1};
    for (const TPlace& p : tables.StagesShowing(level, room)) {
        const bool glitched = rom.Levels[p.Level].Stages[p.Stage].Glitched;
        if (out.Screen >= 0 && (glitched || !rom.Levels[out.Stage.Level].Stages[out.Stage.Stage].Glitched)) continue;
        const auto& rooms = tables.State(p.Level, p.Stage).Rooms;
        for (size_t k = 0; k < rooms.size(); ++k)
            if (rooms[k] == room) {
                out = {p, static_cast<int>(k)};
                break;
            }
    }
    return out;
}

// Maps each block table to the first stage, in level and stage order, that uses it; try_emplace
// keeps that first stage when later stages share the table.
std::map<TTableKey, TPlace> BlockEditors(const TROMData& rom, const TLevelTables& tables) {
    std::map<TTableKey, TPlace> users;
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s)
            if (const auto key = tables.Key(TTableKind::Blocks, {l, s})) users.try_emplace(*key, TPlace{l, s});
    return users;
}

// Scans levels, then stages, and returns the first stage with this background page; nullopt when
// there is none.
std::optional<TPlace> PageEditor(const TROMData& rom, const TLevelTables& tables, int page) {
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s)
            if (tables.State(l, s).BGPage == page) return TPlace{l, s};
    return std::nullopt;
}

void ApplyImportPlan(TROMData& rom, const TLevelTables& tables, const TImportPlan& plan, TChangeCounts& counts) {
    // Stage settings first: the rooms and pages the rest is written through.
    for (const TImportPlan::Stage& s : plan.Stages) {
        TSideScrLevel& stage = rom.Levels[s.Place.Level].Stages[s.Place.Stage];
        if (s.Rooms)
            for (size_t k = 0; k < s.Rooms->size(); ++k) {
                // The count compares the old room with the new one before SetRoom, which is called
                // even when they are equal; the same pattern follows for each setting.
                counts.Add(s.Place, "screen", stage.GetRoom(static_cast<int>(k)) != (*s.Rooms)[k]);
                stage.SetRoom(static_cast<int>(k), (*s.Rooms)[k]);
            }
        if (s.BGPage) {
            counts.Add(s.Place, "background page", stage.GetBGPatternTable() != *s.BGPage);
            stage.SetBGPatternTable(*s.BGPage);
        }
        if (s.SprPage) {
            counts.Add(s.Place, "sprite page", stage.GetSprPatternTable() != *s.SprPage);
            stage.SetSprPatternTable(*s.SprPage);
        }
        if (s.Palette) {
            counts.Add(s.Place, "palette number", stage.GetPaletteIndex() != *s.Palette);
            stage.SetPaletteIndex(*s.Palette);
        }
        if (s.SpriteChanges)
            for (int k = 0; k < 4; ++k) {
                counts.Add(s.Place, "sprite change", stage.GetSpriteChange(k) != (*s.SpriteChanges)[static_cast<size_t>(k)]);
                stage.SetSpriteChange(k, (*s.SpriteChanges)[static_cast<size_t>(k)]);
            }
    }
    // Rooms are painted after the settings, so RoomPainter's choice of screen sees the stages as
    // they now stand.
    for (const TImportPlan::Room& room : plan.Rooms) PaintRoom(rom, tables, room, counts);

    const std::map<TTableKey, TPlace> users = BlockEditors(rom, tables);
    // Each block is edited at the first stage that uses its table, as BlockEditors found after the
    // settings were applied.
    for (const TImportPlan::Block& block : plan.Blocks) EditBlock(rom, block, users.at(block.Table), counts);

    // The palette window's way: read the palette, set its entries, write it.
    const TiNESImage& img = rom.Image();
    for (const TImportPlan::Palette& p : plan.Palettes) {
        const TOffset record = rom.PaletteRecord(p.Number);
        int changed = 0;
        // The 12 planned colours match the palette record byte for byte: sub-palette sub, entries
        // 1 to 3, are at 3 * sub + e - 1. Entry 0 of each sub-palette is neither compared nor set.
        for (size_t i = 0; i < p.Colours.size(); ++i) changed += img.ReadByte(record + static_cast<TOffset>(i)) != p.Colours[i];
        if (changed == 0) continue;
        TPaletteBuffer colours = rom.ReadPalette(p.Number);
        for (int sub = 0; sub < 4; ++sub)
            for (int e = 1; e <= 3; ++e) TROMData::SetPaletteEntry(colours, sub, e, p.Colours[static_cast<size_t>(3 * sub + e - 1)]);
        Must(rom.WritePalette(p.Number, colours), "the colours of palette $" + HexByte(p.Number));
        counts.Add(p.Place, "colour", changed);
    }

    for (const auto& [page, bytes] : plan.Pages) {
        const TPlace where = PageStage(rom, tables, page);
        const TPatternBuffer current = rom.ReadPatternPage(page);
        int tiles = 0;
        // A page is 256 tiles of 16 bytes each, and a tile counts when any of its 16 bytes
        // differs. The page is written even when no tile differs; a count of zero simply adds
        // nothing.
        for (size_t t = 0; t < 256; ++t) tiles += !std::equal(bytes.begin() + 16 * t, bytes.begin() + 16 * t + 16, current.begin() + 16 * t);
        TPatternBuffer edited;
        std::copy(bytes.begin(), bytes.end(), edited.begin());
        Must(rom.WritePatternPage(page, edited), "pattern page $" + HexByte(page));
        counts.Add(where, "tile", tiles, page);
    }
    for (const TImportPlan::Solidity& table : plan.SolidityTables) {
        TSolidityList current;
        rom.ReadSolidityOf(table.Page, current);
        // Changed entries are the difference in length plus the differing entries the two lists
        // share. For example, 5 old entries against 6 new ones with one entry altered gives 1 + 1
        // = 2.
        int changed = std::abs(current.Count() - static_cast<int>(table.Entries.size()));
        for (int i = 0; i < std::min(current.Count(), static_cast<int>(table.Entries.size())); ++i)
            changed += current[i].UpToTile != table.Entries[static_cast<size_t>(i)].UpToTile ||
                       current[i].TileType != table.Entries[static_cast<size_t>(i)].TileType;
        // An unchanged table is skipped before PageStage, so it is not refused for a page that no
        // stage shows.
        if (!changed) continue;
        counts.Add(PageStage(rom, tables, table.Page), "solidity entry", changed, table.Page);
        TSolidityList list;
        for (const TSolidity& e : table.Entries) list.Emplace(e);
        Must(rom.WriteSolidity(table.Page, list), "the solidity table of page $" + HexByte(table.Page));
    }
}
