// TEditorConfig: options.ini reading, writing and the recent-file list.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "settings/classes_configuration.h"
#include "model/IniFile.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

using Slots = std::vector<std::string>;

// Returns all slots in order, blanks included, so tests compare positions and not just which paths
// are present.
Slots RecentSlotsOf(const TEditorConfig& cfg) {
    Slots out;
    for (int i = 0; i < TEditorConfig::RecentSlots; ++i) out.push_back(cfg.RecentFile(i));
    return out;
}

// Gives each test its own temporary folder for options.ini and the files it names, and removes the
// folder afterwards.
class EditorConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter, together with the process id and the test name, gives each test its own
        // folder, even across processes run at once.
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qb_config_") + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                           info->name();
        // A '/' in the name would make a nested path, so it becomes '_'.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / name;
        // Leftovers from an earlier run under the same name are removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have left folders read-only; open them up so they can be removed.
        for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // The folder itself is opened up last; the read-only test leaves it at 0555.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        // The error_code forms do not throw, so a failing cleanup never fails the test.
        fs::remove_all(dir_, ec);
    }

    std::string Ini() const { return (dir_ / "options.ini").string(); }
    // This is passed as the program folder, on which the palette and data-file paths are built.
    std::string Folder() const { return dir_.string(); }
    // A real file, for recent-file slots that must survive the purge at start.
    std::string Touch(const std::string& name) const {
        fs::path p = dir_ / name;
        // One byte of content; only the file's existence matters.
        std::ofstream(p) << "x";
        return p.string();
    }
    // Binary mode writes the text to the file exactly as given.
    void WriteIni(const std::string& text) const { std::ofstream(Ini(), std::ios::binary) << text; }
    // Raw text, for checks on the file's exact content, comments included.
    std::string ReadIniText() const {
        std::ifstream in(Ini(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Parsed form, for tests that look at sections, key order and values.
    TIniFile ReadIni() const { return TIniFile::FromText(ReadIniText()); }

    fs::path dir_;
};

// Pairs a named getter with the value it must give, so one table checks many settings and shows
// the failing name.
struct Getter {
    const char* Name;
    std::function<long long(const TEditorConfig&)> Get;
    long long Expected;
};

void ExpectValues(const TEditorConfig& cfg, const std::vector<Getter>& table) {
    // Each result is compared as a long long, so booleans compare as 0 or 1 and colours as their
    // 32-bit values.
    for (const auto& g : table) EXPECT_EQ(g.Get(cfg), g.Expected) << g.Name;
}

}  // namespace

TEST_F(EditorConfigTest, FreshStartWritesEveryKeyWithDefaultsInOrder) {
    ASSERT_FALSE(fs::exists(Ini()));
    // The constructor writes every key at once, and that write does not leave the settings marked
    // changed.
    TEditorConfig cfg(Ini(), Folder());
    EXPECT_FALSE(cfg.Modified());
    EXPECT_FALSE(cfg.LastSaveFailed());
    ASSERT_TRUE(fs::exists(Ini()));

    TIniFile ini = ReadIni();
    // On a fresh start the sections come in this fixed order, and each section's keys follow in a
    // fixed order too.
    EXPECT_EQ(ini.Sections(), Slots({"LeftText", "MidText", "Gridline", "SpecOutline", "General", "Recent", "IPS"}));
    for (const char* colour : {"LeftText", "MidText", "Gridline", "SpecOutline"})
        EXPECT_EQ(ini.Keys(colour), Slots({"R", "G", "B", "A"})) << colour;
    EXPECT_EQ(ini.Keys("General"),
              Slots({"Palette", "Gridlines", "DispMidLeftText", "DataFile", "EmulatorPath", "EmuFileSettings", "Backup",
                     "EmuDisplaySaveWarning", "LastPalTilEd", "LastPalTSA", "LastPalTitle", "MapperWarnings", "AutoCheck",
                     "DisableEnemyDeletePrompt", "AutoObjMode", "IconTrans", "IconOpaque", "Zoom", "StageLayout",
                     "WindowWidth", "WindowHeight", "ObjectsInSelection", "Theme", "HomepageURL", "ProblemsPanel", "ProblemsShown"}));
    EXPECT_EQ(ini.Keys("Recent"), Slots({"RecentFile0", "RecentFile1", "RecentFile2", "RecentFile3", "RecentFile4", "RecentData0",
                                         "RecentData1", "RecentData2", "RecentData3", "RecentData4"}));
    EXPECT_EQ(ini.Keys("IPS"), Slots({"Original", "Output"}));

    struct Row {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    const Row rows[] = {
        {"LeftText", "R", "255"}, {"LeftText", "G", "0"}, {"LeftText", "B", "0"}, {"LeftText", "A", "255"},
        {"MidText", "R", "0"}, {"MidText", "G", "255"}, {"MidText", "B", "0"}, {"MidText", "A", "255"},
        {"Gridline", "R", "255"}, {"Gridline", "G", "255"}, {"Gridline", "B", "255"}, {"Gridline", "A", "255"},
        {"SpecOutline", "R", "255"}, {"SpecOutline", "G", "0"}, {"SpecOutline", "B", "0"}, {"SpecOutline", "A", "255"},
        {"General", "Palette", "fx3nespal.pal"}, {"General", "Gridlines", "1"}, {"General", "DispMidLeftText", "1"},
        {"General", "DataFile", "Teenage Mutant Ninja Turtles (U) (!).ini"}, {"General", "EmulatorPath", ""},
        {"General", "EmuFileSettings", "0"}, {"General", "Backup", "1"}, {"General", "EmuDisplaySaveWarning", "1"},
        {"General", "LastPalTilEd", "0"}, {"General", "LastPalTSA", "0"}, {"General", "LastPalTitle", "0"},
        {"General", "MapperWarnings", "1"}, {"General", "AutoCheck", "1"}, {"General", "DisableEnemyDeletePrompt", "0"},
        {"General", "AutoObjMode", "1"}, {"General", "IconTrans", "0"}, {"General", "IconOpaque", "200"},
        {"General", "Zoom", "2"}, {"General", "StageLayout", "OneScreen"}, {"General", "WindowWidth", "0"},
        {"General", "ObjectsInSelection", "0"}, {"General", "Theme", "System"}, {"General", "HomepageURL", ""},
        {"General", "ProblemsPanel", "0"}, {"General", "ProblemsShown", "0"}, {"Recent", "RecentFile0", ""}, {"Recent", "RecentData0", ""}, {"Recent", "RecentFile4", ""}, {"IPS", "Original", ""},
        {"IPS", "Output", ""},
    };
    // Value gives nullopt for a missing key, so each row shows that the key is present and holds
    // its default text.
    for (const auto& r : rows) EXPECT_EQ(ini.Value(r.Section, r.Key), std::optional<std::string>(r.Value)) << r.Section << "." << r.Key;

    // Colours are 0xAARRGGBB: LeftText's R 255, G 0, B 0 and A 255 make 0xFFFF0000.
    ExpectValues(cfg, {
                          {"LeftTextColour", [](auto& c) { return c.LeftTextColour(); }, 0xFFFF0000},
                          {"MidTextColour", [](auto& c) { return c.MidTextColour(); }, 0xFF00FF00},
                          {"GridlineColour", [](auto& c) { return c.GridlineColour(); }, 0xFFFFFFFF},
                          {"SpecOutlineColour", [](auto& c) { return c.SpecOutlineColour(); }, 0xFFFF0000},
                          {"ShowGridlines", [](auto& c) { return c.ShowGridlines(); }, 1},
                          {"MapperWarnings", [](auto& c) { return c.MapperWarnings(); }, 1},
                          {"IconOpaque", [](auto& c) { return c.IconOpaque(); }, 200},
                          {"RecentFileCount", [](auto& c) { return c.RecentFileCount(); }, 0},
                      });
    EXPECT_EQ(cfg.Palette(), "fx3nespal.pal");
    EXPECT_EQ(cfg.DataFile(), "Teenage Mutant Ninja Turtles (U) (!).ini");
}

TEST_F(EditorConfigTest, KeysAndSectionsInOtherLetterCaseAreTheSameKey) {
    WriteIni("[general]\nemufilesettings=2\nICONOPAQUE=7\npalette=mine.pal\n[LEFTTEXT]\nr=1\ng=2\nb=3\na=4\n"
             "[recent]\n");
    TEditorConfig cfg(Ini(), Folder());
    EXPECT_EQ(cfg.EmuFileSettings(), 2);
    EXPECT_EQ(cfg.IconOpaque(), 7);
    EXPECT_EQ(cfg.Palette(), "mine.pal");
    // A is the top byte, so r=1, g=2, b=3 and a=4 give 0x04010203.
    EXPECT_EQ(cfg.LeftTextColour(), 0x04010203u);

    // The save wrote into the existing keys instead of adding a second spelling.
    TIniFile ini = ReadIni();
    // Sections the file already had keep their spelling and place; the missing ones follow in the
    // default order.
    EXPECT_EQ(ini.Sections(), Slots({"general", "LEFTTEXT", "recent", "MidText", "Gridline", "SpecOutline", "IPS"}));
    Slots general = ini.Keys("General");
    EXPECT_EQ(std::count(general.begin(), general.end(), "emufilesettings"), 1);
    EXPECT_EQ(std::count(general.begin(), general.end(), "EmuFileSettings"), 0);
    EXPECT_EQ(ini.Keys("LeftText"), Slots({"r", "g", "b", "a"}));
    // Value finds a key in any letter case, so "ICONOPAQUE" is read here.
    EXPECT_EQ(ini.Value("General", "IconOpaque"), "7");
}

TEST_F(EditorConfigTest, UnknownSectionsKeysAndCommentsSurviveEverySave) {
    WriteIni("; my settings\n[Extra]\nfoo=bar\n[General]\nMyKey=keep me\nBackup=0\n; note inside\n[Tail]\nx=1\n");
    {
        TEditorConfig cfg(Ini(), Folder());
        EXPECT_FALSE(cfg.Backup());
        // One change, so that the save has something to write.
        cfg.SetIconOpaque(9);
        ASSERT_TRUE(cfg.SaveSettings());
    }
    TEditorConfig again(Ini(), Folder());
    EXPECT_EQ(again.IconOpaque(), 9);

    TIniFile ini = ReadIni();
    EXPECT_EQ(ini.Value("Extra", "foo"), "bar");
    EXPECT_EQ(ini.Value("General", "MyKey"), "keep me");
    EXPECT_EQ(ini.Value("Tail", "x"), "1");
    std::string text = ReadIniText();
    EXPECT_NE(text.find("; my settings"), std::string::npos);
    EXPECT_NE(text.find("; note inside"), std::string::npos);
    // The file's own order stays; sections it lacked come after it.
    EXPECT_EQ(ini.Sections(),
              Slots({"Extra", "General", "Tail", "LeftText", "MidText", "Gridline", "SpecOutline", "Recent", "IPS"}));
    Slots general = ini.Keys("General");
    ASSERT_GE(general.size(), 2u);
    // Keys the file had keep their order: the unknown one stays first and Backup second.
    EXPECT_EQ(general[0], "MyKey");
    EXPECT_EQ(general[1], "Backup");
}

TEST_F(EditorConfigTest, ByteSettingsKeepTheLowEightBits) {
    WriteIni("[General]\nIconOpaque=300\nEmuFileSettings=258\nMapperWarnings=-1\nLastPalTilEd=$103\n"
             "LastPalTSA=256\nLastPalTitle=0x1FF\n");
    TEditorConfig cfg(Ini(), Folder());
    // Each setting keeps its low byte: 300 becomes 44, 258 becomes 2, -1 becomes 255, $103 becomes
    // 3, 256 becomes 0 and 0x1FF becomes 255. So "$" and "0x" both mark hex.
    ExpectValues(cfg, {
                          {"IconOpaque", [](auto& c) { return c.IconOpaque(); }, 44},
                          {"EmuFileSettings", [](auto& c) { return c.EmuFileSettings(); }, 2},
                          {"MapperWarnings", [](auto& c) { return c.MapperWarnings(); }, 255},
                          {"LastPalTilEd", [](auto& c) { return c.LastPalTilEd(); }, 3},
                          {"LastPalTSA", [](auto& c) { return c.LastPalTSA(); }, 0},
                          {"LastPalTitle", [](auto& c) { return c.LastPalTitle(); }, 255},
                      });
    // The save at start writes the masked value back, not the text it read.
    EXPECT_EQ(ReadIni().Value("General", "IconOpaque"), "44");
}

TEST_F(EditorConfigTest, UnreadableValuesTakeTheirDefaultsAndBooleansAreAnyNonZeroNumber) {
    WriteIni("[General]\nIconOpaque=abc\nMapperWarnings=\nGridlines=yes\nIconTrans=-3\nAutoObjMode=0\n"
             "DisableEnemyDeletePrompt=1.5\nBackup=$0\nAutoCheck=2\nEmuFileSettings=1 2\n"
             "[LeftText]\nR=red\nG=16\nB=32\nA=\n");
    TEditorConfig cfg(Ini(), Folder());
    // Unreadable text, empty values, words, fractions and "1 2" take the defaults: 200, 1, 1, 0
    // and 0. Numbers that can be read count as booleans when non-zero, so -3 and 2 are true while
    // 0 and $0 are false. The colour's channels R 255, G 16, B 32 and A 255 give 0xFFFF1020.
    ExpectValues(cfg, {
                          {"IconOpaque", [](auto& c) { return c.IconOpaque(); }, 200},
                          {"MapperWarnings", [](auto& c) { return c.MapperWarnings(); }, 1},
                          {"Gridlines", [](auto& c) { return c.Gridlines(); }, 1},
                          {"IconTrans", [](auto& c) { return c.IconTrans(); }, 1},
                          {"AutoObjMode", [](auto& c) { return c.AutoObjMode(); }, 0},
                          {"DisableEnemyDeletePrompt", [](auto& c) { return c.DisableEnemyDeletePrompt(); }, 0},
                          {"Backup", [](auto& c) { return c.Backup(); }, 0},
                          {"AutoCheck", [](auto& c) { return c.AutoCheck(); }, 1},
                          {"EmuFileSettings", [](auto& c) { return c.EmuFileSettings(); }, 0},
                          // Each channel falls back on its own: R and A default, G and B read.
                          {"LeftTextColour", [](auto& c) { return c.LeftTextColour(); }, 0xFFFF1020},
                      });
}

TEST_F(EditorConfigTest, ColoursAreAssembledFromTheirChannels) {
    WriteIni("[LeftText]\nA=120\nR=18\nG=52\nB=86\n"
             "[MidText]\nR=1\nG=2\nB=3\nA=0\n"
             "[Gridline]\nB=7\n"
             "[SpecOutline]\nB=3\nG=2\nR=1\nA=128\n");
    TEditorConfig cfg(Ini(), Folder());
    // 0x78123456 is A 120, R 18, G 52 and B 86, in whatever order the file lists them. Gridline's
    // three missing channels take 255, giving 0xFFFFFF07. MidText's A of 0 is kept, not defaulted.
    ExpectValues(cfg, {
                          {"LeftTextColour", [](auto& c) { return c.LeftTextColour(); }, 0x78123456},
                          {"MidTextColour", [](auto& c) { return c.MidTextColour(); }, 0x00010203},
                          {"GridlineColour", [](auto& c) { return c.GridlineColour(); }, 0xFFFFFF07},
                          {"SpecOutlineColour", [](auto& c) { return c.SpecOutlineColour(); }, 0x80010203},
                      });

    // And back: each channel is written as its byte of the colour.
    cfg.SetGridlineColour(0x7F102030u);
    ASSERT_TRUE(cfg.SaveSettings());
    TIniFile ini = ReadIni();
    // 0x7F102030 splits into R $10 = 16, G $20 = 32, B $30 = 48 and A $7F = 127.
    EXPECT_EQ(ini.Value("Gridline", "R"), "16");
    EXPECT_EQ(ini.Value("Gridline", "G"), "32");
    EXPECT_EQ(ini.Value("Gridline", "B"), "48");
    EXPECT_EQ(ini.Value("Gridline", "A"), "127");
    // An A of 0 is saved as 0.
    EXPECT_EQ(ini.Value("MidText", "A"), "0");
}

TEST_F(EditorConfigTest, AddRecentFileMovesAndKeepsTheStoredText) {
    struct Case {
        const char* Name;
        Slots Adds;  // oldest first
        std::string Path;
        Slots Expected;
    };
    // These are added oldest first, so E ends in slot 0 and A in slot 4.
    const Slots five = {"/r/A.nes", "/r/B.nes", "/r/C.nes", "/r/D.nes", "/r/E.nes"};
    const Case cases[] = {
        {"second-newest comes back to the top", five, "/r/D.nes",
         {"/r/D.nes", "/r/E.nes", "/r/C.nes", "/r/B.nes", "/r/A.nes"}},
        {"other letter case takes slot 2's stored text", five, "/R/c.NES",
         {"/r/C.nes", "/r/E.nes", "/r/D.nes", "/r/B.nes", "/r/A.nes"}},
        {"the oldest comes back", five, "/r/A.nes", {"/r/A.nes", "/r/E.nes", "/r/D.nes", "/r/C.nes", "/r/B.nes"}},
        {"newest again changes nothing", five, "/r/e.nes", {"/r/E.nes", "/r/D.nes", "/r/C.nes", "/r/B.nes", "/r/A.nes"}},
        {"a new path drops slot 4", five, "/r/F.nes", {"/r/F.nes", "/r/E.nes", "/r/D.nes", "/r/C.nes", "/r/B.nes"}},
        {"a new path into a short list", {"/r/A.nes"}, "/r/B.nes", {"/r/B.nes", "/r/A.nes", "", "", ""}},
        {"first path", {}, "/r/A.nes", {"/r/A.nes", "", "", "", ""}},
        {"move within a short list", {"/r/A.nes", "/r/B.nes", "/r/C.nes"}, "/r/a.nes",
         {"/r/A.nes", "/r/C.nes", "/r/B.nes", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh settings file.
        fs::remove(Ini());
        TEditorConfig cfg(Ini(), Folder());
        // These paths do not exist but stay listed, because missing files are blanked only when
        // settings are loaded.
        for (const auto& p : c.Adds) cfg.AddRecentFile(p);
        // The save clears Modified, so the check below sees only the last add's change.
        ASSERT_TRUE(cfg.SaveSettings());
        ASSERT_FALSE(cfg.Modified());
        cfg.AddRecentFile(c.Path);
        // A path already listed moves to slot 0 and the slots before it move down one. A match in
        // other letter case keeps the stored spelling. A new path pushes slot 4 out.
        EXPECT_EQ(RecentSlotsOf(cfg), c.Expected);
        // Even re-adding the newest path, which moves nothing, marks a change.
        EXPECT_TRUE(cfg.Modified());
        long long used = std::count_if(c.Expected.begin(), c.Expected.end(), [](auto& s) { return !s.empty(); });
        // RecentFileCount counts the non-blank slots.
        EXPECT_EQ(cfg.RecentFileCount(), used);
    }
}

TEST_F(EditorConfigTest, RecentDataFilesMoveWithTheirROMsAndSurviveARestart) {
    const std::string a = Touch("A.nes"), b = Touch("B.nes"), c = Touch("C.nes");
    {
        TEditorConfig cfg(Ini(), Folder());
        // The second argument is the data file the ROM was opened with; it moves with its slot.
        cfg.AddRecentFile(a, "one.ini");
        cfg.AddRecentFile(b, "two.ini");
        cfg.AddRecentFile(c);  // opened without a known data file
        cfg.AddRecentFile(a, "three.ini");  // back to the top, with the data file it opened with now
        // After the last add, a is back on top and c and b have each moved down a place.
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({a, c, b, "", ""}));
        ASSERT_TRUE(cfg.SaveSettings());
    }
    // c is removed while no config is open, so the next start blanks its slot.
    fs::remove(c);
    TEditorConfig cfg(Ini(), Folder());
    // The blank stays at slot 1 instead of closing up, and b stays at slot 2.
    EXPECT_EQ(RecentSlotsOf(cfg), Slots({a, "", b, "", ""}));
    EXPECT_EQ(cfg.RecentDataFile(0), "three.ini");
    // The blanked slot's data file is blank as well.
    EXPECT_EQ(cfg.RecentDataFile(1), "");
    EXPECT_EQ(cfg.RecentDataFile(2), "two.ini");
    // Slots run from 0 to 4, so 5 throws EditorError, as it does for RecentFile.
    EXPECT_THROW(cfg.RecentDataFile(5), EditorError);
}

TEST_F(EditorConfigTest, RecentFileOutsideTheFiveSlotsIsAnError) {
    TEditorConfig cfg(Ini(), Folder());
    for (int slot : {-1, 5, 100}) EXPECT_THROW(cfg.RecentFile(slot), EditorError) << slot;
    EXPECT_NO_THROW(cfg.RecentFile(4));
}

TEST_F(EditorConfigTest, MissingRecentFilesAreBlankedInPlaceAtStart) {
    // These are real files, since missing ones are blanked at start.
    const std::string a = Touch("A.nes"), b = Touch("B.nes"), c = Touch("C.nes"), d = Touch("D.nes"), e = Touch("E.nes");
    const std::string f = Touch("F.nes");
    // A folder whose name looks like a ROM file.
    fs::create_directory(dir_ / "folder.nes");
    WriteIni("[Recent]\nRecentFile0=" + a + "\nRecentFile1=" + b + "\nRecentFile2=" + c + "\nRecentFile3=" + d +
             "\nRecentFile4=" + e + "\n");
    {
        // Every file there: nothing blanked, nothing to save.
        TEditorConfig cfg(Ini(), Folder());
        // A second load over the same files changes nothing either.
        cfg.LoadSettings();
        EXPECT_FALSE(cfg.Modified());
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({a, b, c, d, e}));
    }
    // b goes, so the next start has one slot to blank.
    fs::remove(b);
    {
        TEditorConfig cfg(Ini(), Folder());
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({a, "", c, d, e}));
        // Four of the five slots are still in use.
        EXPECT_EQ(cfg.RecentFileCount(), 4);
        // The blank is already saved at start, as the file shows, so nothing is left marked
        // changed.
        EXPECT_FALSE(cfg.Modified());
        EXPECT_EQ(ReadIni().Value("Recent", "RecentFile1"), "");

        cfg.AddRecentFile(f);
        // The new path takes slot 0 and every slot, the blank included, moves down one; e falls
        // out.
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({f, a, "", c, d}));
        EXPECT_TRUE(cfg.Modified());
        ASSERT_TRUE(cfg.SaveSettings());
    }
    {
        // A folder is no ROM file; the blank slot stays where it is after another start.
        TIniFile ini = ReadIni();
        // The folder's path is put into slot 4 by writing the file directly, without going through
        // the config.
        ini.WriteString("Recent", "RecentFile4", (dir_ / "folder.nes").string());
        ASSERT_TRUE(ini.SaveToFile(Ini()));
        TEditorConfig cfg(Ini(), Folder());
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({f, a, "", c, ""}));

        // A reload after a file vanished while running marks the change.
        fs::remove(c);
        cfg.LoadSettings();
        EXPECT_EQ(RecentSlotsOf(cfg), Slots({f, a, "", "", ""}));
        // Unlike the purge at start, blanking on a reload leaves the settings marked changed.
        EXPECT_TRUE(cfg.Modified());
    }
}

TEST_F(EditorConfigTest, RestoreDefaultsLeavesDataFileLastPalettesAndRecents) {
    const std::string rom = Touch("game.nes");
    // Every restorable setting differs from its default here, and there is also a recent ROM and
    // two IPS paths.
    WriteIni("[LeftText]\nR=1\nG=1\nB=1\nA=1\n[MidText]\nR=2\nG=2\nB=2\nA=2\n[Gridline]\nR=3\nG=3\nB=3\nA=3\n"
             "[SpecOutline]\nR=4\nG=4\nB=4\nA=4\n"
             "[General]\nPalette=other.pal\nGridlines=0\nDispMidLeftText=0\nDataFile=hack.ini\nEmulatorPath=/bin/emu\n"
             "EmuFileSettings=2\nBackup=0\nEmuDisplaySaveWarning=0\nLastPalTilEd=3\nLastPalTSA=2\nLastPalTitle=1\n"
             "MapperWarnings=0\nAutoCheck=0\nDisableEnemyDeletePrompt=1\nAutoObjMode=0\nIconTrans=1\nIconOpaque=17\n"
             "[Recent]\nRecentFile0=" + rom + "\n[IPS]\nOriginal=/clean.nes\nOutput=/out.ips\n");
    TEditorConfig cfg(Ini(), Folder());
    ASSERT_FALSE(cfg.Modified());
    ASSERT_FALSE(cfg.ShowGridlines());
    cfg.RestoreDefaults();
    // Restoring leaves nothing marked changed.
    EXPECT_FALSE(cfg.Modified());

    // ShowGridlines keeps its run-time 0 even though Gridlines returns to 1.
    ExpectValues(cfg, {
                          {"LeftTextColour", [](auto& c) { return c.LeftTextColour(); }, 0xFFFF0000},
                          {"MidTextColour", [](auto& c) { return c.MidTextColour(); }, 0xFF00FF00},
                          {"GridlineColour", [](auto& c) { return c.GridlineColour(); }, 0xFFFFFFFF},
                          {"SpecOutlineColour", [](auto& c) { return c.SpecOutlineColour(); }, 0xFFFF0000},
                          {"Gridlines", [](auto& c) { return c.Gridlines(); }, 1},
                          {"DispMidLeftText", [](auto& c) { return c.DispMidLeftText(); }, 1},
                          {"EmuFileSettings", [](auto& c) { return c.EmuFileSettings(); }, 0},
                          {"Backup", [](auto& c) { return c.Backup(); }, 1},
                          {"EmuDisplaySaveWarning", [](auto& c) { return c.EmuDisplaySaveWarning(); }, 1},
                          {"MapperWarnings", [](auto& c) { return c.MapperWarnings(); }, 1},
                          {"AutoCheck", [](auto& c) { return c.AutoCheck(); }, 1},
                          {"DisableEnemyDeletePrompt", [](auto& c) { return c.DisableEnemyDeletePrompt(); }, 0},
                          {"AutoObjMode", [](auto& c) { return c.AutoObjMode(); }, 1},
                          {"IconTrans", [](auto& c) { return c.IconTrans(); }, 0},
                          {"IconOpaque", [](auto& c) { return c.IconOpaque(); }, 200},
                          // Left as they were:
                          {"LastPalTilEd", [](auto& c) { return c.LastPalTilEd(); }, 3},
                          {"LastPalTSA", [](auto& c) { return c.LastPalTSA(); }, 2},
                          {"LastPalTitle", [](auto& c) { return c.LastPalTitle(); }, 1},
                          {"ShowGridlines", [](auto& c) { return c.ShowGridlines(); }, 0},
                      });
    // Palette goes back to its default, and the emulator and IPS paths become blank.
    EXPECT_EQ(cfg.Palette(), "fx3nespal.pal");
    EXPECT_EQ(cfg.EmulatorPath(), "");
    EXPECT_EQ(cfg.IPSOriginal(), "");
    EXPECT_EQ(cfg.IPSOutput(), "");
    // DataFile and the recent list survive the restore, as do the LastPal settings.
    EXPECT_EQ(cfg.DataFile(), "hack.ini");
    EXPECT_EQ(RecentSlotsOf(cfg), Slots({rom, "", "", "", ""}));

    ASSERT_TRUE(cfg.SaveSettings());
    // A restart reads back what the save wrote.
    TEditorConfig again(Ini(), Folder());
    EXPECT_EQ(again.DataFile(), "hack.ini");
    EXPECT_EQ(again.LastPalTilEd(), 3);
    EXPECT_EQ(again.RecentFile(0), rom);
    EXPECT_EQ(again.IconOpaque(), 200);
}

TEST_F(EditorConfigTest, ShowGridlinesIsRunTimeStateOnly) {
    for (bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        // Gridlines is written as 1 or 0, covering both starting states.
        WriteIni(std::string("[General]\nGridlines=") + (stored ? "1" : "0") + "\n");
        {
            TEditorConfig cfg(Ini(), Folder());
            // ShowGridlines starts out as the stored Gridlines.
            EXPECT_EQ(cfg.ShowGridlines(), stored);
            cfg.SetShowGridlines(!stored);
            EXPECT_EQ(cfg.ShowGridlines(), !stored);
            // Changing ShowGridlines leaves both Gridlines and Modified as they were.
            EXPECT_EQ(cfg.Gridlines(), stored);
            EXPECT_FALSE(cfg.Modified());
            ASSERT_TRUE(cfg.SaveSettings());
        }
        // The save keeps the stored value, not the shown one.
        EXPECT_EQ(ReadIni().Value("General", "Gridlines"), stored ? "1" : "0");
        TEditorConfig again(Ini(), Folder());
        EXPECT_EQ(again.ShowGridlines(), stored);
    }
}

TEST_F(EditorConfigTest, EverySetterMarksModifiedAndItsValueIsSaved) {
    struct Case {
        const char* Name;
        std::function<void(TEditorConfig&)> Set;
        std::function<bool(const TEditorConfig&)> Holds;
    };
    const Case cases[] = {
        {"LeftTextColour", [](auto& c) { c.SetLeftTextColour(0x11223344); }, [](auto& c) { return c.LeftTextColour() == 0x11223344; }},
        {"MidTextColour", [](auto& c) { c.SetMidTextColour(0x01020304); }, [](auto& c) { return c.MidTextColour() == 0x01020304; }},
        {"GridlineColour", [](auto& c) { c.SetGridlineColour(0); }, [](auto& c) { return c.GridlineColour() == 0; }},
        {"SpecOutlineColour", [](auto& c) { c.SetSpecOutlineColour(0xFE00FE01); }, [](auto& c) { return c.SpecOutlineColour() == 0xFE00FE01; }},
        {"Palette", [](auto& c) { c.SetPalette("nestopia.pal"); }, [](auto& c) { return c.Palette() == "nestopia.pal"; }},
        {"Gridlines", [](auto& c) { c.SetGridlines(false); }, [](auto& c) { return !c.Gridlines(); }},
        {"DispMidLeftText", [](auto& c) { c.SetDispMidLeftText(false); }, [](auto& c) { return !c.DispMidLeftText(); }},
        {"DataFile", [](auto& c) { c.SetDataFile("My Hack.ini"); }, [](auto& c) { return c.DataFile() == "My Hack.ini"; }},
        {"Backup", [](auto& c) { c.SetBackup(false); }, [](auto& c) { return !c.Backup(); }},
        {"EmulatorPath", [](auto& c) { c.SetEmulatorPath("/usr/bin/fceux"); }, [](auto& c) { return c.EmulatorPath() == "/usr/bin/fceux"; }},
        {"EmuFileSettings", [](auto& c) { c.SetEmuFileSettings(2); }, [](auto& c) { return c.EmuFileSettings() == 2; }},
        {"EmuDisplaySaveWarning", [](auto& c) { c.SetEmuDisplaySaveWarning(false); }, [](auto& c) { return !c.EmuDisplaySaveWarning(); }},
        {"LastPalTilEd", [](auto& c) { c.SetLastPalTilEd(3); }, [](auto& c) { return c.LastPalTilEd() == 3; }},
        {"LastPalTSA", [](auto& c) { c.SetLastPalTSA(2); }, [](auto& c) { return c.LastPalTSA() == 2; }},
        {"LastPalTitle", [](auto& c) { c.SetLastPalTitle(1); }, [](auto& c) { return c.LastPalTitle() == 1; }},
        {"MapperWarnings", [](auto& c) { c.SetMapperWarnings(2); }, [](auto& c) { return c.MapperWarnings() == 2; }},
        {"AutoCheck", [](auto& c) { c.SetAutoCheck(false); }, [](auto& c) { return !c.AutoCheck(); }},
        {"IPSOriginal", [](auto& c) { c.SetIPSOriginal("/roms/clean.nes"); }, [](auto& c) { return c.IPSOriginal() == "/roms/clean.nes"; }},
        {"IPSOutput", [](auto& c) { c.SetIPSOutput("/roms/hack.ips"); }, [](auto& c) { return c.IPSOutput() == "/roms/hack.ips"; }},
        {"AutoObjMode", [](auto& c) { c.SetAutoObjMode(false); }, [](auto& c) { return !c.AutoObjMode(); }},
        {"IconTrans", [](auto& c) { c.SetIconTrans(true); }, [](auto& c) { return c.IconTrans(); }},
        {"IconOpaque", [](auto& c) { c.SetIconOpaque(255); }, [](auto& c) { return c.IconOpaque() == 255; }},
        {"DisableEnemyDeletePrompt", [](auto& c) { c.SetDisableEnemyDeletePrompt(true); }, [](auto& c) { return c.DisableEnemyDeletePrompt(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(Ini());
        {
            TEditorConfig cfg(Ini(), Folder());
            ASSERT_FALSE(c.Holds(cfg)) << "the case must change a default";
            c.Set(cfg);
            // Every setter marks the settings changed.
            EXPECT_TRUE(cfg.Modified());
            EXPECT_TRUE(c.Holds(cfg));
            ASSERT_TRUE(cfg.SaveSettings());
            // A successful save clears the mark.
            EXPECT_FALSE(cfg.Modified());
            // Setting the same value again still counts as a change.
            c.Set(cfg);
            EXPECT_TRUE(cfg.Modified());
        }
        TEditorConfig again(Ini(), Folder());
        // A new config reads the saved value back.
        EXPECT_TRUE(c.Holds(again));
    }
}

TEST_F(EditorConfigTest, PathsAreBuiltOnTheProgramFolder) {
    struct Case {
        std::string Folder, Palette, DataFile, PalettePath, DataFilePath;
    };
    // A trailing slash on the folder adds no second slash, and "/" gives paths from the root.
    const Case cases[] = {
        {"/opt/quillborn", "fx3nespal.pal", "Teenage Mutant Ninja Turtles (U) (!).ini",
         "/opt/quillborn/Data/Palettes/fx3nespal.pal", "/opt/quillborn/Data/Teenage Mutant Ninja Turtles (U) (!).ini"},
        {"/opt/quillborn/", "a.pal", "b.ini", "/opt/quillborn/Data/Palettes/a.pal", "/opt/quillborn/Data/b.ini"},
        {"/", "a.pal", "b.ini", "/Data/Palettes/a.pal", "/Data/b.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        TEditorConfig cfg(Ini(), c.Folder);
        cfg.SetPalette(c.Palette);
        cfg.SetDataFile(c.DataFile);
        // The palette lives under Data/Palettes and the data file under Data, both in the program
        // folder.
        EXPECT_EQ(cfg.PalettePath(), c.PalettePath);
        EXPECT_EQ(cfg.DataFilePath(), c.DataFilePath);
    }
}

TEST_F(EditorConfigTest, ASaveThatChangesNothingLeavesTheFileAlone) {
    // The inode number tells a rewritten file apart from one left in place.
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(Ini().c_str(), &st), 0);
        return st.st_ino;
    };
    TEditorConfig cfg(Ini(), Folder());  // writes every key once
    const auto first = inode();
    {
        TEditorConfig again(Ini(), Folder());  // a start that changes nothing
        EXPECT_FALSE(again.LastSaveFailed());
    }
    // A start that changes nothing leaves the same file.
    EXPECT_EQ(inode(), first);
    // Setting the value it already has marks a change, but the save finds nothing different and
    // keeps the file.
    cfg.SetIconOpaque(cfg.IconOpaque());
    EXPECT_TRUE(cfg.Modified());
    EXPECT_TRUE(cfg.SaveSettings());
    EXPECT_FALSE(cfg.Modified());
    EXPECT_EQ(inode(), first);
    // A change is written, by a new file put in its place.
    cfg.SetIconOpaque(7);
    EXPECT_TRUE(cfg.SaveSettings());
    // A new inode shows that the change went into a new file that replaced the old one.
    EXPECT_NE(inode(), first);
    EXPECT_EQ(TIniFile::FromFile(Ini()).Value("General", "IconOpaque"), "7");
}

TEST_F(EditorConfigTest, UnwritableSettingsFileKeepsSettingsAndReportsFailure) {
    // The folder that should hold options.ini is a regular file, so nothing can be written there.
    const std::string blocker = Touch("notafolder");
    // Its parent is a regular file, so this path cannot be created.
    const std::string ini = blocker + "/options.ini";
    TEditorConfig cfg(ini, Folder());
    // The write at start fails and is reported, and the settings are the defaults.
    EXPECT_TRUE(cfg.LastSaveFailed());
    EXPECT_EQ(cfg.IconOpaque(), 200);
    EXPECT_EQ(cfg.Palette(), "fx3nespal.pal");

    cfg.SetIconOpaque(5);
    cfg.AddRecentFile("/r/A.nes");
    // The save fails, the change stays marked and the values stay in memory.
    EXPECT_FALSE(cfg.SaveSettings());
    EXPECT_TRUE(cfg.Modified());
    EXPECT_TRUE(cfg.LastSaveFailed());
    EXPECT_EQ(cfg.IconOpaque(), 5);
    EXPECT_EQ(cfg.RecentFile(0), "/r/A.nes");

    // Once the folder is there the next save goes through.
    fs::remove(blocker);
    // The blocker becomes a folder, so the same path can now be written.
    fs::create_directory(blocker);
    EXPECT_TRUE(cfg.SaveSettings());
    EXPECT_FALSE(cfg.LastSaveFailed());
    EXPECT_FALSE(cfg.Modified());
    // The saved file holds the value that was set while saves were failing.
    EXPECT_EQ(TIniFile::FromFile(ini).Value("General", "IconOpaque"), "5");
}

TEST_F(EditorConfigTest, SettingsPathThatIsAFolderGivesDefaults) {
    // A folder stands where the settings file should be.
    fs::create_directory(Ini());
    TEditorConfig cfg(Ini(), Folder());
    EXPECT_TRUE(cfg.LastSaveFailed());
    // The failed write leaves the folder as it was.
    EXPECT_TRUE(fs::is_directory(Ini()));
    EXPECT_EQ(cfg.MapperWarnings(), 1);
    EXPECT_EQ(cfg.DataFile(), "Teenage Mutant Ninja Turtles (U) (!).ini");
    cfg.SetBackup(false);
    // Saves keep failing, and the change stays marked.
    EXPECT_FALSE(cfg.SaveSettings());
    EXPECT_TRUE(cfg.Modified());
}

// A settings file in a folder that cannot be written, for root too (see AsUnprivilegedUser): the settings
// read from it stay in use, each save reports its failure, and the file stays as it was.
TEST_F(EditorConfigTest, ReadOnlyFolderKeepsSettingsAndReportsFailure) {
    WriteIni("[General]\nIconOpaque=77\n");
    // Mode 0555 lets the folder be read and entered but not written.
    ASSERT_EQ(::chmod(Folder().c_str(), 0555), 0);
    // The lambda returns a code for the first broken expectation, so its result reaches the test
    // as one number.
    const int found = AsUnprivilegedUser([&] {
        TEditorConfig cfg(Ini(), Folder());
        if (!cfg.LastSaveFailed()) return 1;
        if (cfg.IconOpaque() != 77) return 2;
        cfg.SetIconOpaque(78);
        if (cfg.SaveSettings()) return 3;
        if (!cfg.Modified() || cfg.IconOpaque() != 78) return 4;
        return 0;
    });
    EXPECT_EQ(found, 0) << "1: no failure at the start, 2: the file's settings not in use, 3: a save that claimed to work, 4: the change lost";
    // The file is byte for byte what was written before.
    EXPECT_EQ(ReadIniText(), "[General]\nIconOpaque=77\n");
}

TEST_F(EditorConfigTest, ZoomIsKeptWithinOneToFour) {
    struct Case {
        const char* stored;
        int zoom;
    };
    // 0 is raised to 1, 9 is lowered to 4, and the unreadable "x" takes the default 2.
    for (const Case& c : {Case{"3", 3}, Case{"1", 1}, Case{"0", 1}, Case{"9", 4}, Case{"x", 2}}) {
        WriteIni(std::string("[General]\nZoom=") + c.stored + "\nPalette=mine.pal\n");
        TEditorConfig cfg(Ini(), Folder());
        EXPECT_EQ(cfg.Zoom(), c.zoom) << c.stored;
        // Each case sets a different zoom within range, wrapping 4 to 1, so every save changes the
        // file.
        cfg.SetZoom(c.zoom == 4 ? 1 : c.zoom + 1);
        ASSERT_TRUE(cfg.SaveSettings());
        TEditorConfig again(Ini(), Folder());
        EXPECT_EQ(again.Zoom(), c.zoom == 4 ? 1 : c.zoom + 1);
        EXPECT_EQ(again.Palette(), "mine.pal");  // the other keys as they were
    }
}
