/*
 * Builds one account of which ROM tables each level and stage uses, and how many blocks each block
 * table reaches. The constructor copies each stage's palette, background page and per-screen rooms
 * into states that the import may overwrite. It then counts blocks for the Blocks, BlockTiles and
 * BlockAttrs kinds once, from the ROM's rooms and those first states. Key maps a kind and place to
 * a table identity, taken from ROM offsets or from the address of the model's list, and the
 * counting, picker and painting queries compare stages through it. Key, PickerCount and
 * StagesShowing read the states as they stand when called, while BlockCount keeps the counts made
 * at construction.
 */
#include "levels/level_text_tables.h"

#include <algorithm>

#include "model/classes_romdata.h"

// Levels and stages are stored from 0 but named from 1: {1, -1} gives "level-2/level.json" and {1,
// 0} gives "level-2/stage-1.json".
std::string PlaceFile(TPlace place) {
    const std::string level = "level-" + std::to_string(place.Level + 1) + "/";
    return place.Stage < 0 ? level + "level.json" : level + "stage-" + std::to_string(place.Stage + 1) + ".json";
}

// Stage -1 marks level.json, so the stage member is left out rather than written as 0.
TJson PlaceRef(TPlace place) {
    TJson ref = TJson::Object();
    ref.Set("level", TJson::Int(place.Level + 1));
    if (place.Stage >= 0) ref.Set("stage", TJson::Int(place.Stage + 1));
    return std::move(ref).Inline();
}

const char* TableKey(TTableKind kind) {
    switch (kind) {
    case TTableKind::Blocks: return "blocks";
    case TTableKind::Rooms: return "rooms";
    case TTableKind::Colours: return "colours";
    case TTableKind::Enemies: return "enemies";
    case TTableKind::Objects: return "objects";
    case TTableKind::BlockTiles: return "block_tiles";
    case TTableKind::BlockAttrs: return "block_attrs";
    }
    // Reached only for a value outside the enumeration, and callers then get an empty name.
    return "";
}

int PickerReach(const TROMData& rom, int level, int stage) {
    const TLevel& l = rom.Levels[level];
    // A stage MaxTiles of 0 means it has none of its own, so the level's is used: stage 0 and
    // level 12 give 12, and callers add 1 for 13 blocks. The floor of 5 keeps indices 0 to 5, the
    // six blocks a picker shows.
    const int maxTiles = l.Stages[stage].MaxTiles ? l.Stages[stage].MaxTiles : l.MaxTiles;
    return std::max(maxTiles, 5);
}

TLevelTables::TLevelTables(const TROMData& rom) : rom_(rom) {
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        auto& states = states_.emplace_back();
        for (const auto& stage : rom.Levels[l].Stages) {
            TStageState& st = states.emplace_back();
            st.Palette = stage->GetPaletteIndex();
            st.BGPage = stage->GetBGPatternTable();
            for (int k = 0; k < stage->ScreenCount(); ++k) st.Rooms.push_back(stage->GetRoom(k));
        }
    }
    const TiNESImage& img = rom.Image();
    // The highest of a room's 48 block bytes, read at base + 48 × room from the image, so it sees
    // the ROM and not the folder.
    const auto highest = [&](TOffset base, uint8_t room) {
        int most = 0;
        for (int i = 0; i < 48; ++i) most = std::max<int>(most, img.ReadByte(base + 48LL * room + i));
        return most;
    };
    // Only these three kinds are counted, and BlockCount looks its kind up with at(), so it is for
    // these kinds alone.
    for (TTableKind kind : {TTableKind::Blocks, TTableKind::BlockTiles, TTableKind::BlockAttrs}) blockCounts_[kind] = BlockCounts(highest, kind);
}

std::map<TTableKey, int> TLevelTables::BlockCounts(const std::function<int(TOffset base, uint8_t room)>& highestBlock, TTableKind kind) const {
    // The highest block of each room, found once however many screens show it.
    std::map<std::pair<TOffset, uint8_t>, int> highest;
    std::map<TTableKey, int> counts;
    for (int l = 0; l < rom_.Levels.Count(); ++l) {
        const TOffset base = rom_.RoomBaseOf(rom_.Levels[l]);
        for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s) {
            const std::optional<TTableKey> key = Key(kind, {l, s});
            if (!key) continue;
            // Every stage reaches at least its picker's blocks, even when its rooms use fewer.
            int count = PickerReach(rom_, l, s) + 1;
            // The set visits each room once per stage however many screens repeat it, and the memo
            // is keyed by room base as well, since levels that share room data share rooms.
            for (uint8_t room : std::set<uint8_t>(State(l, s).Rooms.begin(), State(l, s).Rooms.end())) {
                auto [it, fresh] = highest.try_emplace({base, room}, 0);
                if (fresh) it->second = highestBlock(base, room);
                // A room whose highest block is 31 needs 32 blocks: with reach 5 the stage counts
                // max(6, 32) = 32.
                count = std::max(count, it->second + 1);
            }
            int& known = counts[*key];
            // A table that several stages share keeps the largest of their counts, capped at 256.
            known = std::min(256, std::max(known, count));
        }
    }
    return counts;
}

bool TLevelTables::UsesLevelBlocks(int level, int stage) const {
    const TLevel& l = rom_.Levels[level];
    const TSideScrLevel& s = l.Stages[stage];
    // Pointers of 0 or below mean the stage has no table of its own; the level source must give
    // both parts, and neither of them per stage.
    return s.TSAPointer <= 0 && s.AttributePointer <= 0 && l.Source.TSA >= 0 && !l.Source.TSAPerStage && l.Source.Attr >= 0 &&
           !l.Source.AttrPerStage;
}

std::optional<TTableKey> TLevelTables::Key(TTableKind kind, TPlace place) const {
    const TLevel& level = rom_.Levels[place.Level];
    if (kind == TTableKind::BlockTiles || kind == TTableKind::BlockAttrs) {
        const std::optional<TTableKey> pair = Key(TTableKind::Blocks, place);
        if (!pair) return std::nullopt;
        // A part's key is one offset of the whole block table, A for tiles and B for attributes,
        // with B set to 0 so that stages sharing only that part compare equal.
        return TTableKey{kind == TTableKind::BlockTiles ? pair->A : pair->B, 0};
    }
    if (place.Stage < 0) {
        // level.json holds the level's room data, keyed by its base so that levels sharing it
        // share one table; its block table is that of the first stage taking the level's blocks.
        if (kind == TTableKind::Rooms) return TTableKey{rom_.RoomBaseOf(level), 0};
        if (kind != TTableKind::Blocks) return std::nullopt;
        for (int s = 0; s < level.Stages.Count(); ++s)
            if (UsesLevelBlocks(place.Level, s)) return Key(kind, {place.Level, s});
        return std::nullopt;
    }
    const TSideScrLevel& stage = level.Stages[place.Stage];
    switch (kind) {
    case TTableKind::Blocks:
        // Without both a tile source and an attribute source the stage has no block table.
        if (!TROMData::HasTSASource(level, stage) || !TROMData::HasAttrSource(level, stage)) return std::nullopt;
        return TTableKey{rom_.TSAOf(level, place.Stage), rom_.AttrOf(level, place.Stage)};
    case TTableKind::Colours: {
        // Uses the state's palette, so a palette number the folder sets moves the stage to another
        // colours record; a record without 12 bytes in the image counts as none.
        const TOffset record = rom_.PaletteRecord(State(place.Level, place.Stage).Palette);
        if (!rom_.Image().InRange(record, 12)) return std::nullopt;
        return TTableKey{record, 0};
    }
    case TTableKind::Enemies:
        if (!stage.Enemies) return std::nullopt;
        // Enemy and object lists are told apart by the address of the model's list, so stages that
        // share a list share a key.
        return TTableKey{reinterpret_cast<intptr_t>(stage.Enemies.get()), 0};
    case TTableKind::Objects:
        if (!stage.SpecObjs) return std::nullopt;
        return TTableKey{reinterpret_cast<intptr_t>(stage.SpecObjs.get()), 0};
    // Rooms belong to level.json and the parts come from the Blocks case above, so a stage gets
    // none of these here.
    case TTableKind::Rooms:
    case TTableKind::BlockTiles:
    case TTableKind::BlockAttrs: return std::nullopt;
    }
    return std::nullopt;
}

int TLevelTables::BlockCount(const TTableKey& blocks, TTableKind kind) const {
    const auto& counts = blockCounts_.at(kind);
    auto it = counts.find(blocks);
    // A table that no stage used when the account was built has 0 blocks.
    return it == counts.end() ? 0 : it->second;
}

int TLevelTables::PickerCount(const TTableKey& blocks, TTableKind kind) const {
    int most = 0;
    for (int l = 0; l < rom_.Levels.Count(); ++l)
        for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s)
            if (Key(kind, {l, s}) == blocks) most = std::max(most, PickerReach(rom_, l, s) + 1);
    return most;
}

std::vector<TPlace> TLevelTables::StagesShowing(int level, uint8_t room) const {
    std::vector<TPlace> out;
    const TOffset base = rom_.RoomBaseOf(rom_.Levels[level]);
    for (int l = 0; l < rom_.Levels.Count(); ++l) {
        // Levels with the same room base share room numbers, so a room shown in any of them
        // counts.
        if (rom_.RoomBaseOf(rom_.Levels[l]) != base) continue;
        for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s) {
            const auto& rooms = State(l, s).Rooms;
            if (std::find(rooms.begin(), rooms.end(), room) != rooms.end()) out.push_back({l, s});
        }
    }
    return out;
}

int TLevelTables::PaintableBlocks(int level, uint8_t room) const {
    int most = 0;
    for (const TPlace& p : StagesShowing(level, room)) {
        const std::optional<TTableKey> key = Key(TTableKind::Blocks, p);
        // A stage without a block table still lets its picker's reach be painted; when no stage
        // shows the room the result is 0.
        most = std::max(most, key ? BlockCount(*key) : PickerReach(rom_, p.Level, p.Stage) + 1);
    }
    return most;
}
