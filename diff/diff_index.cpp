// Which tables two models have and which places use each: walked stage by stage in the order of the
// levels, so that a table's first user comes first and its changes are placed there.

#include <algorithm>
#include <map>
#include <set>

#include "diff/diff_tables.h"
#include "levels/level_text_format.h"
#include "levels/level_text_tables.h"

namespace diff_detail {
namespace {

// The address of the loaded list serves as its identity: stages sharing one list object share one
// table, and a missing list gives 0.
int64_t ListId(const void* list) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(list)); }

// Where a level's per-stage table (of the pointer key) begins in a model, or -1 when the level has no such key.
TOffset StageTable(const TROMData& rom, const TLevel& level, const char* key, int cpuBase) {
    // A negative property offset means the level has no such key.
    const TOffset slot = level.PropertyOffset(key);
    return slot < 0 ? -1 : rom.Image().ReadPointer(slot, 0, cpuBase);
}

// Walks OLD and NEW together, indexed by OLD's levels and stages, which CheckComparable requires
// NEW to match. tables_ keeps tables in order of first registration, where_ maps an id to its
// position, and slotOwner_ makes each pointer slot belong to the first place that reaches it.
class TIndex {
public:
    TIndex(const TROMData& a, const TROMData& b) : a_(a), b_(b), tablesA_(a), tablesB_(b) {}

    std::vector<TTableUse> Run() {
        for (int l = 0; l < a_.Levels.Count(); ++l) {
            // Resolved before the stages, so that Stage can find stage s's entry at the table's
            // start plus 2*s in each model.
            levelTables_ = {StageTable(a_, a_.Levels[l], "LevelScrollDataPointer", 0xC000),
                            StageTable(b_, b_.Levels[l], "LevelScrollDataPointer", 0xC000),
                            StageTable(a_, a_.Levels[l], "LevelSpriteChangePointer", 0x8000),
                            StageTable(b_, b_.Levels[l], "LevelSpriteChangePointer", 0x8000)};
            // Stages come before the world map and the level pointers, so a table both use is
            // placed at the stage. Rom comes last, so it only adds tables that nothing used.
            for (int s = 0; s < a_.Levels[l].Stages.Count(); ++s) Stage(l, s);
            if (a_.Levels[l].HasWorldMap() && b_.Levels[l].HasWorldMap()) World(l);
            LevelPointers(l);
        }
        Rom();
        return std::move(tables_);
    }

private:
    // The table, registered at its first use; one use per place.
    TTableUse& Use(TTableId id, TDiffPlace place, int level, int stage, std::vector<int> screens = {}) {
        // The first user fixes the table's Level and Stage. A repeat call from the same place adds
        // no user and keeps the first call's screens.
        TTableUse& t = Own(id);
        if (t.Users.empty()) {
            t.Level = level;
            t.Stage = stage;
        }
        if (t.Users.empty() || t.Users.back().Place != place) t.Users.push_back({place, std::move(screens)});
        return t;
    }
    TTableUse& Own(TTableId id) {
        // An id seen for the first time gets an empty entry with level and stage -1 and a count of
        // 0. A known id returns its existing entry.
        auto [it, fresh] = where_.try_emplace(id, tables_.size());
        if (fresh) tables_.push_back(TTableUse{id, {}, -1, -1, 0, {}});
        return tables_[it->second];
    }

    // The rooms screens show, in the order of their first screen, with NEW's screens (OLD's for a room
    // that NEW no longer shows).
    template <typename RoomA, typename RoomB>
    static std::vector<std::pair<int, std::vector<int>>> RoomsShown(int screensA, int screensB, RoomA roomA, RoomB roomB) {
        // Worked case: OLD shows rooms [5,2,5] and NEW shows [5,7]. NEW's side is read first at
        // each screen, so the order is 5, 7, 2. The output is (5,[0]) from NEW, (7,[1]), and
        // (2,[1]) from OLD, because NEW no longer shows room 2.
        std::map<int, std::pair<std::vector<int>, std::vector<int>>> screens;
        std::vector<int> order;
        for (int k = 0; k < std::max(screensA, screensB); ++k)
            for (int side = 0; side < 2; ++side) {
                const bool inB = side == 0;
                if (k >= (inB ? screensB : screensA)) continue;
                const int room = inB ? roomB(k) : roomA(k);
                auto [it, fresh] = screens.try_emplace(room);
                if (fresh) order.push_back(room);
                auto& list = inB ? it->second.second : it->second.first;
                if (list.empty() || list.back() != k) list.push_back(k);
            }
        std::vector<std::pair<int, std::vector<int>>> out;
        for (int room : order) {
            auto& [inA, inB] = screens[room];
            out.emplace_back(room, inB.empty() ? inA : inB);
        }
        return out;
    }

    void Stage(int l, int s) {
        const TLevel& la = a_.Levels[l];
        const TLevel& lb = b_.Levels[l];
        const TSideScrLevel& sa = la.Stages[s];
        const TSideScrLevel& sb = lb.Stages[s];
        const TDiffPlace place{l, s, false};

        Use({TTable::Screens, sa.ScrollData, sb.ScrollData}, place, l, s);
        // Rooms are identified by room base and room number, so stages with one base share each
        // room's table and each adds its own screens.
        const TOffset baseA = a_.RoomBaseOf(la), baseB = b_.RoomBaseOf(lb);
        for (auto& [room, screens] : RoomsShown(
                 sa.ScreenCount(), sb.ScreenCount(), [&](int k) { return sa.GetRoom(k); }, [&](int k) { return sb.GetRoom(k); }))
            Use({TTable::Room, baseA, baseB, room}, place, l, s, std::move(screens));

        // The test uses OLD's level and stage only.
        if (TROMData::HasTSASource(la, sa) && TROMData::HasAttrSource(la, sa)) {
            const TOffset tsaA = a_.TSAOf(la, s), attrA = a_.AttrOf(la, s), tsaB = b_.TSAOf(lb, s), attrB = b_.AttrOf(lb, s);
            TTableUse& t = Use({TTable::Blocks, tsaA, attrA, tsaB, attrB}, place, l, s);
            // The count grows to the largest block count either model or any earlier user gives.
            t.Count = std::max({t.Count, tablesA_.BlockCount({tsaA, attrA}), tablesB_.BlockCount({tsaB, attrB})});
        }

        // Pages: the background, the sprites and the sprite changes (a dam stage's four bytes are no pages).
        std::set<int> pages{sa.GetBGPatternTable(), sb.GetBGPatternTable(), sa.GetSprPatternTable(), sb.GetSprPatternTable()};
        std::set<int> spritePages{sa.GetSprPatternTable(), sb.GetSprPatternTable()};
        if (!sa.IsDamStage)
            for (int k = 0; k < 4; ++k) {
                for (int p : {sa.GetSpriteChange(k), sb.GetSpriteChange(k)}) {
                    pages.insert(p);
                    spritePages.insert(p);
                }
            }
        // The set registers a page used for both background and sprites only once per place.
        for (int p : pages) Use({TTable::Page, p}, place, l, s);
        for (int n : std::set<int>{sa.GetPaletteIndex(), sb.GetPaletteIndex()}) Use({TTable::Palette, n}, place, l, s);
        for (int p : std::set<int>{sa.GetBGPatternTable(), sb.GetBGPatternTable()})
            if (p >= 13) Use({TTable::Solidity, p}, place, l, s);
        // If only one side has a list, the other side's id is 0.
        if (sa.Enemies || sb.Enemies) Use({TTable::Enemies, ListId(sa.Enemies.get()), ListId(sb.Enemies.get())}, place, l, s);
        if (sa.SpecObjs || sb.SpecObjs) Use({TTable::Objects, ListId(sa.SpecObjs.get()), ListId(sb.SpecObjs.get())}, place, l, s);
        Use({TTable::Settings, sa.PatTableEntry, sb.PatTableEntry, sa.PaletteEntry, sb.PaletteEntry}, place, l, s);
        Use({TTable::SpriteChanges, sa.SpriteChangeData, sb.SpriteChangeData}, place, l, s);
        // Enemy sets are registered per sprite page, including the pages the sprite changes switch
        // to.
        for (int q : spritePages) Use({TTable::EnemyTypes, q}, place, l, s);

        std::vector<TSlot> slots;
        auto slot = [&](TSlot slot) {
            // A slot is taken only when both offsets exist and no earlier place owns the pair. For
            // example, ScrollA set but ScrollB -1 yields no slot.
            if (slot.Before >= 0 && slot.After >= 0 && slotOwner_.insert({slot.Before, slot.After}).second) slots.push_back(slot);
        };
        const TLevelTablesAt& at = levelTables_;
        // Stage 3's entry lies at ScrollA + 6 in OLD and ScrollB + 6 in NEW.
        if (at.ScrollA >= 0) slot({"to the scroll data", at.ScrollA + 2LL * s, at.ScrollB + 2LL * s});
        if (at.SpritesA >= 0) slot({"to the sprite changes", at.SpritesA + 2LL * s, at.SpritesB + 2LL * s});
        slot({"to the special objects", sa.SpecObjPointer, sb.SpecObjPointer});
        // Only OLD's pointer is tested for being present.
        if (sa.TSAPointer > 0) slot({"TSA", sa.TSAPointer, sb.TSAPointer, s});
        if (sa.AttributePointer > 0) slot({"Attribute", sa.AttributePointer, sb.AttributePointer, s});
        if (la.Source.TSAPerStage) slot({"Level5TSAStart", la.Source.TSA + 2LL * s, lb.Source.TSA + 2LL * s, s, true});
        if (la.Source.AttrPerStage) slot({"Level5AttributeStart", la.Source.Attr + 2LL * s, lb.Source.Attr + 2LL * s, s, true});
        // A stage's pointer table is registered only when it owns at least one slot.
        if (!slots.empty()) Use({TTable::Pointers, l, s}, place, l, s).Slots = std::move(slots);
    }

    void World(int l) {
        const TLevel& la = a_.Levels[l];
        const TLevel& lb = b_.Levels[l];
        const TDiffPlace place{l, -1, true};
        // The world map's place has Stage -1 and World set, which ranks it after the level's
        // stages.
        Use({TTable::WorldScreens, la.WorldScrollData, lb.WorldScrollData}, place, l, -1);
        const TOffset baseA = la.WorldBase(), baseB = lb.WorldBase();
        // Each model's world map shows width times height screens, so the two sides may show
        // different counts.
        for (auto& [room, screens] : RoomsShown(
                 la.WorldWidth() * la.WorldHeight(), lb.WorldWidth() * lb.WorldHeight(), [&](int k) { return la.GetWorldRoom(k); },
                 [&](int k) { return lb.GetWorldRoom(k); }))
            Use({TTable::WorldRoom, baseA, baseB, room}, place, l, -1, std::move(screens));
        TTableUse& blocks = Use({TTable::WorldBlocks, la.WorldTSA(), la.WorldAttr(), lb.WorldTSA(), lb.WorldAttr()}, place, l, -1);
        // As with the stages' blocks, the count is the largest that either model or any earlier
        // user gives.
        blocks.Count = std::max({blocks.Count, WorldBlockCount(a_.Image(), la), WorldBlockCount(b_.Image(), lb)});
        for (int p : std::set<int>{la.WorldPatternPage(), lb.WorldPatternPage()}) Use({TTable::Page, p}, place, l, -1);
        for (int n : std::set<int>{la.WorldPaletteNumber(), lb.WorldPaletteNumber()}) Use({TTable::Palette, n}, place, l, -1);
        Use({TTable::WorldSettings, la.Source.WorldPalette, la.Source.WorldPatternTable}, place, l, -1);
    }

    // The level's own pointer keys; the world map's palette and page bytes are its settings, and the
    // per-stage tables' entries are with their stages.
    void LevelPointers(int l) {
        // These slots read one offset in both models. Because stage slots are claimed first, a
        // property whose offset a stage already owns is not repeated here.
        const TLevel& la = a_.Levels[l];
        std::vector<TSlot> slots;
        for (const auto& p : la.Properties) {
            if (p->Name == "WorldPalette" || p->Name == "WorldPatternTable" || p->Name == "Level5TSAStart" ||
                p->Name == "Level5AttributeStart")
                continue;
            if (slotOwner_.insert({p->Offset, p->Offset}).second) slots.push_back({p->Name.c_str(), p->Offset, p->Offset});
        }
        if (!slots.empty()) Use({TTable::Pointers, l, -1}, {l, -1, false}, l, -1).Slots = std::move(slots);
    }

    // What no stage uses still belongs to the game: every pattern page, the palettes a stage can be given.
    void Rom() {
        // Own registers without adding a user, so a table a stage already uses keeps its place.
        // Unused pages and palettes are placed with the ROM.
        Own({TTable::Header});
        // A page counts if it exists in either model, up to the larger page count.
        for (int p = 0; p < std::max(a_.Image().PatternPageCount(), b_.Image().PatternPageCount()); ++p)
            if (a_.Image().PatternPageExists(p) || b_.Image().PatternPageExists(p)) Own({TTable::Page, p});
        for (int n = 0; n < StagePaletteCount; ++n) Own({TTable::Palette, n});
    }

    // The level's tables of per-stage pointers in OLD and NEW, whose entries are the stages' pointers.
    struct TLevelTablesAt {
        // -1 means the level has no such key in that model.
        TOffset ScrollA = -1, ScrollB = -1, SpritesA = -1, SpritesB = -1;
    };

    const TROMData& a_;
    const TROMData& b_;
    // Used only for the block counts of the stages' block tables.
    TLevelTables tablesA_, tablesB_;
    TLevelTablesAt levelTables_;
    std::vector<TTableUse> tables_;
    std::map<TTableId, size_t> where_;
    // Holds (OLD offset, NEW offset) pairs already reported, across all levels.
    std::set<std::pair<TOffset, TOffset>> slotOwner_;
};

}  // namespace

// A fresh index for each call, run once.
std::vector<TTableUse> TablesOf(const TROMData& before, const TROMData& after) { return TIndex(before, after).Run(); }

}  // namespace diff_detail
