// The folder written from the model: one file per level and stage in a fixed order and layout.

#include <set>

#include "levels/chr_png.h"
#include "levels/level_text.h"
#include "levels/level_text_format.h"
#include "levels/level_text_tables.h"
#include "model/classes_romdata.h"

namespace {

TJson Bytes(const TiNESImage& img, TOffset at, int count) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i) bytes.push_back(img.ReadByte(at + i));
    return TJson::String(HexText(bytes));
}

TJson Numbers(const std::vector<int>& values) {
    TJson list = TJson::Array();
    for (int v : values) list.Add(TJson::Int(v));
    return std::move(list).Inline();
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

// One block a line: its 16 tile numbers row by row, and its attribute byte.
TJson BlocksJson(const TiNESImage& img, TOffset tsa, TOffset attr, int count) {
    TJson out = TJson::Object();
    for (int b = 0; b < count; ++b) {
        TJson block = TJson::Object();
        block.Set("tiles", Bytes(img, tsa + 16LL * b, 16));
        block.Set("attr", Bytes(img, attr + b, 1));
        out.Set(HexByte(b), std::move(block).Inline());
    }
    return out;
}

class TExporter {
public:
    TExporter(const TROMData& rom, const TExportScope& scope) : rom_(rom), img_(rom.Image()), tables_(rom), scope_(scope) {}

    TLevelTextFiles Run(const std::string& dataFileName) {
        Put("project.json", Project(dataFileName));
        for (int l = 0; l < rom_.Levels.Count(); ++l)
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (InScope(l, s)) roomsShown_[rom_.RoomBaseOf(rom_.Levels[l])].insert(tables_.State(l, s).Rooms.begin(), tables_.State(l, s).Rooms.end());
        for (int l = 0; l < rom_.Levels.Count(); ++l) {
            if (scope_.Level >= 0 && l != scope_.Level) continue;
            Put(PlaceFile({l, -1}), Level(l));
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
                if (InScope(l, s)) Put(PlaceFile({l, s}), Stage(l, s));
        }
        TPatternBuffer page{};
        for (int p : pages_) {
            img_.ReadPatternPage(p, page.data());
            files_[PageFile(p)] = PatternPagePNG(page.data());
        }
        return std::move(files_);
    }

private:
    bool InScope(int l, int s) const { return (scope_.Level < 0 || l == scope_.Level) && (scope_.Stage < 0 || s == scope_.Stage); }
    void Put(const std::string& name, const TJson& json) {
        const std::string text = WriteJson(json);
        files_[name] = std::vector<uint8_t>(text.begin(), text.end());
    }

    // The table is written here when this is the first place that uses it; else the place is named.
    void TableOrRef(TJson& out, TTableKind kind, TPlace place, const TJson& table) {
        const std::optional<TTableKey> key = tables_.Key(kind, place);
        auto [it, fresh] = first_.try_emplace({kind, *key}, place);
        if (fresh)
            out.Set(TableKey(kind), table);
        else
            out.Set(std::string(TableKey(kind)) + "_from", PlaceRef(it->second));
    }

    TJson Project(const std::string& dataFileName) const {
        TJson p = TJson::Object();
        p.Set("format", TJson::Int(LevelTextFormat));
        TJson r = TJson::Object();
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
        out.Set("max_tiles", TJson::Int(level.MaxTiles));
        const TOffset base = rom_.RoomBaseOf(level);
        TableOrRef(out, TTableKind::Rooms, {l, -1}, RoomsJson(img_, base, roomsShown_[base], RoomRows));

        bool levelBlocksUsed = false;
        std::set<int> pages;
        for (int s = 0; s < level.Stages.Count(); ++s) {
            if (!InScope(l, s)) continue;
            levelBlocksUsed = levelBlocksUsed || tables_.UsesLevelBlocks(l, s);
            pages.insert(tables_.State(l, s).BGPage);
        }
        if (levelBlocksUsed) {
            const TTableKey key = *tables_.Key(TTableKind::Blocks, {l, -1});
            TableOrRef(out, TTableKind::Blocks, {l, -1}, BlocksJson(img_, key.A, key.B, tables_.BlockCount(key)));
        }

        TJson solidity = TJson::Object(), solidityFrom = TJson::Object();
        for (int page : pages) {
            TSolidityList list;
            if (rom_.ReadSolidityOf(page, list) != TSolidityRead::Ok) continue;
            auto [it, fresh] = firstSolidity_.try_emplace(page, TPlace{l, -1});
            if (!fresh) {
                solidityFrom.Set(HexByte(page), PlaceRef(it->second));
                continue;
            }
            TJson entries = TJson::Array();
            for (const auto& e : list) entries.Add(TJson::String(HexText({e->UpToTile, e->TileType})));
            solidity.Set(HexByte(page), std::move(entries).Inline());
        }
        if (!solidity.Members().empty()) out.Set("solidity", std::move(solidity));
        if (!solidityFrom.Members().empty()) out.Set("solidity_from", std::move(solidityFrom));

        if (level.HasWorldMap() && scope_.Stage < 0) out.Set("world", World(level));
        return out;
    }

    // The world map as the ROM holds it; the editor shows it but does not change it.
    TJson World(const TLevel& level) const {
        TJson w = TJson::Object();
        w.Set("width", TJson::Int(level.WorldWidth()));
        w.Set("height", TJson::Int(level.WorldHeight()));
        std::vector<int> screens;
        std::set<uint8_t> rooms;
        for (int k = 0; k < level.WorldWidth() * level.WorldHeight(); ++k) {
            screens.push_back(level.GetWorldRoom(k));
            rooms.insert(level.GetWorldRoom(k));
        }
        w.Set("screens", Numbers(screens));
        w.Set("palette", TJson::Int(level.WorldPaletteNumber()));
        w.Set("pattern_page", TJson::Int(level.WorldPatternPage()));
        w.Set("rooms", RoomsJson(img_, level.WorldBase(), rooms, WorldRoomRows));
        w.Set("blocks", BlocksJson(img_, level.WorldTSA(), level.WorldAttr(), WorldBlockCount(img_, level)));
        return w;
    }

    TJson Stage(int l, int s) {
        const TSideScrLevel& st = rom_.Levels[l].Stages[s];
        const TPlace place{l, s};
        TJson out = TJson::Object();
        out.Set("width", TJson::Int(st.Width()));
        out.Set("height", TJson::Int(st.Height()));
        out.Set("rooms", Numbers(std::vector<int>(tables_.State(l, s).Rooms.begin(), tables_.State(l, s).Rooms.end())));
        out.Set("bg_page", TJson::Int(st.GetBGPatternTable()));
        out.Set("spr_page", TJson::Int(st.GetSprPatternTable()));
        out.Set("palette", TJson::Int(st.GetPaletteIndex()));
        out.Set("sprite_changes", Numbers({st.GetSpriteChange(0), st.GetSpriteChange(1), st.GetSpriteChange(2), st.GetSpriteChange(3)}));
        if (const auto record = tables_.Key(TTableKind::Colours, place)) {
            TJson subs = TJson::Array();
            for (int sub = 0; sub < 4; ++sub)
                subs.Add(TJson::String(HexText({0x0F, img_.ReadByte(record->A + 3 * sub), img_.ReadByte(record->A + 3 * sub + 1),
                                                img_.ReadByte(record->A + 3 * sub + 2)})));
            TJson colours = TJson::Object();
            colours.Set(HexByte(st.GetPaletteIndex()), std::move(subs));
            TableOrRef(out, TTableKind::Colours, place, std::move(colours).Inline());
        }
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
        if (const auto key = tables_.Key(TTableKind::Blocks, place); key && !tables_.UsesLevelBlocks(l, s))
            TableOrRef(out, TTableKind::Blocks, place, BlocksJson(img_, key->A, key->B, tables_.BlockCount(*key)));
        if (img_.PatternPageExists(st.GetBGPatternTable())) pages_.insert(st.GetBGPatternTable());
        return out;
    }

    static TJson EnemyJson(const TEnemy& e) {
        TJson j = TJson::Object();
        j.Set("screen", TJson::Int(e.Screen));
        j.Set("x", TJson::Int(e.X()));
        j.Set("y", TJson::Int(e.Y()));
        j.Set("flags", TJson::Int(e.Flags));
        return std::move(j).Inline();
    }

    static TJson ObjectJson(const TSpecObj& o) {
        TJson j = TJson::Object();
        j.Set("screen", TJson::Int(o.Screen));
        j.Set("kind", TJson::Int(o.Kind));
        j.Set("x", TJson::Int(o.X()));
        j.Set("y", TJson::Int(o.Y()));
        j.Set("extra", Numbers({o.Extra[0], o.Extra[1], o.Extra[2], o.Extra[3]}));
        return std::move(j).Inline();
    }

    const TROMData& rom_;
    const TiNESImage& img_;
    TLevelTables tables_;
    TExportScope scope_;
    TLevelTextFiles files_;
    std::map<std::pair<TTableKind, TTableKey>, TPlace> first_;
    std::map<int, TPlace> firstSolidity_;
    std::map<TOffset, std::set<uint8_t>> roomsShown_;
    std::set<int> pages_;
};

}  // namespace

TLevelTextFiles ExportLevelText(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName) {
    if (scope.Level < 0 && scope.Stage >= 0) throw EditorError("a stage to export is named without its level");
    if (scope.Level >= rom.Levels.Count())
        throw EditorError("there is no level " + std::to_string(scope.Level + 1) + ": the data file gives " +
                          std::to_string(rom.Levels.Count()) + " levels");
    if (scope.Level >= 0 && scope.Stage >= rom.Levels[scope.Level].Stages.Count())
        throw EditorError("level " + std::to_string(scope.Level + 1) + " has no stage " + std::to_string(scope.Stage + 1) + ": it has " +
                          std::to_string(rom.Levels[scope.Level].Stages.Count()));
    return TExporter(rom, scope).Run(dataFileName);
}
