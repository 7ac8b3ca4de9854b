// Where the program keeps its things: the portable and the installed layout, and the two Data folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "files/backup.h"
#include "files/detect.h"
#include "files/paths.h"
#include "settings/classes_configuration.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Every file under a folder, relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> out;
    std::error_code ec;
    // The error_code overloads keep the walk from throwing: a missing root sets the code at once
    // and gives an empty set, and an unreadable entry ends the walk with the names gathered so
    // far.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) out.insert(fs::relative(it->path(), root).string());
    return out;
}

// An installed program: <prefix>/bin and <prefix>/share/quillborn/Data, and the user's home with XDG folders.
struct Installed {
    // The prefix plays the installed program's folder tree and home the user's home; each is a
    // temporary folder of its own, so the two trees can be listed apart.
    TTempDir prefix, home;
    // For reads variables only through the lookup lambda, so this map is the whole environment; a
    // name missing from it answers nullopt, which differs from an empty value.
    std::map<std::string, std::string> env;
    TAppPaths paths;
    explicit Installed(bool xdg = true) {
        fs::create_directories(prefix.File("bin"));
        // The installed Data folder lists Shared.ini then B.ini; the merge checks below rely on
        // that order.
        prefix.Write("share/quillborn/Data/data.dat", std::string("Shared.ini\nB.ini\n"));
        env["HOME"] = home.Path();
        // Without xdg only HOME is set, so For must fall back to the usual folders under the home.
        if (xdg) {
            env["XDG_CONFIG_HOME"] = home.File("config");
            env["XDG_DATA_HOME"] = home.File("data");
            env["XDG_STATE_HOME"] = home.File("state");
        }
        // The bin folder is passed as the program's folder, so the layout is judged from it; the
        // lambda reads env through this, so later edits to the map count only if For is called
        // again.
        paths = TAppPaths::For(prefix.File("bin"), [this](const char* name) -> std::optional<std::string> {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    }
};

}  // namespace

TEST(Paths, AWritableFolderWithDataIsPortable) {
    TTempDir dir;
    fs::create_directories(dir.File("Data"));
    // Every variable answers an absolute folder elsewhere, and the folder is given with a trailing
    // slash: a writable folder holding Data/ must still give the portable layout, with paths built
    // without a doubled slash.
    const TAppPaths p = TAppPaths::For(dir.Path() + "/", [](const char*) { return std::optional<std::string>("/elsewhere"); });
    EXPECT_EQ(p.Layout, TLayout::Portable);
    EXPECT_EQ(p.SettingsFile, dir.File("options.ini"));
    EXPECT_EQ(p.BackupFolder, dir.File("Backups"));
    EXPECT_EQ(p.RecoveryFolder, dir.File("Recovery"));
    EXPECT_EQ(p.Data.Folders, std::vector<std::string>{dir.File("Data")});
    EXPECT_EQ(p.DemoROM, dir.File("demo.nes"));
    EXPECT_EQ(p.Guide, dir.File("guide"));
    EXPECT_EQ(p.DemoCopy, p.DemoROM);
    // In the portable layout preparing the user folders succeeds without creating anything, as the
    // check on the next line shows.
    EXPECT_TRUE(p.PrepareUserFolders());
    EXPECT_TRUE(FilesUnder(dir.Path()).empty());  // nothing made beside the program
    EXPECT_NE(p.Describe().find("portable layout, settings in " + dir.File("options.ini")), std::string::npos);
}

TEST(Paths, AnythingElseIsInstalledUnderTheXDGFolders) {
    Installed i;
    EXPECT_EQ(i.paths.Layout, TLayout::Installed);
    // XDG_CONFIG_HOME holds the settings, XDG_DATA_HOME the backups, the user's Data and the demo
    // copy, XDG_STATE_HOME the recovery folder, spelled lower case here but "Recovery" in the
    // portable layout.
    EXPECT_EQ(i.paths.SettingsFile, i.home.File("config/quillborn/options.ini"));
    EXPECT_EQ(i.paths.BackupFolder, i.home.File("data/quillborn/Backups"));
    EXPECT_EQ(i.paths.RecoveryFolder, i.home.File("state/quillborn/recovery"));
    // The user's Data folder comes first, then the installed one; ProgramData names the installed
    // one.
    EXPECT_EQ(i.paths.Data.Folders, (std::vector<std::string>{i.home.File("data/quillborn/Data"), i.prefix.File("share/quillborn/Data")}));
    EXPECT_EQ(i.paths.DemoROM, i.prefix.File("share/quillborn/demo.nes"));
    EXPECT_EQ(i.paths.Guide, i.prefix.File("share/doc/quillborn/guide"));
    EXPECT_EQ(i.paths.DemoCopy, i.home.File("data/quillborn/demo.nes"));
    EXPECT_EQ(i.paths.Data.ProgramData(), i.prefix.File("share/quillborn/Data"));

    // Without the XDG variables (or with relative ones) the usual folders under HOME.
    for (const char* value : {"", "relative/path"}) {
        // XDG_DATA_HOME stays unset while the other two get an empty or relative value, so unset,
        // empty and relative are all shown to fall back to HOME.
        Installed plain(false);
        plain.env["XDG_CONFIG_HOME"] = value;
        plain.env["XDG_STATE_HOME"] = value;
        // The map was changed after construction, so the paths are built again; the lambda
        // captures plain by reference and sees the new values.
        plain.paths = TAppPaths::For(plain.prefix.File("bin"), [&](const char* name) -> std::optional<std::string> {
            auto it = plain.env.find(name);
            return it == plain.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        EXPECT_EQ(plain.paths.SettingsFile, plain.home.File(".config/quillborn/options.ini"));
        EXPECT_EQ(plain.paths.BackupFolder, plain.home.File(".local/share/quillborn/Backups"));
        EXPECT_EQ(plain.paths.RecoveryFolder, plain.home.File(".local/state/quillborn/recovery"));
    }

    // A folder with Data/ that cannot be written is installed too; one that can, portable. Asked as a user
    // the folder's permissions bind, root too (see AsUnprivilegedUser).
    TTempDir ro;
    fs::create_directories(ro.File("Data"));
    // Returns 1 for the installed layout and 2 otherwise, so a failure prints two plain numbers.
    auto layoutWith = [&](fs::perms perms) {
        fs::permissions(ro.Path(), perms);
        return AsUnprivilegedUser([&] { return TAppPaths::For(ro.Path()).Layout == TLayout::Installed ? 1 : 2; });
    };
    // Read and search for everyone but no write: the folder has Data/ yet is installed.
    EXPECT_EQ(layoutWith(fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                         fs::perms::others_read | fs::perms::others_exec), 1);
    EXPECT_EQ(layoutWith(fs::perms::all), 2);
    // Gives the owner write access back, which removing the folder's Data/ needs when the
    // temporary folder is deleted.
    fs::permissions(ro.Path(), fs::perms::owner_all);
}

TEST(Paths, TheUsersDataFilesComeFirstAndWinOverTheInstalledOnes) {
    Installed i;
    // Preparing creates the user's Data folder with an empty data.dat, which the next lines check.
    ASSERT_TRUE(i.paths.PrepareUserFolders());
    const std::string user = i.paths.Data.Folders.front();
    EXPECT_EQ(ReadDataFileList(user), std::vector<std::string>{});  // made empty on first use
    // Before the user lists anything: the installed list alone.
    EXPECT_EQ(i.paths.Data.DataFileNames(), (std::vector<std::string>{"Shared.ini", "B.ini"}));

    // The user's list names A.ini and shared.INI; the merge puts the user's names first, then each
    // installed name not already there, ignoring case, so Shared.ini is dropped and only B.ini
    // follows.
    i.home.Write("data/quillborn/Data/data.dat", std::string("A.ini\nshared.INI\n"));
    EXPECT_EQ(i.paths.Data.DataFileNames(), (std::vector<std::string>{"A.ini", "shared.INI", "B.ini"}));
    // The asked name is joined to the user's folder because the user's list holds it, matched
    // without regard to case.
    EXPECT_EQ(i.paths.Data.DataFilePath("Shared.ini"), user + "/Shared.ini");
    EXPECT_EQ(i.paths.Data.DataFilePath("B.ini"), i.prefix.File("share/quillborn/Data/B.ini"));
    // A name on neither list goes to the installed folder.
    EXPECT_EQ(i.paths.Data.DataFilePath("unlisted.ini"), i.prefix.File("share/quillborn/Data/unlisted.ini"));

    // Detection goes through both lists, the user's first: a file of the user's that matches wins.
    const std::string rom = i.home.Write("game.nes", std::string("NES\x1A") + std::string(60, '\0'));
    // The auto-check compares, at offset 0, the four bytes the ROM starts with, so any file
    // holding this text matches.
    const std::string matches = "[AutoCheck]\nLocation=0\nAuto1=4E\nAuto2=45\nAuto3=53\nAuto4=1A\n";
    i.home.Write("data/quillborn/Data/shared.INI", matches);
    i.prefix.Write("share/quillborn/Data/Shared.ini", matches);
    i.prefix.Write("share/quillborn/Data/B.ini", matches);
    // A.ini is first on the merged list but expects zeros and fails; shared.INI is tried next and
    // matches, so the installed Shared.ini and B.ini, which would also match, are never reached.
    i.home.Write("data/quillborn/Data/A.ini", std::string("[AutoCheck]\nLocation=0\nAuto1=0\nAuto2=0\nAuto3=0\nAuto4=0\n"));
    EXPECT_EQ(DetectDataFile(rom, i.paths.Data), "shared.INI");
}

TEST(Paths, SettingsAndBackupsOfTheInstalledLayoutStayInTheUsersFolders) {
    Installed i;
    ASSERT_TRUE(i.paths.PrepareUserFolders());
    // The names under the prefix are taken before anything is saved, to show afterwards that
    // nothing was added or removed there.
    const std::set<std::string> before = FilesUnder(i.prefix.Path());
    const std::string rom = i.home.Write("roms/game.nes", std::string(64, 'x'));
    {
        // The inner block ends the config and the backup step before the two trees are listed.
        TEditorConfig settings(i.paths);
        settings.SetDataFile("B.ini");
        EXPECT_EQ(settings.DataFilePath(), i.prefix.File("share/quillborn/Data/B.ini"));
        // The palette is looked up in the Palettes folder of the installed Data.
        EXPECT_EQ(settings.PalettePath(), i.prefix.File("share/quillborn/Data/Palettes/fx3nespal.pal"));
        ASSERT_TRUE(settings.SaveSettings());
        std::string error;
        ASSERT_TRUE(BackupROM(rom, i.paths.BackupFolder, 0, error)) << error;
    }
    EXPECT_EQ(FilesUnder(i.prefix.Path()), before);
    const std::set<std::string> made = FilesUnder(i.home.Path());
    EXPECT_TRUE(made.count("config/quillborn/options.ini"));
    EXPECT_TRUE(made.count("data/quillborn/Data/data.dat"));
    int backups = 0;
    // rfind from position 0 is a prefix test, counting only the files under the backup folder.
    for (const std::string& f : made) backups += f.rfind("data/quillborn/Backups/", 0) == 0;
    EXPECT_EQ(backups, 1);
}
