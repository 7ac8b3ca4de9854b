// Enemy and special-object lists compared as lists: the same item in both stays unmentioned, an item
// of the same kind that stands elsewhere moved, one that stands where it stood with other bytes changed,
// and what is left was removed or added.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

#include "diff/diff_tables.h"
#include "model/IniFile.h"

namespace diff_detail {
namespace {

// Above this many cells the longest common subsequence is not looked for (a hostile list); the lists
// are then paired by kind in order only.
constexpr long long MaxAlignCells = 1 << 20;

struct TPair {
    int Old = -1, New = -1;
};

// Items equal in both lists, kept in order as the longest common subsequence after the common ends.
template <typename T>
std::vector<TPair> SameItems(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<TPair> same;
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    int head = 0;
    while (head < n && head < m && a[static_cast<size_t>(head)] == b[static_cast<size_t>(head)]) same.push_back({head, head}), ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && a[static_cast<size_t>(n - 1 - tail)] == b[static_cast<size_t>(m - 1 - tail)]) ++tail;
    const int rows = n - head - tail, cols = m - head - tail;
    if (rows > 0 && cols > 0 && static_cast<long long>(rows) * cols <= MaxAlignCells) {
        // lcs[i][j]: the longest common subsequence of the middles from i and j on.
        std::vector<uint32_t> lcs(static_cast<size_t>(rows + 1) * static_cast<size_t>(cols + 1), 0);
        auto at = [&](int i, int j) -> uint32_t& {
            return lcs[static_cast<size_t>(i) * static_cast<size_t>(cols + 1) + static_cast<size_t>(j)];
        };
        for (int i = rows - 1; i >= 0; --i)
            for (int j = cols - 1; j >= 0; --j)
                at(i, j) = a[static_cast<size_t>(head + i)] == b[static_cast<size_t>(head + j)] ? at(i + 1, j + 1) + 1
                                                                                                : std::max(at(i + 1, j), at(i, j + 1));
        for (int i = 0, j = 0; i < rows && j < cols;) {
            if (a[static_cast<size_t>(head + i)] == b[static_cast<size_t>(head + j)]) {
                same.push_back({head + i, head + j});
                ++i, ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    for (int k = tail - 1; k >= 0; --k) same.push_back({n - 1 - k, m - 1 - k});
    return same;
}

// Every item of either list in a pair: equal items together, then the i-th unpaired item of a kind in
// OLD with the i-th of that kind in NEW, then unpaired items that stand on the same spot; the rest alone.
template <typename T, typename Kind, typename Spot>
std::vector<TPair> PairLists(const std::vector<T>& a, const std::vector<T>& b, Kind kind, Spot spot) {
    std::vector<TPair> pairs = SameItems(a, b);
    std::vector<bool> usedA(a.size()), usedB(b.size());
    for (const TPair& p : pairs) usedA[static_cast<size_t>(p.Old)] = usedB[static_cast<size_t>(p.New)] = true;

    std::map<int, std::vector<int>> leftByKind;
    for (size_t i = 0; i < a.size(); ++i)
        if (!usedA[i]) leftByKind[kind(a[i])].push_back(static_cast<int>(i));
    std::map<int, size_t> taken;
    for (size_t j = 0; j < b.size(); ++j) {
        if (usedB[j]) continue;
        auto it = leftByKind.find(kind(b[j]));
        if (it == leftByKind.end()) continue;
        size_t& next = taken[it->first];
        if (next >= it->second.size()) continue;
        const int i = it->second[next++];
        pairs.push_back({i, static_cast<int>(j)});
        usedA[static_cast<size_t>(i)] = usedB[j] = true;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (usedA[i]) continue;
        for (size_t j = 0; j < b.size(); ++j)
            if (!usedB[j] && spot(a[i]) == spot(b[j])) {
                pairs.push_back({static_cast<int>(i), static_cast<int>(j)});
                usedA[i] = usedB[j] = true;
                break;
            }
    }
    for (size_t i = 0; i < a.size(); ++i)
        if (!usedA[i]) pairs.push_back({static_cast<int>(i), -1});
    for (size_t j = 0; j < b.size(); ++j)
        if (!usedB[j]) pairs.push_back({-1, static_cast<int>(j)});
    // OLD's order, with the added items after the rest in NEW's order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const TPair& x, const TPair& y) {
        if ((x.Old < 0) != (y.Old < 0)) return y.Old < 0;
        return x.Old < 0 ? x.New < y.New : x.Old < y.Old;
    });
    return pairs;
}

std::string SpotText(const TDiffSpot& s) {
    return "screen " + std::to_string(s.Screen) + " (" + std::to_string(s.X) + "," + std::to_string(s.Y) + ")";
}
std::string AtText(const TDiffSpot& s) {
    return "screen " + std::to_string(s.Screen) + " at (" + std::to_string(s.X) + "," + std::to_string(s.Y) + ")";
}

// How the lines for one list are worded: what an item is called and what else it holds.
template <typename T>
struct TListWords {
    std::string Noun;                                        // "enemy", "object"
    std::function<std::string(const T&, bool)> Name;         // "(Foot Soldier)", from OLD's model or NEW's
    std::function<std::string(const T&)> Bytes;              // "flags $81"
    std::function<std::string(const T&, const T&)> Changes;  // "flags $01 to $81", empty when equal
};

template <typename T>
void CompareLists(const std::vector<T>& a, const std::vector<T>& b, const TListWords<T>& w, const TDiffKind kinds[4], const TTableUse& t,
                  TCompared& out, std::function<int(const T&)> kind) {
    auto spot = [](const T& item) { return TDiffSpot{item.Screen, item.X(), item.Y()}; };
    TPlacer placer(t);
    for (const TPair& p : PairLists(a, b, kind, spot)) {
        TDifference d;
        d.Index = p.Old;
        d.NewIndex = p.New;
        const std::string label = w.Noun + " " + std::to_string(p.Old >= 0 ? p.Old : p.New) + " ";
        if (p.Old >= 0 && p.New >= 0) {
            const T& x = a[static_cast<size_t>(p.Old)];
            const T& y = b[static_cast<size_t>(p.New)];
            if (x == y) continue;
            d.From = spot(x);
            d.To = spot(y);
            const std::string changes = w.Changes(x, y);
            if (d.From == d.To) {
                d.Kind = kinds[3];
                d.Text = label + w.Name(x, false) + " on " + AtText(d.From) + ": " + changes;
            } else {
                d.Kind = kinds[2];
                d.Text = label + w.Name(x, false) + " moved from " + SpotText(d.From) + " to " + SpotText(d.To) +
                         (changes.empty() ? "" : ", " + changes);
            }
        } else if (p.Old >= 0) {
            const T& x = a[static_cast<size_t>(p.Old)];
            d.Kind = kinds[1];
            d.From = spot(x);
            d.Text = label + w.Name(x, false) + " removed from " + AtText(d.From) + ", " + w.Bytes(x);
        } else {
            const T& y = b[static_cast<size_t>(p.New)];
            d.Kind = kinds[0];
            d.To = spot(y);
            d.Text = label + w.Name(y, true) + " added on " + AtText(d.To) + ", " + w.Bytes(y);
        }
        placer.Place(d, false);
        out.Changes.push_back(std::move(d));
    }
}

template <typename List>
auto Items(const std::shared_ptr<List>& list) {
    std::vector<std::remove_cvref_t<decltype(*list->begin()->get())>> items;
    if (list)
        for (const auto& item : *list) items.push_back(*item);
    return items;
}

}  // namespace

TCompared CompareEnemies(const TROMData& before, const TROMData& after, const TTableUse& t) {
    const TSideScrLevel& sa = before.Levels[t.Level].Stages[t.Stage];
    const TSideScrLevel& sb = after.Levels[t.Level].Stages[t.Stage];
    TListWords<TEnemy> w;
    w.Noun = "enemy";
    // The type an enemy's slot names in its stage's sprite page, as the markers show it.
    w.Name = [&](const TEnemy& e, bool inAfter) {
        const TROMData& rom = inAfter ? after : before;
        const TSideScrLevel& st = inAfter ? sb : sa;
        return "(" + Named(rom.EnemyNames, rom.EnemyTypeFor(st.GetSprPatternTable(), e.TypeSlot()), "type") + ")";
    };
    w.Bytes = [](const TEnemy& e) { return "flags " + Byte(e.Flags); };
    w.Changes = [](const TEnemy& x, const TEnemy& y) {
        return x.Flags == y.Flags ? std::string() : "flags " + Byte(x.Flags) + " to " + Byte(y.Flags);
    };
    static const TDiffKind kinds[4] = {TDiffKind::EnemyAdded, TDiffKind::EnemyRemoved, TDiffKind::EnemyMoved, TDiffKind::EnemyChanged};
    TCompared out;
    CompareLists<TEnemy>(Items(sa.Enemies), Items(sb.Enemies), w, kinds, t, out,
                         [](const TEnemy& e) { return static_cast<int>(e.TypeSlot()); });
    return out;
}

TCompared CompareObjects(const TROMData& before, const TROMData& after, const TTableUse& t) {
    const TSideScrLevel& sa = before.Levels[t.Level].Stages[t.Stage];
    const TSideScrLevel& sb = after.Levels[t.Level].Stages[t.Stage];
    TListWords<TSpecObj> w;
    w.Noun = "object";
    w.Name = [&](const TSpecObj& o, bool inAfter) { return "(" + Named((inAfter ? after : before).SpecObjNames, o.Kind, "kind") + ")"; };
    auto extra = [](const TSpecObj& o) {
        return Byte(o.Extra[0]).substr(1) + " " + Byte(o.Extra[1]).substr(1) + " " + Byte(o.Extra[2]).substr(1) + " " +
               Byte(o.Extra[3]).substr(1);
    };
    w.Bytes = [extra](const TSpecObj& o) { return "extra " + extra(o); };
    w.Changes = [extra](const TSpecObj& x, const TSpecObj& y) {
        std::string out;
        if (x.Kind != y.Kind) out = "kind " + Byte(x.Kind) + " to " + Byte(y.Kind);
        if (x.Extra != y.Extra) out += (out.empty() ? "" : ", ") + std::string("extra ") + extra(x) + " to " + extra(y);
        return out;
    };
    static const TDiffKind kinds[4] = {TDiffKind::ObjectAdded, TDiffKind::ObjectRemoved, TDiffKind::ObjectMoved, TDiffKind::ObjectChanged};
    TCompared out;
    CompareLists<TSpecObj>(Items(sa.SpecObjs), Items(sb.SpecObjs), w, kinds, t, out,
                           [](const TSpecObj& o) { return static_cast<int>(o.Kind); });
    return out;
}

}  // namespace diff_detail
