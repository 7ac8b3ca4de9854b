// The folder written from the model: one file per level and stage in a fixed order and layout.

#include <algorithm>
#include <set>

#include "levels/chr_png.h"
#include "levels/level_text.h"
#include "levels/level_text_format.h"
#include "levels/level_text_tables.h"
#include "model/classes_romdata.h"

namespace {

// One byte as a two-digit hexadecimal string, such as "0D".
TJson Code(int v) { return TJson::String(HexByte(v)); }

// A run of bytes as a single string, "0D 0E 0F", following the folder's rule for runs of codes.
TJson Codes(const std::vector<uint8_t>& values) { return TJson::String(HexText(values)); }

TJson Bytes(const TiNESImage& img, TOffset at, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(img.ReadByte(at + i));
    return Codes(bytes);
}

// Rooms by number, one row of blocks a line.
TJson RoomsJson(const TiNESImage& img, TOffset base, const std::set<uint8_t>& rooms, int rows) {
    TJson out = TJson::Object();
    for (uint8_t room : rooms) {
        TJson grid = TJson::Array();
        for (int w = 0; w < rows; ++w) grid.Add(Bytes(img, base + 8LL * rows * room + 8LL * w, 8));
        out.Set(HexByte(room), std::move(grid));
    }
    return out;
}

// One block a line: its 16 tile numbers row by row, and its attribute byte; the first tiles blocks
// have their tiles written, the first attrs their attribute byte.
TJson BlocksJson(const TiNESImage& img, TOffset tsa, TOffset attr, int tiles, int attrs) {
    TJson out = TJson::Object();
    // Blocks run up to the larger of the two counts. With tiles 3 and attrs 5, blocks 00 to 02 get
    // both fields and 03 and 04 get only "attr". Each block is Inline, so it takes one line.
    for (int b = 0; b < std::max(tiles, attrs); ++b) {
        TJson block = TJson::Object();
        if (b < tiles) block.Set("tiles", Bytes(img, tsa + 16LL * b, 16));
        if (b < attrs) block.Set("attr", Bytes(img, attr + b, 1));
        out.Set(HexByte(b), std::move(block).Inline());
    }
    return out;
}

// Builds the folder's files for one scope. The constructor settles which level and stage files the
// folder will hold and where each shared table is first held, and Run writes the files in the
// folder's order, naming tables through those first places.
class TExporter {
public:
    TExporter(const TROMData& rom, const TExportScope& scope, const std::set<std::string>& present)
        : rom_(rom), img_(rom.Image()), tables_(rom), scope_(scope) {
        for (int l = 0; l < rom_.Levels.Count(); ++l) {
            // A place is held when this export writes it or the folder already has its file. The
            // table references below count only held places, so a partial export agrees with the
            // files it leaves in the folder.
            levelHeld_.push_back(LevelInScope(l) || present.count(PlaceFile({l, -1})));
            auto& stages = stageHeld_.emplace_back();
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s) stages.push_back(InScope(l, s) || present.count(PlaceFile({l, s})));
        }
        // FindFirstUsers reads levelHeld_ and stageHeld_, so both must be filled before it runs.
        FindFirstUsers();
    }

    TLevelTextExport Run(const std::string& dataFileName, const std::set<std::string>& present) {
        Put("project.json", Project(dataFileName));
        for (int l = 0; l < rom_.Levels.Count(); ++l) {
            if (!LevelInScope(l)) continue;
            Put(PlaceFile({l, -1}), Level(l));
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (InScope(l, s)) Put(PlaceFile({l, s}), Stage(l, s));
        }
        // The pattern pages are written last because Stage() collects pages_ as each stage file is
        // built. One buffer is reused for every page.
        TPatternBuffer page{};
        for (int p : pages_) {
            img_.ReadPatternPage(p, page.data());
            files_[PageFile(p)] = PatternPagePNG(page.data());
        }
        TLevelTextExport out;
        // Stale is computed before files_ is moved out, because it checks which names are being
        // written.
        out.Stale = Stale(present);
        out.Files = std::move(files_);
        return out;
    }

private:
    bool LevelInScope(int l) const { return scope_.Level < 0 || l == scope_.Level; }
    bool InScope(int l, int s) const { return LevelInScope(l) && (scope_.Stage < 0 || s == scope_.Stage); }
    // The folder holds the place's file once the export is done: written now, or left from before.
    bool Held(int l, int s) const { return stageHeld_[static_cast<size_t>(l)][static_cast<size_t>(s)]; }
    bool LevelHeld(int l) const { return levelHeld_[static_cast<size_t>(l)]; }

    void Put(const std::string& name, const TJson& json) {
        // The JSON text's bytes are stored as they are, so a name written twice keeps only the
        // last text.
        const std::string text = WriteJson(json);
        files_[name] = std::vector<uint8_t>(text.begin(), text.end());
    }

    // The stages of a level whose files the folder holds that take their blocks from the level's table.
    bool LevelBlocksHeld(int l) const {
        for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
            if (Held(l, s) && tables_.UsesLevelBlocks(l, s)) return true;
        return false;
    }

    // The first place, in the folder's order, whose file holds each table: the level's file before its
    // stages', levels in turn. Only the files the folder holds once the export is done take part.
    void FindFirstUsers() {
        // try_emplace keeps the first place found, and places are visited in folder order: a
        // level's file, then its held stages, level by level. A place whose table kind has no key
        // is skipped.
        auto use = [&](TTableKind kind, TPlace place) {
            if (const std::optional<TTableKey> key = tables_.Key(kind, place)) first_.try_emplace({kind, *key}, place);
        };
        auto useBlocks = [&](TPlace place) {
            use(TTableKind::BlockTiles, place);
            use(TTableKind::BlockAttrs, place);
        };
        for (int l = 0; l < rom_.Levels.Count(); ++l) {
            const TLevel& level = rom_.Levels[l];
            if (LevelHeld(l)) {
                use(TTableKind::Rooms, {l, -1});
                // The level file carries the level's block table only when some held stage of the
                // level uses it.
                if (LevelBlocksHeld(l)) useBlocks({l, -1});
                for (int s = 0; s < level.Stages.Count(); ++s) {
                    TSolidityList list;
                    const int page = tables_.State(l, s).BGPage;
                    // A page's solidity is recorded for the first held level with a held stage
                    // showing that page, and only when it reads as Ok. Level() writes or names
                    // tables from this record.
                    if (Held(l, s) && rom_.ReadSolidityOf(page, list) == TSolidityRead::Ok) firstSolidity_.try_emplace(page, l);
                }
            }
            for (int s = 0; s < level.Stages.Count(); ++s) {
                if (!Held(l, s)) continue;
                for (TTableKind kind : {TTableKind::Colours, TTableKind::Enemies, TTableKind::Objects}) use(kind, {l, s});
                if (!tables_.UsesLevelBlocks(l, s)) useBlocks({l, s});
                // Rooms shown by held stages are gathered per room base, so levels sharing a base
                // share one set. The level file writes only those rooms.
                roomsShown_[rom_.RoomBaseOf(level)].insert(tables_.State(l, s).Rooms.begin(), tables_.State(l, s).Rooms.end());
            }
        }
    }

    // The table is written here when this is the first place that holds it; else the place is named.
    void TableOrRef(TJson& out, TTableKind kind, TPlace place, const TJson& table) {
        // Here the place must have a key for the kind and be held, since first_ holds only held
        // places; otherwise at() throws. The reference key is the table's key with "_from"
        // appended.
        const TPlace first = first_.at({kind, *tables_.Key(kind, place)});
        if (first == place)
            out.Set(TableKey(kind), table);
        else
            out.Set(std::string(TableKey(kind)) + "_from", PlaceRef(first));
    }

    // A block table's parts are shared apart: each is written at its first place, and a place that
    // writes neither names the one place that writes both.
    void BlocksOrRef(TJson& out, TPlace place) {
        const TTableKey pair = *tables_.Key(TTableKind::Blocks, place);
        const TTableKey tiles = *tables_.Key(TTableKind::BlockTiles, place), attrs = *tables_.Key(TTableKind::BlockAttrs, place);
        const TPlace tilesAt = first_.at({TTableKind::BlockTiles, tiles}), attrsAt = first_.at({TTableKind::BlockAttrs, attrs});
        // When both parts are first written at the same other place, a single "blocks_from" names
        // it. Otherwise this place writes the parts it holds first and names the place of each
        // other part; a block table whose tiles first appear at the level file and attributes here
        // writes only "attr" fields plus "block_tiles_from".
        if (tilesAt != place && attrsAt != place && tilesAt == attrsAt) {
            out.Set("blocks_from", PlaceRef(tilesAt));
            return;
        }
        const int tileCount = tilesAt == place ? tables_.BlockCount(tiles, TTableKind::BlockTiles) : 0;
        const int attrCount = attrsAt == place ? tables_.BlockCount(attrs, TTableKind::BlockAttrs) : 0;
        out.Set("blocks", BlocksJson(img_, pair.A, pair.B, tileCount, attrCount));
        if (tilesAt != place) out.Set("block_tiles_from", PlaceRef(tilesAt));
        if (attrsAt != place) out.Set("block_attrs_from", PlaceRef(attrsAt));
    }

    TJson Project(const std::string& dataFileName) const {
        TJson p = TJson::Object();
        p.Set("format", TJson::Int(LevelTextFormat));
        TJson r = TJson::Object();
        // The ROM's facts, written as the model reports them: sizes, bank and mapper numbers in
        // decimal, and flags as booleans.
        r.Set("size", TJson::Int(rom_.FileSize()));
        r.Set("prg_banks", TJson::Int(rom_.PRGCount()));
        r.Set("chr_banks", TJson::Int(rom_.CHRCount()));
        r.Set("mapper", TJson::Int(rom_.MapperNumber()));
        r.Set("mapper_name", TJson::String(rom_.MapperName()));
        r.Set("diskdude", TJson::Bool(rom_.HasDiskDudeTag()));
        r.Set("valid", TJson::Bool(rom_.IsValidROM()));
        p.Set("rom", std::move(r));
        p.Set("data_file", TJson::String(dataFileName));
        return p;
    }

    TJson Level(int l) {
        const TLevel& level = rom_.Levels[l];
        TJson out = TJson::Object();
        out.Set("max_tiles", Code(level.MaxTiles));
        const TOffset base = rom_.RoomBaseOf(level);
        // roomsShown_[base] is an empty set when no held stage shows a room of this base, giving
        // an empty rooms object.
        TableOrRef(out, TTableKind::Rooms, {l, -1}, RoomsJson(img_, base, roomsShown_[base], RoomRows));
        if (LevelBlocksHeld(l)) BlocksOrRef(out, {l, -1});

        std::set<int> pages;
        for (int s = 0; s < level.Stages.Count(); ++s)
            if (Held(l, s)) pages.insert(tables_.State(l, s).BGPage);
        TJson solidity = TJson::Object(), solidityFrom = TJson::Object();
        for (int page : pages) {
            TSolidityList list;
            // A page whose solidity does not read as Ok is left out of both objects.
            if (rom_.ReadSolidityOf(page, list) != TSolidityRead::Ok) continue;
            // A page already written by an earlier level's file is named by that level file's
            // reference instead.
            if (const int first = firstSolidity_.at(page); first != l) {
                solidityFrom.Set(HexByte(page), PlaceRef({first, -1}));
                continue;
            }
            TJson entries = TJson::Array();
            for (const auto& e : list) entries.Add(Codes({e->UpToTile, e->TileType}));
            solidity.Set(HexByte(page), std::move(entries).Inline());
        }
        if (!solidity.Members().empty()) out.Set("solidity", std::move(solidity));
        if (!solidityFrom.Members().empty()) out.Set("solidity_from", std::move(solidityFrom));

        // The world map goes with the whole level: a file written for one stage of it leaves it out.
        bool whole = true;
        for (int s = 0; s < level.Stages.Count(); ++s) whole = whole && Held(l, s);
        // The world map is written when the export is not limited to one stage, or when every
        // stage of the level is held.
        if (level.HasWorldMap() && (scope_.Stage < 0 || whole)) out.Set("world", World(level));
        return out;
    }

    // The world map as the ROM holds it; the editor shows it but does not change it.
    TJson World(const TLevel& level) const {
        TJson w = TJson::Object();
        w.Set("width", TJson::Int(level.WorldWidth()));
        w.Set("height", TJson::Int(level.WorldHeight()));
        std::vector<uint8_t> screens;
        std::set<uint8_t> rooms;
        // screens lists width * height room codes in order, and rooms collects the distinct ones,
        // so each shown world room is written once, using WorldRoomRows rows. The world's blocks
        // write tiles and attributes for the same count.
        for (int k = 0; k < level.WorldWidth() * level.WorldHeight(); ++k) {
            screens.push_back(level.GetWorldRoom(k));
            rooms.insert(level.GetWorldRoom(k));
        }
        w.Set("screens", Codes(screens));
        w.Set("palette", Code(level.WorldPaletteNumber()));
        w.Set("pattern_page", Code(level.WorldPatternPage()));
        w.Set("rooms", RoomsJson(img_, level.WorldBase(), rooms, WorldRoomRows));
        const int blocks = WorldBlockCount(img_, level);
        w.Set("blocks", BlocksJson(img_, level.WorldTSA(), level.WorldAttr(), blocks, blocks));
        return w;
    }

    TJson Stage(int l, int s) {
        const TSideScrLevel& st = rom_.Levels[l].Stages[s];
        const TPlace place{l, s};
        TJson out = TJson::Object();
        out.Set("width", TJson::Int(st.Width()));
        out.Set("height", TJson::Int(st.Height()));
        out.Set("rooms", Codes(tables_.State(l, s).Rooms));
        out.Set("bg_page", Code(st.GetBGPatternTable()));
        out.Set("spr_page", Code(st.GetSprPatternTable()));
        out.Set("palette", Code(st.GetPaletteIndex()));
        out.Set("sprite_changes", Codes({st.GetSpriteChange(0), st.GetSpriteChange(1), st.GetSpriteChange(2), st.GetSpriteChange(3)}));
        if (const auto record = tables_.Key(TTableKind::Colours, place)) {
            TJson subs = TJson::Array();
            for (int sub = 0; sub < 4; ++sub)
                subs.Add(Codes({0x0F, img_.ReadByte(record->A + 3 * sub), img_.ReadByte(record->A + 3 * sub + 1), img_.ReadByte(record->A + 3 * sub + 2)}));
            TJson colours = TJson::Object();
            colours.Set(HexByte(st.GetPaletteIndex()), std::move(subs));
            TableOrRef(out, TTableKind::Colours, place, std::move(colours).Inline());
        }
        // A stage with no enemy list loaded writes no "enemies" key, and the same holds for
        // objects.
        if (st.Enemies) {
            TJson list = TJson::Array();
            for (const auto& e : *st.Enemies) list.Add(EnemyJson(*e));
            TableOrRef(out, TTableKind::Enemies, place, list);
        }
        if (st.SpecObjs) {
            TJson list = TJson::Array();
            for (const auto& o : *st.SpecObjs) list.Add(ObjectJson(*o));
            TableOrRef(out, TTableKind::Objects, place, list);
        }
        // Only stages with their own block table write blocks here; the rest take the level's
        // table, which Level() writes.
        if (tables_.Key(TTableKind::Blocks, place) && !tables_.UsesLevelBlocks(l, s)) BlocksOrRef(out, place);
        // Only pattern pages that exist in the image are queued for PNGs.
        if (img_.PatternPageExists(st.GetBGPatternTable())) pages_.insert(st.GetBGPatternTable());
        return out;
    }

    // Positions are decimal and flags a hex code, on one line per enemy.
    static TJson EnemyJson(const TEnemy& e) {
        TJson j = TJson::Object();
        j.Set("screen", TJson::Int(e.Screen));
        j.Set("x", TJson::Int(e.X()));
        j.Set("y", TJson::Int(e.Y()));
        j.Set("flags", Code(e.Flags));
        return std::move(j).Inline();
    }

    // The four extra bytes form one run string, and each object takes one line.
    static TJson ObjectJson(const TSpecObj& o) {
        TJson j = TJson::Object();
        j.Set("screen", TJson::Int(o.Screen));
        j.Set("kind", Code(o.Kind));
        j.Set("x", TJson::Int(o.X()));
        j.Set("y", TJson::Int(o.Y()));
        j.Set("extra", Codes({o.Extra[0], o.Extra[1], o.Extra[2], o.Extra[3]}));
        return std::move(j).Inline();
    }

    // The folder's files of level-folder names that the export neither writes nor leaves to the files
    // of other levels and stages: of an export of everything, all that it does not write; of one level
    // or stage, the files of that level it does not write, and pages that no stage held shows.
    std::vector<std::string> Stale(const std::set<std::string>& present) const {
        // Pages shown by every held stage, not only those written now, so a partial export keeps
        // pages still used by files it leaves in the folder.
        std::set<int> pagesHeld;
        for (int l = 0; l < rom_.Levels.Count(); ++l)
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (Held(l, s)) pagesHeld.insert(tables_.State(l, s).BGPage);
        std::vector<std::string> out;
        for (const std::string& name : present) {
            const std::optional<TFolderName> parsed = ParseFolderName(name);
            // Names that do not parse as folder names, and files being written now, are never
            // stale.
            if (!parsed || files_.count(name)) continue;
            // A full export marks everything else stale. A page is stale when no held stage shows
            // it or the image lacks it. A level or stage file of the exported level is stale only
            // when the whole level is exported. Folder names number levels from 1, hence the - 1.
            bool stale = scope_.Level < 0;
            if (parsed->Kind == TFolderName::TKind::Page)
                stale = stale || !pagesHeld.count(parsed->Page) || !img_.PatternPageExists(parsed->Page);
            else if (parsed->Kind != TFolderName::TKind::Project && parsed->Level - 1 == scope_.Level && scope_.Stage < 0)
                stale = true;
            if (stale) out.push_back(name);
        }
        return out;
    }

    const TROMData& rom_;
    const TiNESImage& img_;
    TLevelTables tables_;
    TExportScope scope_;
    std::vector<bool> levelHeld_;
    std::vector<std::vector<bool>> stageHeld_;
    TLevelTextFiles files_;
    // The first held place for each table, keyed by kind and the table's key.
    std::map<std::pair<TTableKind, TTableKey>, TPlace> first_;
    std::map<int, int> firstSolidity_;  // page to level
    // Rooms shown by held stages, keyed by a level's room base.
    std::map<TOffset, std::set<uint8_t>> roomsShown_;
    // Background pages of the stage files written now, each becoming a PNG in Run.
    std::set<int> pages_;
};

}  // namespace

TLevelTextExport ExportLevelTextInto(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName,
                                     const std::set<std::string>& present) {
    // A stage below zero with a level given means every stage of that level. Only a stage named
    // without its level is refused.
    if (scope.Level < 0 && scope.Stage >= 0) throw EditorError("a stage to export is named without its level");
    // Error messages number levels and stages from 1, while the scope numbers them from 0.
    if (scope.Level >= rom.Levels.Count())
        throw EditorError("there is no level " + std::to_string(scope.Level + 1) + ": the data file gives " +
                          std::to_string(rom.Levels.Count()) + " levels");
    if (scope.Level >= 0 && scope.Stage >= rom.Levels[scope.Level].Stages.Count())
        throw EditorError("level " + std::to_string(scope.Level + 1) + " has no stage " + std::to_string(scope.Stage + 1) + ": it has " +
                          std::to_string(rom.Levels[scope.Level].Stages.Count()));
    return TExporter(rom, scope, present).Run(dataFileName, present);
}

TLevelTextFiles ExportLevelText(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName) {
    // With nothing present, the held places are exactly the ones written, so every table appears
    // at its first written place.
    return ExportLevelTextInto(rom, scope, dataFileName, {}).Files;
}
