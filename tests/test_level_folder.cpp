// Level folders on disk: links are neither written through nor read, a forced export leaves no stale
// file, a folder of hidden entries counts as empty, and the commands say what they did.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/level_text_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string Demo = std::string(QB_BIN_DIR) + "/demo.nes";

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every file under a folder, links shown as their targets, hidden entries included.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(dir).generic_string();
        if (it->is_symlink())
            out[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            out[name] = Text(it->path().string());
    }
    return out;
}

}  // namespace

TEST(LevelFolder, ExportWritesNothingThroughALinkAndNamesIt) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder, const std::string& outside)> link;
        std::string refusal;  // after "error: "
    };
    const Case cases[] = {
        {"a stage file linked to a file outside",
         [](const std::string& f, const std::string& o) {
             fs::remove(f + "/level-1/stage-1.json");
             fs::create_symlink(o + "/bashrc", f + "/level-1/stage-1.json");
         },
         "level-1/stage-1.json: a link to '{o}/bashrc'; export writes no file through a link, nor into a linked folder"},
        {"a level's folder linked to a folder outside",
         [](const std::string& f, const std::string& o) {
             fs::remove_all(f + "/level-2");
             fs::create_directory_symlink(o + "/dir", f + "/level-2");
         },
         "level-2: a link to '{o}/dir'; export writes no file through a link, nor into a linked folder"},
        {"the pages' folder linked",
         [](const std::string& f, const std::string& o) {
             fs::remove_all(f + "/chr");
             fs::create_directory_symlink(o + "/dir", f + "/chr");
         },
         "chr: a link to '{o}/dir'; export writes no file through a link, nor into a linked folder"},
        {"a stale file that is a link",
         [](const std::string& f, const std::string& o) { fs::create_symlink(o + "/bashrc", f + "/level-1/stage-9.json"); },
         "level-1/stage-9.json: a link to '{o}/bashrc'; export writes no file through a link, nor into a linked folder"},
        {"project.json linked within the folder",
         [](const std::string& f, const std::string&) {
             fs::rename(f + "/project.json", f + "/notes.json");
             fs::create_symlink("notes.json", f + "/project.json");
         },
         "project.json: a link to 'notes.json'; export writes no file through a link, nor into a linked folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string folder = dir.File("levels"), outside = dir.File("outside");
        dir.Write("outside/bashrc", std::string("alias ls='ls -F'\n"));
        fs::create_directories(outside + "/dir");
        ASSERT_EQ(RunCli({"export", Demo, "-o", folder}).status, 0);
        c.link(folder, outside);
        const auto before = Snapshot(folder), outsideBefore = Snapshot(outside);
        const TCliResult r = RunCli({"export", Demo, "-o", folder, "--force"});
        EXPECT_EQ(r.status, 2);
        std::string refusal = c.refusal;
        if (const size_t at = refusal.find("{o}"); at != std::string::npos) refusal.replace(at, 3, outside);
        EXPECT_EQ(r.out, "error: " + refusal + "\n");
        EXPECT_EQ(Snapshot(folder), before);
        EXPECT_EQ(Snapshot(outside), outsideBefore);
    }
    // The folder itself a link (committed beside the repository's folders): its target stays as it is.
    TTempDir dir;
    const std::string real = dir.File("home"), folder = dir.File("levels");
    dir.Write("home/.bashrc", std::string("alias ls='ls -F'\n"));
    dir.Write("home/level-1/stage-9.json", std::string("{}"));
    fs::create_directory_symlink(real, folder);
    const auto before = Snapshot(real);
    for (const std::string& named : {folder, folder + "/"}) {
        const TCliResult r = RunCli({"export", Demo, "-o", named, "--force"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "error: '" + named + "': a link to '" + real +
                             "'; export writes into the folder itself, not through a link (name the folder it leads to)\n");
    }
    EXPECT_EQ(Snapshot(real), before);
}

// Failures root cannot bypass: a folder where a file goes, a file where a folder goes.
TEST(LevelFolder, ExportRefusesAThingOfAnotherKindOnTheWayBeforeWritingAnything) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> change;
        std::string refusal;
    };
    const Case cases[] = {
        {"a folder named as a stage file",
         [](const std::string& f) {
             fs::remove(f + "/level-2/stage-1.json");
             fs::create_directories(f + "/level-2/stage-1.json/inside");
         },
         "level-2/stage-1.json: a folder where a file goes"},
        {"a file named as the pages' folder",
         [](const std::string& f) {
             fs::remove_all(f + "/chr");
             std::ofstream(f + "/chr") << "not a folder";
         },
         "chr: a file where the folder's files go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string folder = dir.File("levels");
        ASSERT_EQ(RunCli({"export", Demo, "-o", folder}).status, 0);
        fs::remove(folder + "/level-1/level.json");  // would be written first, were nothing checked
        c.change(folder);
        const auto before = Snapshot(folder);
        const TCliResult r = RunCli({"export", Demo, "-o", folder, "--force"});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "error: " + c.refusal + "\n");
        EXPECT_EQ(Snapshot(folder), before);
    }
}

TEST(LevelFolder, ImportRefusesEveryLinkNamingItsPlaceInTheFolder) {
    TTempDir dir;
    const TTextGame g;
    const std::string folder = dir.File("levels");
    WriteLevelTextFolder(folder, {g.Export(), {}}, false);
    dir.Write("etc/passwd", std::string("root:x:0:0::/root:/bin/sh\n"));
    struct Case {
        const char* name;
        std::string link, target;
        std::string refusal;
    };
    const Case cases[] = {
        {"a stage linked to another stage", "level-1/stage-2.json", "stage-1.json",
         "level-1/stage-2.json: a link to 'stage-1.json'; a level folder holds its files themselves, and links are not followed"},
        {"a stage linked out of the folder", "level-2/stage-1.json", "../../etc/passwd",
         "level-2/stage-1.json: a link to '../../etc/passwd'; a level folder holds its files themselves, and links are not followed"},
        {"a link to nothing", "chr/page-0D.png", "page-0C.png",
         "chr/page-0D.png: a link to 'page-0C.png'; a level folder holds its files themselves, and links are not followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.link;
        fs::rename(path, path + ".kept");
        fs::create_symlink(c.target, path);
        try {
            ReadLevelTextFolder(folder);
            ADD_FAILURE() << "read";
        } catch (const EditorError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
        fs::remove(path);
        fs::rename(path + ".kept", path);
    }
    // Hidden entries are not the folder's and are not read, links or not.
    fs::create_symlink("../etc/passwd", folder + "/.profile");
    EXPECT_EQ(ReadLevelTextFolder(folder), g.Export());
}

TEST(LevelFolder, AForcedExportRemovesTheStaleFilesOfLevelFolderNamesAndOnlyThose) {
    const TTextGame g;
    TTempDir dir;
    const std::string folder = dir.File("levels");
    WriteLevelTextFolder(folder, {g.Export(), {}}, false);
    // Files of a level the ROM lacks and of a stage it lacks, a note of the team's, and a git folder.
    dir.Write("levels/level-9/level.json", std::string("{}"));
    dir.Write("levels/level-2/stage-7.json", std::string("{}"));
    dir.Write("levels/notes.txt", std::string("ours"));
    dir.Write("levels/.git/HEAD", std::string("ref: refs/heads/main\n"));

    // Stage 1-2 moves from page $0E to $0D: no stage shows $0E any more.
    auto rom = g.Open();
    rom->Levels[0].Stages[1].SetBGPatternTable(0x0D);
    const auto listing = ListLevelTextFolder(folder);
    const TLevelTextExport partial = ExportLevelTextInto(*rom, {1, -1}, "game.ini", listing.Names);
    EXPECT_EQ(partial.Stale, (std::vector<std::string>{"chr/page-0E.png", "level-2/stage-7.json"}));
    const TLevelTextExport whole = ExportLevelTextInto(*rom, {}, "game.ini", listing.Names);
    EXPECT_EQ(whole.Stale, (std::vector<std::string>{"chr/page-0E.png", "level-2/stage-7.json", "level-9/level.json"}));

    EXPECT_EQ(WriteLevelTextFolder(folder, whole, true), whole.Stale);
    EXPECT_FALSE(fs::exists(folder + "/chr/page-0E.png"));
    EXPECT_FALSE(fs::exists(folder + "/level-9"));
    EXPECT_EQ(Text(folder + "/notes.txt"), "ours");
    EXPECT_TRUE(fs::exists(folder + "/.git/HEAD"));
    fs::remove(folder + "/notes.txt");
    EXPECT_EQ(ReadLevelTextFolder(folder), whole.Files);
}

TEST(LevelFolder, AFolderOfHiddenEntriesIsEmptyAndGetsAGitAttributesFileOnce) {
    TTempDir dir;
    const std::string folder = dir.File("levels");
    dir.Write("levels/.git/HEAD", std::string("ref: refs/heads/main\n"));
    TCliResult r = RunCli({"export", Demo, "-o", folder, "--level", "1"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Text(folder + "/.gitattributes"), "*.json text eol=lf\n*.png binary\n");
    // The team's own attributes stay as they are.
    dir.Write("levels/.gitattributes", std::string("* -text\n"));
    r = RunCli({"export", Demo, "-o", folder, "--force"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Text(folder + "/.gitattributes"), "* -text\n");
    // A folder with a file of its own still needs --force.
    TTempDir other;
    other.Write("levels/README", std::string("ours"));
    r = RunCli({"export", Demo, "-o", other.File("levels")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: '" + other.File("levels") +
                         "' is not empty; give --force to write into it (the files exported are replaced, stale ones removed)\n");
}

TEST(LevelFolder, TheCommandsSayWhatTheyDid) {
    TTempDir dir;
    const std::string folder = dir.File("levels"), out = dir.File("out.nes");
    ASSERT_EQ(RunCli({"export", Demo, "-o", folder}).status, 0);
    TCliResult r = RunCli({"import", Demo, folder, "-o", out});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "no changes\n");

    // A page no stage shows is removed by the next forced export, and said so.
    dir.Write("levels/chr/page-1F.png", ReadFileBytes(folder + "/chr/page-0D.png"));
    r = RunCli({"export", Demo, "-o", folder, "--force"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "removed chr/page-1F.png\n");

    // Another data file's name is a warning; the import goes on.
    std::string project = Text(folder + "/project.json");
    project.replace(project.find("Quillborn Demo.ini"), 18, "Other.ini");
    dir.Write("levels/project.json", project);
    r = RunCli({"import", Demo, folder, "-o", out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "warning: project.json: data_file: the folder was exported with the data file \"Other.ini\"; this import uses \"Quillborn Demo.ini\"\n"
                     "no changes\n");
}
