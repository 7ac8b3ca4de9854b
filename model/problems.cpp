#include "model/problems.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "model/block_area.h"
#include "model/classes_romdata.h"

namespace {

std::string ByteName(int b) {
    static const char* const digits = "0123456789ABCDEF";
    return std::string("$") + digits[(b >> 4) & 15] + digits[b & 15];
}

void AddEnemyBudget(const TROMData& rom, std::vector<TFinding>& out) {
    const int used = rom.EnemyCount();
    // Over the budget is the check's fault already.
    if (used <= rom.TotalEnemies)
        out.push_back({TFindingKind::Note, -1, -1, std::nullopt,
                       std::to_string(used) + " of the " + std::to_string(rom.TotalEnemies) + " enemies TotalEnemies allows are placed: " +
                           std::to_string(rom.TotalEnemies - used) + " more can be added"});
    const bool region = rom.StartEnemyData >= iNESHeaderSize && rom.EndEnemyData > rom.StartEnemyData;
    const long long packed = rom.PackedEnemySize(), room = rom.EndEnemyData - rom.StartEnemyData;
    // Past the end is the check's fault too.
    if (region && packed <= room)
        out.push_back({TFindingKind::Note, -1, -1, rom.StartEnemyData,
                       "the enemies take " + std::to_string(packed) + " of the " + std::to_string(room) +
                           " bytes between StartEnemyData and EndEnemyData: " + std::to_string(room - packed) + " left"});
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        const int n = LevelEnemyCount(rom, l);
        if (n > 0) out.push_back({TFindingKind::Note, l, -1, std::nullopt, "holds " + std::to_string(n) + " of the " + std::to_string(used) + " enemies"});
    }
}

// One note per stage and block: the first screen and cell that show a block past the picker's last.
void AddBlocksPastPicker(const TROMData& rom, std::vector<TFinding>& out) {
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s) {
            const TSideScrLevel& stage = rom.Levels[l].Stages[s];
            if (stage.Glitched) continue;
            const int last = LastPickerBlock(rom, l, s);
            if (last >= 255) continue;
            std::set<int> seen;
            for (int screen = 0; screen < stage.ScreenCount(); ++screen)
                for (int row = 0; row < RoomRows; ++row)
                    for (int col = 0; col < RoomColumns; ++col) {
                        const int block = rom.GetBlock({l, s, screen}, col, row);
                        if (block <= last || !seen.insert(block).second) continue;
                        TFinding f{TFindingKind::Note, l, s, std::nullopt,
                                   "screen " + std::to_string(screen) + " shows block " + ByteName(block) + ", past the picker's last block " +
                                       ByteName(last) + ": it can be kept or painted over, not picked"};
                        f.Screen = screen;
                        f.Block = block;
                        out.push_back(std::move(f));
                    }
        }
}

// One note per enemy that stands on the spot of an earlier one of the same kind in its list: the two
// show as one in the game, which a paste made twice or a slipped drag leaves without a sign.
void AddStackedEnemies(const TROMData& rom, std::vector<TFinding>& out) {
    std::set<const void*> lists;
    for (int l = 0; l < rom.Levels.Count(); ++l)
        for (int s = 0; s < rom.Levels[l].Stages.Count(); ++s) {
            const TSideScrLevel& stage = rom.Levels[l].Stages[s];
            if (!stage.Enemies || !lists.insert(stage.Enemies.get()).second) continue;
            std::map<std::tuple<int, int, int, int>, int> first;
            for (int i = 0; i < stage.Enemies->Count(); ++i) {
                const TEnemy& e = stage.Enemies->Items(i);
                const auto [it, fresh] = first.try_emplace({e.Screen, e.X(), e.Y(), e.TypeSlot()}, i);
                if (fresh) continue;
                TFinding f{TFindingKind::Note, l, s, std::nullopt,
                           "enemy " + std::to_string(i) + " stands on the spot of enemy " + std::to_string(it->second) + " on screen " +
                               std::to_string(e.Screen) + " at (" + std::to_string(e.X()) + "," + std::to_string(e.Y()) +
                               "), of the same kind: the two show as one"};
                f.Screen = e.Screen;
                f.Enemy = i;
                out.push_back(std::move(f));
            }
        }
}

}  // namespace

int LevelEnemyCount(const TROMData& rom, int level) {
    std::set<const void*> lists;
    int n = 0;
    for (const auto& stage : rom.Levels[level].Stages)
        if (stage->Enemies && lists.insert(stage->Enemies.get()).second) n += stage->Enemies->Count();
    return n;
}

std::vector<TFinding> FindProblems(const TROMData& rom) {
    std::vector<TFinding> out = CheckROM(rom);
    AddEnemyBudget(rom, out);
    AddBlocksPastPicker(rom, out);
    AddStackedEnemies(rom, out);
    // Whole-ROM findings first, then level by level and stage by stage; the check's order within each.
    std::stable_sort(out.begin(), out.end(), [](const TFinding& a, const TFinding& b) {
        return std::pair(a.Level, a.Stage) < std::pair(b.Level, b.Stage);
    });
    return out;
}
