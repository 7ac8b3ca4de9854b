// The engine: every table compared once, the results kept per table so that an edit on one stage
// compares only what that stage uses, and the report put in the order a reader scans the levels.

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

#include "diff/diff_tables.h"

using namespace diff_detail;

// The switch names every enumerator, so the empty string comes back only for a value cast in from
// outside the enum.
const char* DiffKindName(TDiffKind kind) {
    switch (kind) {
    case TDiffKind::Screen: return "screen";
    case TDiffKind::Cell: return "cell";
    case TDiffKind::Block: return "block";
    case TDiffKind::Tile: return "tile";
    case TDiffKind::Colour: return "colour";
    case TDiffKind::Solidity: return "solidity";
    case TDiffKind::EnemyAdded: return "enemy added";
    case TDiffKind::EnemyRemoved: return "enemy removed";
    case TDiffKind::EnemyMoved: return "enemy moved";
    case TDiffKind::EnemyChanged: return "enemy changed";
    case TDiffKind::ObjectAdded: return "object added";
    case TDiffKind::ObjectRemoved: return "object removed";
    case TDiffKind::ObjectMoved: return "object moved";
    case TDiffKind::ObjectChanged: return "object changed";
    case TDiffKind::Setting: return "setting";
    case TDiffKind::EnemyType: return "enemy type";
    case TDiffKind::Pointer: return "pointer";
    case TDiffKind::Header: return "header";
    case TDiffKind::Bytes: return "bytes";
    }
    return "";
}

// A linear scan of Changes. Bytes ranges count one each, however many bytes they hold.
int TDiffResult::Count(TDiffKind kind) const {
    return static_cast<int>(std::count_if(Changes.begin(), Changes.end(), [kind](const TDifference& d) { return d.Kind == kind; }));
}

namespace {

// The caller must size LevelCounts first, because this only fills it. A change whose level is -1,
// or whose level lies past the vector, counts toward RomCount, so the level counts plus RomCount
// always equal the number of changes.
void Recount(TDiffResult& r) {
    std::fill(r.LevelCounts.begin(), r.LevelCounts.end(), 0);
    r.RomCount = 0;
    for (const TDifference& d : r.Changes) {
        if (d.Place.Level >= 0 && d.Place.Level < static_cast<int>(r.LevelCounts.size()))
            ++r.LevelCounts[static_cast<size_t>(d.Place.Level)];
        else
            ++r.RomCount;
    }
}

// Levels in order, the ROM's own last; in a level its stages, then its world map, then its own pointers.
auto PlaceRank(const TDiffPlace& p) {
    // Worked ranks: stage 1 of level 2 is (2,0,1), level 2's world map is (2,1,-1), and level 2's
    // own pointers are (2,2,-1). A ROM place {-1,-1,false} is (INT_MAX,2,-1), so it sorts after
    // every level.
    return std::make_tuple(p.Level < 0 ? INT_MAX : p.Level, p.Stage >= 0 ? 0 : p.World ? 1 : 2, p.Stage);
}

// Matches level and stage exactly. Refresh(l,-1) therefore matches both the world-map place and
// the level-pointer place of level l, since both have Stage -1.
bool UsedBy(const TTableUse& t, int level, int stage) {
    return std::any_of(t.Users.begin(), t.Users.end(), [&](const TDiffUse& u) { return u.Place.Level == level && u.Place.Stage == stage; });
}

// The comparison depends on order. A table reached by another stage, or whose room now shows on
// other screens, fails here and is compared again.
bool SameUsers(const std::vector<TDiffUse>& x, const std::vector<TDiffUse>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].Place != y[i].Place || x[i].Screens != y[i].Screens) return false;
    return true;
}

}  // namespace

// A change is kept when its first place or any of its other places is in scope. InScope rejects
// Level -1, which drops the header, unused pages and palettes, and bytes. LevelCounts takes the
// input's size so that Recount can place by level.
TDiffResult DiffInScope(const TDiffResult& result, int level, int stage) {
    TDiffResult out;
    out.LevelCounts.resize(result.LevelCounts.size());
    for (const TDifference& d : result.Changes)
        if (d.Place.InScope(level, stage) ||
            std::any_of(d.Also.begin(), d.Also.end(), [&](const TDiffUse& u) { return u.Place.InScope(level, stage); }))
            out.Changes.push_back(d);
    Recount(out);
    return out;
}

// Tables is the last index built by TablesOf. Kept maps each table id to the users it had when it
// was compared and to that comparison's result, so Refresh can reuse the result while the users
// stay the same.
struct TDiffEngine::TState {
    struct TKept {
        std::vector<TDiffUse> Users;
        TCompared Result;
    };
    std::vector<TTableUse> Tables;
    std::map<TTableId, TKept> Kept;
};

TDiffEngine::TDiffEngine(const TROMData& before, const TROMData& after)
    : before_(before), after_(after), state_(std::make_unique<TState>()) {}

TDiffEngine::~TDiffEngine() = default;

// Emptying Kept makes every lookup in Refresh miss, so every table is compared.
const TDiffResult& TDiffEngine::Run() {
    state_->Kept.clear();
    return Refresh(-1, -1);
}

// The index is rebuilt on every call because NEW's pointers may now lead to other tables. Results
// for tables missing from the new index are dropped, since Kept is replaced as a whole.
const TDiffResult& TDiffEngine::Refresh(int level, int stage) {
    TState& st = *state_;
    st.Tables = TablesOf(before_, after_);
    std::map<TTableId, TState::TKept> kept;
    compared_ = 0;
    for (const TTableUse& t : st.Tables) {
        auto old = st.Kept.find(t.Id);
        // A result is reused only if it exists, the edited stage does not use the table, and the
        // table's users and screens are unchanged.
        if (old != st.Kept.end() && !UsedBy(t, level, stage) && SameUsers(old->second.Users, t.Users)) {
            // Moving out of st.Kept is harmless because st.Kept is replaced below.
            kept.emplace(t.Id, std::move(old->second));
            continue;
        }
        kept.emplace(t.Id, TState::TKept{t.Users, Compare(before_, after_, t)});
        // After Run on a ROM with N tables this is N. After a Refresh where nothing else moved, it
        // counts only the tables the edited stage uses.
        ++compared_;
    }
    st.Kept = std::move(kept);

    // The report's order: by place, then by kind of table, then as the tables came.
    std::vector<size_t> order(st.Tables.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Tables that only Rom registered have no users. They get the default place (level -1) and
    // land with the ROM's own changes.
    auto placeOf = [&](size_t i) { return st.Tables[i].Users.empty() ? TDiffPlace{} : st.Tables[i].Users[0].Place; };
    // The stable sort leaves ties in index order, which is the order of first use by level and
    // stage.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return std::make_tuple(PlaceRank(placeOf(x)), st.Tables[x].Id.Table) <
               std::make_tuple(PlaceRank(placeOf(y)), st.Tables[y].Id.Table);
    });
    result_ = {};
    // These pointers into Kept stay valid because Kept is not touched again before UncoveredBytes
    // reads them.
    std::vector<const TSpans*> covered;
    for (size_t i : order) {
        const TCompared& c = st.Kept.at(st.Tables[i].Id).Result;
        result_.Changes.insert(result_.Changes.end(), c.Changes.begin(), c.Changes.end());
        covered.push_back(&c.Covered);
    }
    // The uncovered bytes go last, after every table's changes.
    for (TDifference& d : UncoveredBytes(before_, after_, covered)) result_.Changes.push_back(std::move(d));
    // The counts are sized by OLD's level count; CheckComparable requires NEW to have the same.
    result_.LevelCounts.resize(static_cast<size_t>(before_.Levels.Count()));
    Recount(result_);
    return result_;
}

void CheckComparable(const TROMData& before, const TROMData& after) {
    // The banks are checked before the levels, so a ROM with another bank count reports that
    // instead.
    if (before.PRGCount() != after.PRGCount() || before.CHRCount() != after.CHRCount())
        throw EditorError("OLD has " + std::to_string(before.PRGCount()) + " PRG and " + std::to_string(before.CHRCount()) +
                          " CHR banks, NEW has " + std::to_string(after.PRGCount()) + " PRG and " + std::to_string(after.CHRCount()) +
                          " CHR banks: one data file cannot describe both, so their tables cannot be compared");
    bool same = before.Levels.Count() == after.Levels.Count();
    // The `same &&` test ends the loop at the first level whose stage count differs.
    for (int l = 0; same && l < before.Levels.Count(); ++l) same = before.Levels[l].Stages.Count() == after.Levels[l].Stages.Count();
    if (!same) throw EditorError("OLD and NEW were read with different data files: their levels and stages differ");
}
