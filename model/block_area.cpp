/*
 * Plans and applies whole-area edits to a stage's cell grid, and moves areas to and from clipboard
 * text. Each Plan function gathers its cell writes in a map keyed by ROM offset and checks
 * CommonRefusal. It sets plan.Cells and then calls Finish, which keeps only bytes that really
 * change and lists the other screens and stages that show a changed room. ApplyPlan writes nothing
 * unless Refusal is empty. ReadArea copies blocks and objects out; AreaToData and AreaFromData
 * wrap the row text that AreaToText and AreaFromText handle.
 */
#include "model/block_area.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <sstream>

namespace {

const char* const GlitchedText = "Quillborn currently does not have editing support for this stage.";

// Masks to the low byte so the result is always two digits: 300 (0x12C) gives "2C".
std::string HexText(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

// The refusals every write shares: a stage that cannot be edited, blocks the picker does not offer.
std::string CommonRefusal(const TROMData& rom, int level, int stage, const std::vector<uint8_t>& blocks) {
    if (rom.Stage(level, stage).Glitched) return GlitchedText;
    // Any block above the picker's last block refuses the whole write: with last 0x7F, block 0x80
    // gives a message naming $80 and $7F.
    const int last = LastPickerBlock(rom, level, stage);
    for (uint8_t b : blocks)
        if (b > last)
            return "Block $" + HexText(b) + " lies past the last block of this stage's picker ($" + HexText(last) +
                   "), so it cannot be placed here.";
    // Empty means no refusal; the callers still plan their bytes, so a refused plan can show what
    // it would change.
    return "";
}

// Fills in the bytes of the plan from cell writes, and what else the changed rooms show.
void Finish(const TROMData& rom, int level, int stage, const std::map<TOffset, uint8_t>& writes, TAreaPlan& plan) {
    const TiNESImage& img = rom.Image();
    const TOffset base = rom.RoomBaseOf(rom.Level(level));
    std::set<int> rooms;
    for (const auto& [offset, value] : writes) {
        // Bytes that already hold the value are left out, so an edit that changes nothing gives an
        // empty Bytes list and no shared-room notes.
        if (img.ReadByte(offset) == value) continue;
        plan.Bytes.emplace_back(offset, value);
        // Rooms lie one after another from base, RoomColumns x RoomRows bytes each, so the room
        // number is the distance from base divided by the room size; an offset before base is
        // written but tied to no room.
        if (offset >= base) rooms.insert(static_cast<int>((offset - base) / (RoomColumns * RoomRows)));
    }
    if (rooms.empty()) return;
    const TSideScrLevel& s = rom.Stage(level, stage);
    const TStageGrid grid(s);
    for (int n = 0; n < s.ScreenCount(); ++n) {
        const TCellRect screen{grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows};
        // A screen is noted only when it lies wholly outside plan.Cells; screens the written
        // rectangle touches are expected to change.
        if (rooms.count(s.GetRoom(n)) && screen.Intersected(plan.Cells).Empty()) plan.OtherScreens.push_back(n);
    }
    const TLevel& l = rom.Level(level);
    // Each other stage is listed once, at its first screen that shows a changed room.
    for (int other = 0; other < l.Stages.Count(); ++other) {
        if (other == stage) continue;
        const TSideScrLevel& o = l.Stages[other];
        for (int n = 0; n < o.ScreenCount(); ++n)
            if (rooms.count(o.GetRoom(n))) {
                plan.OtherStages.push_back(other);
                break;
            }
    }
}

// Maps a grid cell to its byte in the room its screen shows, through Locate; the Read and Plan
// callers here clip to grid.All() first.
TOffset OffsetIn(const TROMData& rom, int level, int stage, const TStageGrid& grid, int x, int y) {
    const TCellRef c = grid.Locate(x, y);
    return rom.CellOffset({level, stage, c.Screen}, c.Col, c.Row);
}

// Where an object's corner lands in the grid, in pixels from the grid's corner.
int PixelX(const TStageGrid& grid, int screen, int x) { return BlockSize * grid.ScreenLeft(screen) + x; }
int PixelY(const TStageGrid& grid, int screen, int y) { return BlockSize * grid.ScreenTop(screen) + y; }

// Half-open like TCellRect: a corner exactly on the right or bottom edge, in pixels, falls
// outside.
bool InsidePixels(const TCellRect& r, int px, int py) {
    return px >= BlockSize * r.Left && px < BlockSize * r.Right() && py >= BlockSize * r.Top && py < BlockSize * r.Bottom();
}

}  // namespace

// Disjoint or merely touching rectangles give the default empty rectangle: {0,0,4,4} with
// {4,0,2,2} gives r = l = 4.
TCellRect TCellRect::Intersected(const TCellRect& o) const {
    const int l = std::max(Left, o.Left), t = std::max(Top, o.Top);
    const int r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    if (r <= l || b <= t) return {};
    return {l, t, r - l, b - t};
}

// Corners may come in either order: (5,3) and (2,1) give {2,1,4,3}.
TCellRect TCellRect::Spanning(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1};
}

TBlockTableId BlockTableOf(const TROMData& rom, int level, int stage) {
    return {rom.TSAOf(level, stage), rom.AttrOf(level, stage), rom.Stage(level, stage).GetBGPatternTable()};
}

uint8_t CellBlock(const TROMData& rom, int level, int stage, int x, int y) {
    return rom.Image().ReadByte(CellOffset(rom, level, stage, x, y));
}

TOffset CellOffset(const TROMData& rom, int level, int stage, int x, int y) {
    return OffsetIn(rom, level, stage, TStageGrid(rom.Stage(level, stage)), x, y);
}

// A nonzero stage value is used as it is; a zero falls back to the level's value when that is
// positive, and to 255 otherwise.
int LastPickerBlock(const TROMData& rom, int level, int stage) {
    const int stageMax = rom.Stage(level, stage).MaxTiles, levelMax = rom.Level(level).MaxTiles;
    if (stageMax != 0) return stageMax;
    if (levelMax > 0) return levelMax;
    return 255;
}

TBlockArea ReadArea(const TROMData& rom, int level, int stage, const TCellRect& rect, bool objects) {
    const TSideScrLevel& s = rom.Stage(level, stage);
    const TStageGrid grid(s);
    // Clipping first keeps every read inside the grid; a rect wholly outside gives a 0 x 0 area
    // with no blocks.
    const TCellRect r = rect.Intersected(grid.All());
    TBlockArea area;
    area.Width = r.Width;
    area.Height = r.Height;
    area.Source = BlockTableOf(rom, level, stage);
    for (int y = r.Top; y < r.Bottom(); ++y)
        for (int x = r.Left; x < r.Right(); ++x) area.Blocks.push_back(rom.Image().ReadByte(OffsetIn(rom, level, stage, grid, x, y)));
    area.HasObjects = objects;
    // HasObjects records the request even when the clipped area is empty and so holds no objects.
    if (!objects || r.Empty()) return area;
    // Object corners are stored relative to the clipped area's top-left pixel, so a paste
    // elsewhere puts them at the same place within the pasted cells.
    const int ox = BlockSize * r.Left, oy = BlockSize * r.Top;
    if (s.Enemies)
        for (const auto& e : *s.Enemies) {
            // Enemies whose screen lies outside 0 .. ScreenCount - 1 are skipped; the others'
            // corners become grid pixels through their screen's top-left cell.
            const int px = PixelX(grid, e->Screen, e->X()), py = PixelY(grid, e->Screen, e->Y());
            if (e->Screen >= 0 && e->Screen < s.ScreenCount() && InsidePixels(r, px, py)) area.Enemies.push_back({px - ox, py - oy, e->Flags});
        }
    if (s.SpecObjs)
        for (const auto& o : *s.SpecObjs) {
            const int px = PixelX(grid, o->Screen, o->X()), py = PixelY(grid, o->Screen, o->Y());
            if (o->Screen < s.ScreenCount() && InsidePixels(r, px, py)) area.Objects.push_back({px - ox, py - oy, o->Kind, o->Extra});
        }
    return area;
}

// ---------------------------------------------------------------- text forms

std::string AreaToText(const TBlockArea& area) {
    // One space between numbers and a newline after every row, the last one included: a 2 x 1 area
    // of 0x0A and 0xFF gives "0A FF\n".
    std::string out;
    for (int y = 0; y < area.Height; ++y) {
        for (int x = 0; x < area.Width; ++x) {
            if (x) out += ' ';
            out += HexText(area.At(x, y));
        }
        out += '\n';
    }
    return out;
}

std::optional<TBlockArea> AreaFromText(std::string_view text) {
    TBlockArea area;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::vector<uint8_t> row;
        size_t i = 0;
        // '\r' counts as a separator, so text with CRLF line ends reads the same.
        auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; };
        while (i < line.size()) {
            if (separator(line[i])) {
                ++i;
                continue;
            }
            if (line[i] == '$') ++i;
            size_t j = i;
            while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j]))) ++j;
            // Each number has one or two hex digits and ends at a separator or the line's end:
            // "A", "$0a" and "FF," pass, while "100", a lone "$" or "1G" rejects the whole text.
            if (j == i || j - i > 2 || (j < line.size() && !separator(line[j]))) return std::nullopt;
            row.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, j - i), nullptr, 16)));
            i = j;
        }
        // Blank or separator-only lines are skipped, so trailing newlines add no rows.
        if (row.empty()) continue;
        // The first row with numbers sets the width; every later row must match it.
        if (area.Width == 0) area.Width = static_cast<int>(row.size());
        if (static_cast<int>(row.size()) != area.Width) return std::nullopt;
        area.Blocks.insert(area.Blocks.end(), row.begin(), row.end());
        ++area.Height;
        // Far more than any stage holds: a paste of a stranger's text stays small.
        if (area.Height > 6 * 255 || area.Width > 8 * 255) return std::nullopt;
    }
    // Text that holds no numbers at all is rejected.
    if (area.Empty()) return std::nullopt;
    return area;
}

std::string AreaToData(const TBlockArea& area) {
    std::ostringstream out;
    out << "quillborn-area 1\n";
    out << "size " << area.Width << ' ' << area.Height << '\n';
    out << "source " << area.Source.TSA << ' ' << area.Source.Attr << ' ' << area.Source.Page << '\n';
    out << "objects " << (area.HasObjects ? 1 : 0) << '\n';
    for (const TAreaEnemy& e : area.Enemies) out << "enemy " << e.X << ' ' << e.Y << ' ' << int(e.Flags) << '\n';
    for (const TAreaObject& o : area.Objects)
        out << "object " << o.X << ' ' << o.Y << ' ' << int(o.Kind) << ' ' << int(o.Extra[0]) << ' ' << int(o.Extra[1]) << ' '
            << int(o.Extra[2]) << ' ' << int(o.Extra[3]) << '\n';
    // The blocks section must come last: AreaFromData takes everything after its line as block
    // rows.
    out << "blocks\n" << AreaToText(area);
    return out.str();
}

std::optional<TBlockArea> AreaFromData(std::string_view data) {
    std::istringstream in{std::string(data)};
    std::string line, word;
    if (!std::getline(in, line) || line != "quillborn-area 1") return std::nullopt;
    TBlockArea area;
    int width = -1, height = -1;
    // Flags, kinds and extras must fit in a byte; a value such as 256 rejects the data.
    auto byte = [](long long v) { return v >= 0 && v <= 255; };
    while (std::getline(in, line)) {
        std::istringstream f(line);
        f >> word;
        if (word == "blocks") {
            // The rest of the stream, not only the rest of this line, becomes the block text.
            std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto blocks = AreaFromText(rest);
            // The rows must match the size line; with no size line, width stays -1 and no parsed
            // area matches it.
            if (!blocks || blocks->Width != width || blocks->Height != height) return std::nullopt;
            area.Width = width;
            area.Height = height;
            // Only the blocks come from the row text; the source, objects and enemies come from
            // the lines before it.
            area.Blocks = std::move(blocks->Blocks);
            return area;
        }
        if (word == "size") {
            if (!(f >> width >> height)) return std::nullopt;
        } else if (word == "source") {
            if (!(f >> area.Source.TSA >> area.Source.Attr >> area.Source.Page)) return std::nullopt;
        } else if (word == "objects") {
            int on = 0;
            if (!(f >> on)) return std::nullopt;
            area.HasObjects = on != 0;
        } else if (word == "enemy") {
            long long x, y, flags;
            // Coordinates beyond 2^20 pixels either way are rejected, which keeps the int casts
            // below in range.
            if (!(f >> x >> y >> flags) || !byte(flags) || std::abs(x) > 1 << 20 || std::abs(y) > 1 << 20) return std::nullopt;
            area.Enemies.push_back({static_cast<int>(x), static_cast<int>(y), static_cast<uint8_t>(flags)});
        } else if (word == "object") {
            long long x, y, kind, e[4];
            if (!(f >> x >> y >> kind >> e[0] >> e[1] >> e[2] >> e[3]) || !byte(kind) || std::abs(x) > 1 << 20 || std::abs(y) > 1 << 20)
                return std::nullopt;
            TAreaObject o{static_cast<int>(x), static_cast<int>(y), static_cast<uint8_t>(kind), {}};
            for (int i = 0; i < 4; ++i) {
                if (!byte(e[i])) return std::nullopt;
                o.Extra[static_cast<size_t>(i)] = static_cast<uint8_t>(e[i]);
            }
            area.Objects.push_back(o);
        } else {
            // An unknown keyword rejects the whole data.
            return std::nullopt;
        }
    }
    // Data that ends before a blocks line is rejected.
    return std::nullopt;
}

// ---------------------------------------------------------------- plans

TAreaPlan PlanPaste(const TROMData& rom, int level, int stage, int x, int y, const TBlockArea& area) {
    const TSideScrLevel& s = rom.Stage(level, stage);
    const TStageGrid grid(s);
    TAreaPlan plan;
    plan.Cells = TCellRect{x, y, area.Width, area.Height}.Intersected(grid.All());
    std::vector<uint8_t> placed;
    std::map<TOffset, uint8_t> writes;
    for (int cy = plan.Cells.Top; cy < plan.Cells.Bottom(); ++cy)
        for (int cx = plan.Cells.Left; cx < plan.Cells.Right(); ++cx) {
            // plan.Cells lies within the area's own rectangle, so cx - x and cy - y stay inside
            // the area even when the paste is cut at the stage's edges.
            const uint8_t b = area.At(cx - x, cy - y);
            placed.push_back(b);
            // Two cells whose screens show the same room byte share one key: the later cell in row
            // order wins.
            writes[OffsetIn(rom, level, stage, grid, cx, cy)] = b;
        }
    plan.Refusal = CommonRefusal(rom, level, stage, placed);
    if (area.HasObjects) {
        const int ox = BlockSize * x, oy = BlockSize * y;
        for (const TAreaEnemy& e : area.Enemies) {
            const int px = ox + e.X, py = oy + e.Y;
            // Enemies whose corner falls outside the clipped cells are left out without a refusal.
            if (!InsidePixels(plan.Cells, px, py)) continue;
            const int col = px / BlockSize, row = py / BlockSize;
            // With 8 x 6 rooms and a grid 3 screens wide, pixel cell column 17, row 7 gives screen
            // (7/6)*3 + 17/8 = 5.
            const int screen = (row / RoomRows) * grid.Width + col / RoomColumns;
            plan.AddEnemies.emplace_back(px - BlockSize * grid.ScreenLeft(screen), py - BlockSize * grid.ScreenTop(screen), e.Flags, screen);
        }
        // Every special object in the area counts as dropped, inside the cells or not.
        plan.DroppedObjects = static_cast<int>(area.Objects.size());
        // The enemy limit is checked only when no earlier refusal exists, so the first reason is
        // the one shown.
        if (plan.Refusal.empty() && !plan.AddEnemies.empty()) {
            const int total = rom.EnemyCount() + static_cast<int>(plan.AddEnemies.size());
            if (total > rom.TotalEnemies)
                plan.Refusal = "The area holds " + std::to_string(plan.AddEnemies.size()) + " enemies; with them the ROM would hold " +
                               std::to_string(total) + ", more than its " + std::to_string(rom.TotalEnemies) + ".";
        }
    }
    // Finish reads plan.Cells to tell this stage's own screens from the others, so Cells must be
    // set before this call.
    Finish(rom, level, stage, writes, plan);
    return plan;
}

TAreaPlan PlanClear(const TROMData& rom, int level, int stage, const TCellRect& rect, uint8_t block) {
    const TStageGrid grid(rom.Stage(level, stage));
    TAreaPlan plan;
    plan.Cells = rect.Intersected(grid.All());
    std::map<TOffset, uint8_t> writes;
    for (int y = plan.Cells.Top; y < plan.Cells.Bottom(); ++y)
        for (int x = plan.Cells.Left; x < plan.Cells.Right(); ++x) writes[OffsetIn(rom, level, stage, grid, x, y)] = block;
    // Enemies are not removed here; EnemiesInside gives the indices a caller can remove.
    plan.Refusal = CommonRefusal(rom, level, stage, {block});
    Finish(rom, level, stage, writes, plan);
    return plan;
}

TAreaPlan PlanFill(const TROMData& rom, int level, int stage, int x, int y, uint8_t block, const TCellRect& within) {
    const TStageGrid grid(rom.Stage(level, stage));
    const TCellRect limit = within.Intersected(grid.All());
    TAreaPlan plan;
    // A start outside the limit gives an empty plan with no refusal.
    if (!limit.Contains(x, y)) return plan;
    const uint8_t from = rom.Image().ReadByte(OffsetIn(rom, level, stage, grid, x, y));
    plan.Refusal = CommonRefusal(rom, level, stage, {block});
    // Filling with the block already there gives no writes and empty Cells, but keeps any refusal.
    if (from == block) return plan;
    std::vector<char> seen(static_cast<size_t>(limit.Width) * static_cast<size_t>(limit.Height), 0);
    auto mark = [&](int cx, int cy) -> char& { return seen[static_cast<size_t>(cy - limit.Top) * limit.Width + (cx - limit.Left)]; };
    std::map<TOffset, uint8_t> writes;
    std::deque<std::pair<int, int>> todo{{x, y}};
    // Cells are marked when first queued or looked at, so each cell is read at most once and none
    // is queued twice.
    mark(x, y) = 1;
    int left = x, top = y, right = x, bottom = y;
    while (!todo.empty()) {
        const auto [cx, cy] = todo.front();
        todo.pop_front();
        writes[OffsetIn(rom, level, stage, grid, cx, cy)] = block;
        left = std::min(left, cx), right = std::max(right, cx), top = std::min(top, cy), bottom = std::max(bottom, cy);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = cx + dx, ny = cy + dy;
            // Only the four side neighbours count; diagonal cells do not connect.
            if (!limit.Contains(nx, ny) || mark(nx, ny)) continue;
            mark(nx, ny) = 1;
            // The grid as it is before the fill: a room shown twice is read, not written, on the way.
            if (rom.Image().ReadByte(OffsetIn(rom, level, stage, grid, nx, ny)) == from) todo.emplace_back(nx, ny);
        }
    }
    // Cells is the bounding box of the filled cells, so it may include unfilled ones, and Finish
    // treats every screen touching that box as this stage's own.
    plan.Cells = TCellRect::Spanning(left, top, right, bottom);
    Finish(rom, level, stage, writes, plan);
    return plan;
}

TAreaPlan PlanReplace(const TROMData& rom, int level, int stage, const std::optional<TCellRect>& rect, bool allStages, uint8_t from,
                      uint8_t to) {
    TAreaPlan plan;
    std::map<TOffset, uint8_t> writes;
    const TLevel& l = rom.Level(level);
    // Each stage gets its own grid, since the stages of a level may differ in width and height.
    auto scan = [&](int s, const TCellRect& r) {
        const TStageGrid grid(l.Stages[s]);
        for (int y = r.Top; y < r.Bottom(); ++y)
            for (int x = r.Left; x < r.Right(); ++x) {
                const TOffset at = OffsetIn(rom, level, s, grid, x, y);
                if (rom.Image().ReadByte(at) == from) writes[at] = to;
            }
    };
    const TStageGrid grid(l.Stages[stage]);
    plan.Cells = rect ? rect->Intersected(grid.All()) : grid.All();
    // Only the target stage's Glitched flag and picker are checked, even when every stage is
    // scanned.
    plan.Refusal = CommonRefusal(rom, level, stage, {to});
    if (allStages) {
        for (int s = 0; s < l.Stages.Count(); ++s)
            if (!l.Stages[s].Glitched) scan(s, TStageGrid(l.Stages[s]).All());
    } else {
        scan(stage, plan.Cells);
    }
    Finish(rom, level, stage, writes, plan);
    // Across the level every stage's cells were meant: what other stages show is no side effect.
    if (allStages) plan.OtherStages.clear(), plan.OtherScreens.clear();
    return plan;
}

bool ApplyPlan(TROMData& rom, int level, int stage, const TAreaPlan& plan) {
    if (!plan.Refusal.empty()) return false;
    for (const auto& [offset, value] : plan.Bytes) rom.Image().WriteByte(offset, value);
    if (!plan.AddEnemies.empty()) {
        TSideScrLevel& s = rom.Stage(level, stage);
        // A stage with no enemy list gets an empty one before the new enemies are added.
        if (!s.Enemies) s.Enemies = std::make_shared<TEnemyList>();
        for (const TEnemy& e : plan.AddEnemies) s.Enemies->Emplace(e);
        rom.SetModified(true);
    }
    return true;
}

std::vector<int> EnemiesInside(const TROMData& rom, int level, int stage, const TCellRect& rect) {
    const TSideScrLevel& s = rom.Stage(level, stage);
    const TStageGrid grid(s);
    std::vector<int> inside;
    if (!s.Enemies) return inside;
    // Highest index first, so a caller can remove the enemies in this order without shifting the
    // indices still to come.
    for (int i = s.Enemies->Count() - 1; i >= 0; --i) {
        const TEnemy& e = (*s.Enemies)[i];
        if (e.Screen >= 0 && e.Screen < s.ScreenCount() && InsidePixels(rect, PixelX(grid, e.Screen, e.X()), PixelY(grid, e.Screen, e.Y())))
            inside.push_back(i);
    }
    return inside;
}

std::vector<int> ScreensSharingRooms(const TROMData& rom, int level, int stage, const TCellRect& rect) {
    const TSideScrLevel& s = rom.Stage(level, stage);
    const TStageGrid grid(s);
    std::set<int> rooms;
    std::vector<bool> inside(static_cast<size_t>(s.ScreenCount()), false);
    for (int n = 0; n < s.ScreenCount(); ++n) {
        const TCellRect screen{grid.ScreenLeft(n), grid.ScreenTop(n), RoomColumns, RoomRows};
        // Any screen that touches rect counts as inside, and its room joins the set.
        if (!screen.Intersected(rect).Empty()) {
            inside[static_cast<size_t>(n)] = true;
            rooms.insert(s.GetRoom(n));
        }
    }
    std::vector<int> sharing;
    for (int n = 0; n < s.ScreenCount(); ++n)
        if (!inside[static_cast<size_t>(n)] && rooms.count(s.GetRoom(n))) sharing.push_back(n);
    return sharing;
}

std::array<bool, 256> BlocksUsedInLevel(const TROMData& rom, int level) {
    std::array<bool, 256> used{};
    const TLevel& l = rom.Level(level);
    const TOffset base = rom.RoomBaseOf(l);
    std::set<int> rooms;
    // Every stage counts, glitched or not, and the set reads a room shown on many screens only
    // once.
    for (const auto& stage : l.Stages)
        for (int n = 0; n < stage->ScreenCount(); ++n) rooms.insert(stage->GetRoom(n));
    for (int room : rooms)
        for (int i = 0; i < RoomColumns * RoomRows; ++i) used[rom.Image().ReadByte(base + RoomColumns * RoomRows * room + i)] = true;
    return used;
}

std::string SharedChangeText(const TAreaPlan& plan, int level) {
    if (plan.OtherScreens.empty() && plan.OtherStages.empty()) return "";
    auto list = [](const std::vector<std::string>& items) {
        std::string out;
        // Joins with commas and a final "and": "A", "B", "C" give "A, B and C".
        for (size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
        return out;
    };
    std::vector<std::string> where;
    if (!plan.OtherScreens.empty()) {
        std::vector<std::string> screens;
        for (int n : plan.OtherScreens) screens.push_back(HexText(n));
        where.push_back((plan.OtherScreens.size() == 1 ? "screen " : "screens ") + list(screens));
    }
    if (!plan.OtherStages.empty()) {
        std::vector<std::string> stages;
        // Stages are shown counted from one: level 0, stage 2 gives "1-3".
        for (int s : plan.OtherStages) stages.push_back(std::to_string(level + 1) + "-" + std::to_string(s + 1));
        where.push_back((plan.OtherStages.size() == 1 ? "stage " : "stages ") + list(stages));
    }
    return "The rooms changed are also shown on " + list(where) + ", which change with them.";
}
