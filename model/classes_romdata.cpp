/*
 * Builds the editor's model of a ROM from a data file and edits the ROM through it. Levels, stages
 * and their properties come from INI sections, and the per-stage offsets are resolved through
 * pointers in the image. LoadObjects reads enemy and special-object lists into shared lists, one
 * per distinct table start. The saving, counting and hit-testing methods work on those lists.
 * Saving first checks that the packed enemies fit, then repacks them from StartEnemyData, rewrites
 * special objects where they were found, and writes the image. The other methods find and edit
 * rooms, blocks, tiles, palettes and solidity data through the same pointer reads.
 */
#include "model/classes_romdata.h"

#include <algorithm>
#include <map>
#include <set>

#include "rom/Errors.h"

namespace {
// Limits checked while the data file is read, before any level or stage is created.
constexpr int MaxLevels = 255;
constexpr int MaxStages = 255;
const char* const SaveFailedText = "ROM cannot be saved. Another program is probably using the file.";

// Formats offsets for save messages as a dollar and uppercase hex.
std::string Hex(long long v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%llX", v);
    return buf;
}
}  // namespace

// States are equal only when they have the same number of levels, the same number of stages in
// each level, and equal enemy and special-object vectors for every stage.
bool TObjectState::operator==(const TObjectState& o) const {
    if (Levels.size() != o.Levels.size()) return false;
    for (size_t l = 0; l < Levels.size(); ++l) {
        if (Levels[l].size() != o.Levels[l].size()) return false;
        for (size_t s = 0; s < Levels[l].size(); ++s)
            if (Levels[l][s].Enemies != o.Levels[l][s].Enemies || Levels[l][s].SpecObjs != o.Levels[l][s].SpecObjs) return false;
    }
    return true;
}

// ---------------------------------------------------------------- construction

TROMData::TROMData(const std::string& romFileName, const std::string& dataFileName, const std::string& dataDir)
    : DataFileName(dataFileName), dataDir_(dataDir) {
    image_ = std::make_unique<TiNESImage>(romFileName);
    // The data file is parsed from the named file and kept; the other constructor takes one
    // already parsed and leaves DataFileName empty.
    Build(TMemINIHexFile(dataFileName));
}

TROMData::TROMData(const std::string& romFileName, const TMemINIHexFile& dataFile, const std::string& dataDir)
    : dataDir_(dataDir) {
    image_ = std::make_unique<TiNESImage>(romFileName);
    Build(dataFile);
}

TROMData::~TROMData() = default;

void TROMData::Build(const TMemINIHexFile& ini) {
    // Kept for the Mapper reads done later by IsValidROM and RestoreHeader.
    dataFile_ = ini;
    LoadDataFile(ini);
    // Name lists are read from the data directory, or from the current directory when none is
    // given.
    const std::string dir = dataDir_.empty() ? std::string(".") : dataDir_;
    LoadNameList(EnemyNames, dir + "/enemy.dat");
    LoadNameList(SpecObjNames, dir + "/specobj.dat");
    LoadNameList(TileTypeNames, dir + "/tiletypes.dat");
}

void TROMData::LoadDataFile(const TMemINIHexFile& ini) {
    SolidityPointers = ini.ReadHex("General", "SolidityPointers");
    PalettePointers = ini.ReadHex("General", "PalettePointers");
    EnemiesUsedSprite = ini.ReadHex("General", "EnemiesUsedSprite");
    StartEnemyData = ini.ReadHex("EnemyData", "StartEnemyData");
    EndEnemyData = ini.ReadHex("EnemyData", "EndEnemyData");
    TotalEnemies = ini.ReadInt("EnemyData", "TotalEnemies");

    // Too many levels are refused before any level is built.
    const int levels = ini.ReadInt("General", "Levels");
    if (levels > MaxLevels)
        throw EditorError("The data file lists " + std::to_string(levels) + " levels; at most " + std::to_string(MaxLevels) +
                          " are supported.");
    for (int n = 0; n < levels; ++n) {
        const std::string sec = "Level" + std::to_string(n);
        TLevel& level = Levels.Emplace(image_.get());
        const int stages = ini.ReadInt(sec, "NumOfStages");
        if (stages > MaxStages)
            throw EditorError("Level " + std::to_string(n + 1) + " of the data file lists " + std::to_string(stages) +
                              " stages; at most " + std::to_string(MaxStages) + " are supported.");
        // DamStage stays -1 when the key is absent, so no stage's IsDamStage is set.
        level.DamStage = ini.ValueExists(sec, "DamStage") ? ini.ReadInteger(sec, "DamStage", 0) : -1;

        // Registers the key as a one-byte property at the hex offset the data file gives;
        // CheckLevel walks these properties and PropertyOffset finds them by name.
        auto add = [&](const char* key) -> TOffset {
            const TOffset off = ini.ReadHex(sec, key);
            level.Properties.Add(std::make_unique<T1ByteProperty>(image_.get(), off, key));
            return off;
        };
        // World-map keys are read only when NoWorldMap is given as false, since the default is
        // true.
        if (!ini.ReadBool(sec, "NoWorldMap", true)) {
            level.Source.WorldLevelData = add("WorldLevelDataPointer");
            level.Source.WorldTSA = add("WorldTSAPointer");
            level.Source.WorldAttr = add("WorldAttributePointer");
            const TOffset scroll = add("WorldScrollDataPointer");
            add("WorldEntrancePointer");
            level.Source.WorldPalette = add("WorldPalette");
            level.Source.WorldPatternTable = add("WorldPatternTable");
            // The world scroll data is resolved now, from the pointer at WorldScrollDataPointer's
            // offset.
            level.WorldScrollData = image_->ReadPointer(scroll, 0, 0xC000);
        }
        level.Source.LevelData = add("LevelDataPointer");
        // LevelTSAPointer wins over Level5TSAStart; the latter is a table with one pointer per
        // stage, which TSAPerStage records for BlockTable. Attributes follow the same rule.
        if (ini.ValueExists(sec, "LevelTSAPointer")) {
            level.Source.TSA = add("LevelTSAPointer");
        } else if (ini.ValueExists(sec, "Level5TSAStart")) {
            level.Source.TSA = add("Level5TSAStart");
            level.Source.TSAPerStage = true;
        }
        if (ini.ValueExists(sec, "LevelAttributePointer")) {
            level.Source.Attr = add("LevelAttributePointer");
        } else if (ini.ValueExists(sec, "Level5AttributeStart")) {
            level.Source.Attr = add("Level5AttributeStart");
            level.Source.AttrPerStage = true;
        }
        // Every level gets these eight keys as properties, including two that the model does not
        // read.
        for (const char* key : {"LevelScrollDataPointer", "LevelEnemyDataPointer", "LevelSpecialObjPointer", "LevelPalettePointer",
                                "LevelPatTablePointer", "LevelBossDataPointer", "LevelExitDataPointer", "LevelSpriteChangePointer"})
            add(key);
        // Only the low byte of MaxTiles is kept.
        level.MaxTiles = static_cast<uint8_t>(ini.ReadHex(sec, "MaxTiles") & 0xFF);

        // CreateStages reads the pointer keys added above through PropertyOffset, so it must
        // follow them.
        CreateStages(level, stages);
        for (int m = 0; m < level.Stages.Count(); ++m) {
            TSideScrLevel& stage = level.Stages[m];
            const std::string st = "Stage" + std::to_string(m);
            // Per-stage keys, read after the stages exist; a nonzero TSA or attribute pointer here
            // overrides the level's source.
            stage.TSAPointer = ini.ReadHex(sec, st + "TSA");
            stage.AttributePointer = ini.ReadHex(sec, st + "Attribute");
            stage.Glitched = ini.ReadBool(sec, st + "Glitched", false);
            stage.MaxTiles = static_cast<uint8_t>(ini.ReadHex(sec, st + "MaxTiles") & 0xFF);
        }
    }
}

void TROMData::CreateStages(TLevel& level, int count) {
    // Each level table is read once; stage i's entries are then derived from it. Scroll and
    // sprite-change pointers are followed now. Enemy and special-object pointers are kept as slot
    // offsets, so saving can rewrite the slot. The pattern entry is 2 bytes (background, then
    // sprite) and the palette entry 1 byte, so stage 2 uses patTable + 4 and paletteTable + 2.
    auto P = [&](const char* key) { return level.PropertyOffset(key); };
    const TiNESImage& img = *image_;
    const TOffset patTable = img.ReadPointer(P("LevelPatTablePointer"), 0, 0xC000);
    const TOffset scrollTable = img.ReadPointer(P("LevelScrollDataPointer"), 0, 0xC000);
    const TOffset paletteTable = img.ReadPointer(P("LevelPalettePointer"), 0, 0xC000);
    const TOffset spriteTable = img.ReadPointer(P("LevelSpriteChangePointer"), 0, 0x8000);
    const TOffset enemyTable = img.ReadPointer(P("LevelEnemyDataPointer"), 0, 0x8000);
    const TOffset specTable = img.ReadPointer(P("LevelSpecialObjPointer"), 0, 0x8000);
    for (int i = 0; i < count; ++i) {
        TSideScrLevel& s = level.Stages.Emplace(image_.get());
        s.IsDamStage = i == level.DamStage;
        s.PatTableEntry = patTable + 2 * i;
        s.ScrollData = img.ReadPointer(scrollTable + 2 * i, 0, 0xC000);
        s.PaletteEntry = paletteTable + i;
        s.SpriteChangeData = img.ReadPointer(spriteTable + 2 * i, 0, 0x8000);
        s.EnemyPointer = enemyTable + 2 * i;
        s.SpecObjPointer = specTable + 2 * i;
    }
}

// ---------------------------------------------------------------- objects

void TROMData::LoadObjects() {
    // Object lists are read once per ROM and kept, so unsaved object edits survive every change of view.
    if (objectsLoaded_) return;
    // Enemies are loaded before special objects. objectsLoaded_ is set only when both succeed, so
    // after a throw the next call reads them again.
    LoadEnemies();
    LoadSpecObjs();
    objectsLoaded_ = true;
}

// ---------------------------------------------------------------- saving and checks

namespace {

// One enemy list as it is written: the stages that share it and the screens its table needs
// (the most of any of those stages).
struct TEnemyTable {
    // Null for stages without a list; each such stage gets its own entry.
    const TEnemyList* List = nullptr;
    int Screens = 0;
    std::vector<TSideScrLevel*> Stages;
};

// Every enemy list once, in the order of the first stage that uses it.
std::vector<TEnemyTable> EnemyTables(const TLevelList& levels) {
    std::vector<TEnemyTable> tables;
    std::map<const TEnemyList*, size_t> index;
    for (const auto& level : levels)
        for (const auto& stage : level->Stages) {
            const TEnemyList* list = stage->Enemies.get();
            // i starts at the end, so a stage with no list always opens a new entry; a list
            // already seen returns the index of its first entry.
            size_t i = tables.size();
            if (list) {
                auto [it, fresh] = index.try_emplace(list, tables.size());
                i = it->second;
            }
            if (i == tables.size()) tables.push_back({list, 0, {}});
            // The table is packed over the most screens of any stage sharing it.
            tables[i].Screens = std::max(tables[i].Screens, stage->ScreenCount());
            tables[i].Stages.push_back(stage.get());
        }
    return tables;
}

// The enemies of a table by screen, in list order; those on screens the table lacks are left out.
std::vector<std::vector<const TEnemy*>> EnemiesByScreen(const TEnemyTable& table) {
    // Enemies on a screen outside 0 to Screens - 1 get no slot and are not written.
    std::vector<std::vector<const TEnemy*>> byScreen(static_cast<size_t>(table.Screens));
    if (table.List)
        for (const auto& e : *table.List)
            if (e->Screen >= 0 && e->Screen < table.Screens) byScreen[static_cast<size_t>(e->Screen)].push_back(e.get());
    return byScreen;
}

}  // namespace

// Counts what SaveEnemies writes: 2 bytes per screen pointer, 3 bytes per enemy plus an $FF for
// each non-empty screen, and an $FF for screen 0 even when it is empty. Other empty screens point
// at the previous $FF and cost nothing. With 3 screens holding 2, 0 and 1 enemies, the total is 6
// + 7 + 0 + 4 = 17.
long long TROMData::PackedEnemySize() const {
    long long total = 0;
    for (const TEnemyTable& table : EnemyTables(Levels)) {
        const auto byScreen = EnemiesByScreen(table);
        total += 2LL * table.Screens;
        for (size_t k = 0; k < byScreen.size(); ++k) {
            if (!byScreen[k].empty())
                total += 3LL * static_cast<long long>(byScreen[k].size()) + 1;
            else if (k == 0)
                total += 1;
        }
    }
    return total;
}

std::string TROMData::EnemySpaceError() const {
    const long long need = PackedEnemySize();
    // With nothing to pack, no region is needed.
    if (need == 0) return "";
    if (StartEnemyData < iNESHeaderSize)
        return "The data file gives no enemy data area (StartEnemyData), so the enemies cannot be saved. Nothing was written.";
    const long long end = StartEnemyData + need;
    // The region's end is tested only when it is given; the ROM's end is always tested.
    if (EndEnemyData > StartEnemyData && end > EndEnemyData)
        return "The enemies take " + std::to_string(end - EndEnemyData) + " bytes too many for the enemy data area (" + Hex(StartEnemyData) +
               " to " + Hex(EndEnemyData) + "). Delete enemies and save again. Nothing was written.";
    if (end > image_->Size())
        return "The enemies take " + std::to_string(end - image_->Size()) +
               " bytes more than the ROM holds after the enemy data area's start (" + Hex(StartEnemyData) +
               "). Delete enemies and save again. Nothing was written.";
    return "";
}

bool TROMData::SaveROM() {
    // The space check comes before any write, so a refused save leaves the image as it was.
    saveError_ = EnemySpaceError();
    if (!saveError_.empty()) return false;
    // The object lists are written into the image before the image goes to disk.
    SaveEnemies();
    SaveSpecObjs();
    if (!image_->Save()) {
        saveError_ = SaveFailedText + ("\n" + image_->SaveError());
        return false;
    }
    return true;
}

bool TROMData::SaveROMAs(const std::string& fileName) {
    saveError_ = EnemySpaceError();
    if (!saveError_.empty()) return false;
    SaveEnemies();
    SaveSpecObjs();
    // Same as SaveROM, but the image is written to the named file.
    if (!image_->SaveToFile(fileName)) {
        saveError_ = SaveFailedText + ("\n" + image_->SaveError());
        return false;
    }
    return true;
}

bool TROMData::IsValidROM() const {
    // Compares the image's header with the Mapper section, using the defaults shown when a key is
    // absent.
    const int mapper = dataFile_.ReadInteger("Mapper", "MapperNum", 1);
    const int prg = dataFile_.ReadInteger("Mapper", "PRGSize", 8);
    const int chr = dataFile_.ReadInteger("Mapper", "CHRSize", 16);
    return image_->IsNESFile() && image_->MapperNumber() == mapper && image_->PRGCount() == prg && image_->CHRCount() == chr;
}

void TROMData::RestoreHeader() {
    const int mapper = dataFile_.ReadInteger("Mapper", "MapperNum", 2);
    const int prg = dataFile_.ReadInteger("Mapper", "PRGSize", 8);
    const int chr = dataFile_.ReadInteger("Mapper", "CHRSize", 0);
    const int vertical = dataFile_.ReadInteger("Mapper", "Vertical", 1);
    // Builds a 16-byte header: 4 fixed bytes, the PRG and CHR counts, byte 6 with the mapper's low
    // nibble in its upper half plus Vertical, and byte 7 with the mapper's high nibble. Mapper 2
    // with Vertical 1 gives $21 and $00. Bytes 8 to 15 are zeroed.
    const uint8_t bytes[8] = {0x4E, 0x45, 0x53, 0x1A, static_cast<uint8_t>(prg & 0xFF), static_cast<uint8_t>(chr & 0xFF),
                              static_cast<uint8_t>((((mapper & 0x0F) << 4) + vertical) & 0xFF),
                              static_cast<uint8_t>(mapper & 0xF0)};
    for (int i = 0; i < 8; ++i) image_->WriteByte(i, bytes[i]);
    for (int i = 8; i < 16; ++i) image_->WriteByte(i, 0);
}

// ---------------------------------------------------------------- stage layout

TOffset TROMData::RoomBaseOf(const TLevel& level) const { return image_->ReadPointer(level.Source.LevelData, 0, 0x8000); }

namespace {
// The TSA and the attribute tables are found alike: the stage's own pointer, else the level's pointer,
// else the level's per-stage table, else nothing (offset 0). All of them lead into PRG bank 3.
TOffset BlockTable(const TiNESImage& image, TOffset stagePointer, TOffset levelSource, bool perStage, int stageIndex) {
    if (stagePointer > 0) return image.ReadPointer(stagePointer, 0xC010, 0x8000);
    // Offset 0 means that no table is found; callers test HasTSASource or HasAttrSource first.
    if (levelSource < 0) return 0;
    // A per-stage source is a table of 2-byte pointers, one per stage.
    return image.ReadPointer(perStage ? levelSource + 2 * stageIndex : levelSource, 0xC010, 0x8000);
}
}  // namespace

TOffset TROMData::TSAOf(const TLevel& level, int stageIndex) const {
    // A stage index out of range also gives offset 0.
    if (stageIndex < 0 || stageIndex >= level.Stages.Count()) return 0;
    return BlockTable(*image_, level.Stages[stageIndex].TSAPointer, level.Source.TSA, level.Source.TSAPerStage, stageIndex);
}

TOffset TROMData::AttrOf(const TLevel& level, int stageIndex) const {
    if (stageIndex < 0 || stageIndex >= level.Stages.Count()) return 0;
    return BlockTable(*image_, level.Stages[stageIndex].AttributePointer, level.Source.Attr, level.Source.AttrPerStage, stageIndex);
}

TOffset TROMData::CellOffset(const TScreenRef& at, int col, int row) const {
    const TLevel& level = Level(at.Level);
    // Rooms are 48 bytes and rows 8 bytes, so room 3, row 2, column 5 lies at the base plus 165.
    return RoomBaseOf(level) + 48 * level.Stages[at.Stage].GetRoom(at.Screen) + RoomColumns * row + col;
}

uint8_t TROMData::GetBlock(const TScreenRef& at, int col, int row) const { return image_->ReadByte(CellOffset(at, col, row)); }

bool TROMData::SetBlock(const TScreenRef& at, int col, int row, uint8_t value) {
    return image_->WriteByte(CellOffset(at, col, row), value);
}

bool TROMData::SetTSATile(int level, int stage, int block, int col, uint8_t tile, int row) {
    if (!HasTSASource(Level(level), Stage(level, stage))) return false;
    // A block has 16 TSA bytes, 4 per row, so block 2, row 1, column 3 is byte 39 of the table.
    return image_->WriteByte(TSAOf(level, stage) + 16 * block + 4 * row + col, tile);
}

bool TROMData::CycleAttribute(int level, int stage, int block, int xHalf, int yHalf) {
    if (!HasAttrSource(Level(level), Stage(level, stage))) return false;
    const TOffset at = AttrOf(level, stage) + block;
    if (!image_->InRange(at)) return false;
    const uint8_t a = image_->ReadByte(at);
    // An attribute byte holds four 2-bit values, with quarter 0 in the low bits. The quarter is 2
    // * yHalf + xHalf, and its value steps 0, 1, 2, 3, then back to 0. Byte $E4 with xHalf 1 and
    // yHalf 0 becomes $E8.
    int q[4] = {a & 3, (a >> 2) & 3, (a >> 4) & 3, (a >> 6) & 3};
    const int quarter = (yHalf ? 2 : 0) + (xHalf ? 1 : 0);
    q[quarter] = (q[quarter] + 1) % 4;
    return image_->WriteByte(at, static_cast<uint8_t>(q[0] + 4 * q[1] + 16 * q[2] + 64 * q[3]));
}

// ---------------------------------------------------------------- enemies and special objects

void TROMData::LoadEnemies() {
    // Stages whose pointers lead to one screen table (one pointer shared by two levels, or equal
    // pointers) get one list, read once over the most screens any of them has.
    struct Table {
        std::shared_ptr<TEnemyList> List;
        int Screens = 0;
    };
    // Keyed by the screen table's offset, so stages whose pointers lead to the same table get the
    // same list.
    std::map<TOffset, Table> byTable;
    for (const auto& level : Levels)
        for (const auto& stage : level->Stages) {
            Table& t = byTable[image_->ReadPointer(stage->EnemyPointer, 0, 0x8000)];
            if (!t.List) t.List = std::make_shared<TEnemyList>();
            t.Screens = std::max(t.Screens, stage->ScreenCount());
            stage->Enemies = t.List;
        }
    long long screens = 0;
    int loaded = 0;
    // Tables are read in offset order. The screen total is checked before reading, so a data file
    // with absurd screen counts is refused early.
    for (const auto& [table, t] : byTable) {
        screens += t.Screens;
        if (screens > MaxTotalScreens)
            throw EditorError("The stages of this data file hold more than " + std::to_string(MaxTotalScreens) +
                              " screens; it does not describe this ROM.");
        for (int k = 0; k < t.Screens; ++k) {
            TOffset e = image_->ReadPointer(table + 2 * k, 0, 0x8000);
            // Reads 3-byte records up to the $FF. The stored Y is 16 above the model's Y, and the
            // record's screen is the table index k.
            while (image_->ReadByte(e) != 0xFF) {
                if (++loaded > MaxLoadedEnemies)
                    throw EditorError("The ROM holds more than " + std::to_string(MaxLoadedEnemies) +
                                      " enemies; the data file does not describe this ROM.");
                t.List->Emplace(image_->ReadByte(e), image_->ReadByte(e + 1) - 16, image_->ReadByte(e + 2), k);
                e += 3;
            }
        }
    }
}

void TROMData::LoadSpecObjs() {
    std::map<TOffset, std::shared_ptr<TSpecObjList>> byStart;
    int loaded = 0;
    for (const auto& level : Levels)
        for (const auto& stagePtr : level->Stages) {
            TSideScrLevel& stage = *stagePtr;
            TOffset c = image_->ReadPointer(stage.SpecObjPointer, 0, 0x8000);
            // The list is keyed by its start offset; a start already read gives the same shared
            // list.
            auto& shared = byStart[c];
            if (shared) {
                stage.SpecObjs = shared;
                continue;
            }
            shared = std::make_shared<TSpecObjList>();
            // Reads 8-byte records up to the $FF, with Y stored 16 above the model's, as
            // SaveSpecObjs writes them back.
            while (image_->ReadByte(c) != 0xFF) {
                if (++loaded > MaxLoadedSpecObjs)
                    throw EditorError("The ROM holds more than " + std::to_string(MaxLoadedSpecObjs) +
                                      " special objects; the data file does not describe this ROM.");
                TSpecObj& o = shared->Emplace();
                o.Screen = image_->ReadByte(c);
                o.Kind = image_->ReadByte(c + 1);
                o.SetX(image_->ReadByte(c + 2));
                o.SetY(image_->ReadByte(c + 3) - 16);
                for (int i = 0; i < 4; ++i) o.Extra[static_cast<size_t>(i)] = image_->ReadByte(c + 4 + i);
                c += 8;
            }
            stage.SpecObjs = shared;
        }
}

void TROMData::SaveEnemies() {
    TiNESImage& img = *image_;
    // Enemies are repacked from the region's start, so their old layout and pointers are replaced.
    TOffset p = StartEnemyData;
    // A shared list is written once, and every stage that shares it points at that one table.
    for (const TEnemyTable& t : EnemyTables(Levels)) {
        const TOffset table = p;
        // Every stage sharing the list gets its slot pointed at this one table.
        for (const TSideScrLevel* stage : t.Stages) img.WritePointer(table, stage->EnemyPointer);
        const auto byScreen = EnemiesByScreen(t);
        // Reserves the table's 2 bytes per screen before the records that follow it.
        p += 2 * t.Screens;
        for (int k = 0; k < t.Screens; ++k) {
            const auto& list = byScreen[static_cast<size_t>(k)];
            img.WritePointer(p, table + 2 * k);
            for (const TEnemy* e : list) {
                img.WriteByte(p, static_cast<uint8_t>(e->X() & 0xFF));
                img.WriteByte(p + 1, static_cast<uint8_t>((e->Y() + 16) & 0xFF));
                img.WriteByte(p + 2, e->Flags);
                p += 3;
            }
            // Screen 0 always ends with its own $FF. An empty later screen gets no bytes: its
            // pointer is set to the last byte written, which is the previous screen's $FF.
            if (!list.empty() || k == 0) {
                img.WriteByte(p, 0xFF);
                p += 1;
            } else if (img.ReadByte(p - 1) == 0xFF) {
                img.WritePointer(p - 1, table + 2 * k);  // share the previous screen's terminator
            }
        }
    }
}

void TROMData::SaveSpecObjs() {
    TiNESImage& img = *image_;
    // Each shared list is written once, at the start its first stage's pointer leads to, followed
    // by its $FF.
    std::set<const TSpecObjList*> written;
    for (const auto& level : Levels)
        for (const auto& stagePtr : level->Stages) {
            const TSideScrLevel& stage = *stagePtr;
            if (!stage.SpecObjs || !written.insert(stage.SpecObjs.get()).second) continue;
            TOffset c = img.ReadPointer(stage.SpecObjPointer, 0, 0x8000);
            for (const auto& o : *stage.SpecObjs) {
                img.WriteByte(c, o->Screen);
                img.WriteByte(c + 1, o->Kind);
                img.WriteByte(c + 2, static_cast<uint8_t>(o->X() & 0xFF));
                img.WriteByte(c + 3, static_cast<uint8_t>((o->Y() + 16) & 0xFF));
                for (int i = 0; i < 4; ++i) img.WriteByte(c + 4 + i, o->Extra[static_cast<size_t>(i)]);
                c += 8;
            }
            img.WriteByte(c, 0xFF);
        }
}

int TROMData::EnemyCount() const {
    int count = 0;
    // Lists shared by several stages are counted once.
    for (const TEnemyTable& t : EnemyTables(Levels))
        if (t.List) count += t.List->Count();
    return count;
}

bool TROMData::AddEnemy(const TScreenRef& at) {
    TSideScrLevel& stage = Stage(at);
    // Adding is refused at TotalEnemies. A stage with no list gets a new list of its own, shared
    // with no other stage.
    if (EnemyCount() >= TotalEnemies) return false;
    if (!stage.Enemies) stage.Enemies = std::make_shared<TEnemyList>();
    stage.Enemies->Emplace(0, 0, 0x80, at.Screen);
    image_->SetModified(true);
    return true;
}

void TROMData::DeleteEnemy(int level, int stage, int index) {
    TSideScrLevel& s = Stage(level, stage);
    // A stage without a list has no index to delete.
    if (!s.Enemies) throw ListIndexError(index);
    s.Enemies->Delete(index);
    image_->SetModified(true);
}

namespace {
// The first object of the list on the screen whose 17x17 box (corner at its position) holds the point.
template <typename List>
int HitIndex(const List* list, int screen, int x, int y) {
    if (!list) return -1;
    for (int i = 0; i < list->Count(); ++i) {
        const auto& o = (*list)[i];
        // The box includes both edges, so it spans 17 pixels: an object at (32, 48) is hit at (48,
        // 64) but not at (49, 64).
        if (o.Screen == screen && o.X() <= x && x <= o.X() + 16 && o.Y() <= y && y <= o.Y() + 16) return i;
    }
    return -1;
}
}  // namespace

int TROMData::EnemyAt(const TScreenRef& at, int x, int y) const { return HitIndex(Stage(at).Enemies.get(), at.Screen, x, y); }

int TROMData::SpecObjAt(const TScreenRef& at, int x, int y) const { return HitIndex(Stage(at).SpecObjs.get(), at.Screen, x, y); }

// Copies each stage's objects by value, so a shared list is copied into every stage that shares
// it.
TObjectState TROMData::CaptureObjects() const {
    TObjectState state;
    for (const auto& level : Levels) {
        auto& stages = state.Levels.emplace_back();
        for (const auto& stage : level->Stages) {
            auto& s = stages.emplace_back();
            if (stage->Enemies)
                for (const auto& e : *stage->Enemies) s.Enemies.push_back(*e);
            if (stage->SpecObjs)
                for (const auto& o : *stage->SpecObjs) s.SpecObjs.push_back(*o);
        }
    }
    return state;
}

namespace {
// Refills a list in place, once however many stages share it, so that the sharing survives.
template <typename List, typename Item>
void Refill(std::shared_ptr<List>& list, const std::vector<Item>& items, std::set<const void*>& done) {
    if (!list) list = std::make_shared<List>();
    // done holds lists already refilled, so a shared list is filled from the first stage that
    // holds it, and later stages' copies are ignored.
    if (!done.insert(list.get()).second) return;
    list->Clear();
    for (const auto& item : items) list->Emplace(item);
}
}  // namespace

void TROMData::RestoreObjects(const TObjectState& state) {
    std::set<const void*> done;
    // Only levels and stages present in both the state and the model are restored.
    for (size_t l = 0; l < state.Levels.size() && l < static_cast<size_t>(Levels.Count()); ++l) {
        TLevel& level = Levels[static_cast<int>(l)];
        for (size_t s = 0; s < state.Levels[l].size() && s < static_cast<size_t>(level.Stages.Count()); ++s) {
            TSideScrLevel& stage = level.Stages[static_cast<int>(s)];
            Refill(stage.Enemies, state.Levels[l][s].Enemies, done);
            Refill(stage.SpecObjs, state.Levels[l][s].SpecObjs, done);
        }
    }
}

// ---------------------------------------------------------------- graphics settings

TPatternBuffer TROMData::ReadPatternPage(int page) const {
    TPatternBuffer tiles;
    image_->ReadPatternPage(page, tiles.data());
    return tiles;
}

bool TROMData::WritePatternPage(int page, const TPatternBuffer& tiles) { return image_->WritePatternPage(page, tiles.data()); }

// Palette pointers are 2 bytes per number.
TOffset TROMData::PaletteRecord(uint8_t number) const { return image_->ReadPointer(PalettePointers + 2 * number, 0, 0xC000); }

TPaletteBuffer TROMData::ReadPalette(uint8_t number) const {
    const TOffset p = PaletteRecord(number);
    TPaletteBuffer colours{};
    // Entry 0 of each of the 4 sets is fixed at $0F. Entries 1 to 3 come from the record at 3
    // bytes per set, so set 2, entry 1 reads record byte 6.
    for (int s = 0; s < 4; ++s) {
        colours[static_cast<size_t>(4 * s)] = 0x0F;
        for (int e = 1; e <= 3; ++e) colours[static_cast<size_t>(4 * s + e)] = image_->ReadByte(p + 3 * s + e - 1);
    }
    return colours;
}

bool TROMData::WritePalette(uint8_t number, const TPaletteBuffer& colours) {
    const TOffset p = PaletteRecord(number);
    // Only entries 1 to 3 of each set are written; entry 0 is not stored. A record not wholly in
    // the ROM is refused.
    if (!image_->InRange(p, 12)) return false;
    for (int s = 0; s < 4; ++s)
        for (int e = 1; e <= 3; ++e) image_->WriteByte(p + 3 * s + e - 1, colours[static_cast<size_t>(4 * s + e)]);
    return true;
}

void TROMData::ReadTile(int page, int n, TTileGrid& grid) const {
    // Tiles are 16 bytes, and n & $FF keeps the tile inside the page. Each row has two planes 8
    // bytes apart, and bit 7 is the leftmost pixel. With $80 in both planes, pixel 0 has value 3.
    const TOffset base = image_->PatternPageOffset(page) + 16 * (n & 0xFF);
    const bool inside = image_->PatternPageExists(page);
    for (int r = 0; r < 8; ++r) {
        // A page the ROM lacks reads as blank tiles, as a whole page read gives them.
        const uint8_t lo = inside ? image_->ReadByte(base + r) : 0, hi = inside ? image_->ReadByte(base + 8 + r) : 0;
        for (int x = 0; x < 8; ++x) grid.At(x, r) = static_cast<uint8_t>(((lo >> (7 - x)) & 1) + 2 * ((hi >> (7 - x)) & 1));
    }
}

bool TROMData::WriteTile(int page, int n, const TTileGrid& grid) {
    if (!image_->PatternPageExists(page)) return false;
    const TOffset base = image_->PatternPageOffset(page) + 16 * (n & 0xFF);
    for (int r = 0; r < 8; ++r) {
        uint8_t lo = 0, hi = 0;
        // Reverses ReadTile: bit 0 of each pixel goes to the first plane and bit 1 to the second,
        // leftmost pixel in bit 7.
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = grid.At(x, r);
            lo |= static_cast<uint8_t>((v & 1) << (7 - x));
            hi |= static_cast<uint8_t>(((v >> 1) & 1) << (7 - x));
        }
        image_->WriteByte(base + r, lo);
        image_->WriteByte(base + 8 + r, hi);
    }
    return true;
}

uint8_t TROMData::EnemyTypeFor(uint8_t spritePage, uint8_t slot) const {
    // The slot is a byte offset into the 6 enemy types that the page's pointer leads to.
    return image_->ReadByte(image_->ReadPointer(EnemiesUsedSprite + 2 * spritePage, 0, 0x8000) + slot);
}

TOffset TROMData::SolidityTableOffset(int bgPage) const {
    // Pointer slots are numbered from page 13, so page 13 uses the first slot.
    if (bgPage < 13) return -1;
    return image_->ReadPointer(SolidityPointers + 2 * (bgPage - 13), 0x1C010, 0xC000);
}

TSolidityRead TROMData::ReadSolidityOf(int bgPage, TSolidityList& list) const {
    TOffset a = SolidityTableOffset(bgPage);
    if (a < 0) return TSolidityRead::NoTable;
    // A table covers at most the 256 tiles of its page; one that runs on without an $FF entry has no end.
    for (int i = 0; i < 256; ++i, a += 2) {
        if (!image_->InRange(a, 2)) return TSolidityRead::Unterminated;
        const uint8_t upTo = image_->ReadByte(a);
        list.Emplace(upTo, image_->ReadByte(a + 1));
        if (upTo == 0xFF) return TSolidityRead::Ok;
    }
    return TSolidityRead::Unterminated;
}

bool TROMData::WriteSolidity(int bgPage, const TSolidityList& list) {
    const TOffset a = SolidityTableOffset(bgPage);
    // Writes exactly the entries given, so the $FF entry is kept only when the list carries it, as
    // ReadSolidityOf leaves it.
    if (a < 0 || !image_->InRange(a, 2LL * list.Count())) return false;
    for (int i = 0; i < list.Count(); ++i) {
        image_->WriteByte(a + 2 * i, list[i].UpToTile);
        image_->WriteByte(a + 2 * i + 1, list[i].TileType);
    }
    return true;
}
