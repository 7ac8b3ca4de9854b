// quillborn-cli as a user runs it: on the demo ROM and on ROMs built by the tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "support/fixtures.h"

namespace {

// This is the demo ROM in the build's binary folder, the one input the tests do not build
// themselves.
const std::string Demo = std::string(QB_BIN_DIR) + "/demo.nes";

}  // namespace

TEST(Cli, InfoOnTheDemo) {
    ASSERT_TRUE(std::filesystem::exists(Demo));
    // info reads the ROM alone, with no data file, and prints these six lines.
    const TCliResult r = RunCli({"info", Demo});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "Mapper: 1 (Nintendo MMC1)\nPRG banks: 8\nCHR banks: 16\nSize: 262160 bytes\nDiskDude tag: no\niNES: yes\n");
}

TEST(Cli, DetectFindsTheDemoDataFileAndOnlyForTheDemo) {
    // detect prints the name of the matching data file, with status 0.
    TCliResult r = RunCli({"detect", Demo});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Quillborn Demo.ini\n");

    TTempDir dir;
    // A default TRomBytes ROM is written here, and no data file matches it.
    const std::string other = dir.Write("other.nes", TRomBytes().bytes);
    r = RunCli({"detect", other});
    // No match gives status 2, with the error line alone.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: no data file matches\n");
}

TEST(Cli, DumpAndRepackTheDemo) {
    TCliResult r = RunCli({"dump", Demo, "--json"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The JSON is searched for fragments instead of being compared whole; only these fragments
    // must be in it.
    EXPECT_NE(r.out.find("\"rom\":{\"size\":262160,\"prg_banks\":8,\"chr_banks\":16,\"mapper\":1,\"mapper_name\":\"Nintendo MMC1\""),
              std::string::npos);
    EXPECT_NE(r.out.find("\"valid\":true"), std::string::npos);
    EXPECT_NE(r.out.find("\"has_world_map\":true"), std::string::npos);

    // Repacking writes a new file and leaves the input untouched; dumping the copy gives the same model.
    TTempDir dir;
    const auto before = ReadFileBytes(Demo);
    const std::string out = dir.File("repacked.nes");
    // -o names the output file; the input path is only read.
    TCliResult p = RunCli({"repack", Demo, "-o", out});
    ASSERT_EQ(p.status, 0) << p.out;
    // A byte comparison with the copy read before shows the input untouched.
    EXPECT_EQ(ReadFileBytes(Demo), before);
    // The copy is dumped with the demo's data file named, and it must give the original's whole
    // dump text.
    TCliResult again = RunCli({"dump", out, "--json", "--data", std::string(QB_BIN_DIR) + "/Data/Quillborn Demo.ini"});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(again.out, r.out);
}

TEST(Cli, DumpOfAFixtureGame) {
    TTempDir dir;
    TTestGame g = BuildTestGame(StandardLevels());
    const std::string rom = g.Write(dir);
    // --data-dir points at the temporary folder, where the fixture's data file lies.
    TCliResult r = RunCli({"dump", rom, "--json", "--data", g.IniPath(dir), "--data-dir", dir.Path()});
    ASSERT_EQ(r.status, 0) << r.out;
    // Stage 1 of level 1: 3x2, the enemies as the fixture placed them, y as the model holds it.
    EXPECT_NE(r.out.find("{\"number\":1,\"width\":3,\"height\":2,\"rooms\":[0,1,2,3,4,5],\"bg_page\":13,\"spr_page\":16,\"palette\":0,"
                         "\"sprite_changes\":[17,18,19,20],\"glitched\":false,\"dam\":false,\"max_tiles\":0,"),
              std::string::npos)
        << r.out;
    // flags 130 is $82; screen, x and y are the values the fixture set.
    EXPECT_NE(r.out.find("\"enemies\":[{\"screen\":0,\"x\":32,\"y\":64,\"flags\":1},{\"screen\":2,\"x\":128,\"y\":96,\"flags\":130}"),
              std::string::npos);
    EXPECT_NE(r.out.find("\"objects\":[{\"screen\":0,\"kind\":5,\"x\":64,\"y\":80,\"extra\":[1,2,3,4]}"), std::string::npos);
    EXPECT_NE(r.out.find("\"world\":{\"width\":2,\"height\":2,\"rooms\":[0,1,2,3],\"palette\":2,\"pattern_page\":3}"), std::string::npos);
    EXPECT_NE(r.out.find("\"dam_stage\":1"), std::string::npos);

    TCliResult text = RunCli({"dump", rom, "--data", g.IniPath(dir), "--data-dir", dir.Path()});
    ASSERT_EQ(text.status, 0);
    // The text form names the second stage's flags in words.
    EXPECT_NE(text.out.find("Stage 1-2: 1x1 screens, glitched, dam stage"), std::string::npos) << text.out;
}

TEST(Cli, ErrorsAndStatus) {
    TTempDir dir;
    TTestGame g = BuildTestGame(StandardLevels());
    const std::string rom = g.Write(dir);
    // LevelDataPointer=xyz cannot be read as a number.
    const std::string bad = dir.Write("bad.ini", "[General]\nLevels=1\n[Level0]\nNumOfStages=1\nLevelDataPointer=xyz\n");
    TCliResult r = RunCli({"dump", rom, "--data", bad});
    // A data file that cannot be read gives status 2, with the parser's message.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "error: 'xyz' is not a valid integer value\n");

    r = RunCli({"info", dir.File("missing.nes")});
    // A missing ROM gives status 2 as well.
    EXPECT_EQ(r.status, 2);
    r = RunCli({"frobnicate"});
    // An unknown command and a missing -o are usage errors, so both give status 1.
    EXPECT_EQ(r.status, 1);
    r = RunCli({"repack", rom, "--data", g.IniPath(dir)});
    EXPECT_EQ(r.status, 1);  // no -o
}

TEST(Cli, AnOversizedInputIsRefusedBeforeItIsRead) {
    TTempDir dir;
    // 2 GiB without a byte on the disk; the address space is held to 256 MiB, so a command that read or
    // reserved it would fail another way.
    const std::string big = dir.File("big.nes");
    { std::ofstream(big) << ""; }
    // resize_file sets the length without writing data; 2 << 30 is 2147483648, the size the
    // refusal prints.
    std::filesystem::resize_file(big, std::uintmax_t{2} << 30);
    // An empty folder gives import its folder argument.
    std::filesystem::create_directory(dir.File("empty"));
    const std::string ini = std::string(QB_BIN_DIR) + "/Data/Quillborn Demo.ini", out = dir.File("out.bin");
    // The refusal names the file, its exact size and the limit that command applies to it.
    auto refusal = [&](const char* limit) { return "error: '" + big + "' is 2147483648 bytes; Quillborn reads files of at most " + limit + ".\n"; };
    struct Case {
        std::vector<std::string> args;
        const char* limit;
    };
    // Most inputs are held to 16 MiB. The big file given as the patch to patch apply is held to 65
    // MiB, and as the patch to ips apply to 64 MiB.
    const Case cases[] = {
        {{"info", big}, "16 MiB"},
        {{"detect", big}, "16 MiB"},
        {{"dump", big, "--data", ini}, "16 MiB"},
        {{"dump", big}, "16 MiB"},
        {{"check", big, "--data", ini}, "16 MiB"},
        {{"render", big, "--data", ini, "--level", "1", "--stage", "1", "-o", out}, "16 MiB"},
        {{"repack", big, "--data", ini, "-o", out}, "16 MiB"},
        {{"export", big, "--data", ini, "-o", out}, "16 MiB"},
        {{"import", big, dir.File("empty"), "--data", ini, "-o", out}, "16 MiB"},
        {{"patch", "create", big, Demo, dir.File("out.bps")}, "16 MiB"},
        {{"patch", "create", Demo, big, dir.File("out.ips")}, "16 MiB"},
        {{"patch", "apply", big, Demo, out}, "65 MiB"},
        {{"patch", "apply", dir.Write("empty.ips", std::string("PATCHEOF")), big, out}, "16 MiB"},
        {{"ips", "create", big, Demo, dir.File("out.ips")}, "16 MiB"},
        {{"ips", "apply", big, Demo, out}, "64 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // 256 * 1024 stands for the 256 MiB named above, so the limit is passed in KiB.
        const TCliResult r = RunCliWithin(c.args, 256 * 1024);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, refusal(c.limit));
        // No refused command leaves an output file behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The same limit lets the demo through.
    EXPECT_EQ(RunCliWithin({"info", Demo}, 256 * 1024).status, 0);
}

TEST(Cli, EveryCommandTakesOnlyItsOwnOptionsAndWords) {
    TTempDir dir;
    const std::string out = dir.File("out"), png = dir.File("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string error;
        const char* usage;  // the command's first usage line
    };
    const Case cases[] = {
        {{"export", Demo, "-o", out, "--levle", "2"}, "unknown option --levle for export", "export ROM"},
        {{"render", Demo, "--level", "1", "--stage", "1", "--sreen", "3", "-o", png}, "unknown option --sreen for render", "render ROM"},
        {{"dump", Demo, "--jsn", "1"}, "unknown option --jsn for dump", "dump ROM"},
        {{"dump", Demo, "extra"}, "unexpected argument 'extra' for dump", "dump ROM"},
        {{"info", Demo, "--data", "x.ini"}, "unknown option --data for info", "info ROM"},
        {{"ips", "apply", "a", "b", "c", "d"}, "unexpected argument 'd' for ips", "ips create"},
        {{"import", Demo, "dir", "dir2", "-o", out}, "unexpected argument 'dir2' for import", "import ROM"},
        {{"export", Demo, "-o", out, "--level", "1", "--level", "2"}, "option --level is given twice", "export ROM"},
        {{"export", Demo, "-o"}, "option -o needs a value", "export ROM"},
        {{"repack", Demo, "-x", out}, "unknown option -x for repack", "repack ROM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const TCliResult r = RunCli(c.args);
        EXPECT_EQ(r.status, 1);
        // The first line is the error alone, before any usage.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "error: " + c.error + "\n");
        // The usage follows, starting with the command's first usage line.
        EXPECT_NE(r.out.find("usage:\n  quillborn-cli " + std::string(c.usage)), std::string::npos) << r.out;
        // Only that command's usage.
        EXPECT_EQ(r.out.find(std::string(c.usage) == "info ROM" ? "dump ROM" : "info ROM"), std::string::npos) << r.out;
        // A rejected command writes neither output.
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST(Cli, EveryCommandExplainsItselfWithHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    // --help or -h wins wherever it stands, even among other options and before an unknown one.
    // help NAME prints the same text as NAME --help.
    const Case cases[] = {
        {{"info", "--help"}, "usage:\n  quillborn-cli info ROM\n"},
        {{"detect", "-h"}, "usage:\n  quillborn-cli detect ROM\nalso: --data-dir DIR (another Data folder)\n"},
        {{"dump", "x.nes", "--help"}, "usage:\n  quillborn-cli dump ROM [--data FILE] [--json]\nalso: --data-dir DIR (another Data folder)\n"},
        {{"export", "--level", "9", "--help", "--nonsense"},
         "usage:\n  quillborn-cli export ROM [--data FILE] -o DIR [--level N [--stage N]] [--force]\nalso: --data-dir DIR (another Data folder)\n"},
        {{"ips", "--help"}, "usage:\n  quillborn-cli ips create CLEAN EDITED OUT.ips\n  quillborn-cli ips apply PATCH IN OUT\n"},
        {{"help", "patch"},
         "usage:\n  quillborn-cli patch create CLEAN EDITED OUT.bps|OUT.ips\n  quillborn-cli patch apply PATCH IN OUT\n"
         "  quillborn-cli patch apply --dry-run PATCH IN [--data FILE]\nalso: --data-dir DIR (another Data folder)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const TCliResult r = RunCli(c.args);
        // Help gives status 0 and prints only the usage.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.usage);
    }
    // Each command's help begins with its own usage line, its name followed by a space.
    for (const char* name : {"info", "detect", "dump", "repack", "check", "export", "import", "render", "ips", "patch"}) {
        const TCliResult r = RunCli({name, "--help"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out.rfind("usage:\n  quillborn-cli " + std::string(name) + " ", 0), 0u) << r.out;
    }
    // --help alone prints the usage of every command, including render's world form.
    const TCliResult all = RunCli({"--help"});
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("quillborn-cli render ROM [--data FILE] --level N --world"), std::string::npos);
}

TEST(Cli, AMissingOutputFolderIsNamedAsSuch) {
    TTempDir dir;
    const std::string missing = dir.File("missing");
    const std::string folder = dir.Path() + "/levels";
    // Exporting the demo makes a real levels folder for import to read.
    ASSERT_EQ(RunCli({"export", Demo, "-o", folder}).status, 0);
    // "PATCHEOF" alone is an IPS patch with no records, which is enough to reach the write.
    const std::string ips = dir.Write("empty.ips", std::string("PATCHEOF"));
    // This regular file stands in one output path where a folder is expected.
    const std::string file = dir.Write("file", std::string("x"));
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // A missing folder and a file in a folder's place are reported differently. patch apply words
    // its error its own way.
    const Case cases[] = {
        {{"repack", Demo, "-o", missing + "/out.nes"}, "error: cannot write '" + missing + "/out.nes': the folder '" + missing + "' does not exist\n"},
        {{"import", Demo, folder, "-o", missing + "/out.nes"}, "error: cannot write '" + missing + "/out.nes': the folder '" + missing + "' does not exist\n"},
        {{"import", Demo, folder, "-o", file + "/out.nes"}, "error: cannot write '" + file + "/out.nes': '" + file + "' is not a folder\n"},
        {{"render", Demo, "--level", "1", "--stage", "1", "-o", missing + "/out.png"},
         "error: cannot write '" + missing + "/out.png': the folder '" + missing + "' does not exist\n"},
        {{"patch", "apply", ips, Demo, missing + "/out.nes"},
         "error: The file \"" + missing + "/out.nes\" cannot be written. The folder '" + missing + "' does not exist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const TCliResult r = RunCli(c.args);
        // Each case ends with status 2.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
    }
}
