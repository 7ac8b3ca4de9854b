/*
 * Walks a loaded ROM model and its data file and lists the places where a pointer, table, room or
 * object list leads outside the ROM, runs into another table, or overfills the enemy region.
 * TChecker checks the enemy region first, then each level and its stages. Every table it finds
 * inside the ROM is remembered in landmarks_ as a possible end for whatever lies before it. Rooms
 * are checked last, because a level's room data is bounded by the next landmark. Tables, pages and
 * palettes shared by several stages are checked once, through sets of what has been seen, and the
 * findings come back stably sorted by level and stage.
 */
#include "model/check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "model/classes_romdata.h"
#include "rom/Errors.h"

namespace {

// Puts the sign before the dollar, so -16 gives "-$10" and 255 gives "$FF".
std::string Hex(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, v < 0 ? "-$%llX" : "$%llX", v < 0 ? -v : v);
    return buf;
}

// Prefixes HexByte's text with a dollar; this is the form used for room, block, page and palette
// numbers in findings.
std::string ByteText(int v) { return "$" + HexByte(v); }

// Most entries hold a few bytes; a walk that finds no end in this many gives up.
constexpr int MaxWalk = 65536;

// Holds the model and its image only by reference, so the model must outlive the checker; Run
// fills out_ and hands it back.
class TChecker {
public:
    // Builds screensKnown_ before any check runs, because CheckEnemyRegion and CheckEnemies
    // already depend on it.
    explicit TChecker(const TROMData& rom) : rom_(rom), img_(rom.Image()) {
        // A stage whose scroll data cannot be read has no known screens: what depends on them is not
        // checked (the scroll data's own fault says why), so one bad pointer gives one line, not thousands.
        for (const auto& level : rom_.Levels) {
            // Adds one row per level in Levels order, so ScreensKnown(l, s) can index it by the
            // same level and stage numbers.
            auto& stages = screensKnown_.emplace_back();
            const TOffset slot = level->PropertyOffset("LevelScrollDataPointer");
            // The slot must hold a readable pointer, and the table it leads to must hold 2 bytes
            // per stage; without both, no stage of the level counts as having known screens.
            const bool table = img_.InRange(slot, 2) && img_.InRange(img_.ReadPointer(slot, 0, 0xC000), 2LL * level->Stages.Count());
            for (const auto& stage : level->Stages)
                stages.push_back(table && img_.InRange(stage->ScrollData, 2 + stage->ScreenCount()));
        }
    }

    // The order matters: each level check adds to landmarks_, rooms_, roomPointers_ and
    // roomBases_, and CheckRooms reads all four.
    std::vector<TFinding> Run() {
        CheckEnemyRegion();
        for (int l = 0; l < rom_.Levels.Count(); ++l) CheckLevel(l);
        // Rooms last: where a level's room data ends is known only once every table has been seen.
        CheckRooms();
        // NoteSharing runs after the checks, so its notes follow the faults of the same stage once
        // the findings are sorted.
        NoteSharing();
        // The sort is stable, so findings keep their discovery order within a stage. Level and
        // stage -1 compare lowest, so findings about the whole file come first and findings about
        // a whole level come before its stages.
        std::stable_sort(out_.begin(), out_.end(),
                         [](const TFinding& a, const TFinding& b) { return std::tie(a.Level, a.Stage) < std::tie(b.Level, b.Stage); });
        // The findings are moved out, so a checker yields its list once; CheckROM builds a new
        // checker for each call.
        return std::move(out_);
    }

private:
    // One screen of a stage whose scroll data lies in the ROM, with the room number its scroll
    // data gives; CheckRooms turns it into an offset later.
    struct RoomUse {
        int Level, Stage, Screen;
        uint8_t Room;
    };

    // Every finding passes through here with Screen, Enemy and Block left at -1; a caller that
    // knows the screen sets out_.back().Screen right after the call.
    void Add(TFindingKind kind, int l, int s, std::optional<TOffset> at, std::string text) {
        out_.push_back({kind, l, s, at, std::move(text)});
    }
    void Fault(int l, int s, std::optional<TOffset> at, std::string text) { Add(TFindingKind::Fault, l, s, at, std::move(text)); }
    void Note(int l, int s, std::optional<TOffset> at, std::string text) { Add(TFindingKind::Note, l, s, at, std::move(text)); }

    // A table the data file leads to: its start is remembered as the end of whatever lies before it,
    // and a fault names it when its bytes leave the ROM.
    bool Table(int l, int s, TOffset at, TOffset length, const std::string& what) {
        // A length of 0 is checked as 1 byte, so even an empty table needs its start in the ROM.
        // try_emplace keeps the first name given to an offset when two tables begin there.
        if (img_.InRange(at, std::max<TOffset>(length, 1))) {
            landmarks_.try_emplace(at, what + Of(l, s));
            return true;
        }
        // Separates a table whose start is in the ROM but whose tail is not from one that starts
        // outside. With a ROM of $40010 bytes, a 32-byte table at $40000 runs past the end, and
        // one at $40020 lies outside.
        if (img_.InRange(at))
            Fault(l, s, at, what + " runs past the end of the ROM (" + std::to_string(length) + " bytes; the ROM ends at " + Hex(img_.Size()) + ")");
        else
            Fault(l, s, at, what + " lies outside the ROM (which ends at " + Hex(img_.Size()) + ")");
        return false;
    }
    // A pointer is checked as a 2-byte table, so a readable pointer also becomes a landmark.
    bool Pointer(int l, int s, TOffset at, const std::string& what) { return Table(l, s, at, 2, what); }

    static std::string StageName(int l, int s) { return "level " + std::to_string(l + 1) + " stage " + std::to_string(s + 1); }
    // Gives the " of level N" or " of level N stage M" suffix for landmark names, numbered from 1;
    // it is empty for whole-file tables (level -1).
    static std::string Of(int l, int s) {
        if (l < 0) return "";
        return " of " + (s < 0 ? "level " + std::to_string(l + 1) : StageName(l, s));
    }

    // ---------------------------------------------------------------- the enemy region and budget

    bool ScreensKnown(int l, int s) const { return screensKnown_[static_cast<size_t>(l)][static_cast<size_t>(s)]; }
    // True only when every stage of every level has readable scroll data; the packed enemy size is
    // computed only then.
    bool AllScreensKnown() const {
        for (const auto& level : screensKnown_)
            if (std::find(level.begin(), level.end(), false) != level.end()) return false;
        return true;
    }

    // The region counts as given only when its start lies past the iNES header and its end lies
    // above its start; otherwise CheckEnemies does not confine the lists to it.
    bool RegionGiven() const { return rom_.StartEnemyData >= iNESHeaderSize && rom_.EndEnemyData > rom_.StartEnemyData; }

    // Checks the enemy budget against TotalEnemies and the region StartEnemyData to EndEnemyData
    // (end exclusive) against the ROM, the PRG banks and the packed size that saving will write.
    void CheckEnemyRegion() {
        const TOffset start = rom_.StartEnemyData, end = rom_.EndEnemyData;
        // How much the packed enemies take depends on every stage's screens.
        const long long packed = AllScreensKnown() ? rom_.PackedEnemySize() : 0;
        if (!rom_.IsValidROM()) Note(-1, -1, std::nullopt, "the ROM's header does not match the data file's Mapper section");
        if (rom_.EnemyCount() > rom_.TotalEnemies)
            Fault(-1, -1, std::nullopt,
                  "the stages hold " + std::to_string(rom_.EnemyCount()) + " enemies, more than TotalEnemies (" +
                      std::to_string(rom_.TotalEnemies) + ")");
        // A start inside the header means no region is given; that is a fault only when there are
        // enemies to pack.
        if (start < iNESHeaderSize) {
            if (packed > 0) Fault(-1, -1, std::nullopt, "StartEnemyData is not given, so the enemies cannot be saved");
            return;
        }
        // Without a usable end, only the ROM's end bounds the packed enemies.
        if (end <= start) {
            Note(-1, -1, start, "EndEnemyData is not above StartEnemyData, so the end of the enemy region is not checked");
            if (start + packed > img_.Size())
                Fault(-1, -1, start, "the packed enemies (" + std::to_string(packed) + " bytes) run past the end of the ROM");
            return;
        }
        // If the region itself leaves the ROM, Table has already reported it and the bank and size
        // checks would add nothing.
        if (!Table(-1, -1, start, end - start, "the enemy region (StartEnemyData to EndEnemyData)")) return;
        // Compares the bank of the first byte with the bank of the last byte (end - 1, since end
        // is exclusive), so a region that ends exactly at a bank's end is not reported.
        if ((start - iNESHeaderSize) / PRGBankSize != (end - 1 - iNESHeaderSize) / PRGBankSize)
            Fault(-1, -1, start, "the enemy region " + Hex(start) + " to " + Hex(end) + " crosses a PRG bank boundary");
        // Finds an overflow by how many bytes the packed data would pass the region's end: with
        // start $1000, end $1100 and 300 packed bytes, the message gives 44 more bytes.
        if (start + packed > end)
            Fault(-1, -1, start,
                  "the packed enemies take " + std::to_string(packed) + " bytes, " + std::to_string(start + packed - end) +
                      " more than the enemy region holds, so saving is refused");
    }

    // ---------------------------------------------------------------- levels

    void CheckLevel(int l) {
        const TLevel& level = rom_.Levels[l];
        const int stages = level.Stages.Count();
        std::set<std::string> good;  // the pointer keys whose bytes lie in the ROM
        // Each property is checked at its own size: 1 byte for the world palette and pattern page,
        // 2 bytes per stage for the Level5 start tables (6 bytes for 3 stages), and 2 bytes for
        // any other pointer. Only keys that pass go into good.
        for (const auto& p : level.Properties) {
            // Kept as the editor found them, read by no operation.
            if (p->Name == "WorldEntrancePointer" || p->Name == "LevelBossDataPointer" || p->Name == "LevelExitDataPointer") continue;
            const bool oneByte = p->Name == "WorldPalette" || p->Name == "WorldPatternTable";
            const bool perStage = p->Name == "Level5TSAStart" || p->Name == "Level5AttributeStart";
            const TOffset length = oneByte ? 1 : perStage ? 2LL * stages : 2;
            if (Table(l, -1, p->Offset, length, std::string(oneByte ? "the byte " : perStage ? "the table " : "the pointer ") + p->Name))
                good.insert(p->Name);
        }
        // Follows a pointer key only when its own 2 bytes were readable, and checks the table it
        // leads to at entrySize bytes per stage. The result gates the per-stage checks that read
        // entries of that table.
        auto tableOf = [&](const char* key, int cpuBase, TOffset entrySize, const std::string& what) -> bool {
            if (!good.count(key)) return false;
            return Table(l, -1, img_.ReadPointer(level.PropertyOffset(key), 0, cpuBase), entrySize * stages, what);
        };
        Ok ok;
        ok.Scroll = tableOf("LevelScrollDataPointer", 0xC000, 2, "the table of scroll-data pointers");
        ok.Pages = tableOf("LevelPatTablePointer", 0xC000, 2, "the table of pattern pages");
        ok.Palettes = tableOf("LevelPalettePointer", 0xC000, 1, "the table of palette numbers");
        ok.SpriteChanges = tableOf("LevelSpriteChangePointer", 0x8000, 2, "the table of sprite-change pointers");
        ok.Enemies = tableOf("LevelEnemyDataPointer", 0x8000, 2, "the table of enemy pointers");
        ok.Objects = tableOf("LevelSpecialObjPointer", 0x8000, 2, "the table of special-object pointers");
        // Compares the bank of the level's enemy pointer table with the bank of the region's
        // start. The check is only made when the region is given and the table was readable.
        if (ok.Enemies && rom_.StartEnemyData >= iNESHeaderSize) {
            const TOffset table = img_.ReadPointer(level.PropertyOffset("LevelEnemyDataPointer"), 0, 0x8000);
            const TOffset tableBank = (table - iNESHeaderSize) / PRGBankSize, regionBank = (rom_.StartEnemyData - iNESHeaderSize) / PRGBankSize;
            if (stages > 0 && tableBank != regionBank)
                Fault(l, -1, table,
                      "the enemy pointers lie in PRG bank " + std::to_string(tableBank) + " but the enemy region in bank " +
                          std::to_string(regionBank) + ": saved pointers carry no bank, so the enemies would be read from the wrong place");
        }
        // Room data is checked as one 48-byte room, so roomBases_ holds only levels whose first
        // room fits. roomPointers_ keeps the base even when it does not fit, so CheckRooms can
        // still name each room that leaves the ROM.
        if (good.count("LevelDataPointer")) {
            const TOffset base = rom_.RoomBaseOf(level);
            roomPointers_[l] = base;
            if (Table(l, -1, base, 48, "the room data")) roomBases_[l] = base;
        }
        if (level.HasWorldMap()) CheckWorldMap(l, good);
        for (int s = 0; s < stages; ++s) CheckStage(l, s, ok);
    }

    // Checks a world map only when all six world keys are readable; otherwise the property faults
    // already explain it.
    void CheckWorldMap(int l, const std::set<std::string>& good) {
        const TLevel& level = rom_.Levels[l];
        const bool all = good.count("WorldLevelDataPointer") && good.count("WorldTSAPointer") && good.count("WorldAttributePointer") &&
                         good.count("WorldScrollDataPointer") && good.count("WorldPalette") && good.count("WorldPatternTable");
        if (!all) return;
        // Counts screens as width times height, read from the world scroll data's first two bytes;
        // 2 + screens bytes then cover the header and one room number per screen.
        const int screens = level.WorldWidth() * level.WorldHeight();
        if (!Table(l, -1, level.WorldScrollData, 2 + screens, "the world map's scroll data")) return;
        const TOffset base = level.WorldBase();
        int maxBlock = -1;
        std::set<int> seen;
        // Each distinct room is checked once, at 64 bytes per world room. Only rooms inside the
        // ROM add to maxBlock, the highest block number any of them uses.
        for (int k = 0; k < screens; ++k) {
            const int room = level.GetWorldRoom(k);
            if (!seen.insert(room).second) continue;
            if (!Table(l, -1, base + 64LL * room, 64, "world room " + ByteText(room) + " (world screen " + std::to_string(k) + ")")) continue;
            for (int c = 0; c < 64; ++c) maxBlock = std::max<int>(maxBlock, img_.ReadByte(base + 64LL * room + c));
        }
        if (maxBlock >= 0) {
            const std::string upTo = " (blocks up to " + ByteText(maxBlock) + ")";
            // A block takes 16 TSA bytes and 1 attribute byte, so when the highest block is $2F
            // the TSA table needs 768 bytes and the attribute table 48.
            Table(l, -1, level.WorldTSA(), 16LL * (maxBlock + 1), "the world TSA table" + upTo);
            Table(l, -1, level.WorldAttr(), maxBlock + 1, "the world attribute table" + upTo);
        }
        CheckPalette(l, -1, level.WorldPaletteNumber());
        CheckPage(l, -1, level.WorldPatternPage(), "the world map's pattern page");
    }

    void CheckPage(int l, int s, int page, const std::string& what) {
        if (img_.PatternPageExists(page)) return;
        // A page number below the count that still does not exist means the page's bytes run past
        // the ROM's end. A number at or above the count names a page the ROM does not have.
        const std::string where = page < img_.PatternPageCount()
                                      ? "the end of the ROM"
                                      : "the ROM's " + std::to_string(img_.PatternPageCount()) + " pattern pages";
        Fault(l, s, img_.PatternPageOffset(page), what + " " + ByteText(page) + " lies past " + where);
    }

    // ---------------------------------------------------------------- stages

    struct Ok {
        // Each flag is true when the level's table of that kind lies in the ROM; CheckStage reads
        // a stage's entry in a table only when its flag is set.
        bool Scroll = false, Pages = false, Palettes = false, SpriteChanges = false, Enemies = false, Objects = false;
    };

    void CheckStage(int l, int s, const Ok& ok) {
        const TLevel& level = rom_.Levels[l];
        const TSideScrLevel& st = level.Stages[s];
        // Screens are recorded for CheckRooms only when the whole scroll data is readable, so no
        // room number comes from bytes outside the ROM.
        if (ok.Scroll && Table(l, s, st.ScrollData, 2 + st.ScreenCount(), "the scroll data"))
            for (int k = 0; k < st.ScreenCount(); ++k) rooms_.push_back({l, s, k, st.GetRoom(k)});
        if (ok.SpriteChanges) Table(l, s, st.SpriteChangeData, 4, "the sprite changes");
        CheckBlocks(l, s);
        // The solidity and enemy-type checks need the page numbers, so they run only when the
        // pattern-page table was readable.
        if (ok.Pages) {
            const int bg = st.GetBGPatternTable(), spr = st.GetSprPatternTable();
            CheckPage(l, s, bg, "the background pattern page");
            CheckPage(l, s, spr, "the sprite pattern page");
            CheckSolidity(l, s, bg);
            CheckEnemyTypes(l, s, spr);
        }
        if (ok.Palettes) CheckPalette(l, s, st.GetPaletteIndex());
        // The enemy screen table's length comes from the screen count, so it is checked only when
        // this stage's screens are known.
        if (ok.Enemies && ScreensKnown(l, s)) CheckEnemies(l, s);
        if (ok.Objects) CheckObjects(l, s);
    }

    // The picker shows six blocks from its first one, which goes up to MaxTiles - 5: blocks 0 to MaxTiles.
    void CheckBlocks(int l, int s) {
        const TLevel& level = rom_.Levels[l];
        const TSideScrLevel& st = level.Stages[s];
        const std::string m = "Stage" + std::to_string(s);
        bool sources = true;
        // A stage with no TSA source at all is a fault. A stage with its own StageNTSA key also
        // needs that pointer to be readable before the table it leads to is checked.
        if (!TROMData::HasTSASource(level, st)) {
            Fault(l, s, std::nullopt, "no TSA table: neither " + m + "TSA nor the level's LevelTSAPointer or Level5TSAStart is given");
            sources = false;
        } else if (st.TSAPointer > 0) {
            sources &= Pointer(l, s, st.TSAPointer, "the pointer " + m + "TSA");
        }
        if (!TROMData::HasAttrSource(level, st)) {
            Fault(l, s, std::nullopt,
                  "no attribute table: neither " + m + "Attribute nor the level's LevelAttributePointer or Level5AttributeStart is given");
            sources = false;
        } else if (st.AttributePointer > 0) {
            sources &= Pointer(l, s, st.AttributePointer, "the pointer " + m + "Attribute");
        }
        // Without both sources, TSAOf or AttrOf would give offset 0, so the table checks are
        // skipped.
        if (!sources) return;
        // The stage's MaxTiles replaces the level's when it is not zero.
        const int maxTiles = st.MaxTiles ? st.MaxTiles : level.MaxTiles;
        // The picker reaches at least block 5 even for smaller MaxTiles. With MaxTiles 0, blocks 0
        // to 5 need 96 TSA bytes and 6 attribute bytes.
        const int reach = std::max(maxTiles, 5);
        const TOffset tsa = rom_.TSAOf(level, s), attr = rom_.AttrOf(level, s);
        const TOffset tsaEnd = tsa + 16LL * (reach + 1), attrEnd = attr + reach + 1;
        const std::string upTo = "blocks up to " + ByteText(reach);
        Table(l, s, tsa, tsaEnd - tsa, "the TSA table (" + upTo + ")");
        Table(l, s, attr, attrEnd - attr, "the attribute table (" + upTo + ")");
        // Reports an overlap from the block where the second table starts. With TSA at $1000
        // reaching block $2F (end $1300) and attributes at $1200, the overlap starts at block $20.
        if (tsa <= attr && attr < tsaEnd)
            Fault(l, s, tsa,
                  "the TSA table's " + upTo + " run into the attribute table at " + Hex(attr) + ": from block " +
                      ByteText(static_cast<int>((attr - tsa) / 16)) + " on, the picker offers blocks built from attribute bytes");
        else if (attr < tsa && tsa < attrEnd)
            Fault(l, s, attr,
                  "the attribute table's " + upTo + " run into the TSA table at " + Hex(tsa) + ": from block " +
                      ByteText(static_cast<int>(tsa - attr)) + " on, the picker offers blocks coloured by TSA bytes");
    }

    // Each palette number is checked once for the whole ROM. Its pointer sits at PalettePointers
    // plus 2 per number, and its record is 12 bytes, as ReadPalette reads them.
    void CheckPalette(int l, int s, uint8_t number) {
        if (!palettes_.insert(number).second) return;
        const std::string what = "palette " + ByteText(number);
        if (Pointer(l, s, rom_.PalettePointers + 2LL * number, "the pointer of " + what))
            Table(l, s, rom_.PaletteRecord(number), 12, "the record of " + what);
    }

    // Pages below 13 have no solidity pointer (SolidityTableOffset gives -1 for them). Pointer
    // slots are numbered from page 13, and each page is checked once.
    void CheckSolidity(int l, int s, int bg) {
        if (bg < 13 || !solidityPages_.insert(bg).second) return;
        const std::string what = "background page " + ByteText(bg);
        if (!Pointer(l, s, rom_.SolidityPointers + 2LL * (bg - 13), "the solidity pointer of " + what)) return;
        const TOffset table = rom_.SolidityTableOffset(bg);
        TSolidityList list;
        // A terminated table is checked at 2 bytes per entry, counting the $FF entry. Otherwise
        // only its first entry is checked, and the missing $FF is reported only when that entry
        // lies in the ROM.
        if (rom_.ReadSolidityOf(bg, list) == TSolidityRead::Ok) {
            Table(l, s, table, 2LL * list.Count(), "the solidity table of " + what);
        } else if (Table(l, s, table, 2, "the solidity table of " + what)) {
            Fault(l, s, table, "the solidity table of " + what + " has no $FF entry");
        }
    }

    // Each sprite page is checked once: its pointer at EnemiesUsedSprite plus 2 per page, and the
    // 6 enemy-type bytes it leads to, matching the slots EnemyTypeFor reads.
    void CheckEnemyTypes(int l, int s, int spr) {
        if (!spritePages_.insert(spr).second) return;
        const std::string what = "sprite page " + ByteText(spr);
        const TOffset slot = rom_.EnemiesUsedSprite + 2LL * spr;
        if (Pointer(l, s, slot, "the enemy-type pointer of " + what)) Table(l, s, img_.ReadPointer(slot, 0, 0x8000), 6, "the enemy types of " + what);
    }

    void CheckEnemies(int l, int s) {
        const TSideScrLevel& st = rom_.Levels[l].Stages[s];
        const TOffset table = img_.ReadPointer(st.EnemyPointer, 0, 0x8000);
        if (!enemyTables_.insert(table).second) return;  // shared: checked with the first stage that uses it
        // The table is checked over the most screens that any stage with known screens and the
        // same table has, which is how many pointers LoadEnemies reads from it.
        int screens = 0;
        for (int ol = 0; ol < rom_.Levels.Count(); ++ol)
            for (int os = 0; os < rom_.Levels[ol].Stages.Count(); ++os) {
                const TSideScrLevel& other = rom_.Levels[ol].Stages[os];
                if (ScreensKnown(ol, os) && img_.ReadPointer(other.EnemyPointer, 0, 0x8000) == table)
                    screens = std::max(screens, other.ScreenCount());
            }
        const TOffset start = rom_.StartEnemyData, end = rom_.EndEnemyData;
        const std::string region = "the enemy region (" + Hex(start) + " to " + Hex(end) + ")";
        // When no region is given, any list passes; the region test is then left to
        // CheckEnemyRegion.
        auto inRegion = [&](TOffset at, TOffset length) { return !RegionGiven() || (at >= start && at + length <= end); };
        if (!Table(l, s, table, 2LL * screens, "the enemy screen table")) return;
        if (!inRegion(table, 2LL * screens)) Fault(l, s, table, "the enemy screen table lies outside " + region);
        // Screen lists shared across screens or tables are checked once. A list is first required
        // to have its first byte in the ROM, then walked in 3-byte records to its $FF.
        for (int k = 0; k < screens; ++k) {
            const TOffset list = img_.ReadPointer(table + 2LL * k, 0, 0x8000);
            if (!enemyLists_.insert(list).second) continue;
            const std::string what = "the enemy list of screen " + std::to_string(k);
            if (!Table(l, s, list, 1, what)) continue;
            const TOffset length = RecordListLength(img_, list, 3);
            if (length < 0) {
                Fault(l, s, list, what + " has no $FF end inside the ROM");
                // The finding carries the screen, so the editor can go to it.
                out_.back().Screen = k;
                continue;
            }
            if (!inRegion(list, length)) {
                Fault(l, s, list, what + " lies outside " + region);
                out_.back().Screen = k;
            }
        }
    }

    void CheckObjects(int l, int s) {
        const TSideScrLevel& st = rom_.Levels[l].Stages[s];
        const TOffset list = img_.ReadPointer(st.SpecObjPointer, 0, 0x8000);
        // The special-object list is walked in 8-byte records, as LoadSpecObjs reads it; each list
        // start is checked once.
        if (!objectLists_.insert(list).second || !Table(l, s, list, 1, "the special-object list")) return;
        if (RecordListLength(img_, list, 8) < 0) Fault(l, s, list, "the special-object list has no $FF end inside the ROM");
    }

    // ---------------------------------------------------------------- rooms and sharing

    // Room data has no stated length: it ends at the end of its PRG bank (the game reads it through
    // one CPU window), at the end of the ROM, or where the next table the data file knows begins.
    // A room that leaves the ROM is named whatever the room data's start, which may itself lie past the
    // PRG banks or the ROM's end.
    void CheckRooms() {
        // Each room is reported once per stage; the same room used by another stage is reported
        // again under that stage.
        std::set<std::tuple<int, int, int>> reported;
        for (const RoomUse& use : rooms_) {
            auto pointed = roomPointers_.find(use.Level);
            // Skips levels whose LevelDataPointer was unreadable; their rooms have no base.
            if (pointed == roomPointers_.end() || !reported.insert({use.Level, use.Stage, use.Room}).second) continue;
            // Rooms are 48 bytes apart from the base: with base $8010, room $05 starts at $8100.
            const TOffset at = pointed->second + 48LL * use.Room;
            const std::string room = "room " + ByteText(use.Room) + " (screen " + std::to_string(use.Screen) + ")";
            if (!img_.InRange(at, 48)) {
                Fault(use.Level, use.Stage, at,
                      room + (img_.InRange(at) ? " runs past the end of the ROM" : " lies outside the ROM") + " (which ends at " + Hex(img_.Size()) + ")");
                out_.back().Screen = use.Screen;
                continue;
            }
            // A level whose first room does not fit has no bound to measure against, so only the
            // ROM test above applies.
            auto found = roomBases_.find(use.Level);
            if (found == roomBases_.end()) continue;
            const TOffset base = found->second;
            // The end is the last byte of base's PRG bank plus one, capped at the ROM size. A base
            // 10 bytes into bank 1 ends at iNESHeaderSize + 2 * PRGBankSize.
            TOffset end = std::min<TOffset>(iNESHeaderSize + ((base - iNESHeaderSize) / PRGBankSize + 1) * PRGBankSize, img_.Size());
            std::string why = end == img_.Size() ? "the end of the ROM" : "the end of its PRG bank";
            // upper_bound skips a landmark at base itself, which is the room data's own entry, and
            // takes the first table that begins after it.
            if (auto next = landmarks_.upper_bound(base); next != landmarks_.end() && next->first < end) {
                end = next->first;
                why = "there begins " + next->second;
            }
            if (at + 48 > end) {
                Fault(use.Level, use.Stage, at, room + " lies past the level's room data, which ends at " + Hex(end) + ": " + why);
                out_.back().Screen = use.Screen;
            }
        }
    }

    // Notes stages that share one enemy list or special-object list, comparing the shared lists by
    // address. The first stage to hold a list is named as the other party, and stages with no list
    // are skipped.
    void NoteSharing() {
        std::map<const void*, std::pair<int, int>> enemies, objects;
        for (int l = 0; l < rom_.Levels.Count(); ++l)
            for (int s = 0; s < rom_.Levels[l].Stages.Count(); ++s) {
                const TSideScrLevel& st = rom_.Levels[l].Stages[s];
                auto note = [&](std::map<const void*, std::pair<int, int>>& seen, const void* list, TOffset at, const char* what) {
                    if (!list) return;
                    auto [it, fresh] = seen.try_emplace(list, l, s);
                    if (!fresh)
                        Note(l, s, at, std::string("shares its ") + what + " with " + StageName(it->second.first, it->second.second));
                };
                // The note points at the screen table the stage's pointer leads to, not at the
                // pointer slot.
                note(enemies, st.Enemies.get(), img_.ReadPointer(st.EnemyPointer, 0, 0x8000), "enemy table");
                note(objects, st.SpecObjs.get(), img_.ReadPointer(st.SpecObjPointer, 0, 0x8000), "special-object list");
            }
    }

    const TROMData& rom_;
    const TiNESImage& img_;
    std::vector<TFinding> out_;
    // One row per level and one flag per stage: whether the stage's scroll data, and so its screen
    // count, can be read.
    std::vector<std::vector<bool>> screensKnown_;
    std::map<TOffset, std::string> landmarks_;  // where each table seen begins, and what it is
    std::map<int, TOffset> roomPointers_;  // where the room data begins, for each level whose pointer can be read
    std::map<int, TOffset> roomBases_;     // the same where the first room lies in the ROM
    // Filled by CheckStage and read by CheckRooms after every level has been seen.
    std::vector<RoomUse> rooms_;
    // Numbers already checked, so that a palette or page used by several stages is checked with
    // the first of them.
    std::set<int> palettes_, solidityPages_, spritePages_;
    // Offsets already checked, for the same purpose with enemy screen tables, enemy lists and
    // special-object lists.
    std::set<TOffset> enemyTables_, enemyLists_, objectLists_;
};

}  // namespace

// Only the first byte of each record is compared with $FF. A list with two 3-byte enemies at $100
// has its $FF at $106 and a length of 7. The walk stops with -1 at the ROM's end or after MaxWalk
// records.
TOffset RecordListLength(const TROMImage& image, TOffset at, int recordSize) {
    TOffset p = at;
    for (int i = 0; i < MaxWalk && image.InRange(p); ++i, p += recordSize)
        if (image.ReadByte(p) == 0xFF) return p - at + 1;
    return -1;
}

// The checker is temporary, and its findings are returned by value.
std::vector<TFinding> CheckROM(const TROMData& rom) { return TChecker(rom).Run(); }

std::vector<TFinding> CheckOpenedROM(TROMData& rom) {
    std::string failed;
    try {
        // LoadObjects throws EditorError when the lists exceed its limits. The catch detaches
        // every stage's lists, so no partly read list is checked or shared.
        rom.LoadObjects();
    } catch (const EditorError& e) {
        failed = e.what();
        for (const auto& level : rom.Levels)
            for (const auto& stage : level->Stages) {
                stage->Enemies.reset();
                stage->SpecObjs.reset();
            }
    }
    std::vector<TFinding> findings = CheckROM(rom);
    // The load fault goes first, ahead of the sorted findings, as a whole-file finding would.
    if (!failed.empty())
        findings.insert(findings.begin(), {TFindingKind::Fault, -1, -1, std::nullopt, "the enemies and special objects cannot be read: " + failed});
    return findings;
}

// Level and stage are printed from 1, and each of the level, stage and offset parts is left out
// when it is -1 or absent. Screen, Enemy and Block are not printed.
std::string FormatFinding(const TFinding& f) {
    std::string line = f.Kind == TFindingKind::Fault ? "fault" : "note";
    if (f.Level >= 0) line += " level " + std::to_string(f.Level + 1);
    if (f.Stage >= 0) line += " stage " + std::to_string(f.Stage + 1);
    if (f.Offset) line += " at " + Hex(*f.Offset);
    return line + ": " + f.Text;
}

// Notes are not counted.
int FaultCount(const std::vector<TFinding>& findings) {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [](const TFinding& f) { return f.Kind == TFindingKind::Fault; }));
}
