// The Problems panel's list: the check's findings with the live ones, each with the place it names.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/block_area.h"
#include "model/classes_romdata.h"
#include "model/problems.h"
#include "support/fixtures.h"

namespace {

// A game saved once, so that its enemies lie packed in the enemy region; opened with its objects.
struct Saved {
    TTempDir dir;
    std::unique_ptr<TROMData> rom;
    explicit Saved(int totalEnemies = 100, int enemyArea = 0x800) {
        const TTestGame g = BuildTestGame(StandardLevels(), totalEnemies, enemyArea);
        g.Write(dir);
        {
            TROMData first(dir.File("game.nes"), g.IniPath(dir), dir.Path());
            first.LoadObjects();
            if (!first.SaveROM()) throw std::runtime_error(first.SaveError());
        }
        rom = std::make_unique<TROMData>(dir.File("game.nes"), g.IniPath(dir), dir.Path());
        rom->LoadObjects();
    }
};

std::vector<std::string> Lines(const std::vector<TFinding>& findings) {
    std::vector<std::string> out;
    for (const TFinding& f : findings) out.push_back(FormatFinding(f));
    return out;
}

// The findings that name a place of one sort (a block, an enemy).
template <class Pred>
std::vector<TFinding> FindingsWhere(const TROMData& rom, Pred pred) {
    std::vector<TFinding> out;
    for (const TFinding& f : FindProblems(rom))
        if (pred(f)) out.push_back(f);
    return out;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

}  // namespace

TEST(Problems, TheEnemiesAgainstTheirBudgetAndTheRegion) {
    Saved s;
    const TROMData& rom = *s.rom;
    const int used = rom.EnemyCount();
    ASSERT_GT(used, 0);
    const long long packed = rom.PackedEnemySize(), room = rom.EndEnemyData - rom.StartEnemyData;
    const auto lines = Lines(FindProblems(rom));
    EXPECT_EQ(lines[0], "note: " + std::to_string(used) + " of the 100 enemies TotalEnemies allows are placed: " + std::to_string(100 - used) +
                            " more can be added");
    EXPECT_TRUE(Has(lines, "note at " + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "$%llX", static_cast<long long>(rom.StartEnemyData));
        return std::string(hex);
    }() + ": the enemies take " + std::to_string(packed) + " of the " + std::to_string(room) +
                                    " bytes between StartEnemyData and EndEnemyData: " + std::to_string(room - packed) + " left"));
    int perLevel = 0;
    for (int l = 0; l < rom.Levels.Count(); ++l) {
        const int n = LevelEnemyCount(rom, l);
        perLevel += n;
        if (n > 0) {
            EXPECT_TRUE(Has(lines, "note level " + std::to_string(l + 1) + ": holds " + std::to_string(n) + " of the " + std::to_string(used) + " enemies"));
        }
    }
    EXPECT_EQ(perLevel, used);  // the standard game shares no enemy list between levels
    EXPECT_EQ(FaultCount(FindProblems(rom)), 0);
}

TEST(Problems, EnemiesPastTheRegionAreAFaultAndTheBudgetNoteGoes) {
    Saved s;
    TROMData& rom = *s.rom;
    // The region holds what is there and two more enemies' worth: three more overflow it.
    const long long packed = rom.PackedEnemySize();
    rom.EndEnemyData = rom.StartEnemyData + packed + 6;
    EXPECT_EQ(FaultCount(FindProblems(rom)), 0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(rom.AddEnemy({0, 0, 1}));
    const auto findings = FindProblems(rom);
    EXPECT_EQ(FaultCount(findings), 1);
    const auto lines = Lines(findings);
    const long long over = rom.PackedEnemySize() - (packed + 6);
    ASSERT_GT(over, 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find("the packed enemies take " + std::to_string(rom.PackedEnemySize()) + " bytes, " + std::to_string(over) +
                      " more than the enemy region holds") != std::string::npos;
    })) << ::testing::PrintToString(lines);
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("bytes between StartEnemyData") != std::string::npos; }));
}

TEST(Problems, BlocksPastThePickerNameTheirScreenAndBlock) {
    Saved s;
    TROMData& rom = *s.rom;
    const int last = LastPickerBlock(rom, 0, 0);
    ASSERT_LT(last, 0xFE);
    auto past = [&] { return FindingsWhere(rom, [](const TFinding& f) { return f.Block >= 0; }); };
    EXPECT_TRUE(past().empty());
    rom.SetBlock({0, 0, 4}, 3, 2, static_cast<uint8_t>(last + 1));
    rom.SetBlock({0, 0, 5}, 1, 1, static_cast<uint8_t>(last + 1));  // the same block again: one note
    rom.SetBlock({0, 0, 5}, 0, 0, static_cast<uint8_t>(last));      // the last block is offered
    const auto found = past();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Level, 0);
    EXPECT_EQ(found[0].Stage, 0);
    EXPECT_EQ(found[0].Screen, 4);
    EXPECT_EQ(found[0].Block, last + 1);
    EXPECT_EQ(found[0].Kind, TFindingKind::Note);
}

TEST(Problems, AnEnemyListOutsideTheRegionNamesItsScreen) {
    // As built, before a save, the enemy lists lie after the region: each fault names its screen.
    TTempDir dir;
    const TTestGame g = BuildTestGame(StandardLevels());
    g.Write(dir);
    TROMData rom(dir.File("game.nes"), g.IniPath(dir), dir.Path());
    rom.LoadObjects();
    int named = 0;
    for (const TFinding& f : FindProblems(rom))
        if (f.Text.find("the enemy list of screen ") == 0) {
            EXPECT_EQ(f.Text.substr(0, 26), "the enemy list of screen " + std::to_string(f.Screen));
            ++named;
        }
    EXPECT_GT(named, 0);
}

TEST(Problems, AnEnemyOnTheSpotOfOneOfItsKindIsNamed) {
    Saved s;
    TROMData& rom = *s.rom;
    auto stacked = [&] { return FindingsWhere(rom, [](const TFinding& f) { return f.Enemy >= 0; }); };
    EXPECT_TRUE(stacked().empty());
    TEnemyList& enemies = *rom.Stage(0, 0).Enemies;
    ASSERT_EQ(enemies.Count(), 4);
    enemies.Emplace(0x80, 0x60, 0x82, 2);  // enemy 1 again: same screen, spot and kind
    enemies.Emplace(0x80, 0x60, 0x83, 2);  // the same spot, another kind: meant, maybe
    enemies.Emplace(0x81, 0x60, 0x82, 2);  // a pixel beside
    const auto found = stacked();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(FormatFinding(found[0]),
              "note level 1 stage 1: enemy 4 stands on the spot of enemy 1 on screen 2 at (128,96), of the same kind: the two show as one");
    EXPECT_EQ(found[0].Enemy, 4);
    EXPECT_EQ(found[0].Screen, 2);
}
