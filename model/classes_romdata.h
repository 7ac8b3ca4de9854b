#pragma once
// The game-data model of the one open ROM: image, levels and stages from the data file,
// the selection, the object lists and the graphics working copies. It draws nothing.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/MemINIHexFile.h"
#include "model/NameList.h"
#include "model/classes_Solidity.h"
#include "model/classes_level.h"
#include "rom/iNESImage.h"

// 8x8 colour indices 0..3, addressed by column and row.
struct TTileGrid {
    std::array<std::array<uint8_t, 8>, 8> Rows{};  // Rows[row][column]
    uint8_t& At(int col, int row) { return Rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
    uint8_t At(int col, int row) const { return Rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
    bool operator==(const TTileGrid&) const = default;
};

// Every stage's enemies and special objects, for undo and redo of object edits.
struct TObjectState {
    struct Stage {
        std::vector<TEnemy> Enemies;
        std::vector<TSpecObj> SpecObjs;
    };
    std::vector<std::vector<Stage>> Levels;
    bool operator==(const TObjectState& o) const;
};

enum class TSolidityRead { Ok, NoTable, Unterminated };

// Hostile files could otherwise make the object walks unbounded in practice.
constexpr int MaxLoadedEnemies = 65535;
constexpr int MaxLoadedSpecObjs = 65535;
constexpr long long MaxTotalScreens = 1 << 20;
// Palette numbers $00-$16: the ones a stage can be given.
constexpr int StagePaletteCount = 0x17;

// One screen of one stage, each counted from 0: where a view looks or an edit lands. The model keeps no
// such place of its own; the editor's document and the command line each hold theirs.
struct TScreenRef {
    int Level = 0, Stage = 0, Screen = 0;
    bool operator==(const TScreenRef&) const = default;
};

class TROMData {
public:
    // Builds the whole model; throws EditorError (file errors, conversion errors) and leaves nothing behind.
    // dataDir is the Data folder that holds the name lists and marker pictures.
    TROMData(const std::string& romFileName, const std::string& dataFileName, const std::string& dataDir);
    // For the fuzzer and tests: the data file given as text.
    TROMData(const std::string& romFileName, const TMemINIHexFile& dataFile, const std::string& dataDir);
    ~TROMData();
    TROMData(const TROMData&) = delete;
    TROMData& operator=(const TROMData&) = delete;

    TiNESImage& Image() { return *image_; }
    const TiNESImage& Image() const { return *image_; }

    // ---- Levels and stages (throw ListIndexError for numbers they do not have) ----
    TLevel& Level(int level) { return Levels[level]; }
    const TLevel& Level(int level) const { return Levels[level]; }
    TSideScrLevel& Stage(int level, int stage) { return Levels[level].Stages[stage]; }
    const TSideScrLevel& Stage(int level, int stage) const { return Levels[level].Stages[stage]; }
    TSideScrLevel& Stage(const TScreenRef& at) { return Stage(at.Level, at.Stage); }
    const TSideScrLevel& Stage(const TScreenRef& at) const { return Stage(at.Level, at.Stage); }
    // Reads the enemy and special-object lists once; every later call keeps them (and their unsaved edits).
    void LoadObjects();
    bool ObjectsLoaded() const { return objectsLoaded_; }

    // ---- Saving and checks ----
    // Writes enemies and special objects into the image and saves the file. On false, SaveError() says why;
    // when the enemies would not fit, nothing at all is written.
    bool SaveROM();
    bool SaveROMAs(const std::string& fileName);
    const std::string& SaveError() const { return saveError_; }
    bool IsValidROM() const;
    void RestoreHeader();

    // ---- Thin accessors ----
    const std::string& ROMFileName() const { return image_->FileName(); }
    bool Modified() const { return image_->Modified(); }
    void SetModified(bool value) { image_->SetModified(value); }
    long long FileSize() const { return image_->Size(); }
    int PRGCount() const { return image_->PRGCount(); }
    int CHRCount() const { return image_->CHRCount(); }
    int MapperNumber() const { return image_->MapperNumber(); }
    std::string MapperName() const { return image_->MapperName(); }
    bool HasDiskDudeTag() const { return image_->HasDiskDudeTag(); }
    void LoadPaletteFile(const std::string& fileName) { image_->LoadPaletteFile(fileName); }
    void LoadDefaultPalette() { image_->LoadDefaultPalette(); }
    TColor32 GetColor(int index) const { return image_->GetColor(index); }
    const std::string& DataDir() const { return dataDir_; }

    // ---- Stage layout: any cell of any screen of any stage ----
    TOffset RoomBaseOf(const TLevel& level) const;
    TOffset TSAOf(const TLevel& level, int stageIndex) const;
    TOffset AttrOf(const TLevel& level, int stageIndex) const;
    TOffset TSAOf(int level, int stage) const { return TSAOf(Level(level), stage); }
    TOffset AttrOf(int level, int stage) const { return AttrOf(Level(level), stage); }
    static bool HasTSASource(const TLevel& level, const TSideScrLevel& stage) {
        return stage.TSAPointer > 0 || level.Source.TSA >= 0;
    }
    static bool HasAttrSource(const TLevel& level, const TSideScrLevel& stage) {
        return stage.AttributePointer > 0 || level.Source.Attr >= 0;
    }
    // The file offset of a cell: the room the screen shows, then the cell's byte in it.
    TOffset CellOffset(const TScreenRef& at, int col, int row) const;
    uint8_t GetBlock(const TScreenRef& at, int col, int row) const;
    bool SetBlock(const TScreenRef& at, int col, int row, uint8_t value);
    // Refused (false, nothing written) when the level gives no TSA or attribute table.
    bool SetTSATile(int level, int stage, int block, int col, uint8_t tile, int row);
    bool CycleAttribute(int level, int stage, int block, int xHalf, int yHalf);

    // ---- Enemies and special objects (after LoadObjects) ----
    void SaveEnemies();
    void SaveSpecObjs();
    // Bytes the packed enemies of every stage take from StartEnemyData.
    long long PackedEnemySize() const;
    // Why the enemies cannot be saved as they are (no enemy area, or they pass EndEnemyData or the end of
    // the ROM); empty when they can.
    std::string EnemySpaceError() const;
    int EnemyCount() const;
    // A new enemy at the corner of the screen; false when the ROM holds TotalEnemies already.
    bool AddEnemy(const TScreenRef& at);
    void DeleteEnemy(int level, int stage, int index);
    int EnemyAt(const TScreenRef& at, int x, int y) const;
    int SpecObjAt(const TScreenRef& at, int x, int y) const;
    TObjectState CaptureObjects() const;
    void RestoreObjects(const TObjectState& state);

    // ---- Graphics settings ----
    TPatternBuffer ReadPatternPage(int page) const;
    bool WritePatternPage(int page, const TPatternBuffer& tiles);
    TOffset PaletteRecord(uint8_t number) const;
    // The 16 colour numbers of a palette: four sub-palettes, each led by the $0F they all share.
    TPaletteBuffer ReadPalette(uint8_t number) const;
    // False, nothing written, when the palette's record lies outside the image.
    bool WritePalette(uint8_t number, const TPaletteBuffer& colours);
    TPaletteBuffer StagePalette(int level, int stage) const { return ReadPalette(Stage(level, stage).GetPaletteIndex()); }
    static uint8_t PaletteEntry(const TPaletteBuffer& p, int sub, int entry) { return p[static_cast<size_t>((4 * sub + entry) & 15)]; }
    static void SetPaletteEntry(TPaletteBuffer& p, int sub, int entry, uint8_t colour) {
        p[static_cast<size_t>((4 * sub + entry) & 15)] = colour;
    }
    // Tile n (0-255) of a pattern page as colour indices, and back (false when the page lies outside).
    void ReadTile(int page, int n, TTileGrid& grid) const;
    bool WriteTile(int page, int n, const TTileGrid& grid);
    uint8_t EnemyTypeFor(uint8_t spritePage, uint8_t slot) const;
    // Offset of background page b's solidity table, or -1 when the page has none (below $0D).
    TOffset SolidityTableOffset(int bgPage) const;
    TSolidityRead ReadSolidityOf(int bgPage, TSolidityList& list) const;
    // False, nothing written, when the page has no table or an entry would land outside the image.
    bool WriteSolidity(int bgPage, const TSolidityList& list);

    // ---- Fields ----
    std::string DataFileName;
    TOffset PalettePointers = 0;
    TOffset SolidityPointers = 0;
    TOffset EnemiesUsedSprite = 0;
    TOffset StartEnemyData = 0;
    TOffset EndEnemyData = 0;
    int TotalEnemies = 0;
    TLevelList Levels;
    TNameList EnemyNames;
    TNameList SpecObjNames;
    TNameList TileTypeNames;

private:
    void Build(const TMemINIHexFile& ini);
    void LoadDataFile(const TMemINIHexFile& ini);
    void CreateStages(TLevel& level, int count);
    void LoadEnemies();
    void LoadSpecObjs();

    std::unique_ptr<TiNESImage> image_;
    std::string dataDir_;
    TMemINIHexFile dataFile_;  // kept for the header check and restore, which read its Mapper keys
    bool objectsLoaded_ = false;
    std::string saveError_;
};
