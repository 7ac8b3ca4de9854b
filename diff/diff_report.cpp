/*
 * Turns a TDiffResult into text and JSON. DiffCountLine counts changes by walking the kinds in
 * enum order and merging neighbours that share a noun. DiffSummary filters the changes by level
 * and reuses DiffCountLine for each level. DiffText prints a place heading whenever the place
 * changes from one change to the next. DiffJson builds one document with counts per kind and per
 * level, and writes each change through ChangeJson, which leaves out every field whose value is
 * negative.
 */
#include "diff/diff_report.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "diff/diff_tables.h"
#include "levels/json.h"

namespace {

// What the count line calls each kind, singular and plural, in the order it names them.
struct TNoun {
    const char* One;
    const char* Many;
};
// The eight enemy and object kinds collapse to two nouns; an unnamed value gives empty nouns.
TNoun NounOf(TDiffKind kind) {
    switch (kind) {
    case TDiffKind::Screen: return {"screen", "screens"};
    case TDiffKind::Cell: return {"room cell", "room cells"};
    case TDiffKind::Block: return {"block", "blocks"};
    case TDiffKind::Tile: return {"tile", "tiles"};
    case TDiffKind::Colour: return {"colour", "colours"};
    case TDiffKind::Solidity: return {"solidity entry", "solidity entries"};
    case TDiffKind::EnemyAdded:
    case TDiffKind::EnemyRemoved:
    case TDiffKind::EnemyMoved:
    case TDiffKind::EnemyChanged: return {"enemy", "enemies"};
    case TDiffKind::ObjectAdded:
    case TDiffKind::ObjectRemoved:
    case TDiffKind::ObjectMoved:
    case TDiffKind::ObjectChanged: return {"special object", "special objects"};
    case TDiffKind::Setting: return {"setting", "settings"};
    case TDiffKind::EnemyType: return {"enemy type", "enemy types"};
    case TDiffKind::Pointer: return {"pointer", "pointers"};
    case TDiffKind::Header: return {"header byte", "header bytes"};
    case TDiffKind::Bytes: return {"byte range", "byte ranges"};
    }
    return {"", ""};
}

// 1 gives "1 enemy" and 3 gives "3 enemies"; 0 takes the plural.
std::string Counted(int n, const TNoun& noun) { return std::to_string(n) + " " + (n == 1 ? noun.One : noun.Many); }

}  // namespace

std::string DiffCountLine(const TDiffResult& result) {
    if (result.Equal()) return "no changes";
    // The four enemy kinds are one noun, and so are the four object kinds: they come one after another.
    std::vector<std::pair<TNoun, int>> counts;
    // Every value from 0 to Bytes is asked for its count. Two EnemyAdded and one EnemyMoved give
    // "3 enemies", but only neighbours merge, so another kind between them would give two entries.
    for (int k = 0; k <= static_cast<int>(TDiffKind::Bytes); ++k) {
        const int n = result.Count(static_cast<TDiffKind>(k));
        if (n == 0) continue;
        const TNoun noun = NounOf(static_cast<TDiffKind>(k));
        if (!counts.empty() && counts.back().first.One == std::string_view(noun.One))
            counts.back().second += n;
        else
            counts.emplace_back(noun, n);
    }
    std::string line = Counted(static_cast<int>(result.Changes.size()), {"change", "changes"}) + ":";
    for (size_t i = 0; i < counts.size(); ++i) line += (i ? ", " : " ") + Counted(counts[i].second, counts[i].first);
    return line;
}

std::string DiffSummary(const TDiffResult& result) {
    if (result.Equal()) return "no changes\n";
    std::string out;
    // The part holds only the changes whose Place.Level matches, so each line counts that level
    // alone. Level -1 collects the changes that belong to no level.
    auto add = [&](int level, const std::string& name) {
        TDiffResult part;
        for (const TDifference& d : result.Changes)
            if (d.Place.Level == level) part.Changes.push_back(d);
        if (!part.Equal()) out += name + ": " + DiffCountLine(part) + "\n";
    };
    // A level gets a line only when its LevelCounts entry is positive and its filtered part is not
    // empty.
    for (size_t level = 0; level < result.LevelCounts.size(); ++level)
        if (result.LevelCounts[level] > 0) add(static_cast<int>(level), "level " + std::to_string(level + 1));
    add(-1, "the ROM");
    return out + "in all: " + DiffCountLine(result) + "\n";
}

std::string DiffText(const TDiffResult& result) {
    std::string out;
    bool first = true;
    // first forces a heading for the first change even when its place equals a default TDiffPlace.
    // Changes that are not sorted by place repeat headings.
    TDiffPlace place;
    for (const TDifference& d : result.Changes) {
        if (first || d.Place != place) {
            place = d.Place;
            first = false;
            out += diff_detail::PlaceText(place) + ":\n";
        }
        out += "  " + d.Text + "\n";
    }
    return out + DiffCountLine(result) + "\n";
}

namespace {

TJson Numbers(const std::vector<int>& values) {
    TJson list = TJson::Array();
    for (int v : values) list.Add(TJson::Int(v));
    return std::move(list).Inline();
}

void SetPlace(TJson& json, const TDiffPlace& p) {
    // Levels and stages are written from 1 to match the text, and negative ones are left out.
    if (p.Level >= 0) json.Set("level", TJson::Int(p.Level + 1));
    if (p.Stage >= 0) json.Set("stage", TJson::Int(p.Stage + 1));
    if (p.World) json.Set("world", TJson::Bool(true));
}

TJson Spot(const TDiffSpot& s) {
    TJson j = TJson::Object();
    j.Set("screen", TJson::Int(s.Screen));
    j.Set("x", TJson::Int(s.X));
    j.Set("y", TJson::Int(s.Y));
    return std::move(j).Inline();
}

TJson ChangeJson(const TDifference& d) {
    TJson j = TJson::Object();
    j.Set("kind", TJson::String(DiffKindName(d.Kind)));
    SetPlace(j, d.Place);
    if (!d.Screens.empty()) j.Set("screens", Numbers(d.Screens));
    // Only values of 0 or more are written, so -1 means the field is absent.
    auto set = [&](const char* key, long long v) {
        if (v >= 0) j.Set(key, TJson::Int(v));
    };
    set("room", d.Room);
    set("col", d.Col);
    set("row", d.Row);
    set("block", d.Block);
    set("page", d.Page);
    set("tile", d.Tile);
    if (d.Kind == TDiffKind::Tile) set("pixels", d.Pixels);
    set("palette", d.Palette);
    set("sub_palette", d.Sub);
    set("colour", d.Entry);
    // Listed kinds write both indices, plus a spot for each side that has a screen; an added item,
    // for example, has no "from".
    const bool listed = d.Kind >= TDiffKind::EnemyAdded && d.Kind <= TDiffKind::ObjectChanged;
    if (listed) {
        set("index", d.Index);
        set("new_index", d.NewIndex);
        if (d.From.Screen >= 0) j.Set("from", Spot(d.From));
        if (d.To.Screen >= 0) j.Set("to", Spot(d.To));
    } else if (d.Kind == TDiffKind::Setting && d.Index >= 0) {
        set("sprite_change", d.Index + 1);
    } else {
        set(d.Kind == TDiffKind::Solidity ? "entry" : d.Kind == TDiffKind::EnemyType ? "slot" : "index", d.Index);
    }
    set("offset", d.Offset);
    if (d.Kind == TDiffKind::Bytes) {
        set("length", d.Length);
        set("changed", d.Changed);
    }
    set("old", d.Old);
    set("new", d.New);
    // Each other place that shares the change is listed with its screens.
    if (!d.Also.empty()) {
        TJson also = TJson::Array();
        for (const TDiffUse& u : d.Also) {
            TJson p = TJson::Object();
            SetPlace(p, u.Place);
            if (!u.Screens.empty()) p.Set("screens", Numbers(u.Screens));
            also.Add(std::move(p).Inline());
        }
        j.Set("also", std::move(also).Inline());
    }
    j.Set("text", TJson::String(d.Text));
    return std::move(j).Inline();
}

}  // namespace

std::string DiffJson(const TDiffResult& result) {
    TJson doc = TJson::Object();
    doc.Set("equal", TJson::Bool(result.Equal()));
    doc.Set("count", TJson::Int(static_cast<long long>(result.Changes.size())));
    TJson counts = TJson::Object();
    std::map<std::string, int> byKind;
    std::vector<std::string> order;
    for (const TDifference& d : result.Changes)
        if (byKind[DiffKindName(d.Kind)]++ == 0) order.push_back(DiffKindName(d.Kind));
    std::sort(order.begin(), order.end());
    for (const std::string& k : order) counts.Set(k, TJson::Int(byKind[k]));
    doc.Set("counts", std::move(counts));
    TJson levels = TJson::Array();
    // Every level gets an entry, even one with zero changes, unlike DiffSummary.
    for (size_t l = 0; l < result.LevelCounts.size(); ++l) {
        TJson level = TJson::Object();
        level.Set("level", TJson::Int(static_cast<long long>(l) + 1));
        level.Set("changes", TJson::Int(result.LevelCounts[l]));
        levels.Add(std::move(level).Inline());
    }
    doc.Set("levels", std::move(levels));
    doc.Set("rom_changes", TJson::Int(result.RomCount));
    TJson changes = TJson::Array();
    for (const TDifference& d : result.Changes) changes.Add(ChangeJson(d));
    doc.Set("changes", std::move(changes));
    return WriteJson(doc);
}
