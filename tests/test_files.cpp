// The files a user names: only regular files are read, and text files read alike with or without
// a UTF-8 byte-order mark.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/MemINIHexFile.h"
#include "model/NameList.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "rom/iNESImage.h"
#include "support/fixtures.h"
#include "files/detect.h"
#include "files/paths.h"

namespace {

namespace fs = std::filesystem;

// One way a named file is opened: a label for failure messages, the file name it is given, and a
// callback that opens the path and drops what it read, so only whether it throws matters.
struct Reader {
    const char* what;
    const char* fileName;  // the name the reader looks for in a folder, or the name given to it
    // The callback gets the temporary folder too, because the palette reader first needs a ROM
    // image of its own written into that folder.
    std::function<void(const TTempDir&, const std::string& path)> read;
};

// Built once on first call. The data-file-list entry passes the parent folder of the path, since
// ReadDataFileList takes a folder and looks for data.dat inside it.
const std::vector<Reader>& Readers() {
    static const std::vector<Reader> readers = {
        {"ROM image", "game.nes", [](const TTempDir&, const std::string& p) { TiNESImage image(p); }},
        {"data file", "game.ini", [](const TTempDir&, const std::string& p) { TMemINIHexFile ini(p); }},
        {"name list", "enemy.dat",
         [](const TTempDir&, const std::string& p) {
             TNameList list;
             LoadNameList(list, p);
         }},
        {"palette file", "colours.pal",
         [](const TTempDir& dir, const std::string& p) {
             // LoadPaletteFile is a member of an image, so a valid image is written from TRomBytes
             // first, under a name other than the path under test.
             TiNESImage image(dir.Write("palette-user.nes", TRomBytes().bytes));
             image.LoadPaletteFile(p);
         }},
        {"data file list", "data.dat", [](const TTempDir&, const std::string& p) { ReadDataFileList(fs::path(p).parent_path().string()); }},
    };
    return readers;
}

// The reader's message, or "read" when it took the path; a reader that blocks is reported and let go.
std::string Outcome(const Reader& reader, const TTempDir& dir, const std::string& path) {
    // std::launch::async runs the read on its own thread, so a read that hangs in open() cannot
    // stall the test. The lambda captures by reference, which holds because every way out of
    // Outcome first waits for the future.
    auto done = std::async(std::launch::async, [&] {
        // Only EditorError is turned into its message; any other exception is stored in the future
        // and rethrown by get() below, failing the test.
        try {
            reader.read(dir, path);
            return std::string("read");
        } catch (const EditorError& e) {
            return std::string(e.what());
        }
    });
    // A refusal taken from the file's type comes back at once; a reader still busy after ten
    // seconds is taken to be blocked.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Blocked opening a FIFO: a writer that comes and goes lets the open return.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening the write end with O_NONBLOCK succeeds only while a reader waits on the FIFO;
        // closing it at once gives that reader end-of-file, so its open and read return.
        if (fd >= 0) ::close(fd);
        // The thread must finish before dir and path go out of scope. "blocked" never equals an
        // expected message, so the test still fails.
        done.wait();
        return "blocked";
    }
    // get() returns the message or "read", or rethrows any exception other than EditorError.
    return done.get();
}

}  // namespace

// Every reader meets every kind of non-regular file at its own file name, and each must refuse
// with a message that names the kind.
TEST(Files, WhatIsNotARegularFileIsRefusedAtOnce) {
    struct Kind {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    // The device is reached through a symbolic link to /dev/null, and the expected message says "a
    // device", so the check must look at what the link points to, not at the link.
    const Kind kinds[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }},
    };
    for (const Reader& reader : Readers())
        for (const Kind& kind : kinds) {
            // A fresh folder for each pair, so the folder or FIFO made for one case is not already
            // at the next case's path.
            TTempDir dir;
            const std::string path = dir.File(reader.fileName);
            kind.make(path);
            EXPECT_EQ(Outcome(reader, dir, path), "'" + path + "' is not a regular file: it is " + kind.name + ".")
                << reader.what << ", " << kind.name;
        }
}

TEST(Files, TextWithAByteOrderMarkReadsAsWithout) {
    const std::string bom = "\xEF\xBB\xBF";
    TTempDir dir;

    const std::string ini = "[General]\nLevels=2\n[Level0]\nNumOfStages=3\n";
    // The same text is read without and then with the mark; equal section lists show the mark did
    // not become part of the first section's name.
    for (const std::string& text : {ini, bom + ini}) {
        const TMemINIHexFile fromFile(dir.Write("game.ini", text));
        EXPECT_EQ(fromFile.ReadInt("General", "Levels"), 2);
        EXPECT_EQ(fromFile.ReadInt("Level0", "NumOfStages"), 3);
        EXPECT_EQ(fromFile.Sections(), (std::vector<std::string>{"General", "Level0"}));
    }
    // Only a mark at the very start is one.
    EXPECT_FALSE(TIniFile::FromText("\n" + bom + "[General]\nLevels=2\n").SectionExists("General"));

    // Two separate lists, loaded from files that differ only in the mark, must compare equal.
    TNameList plain, marked;
    LoadNameList(plain, dir.Write("plain.dat", "0A:Foot Soldier\n"));
    LoadNameList(marked, dir.Write("marked.dat", bom + "0A:Foot Soldier\n"));
    // Key 0A in the file lands at index 10, and the entry is shown as "$0A - Foot Soldier".
    EXPECT_EQ(marked[10], "$0A - Foot Soldier");
    EXPECT_EQ(marked, plain);

    // The list also has CRLF line ends; the expected names carry no trailing carriage return.
    dir.Write("data.dat", bom + "First.ini\r\nSecond.ini\r\n");
    EXPECT_EQ(ReadDataFileList(dir.Path()), (std::vector<std::string>{"First.ini", "Second.ini"}));
}

TEST(Files, TheAtomicWriterKeepsLinksAndPermissionsAndReportsTheReason) {
    TTempDir dir;
    // The check below expects the replaced file to keep this 0640 mode.
    const std::string target = dir.Write("real.nes", std::string("old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    const std::string link = dir.File("link.nes");
    fs::create_symlink(target, link);

    // Through the link: the file it names is replaced, the link stays a link.
    WriteFileAtomically(link, std::string("new bytes"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadRegularTextFile(target), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Only the permission bits, setuid, setgid and sticky included, are compared; the file-type
    // bits are masked off.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A folder that is not there, or a file where the folder should be: named as such, nothing left behind.
    for (const std::string& out : {dir.File("missing/out.nes"), target + "/out.nes"}) {
        try {
            WriteFileAtomically(out, std::string("x"));
            ADD_FAILURE() << "no error";
        } catch (const EditorError& e) {
            // The message names the parent of out: the missing folder for the first path, the
            // regular file real.nes for the second.
            const std::string folder = fs::path(out).parent_path().string();
            EXPECT_STREQ(e.what(), ("The file \"" + out + "\" cannot be written. " +
                                    (out == target + "/out.nes" ? "'" + folder + "' is not a folder." : "The folder '" + folder + "' does not exist."))
                                       .c_str());
        }
    }
    // Only real.nes and link.nes may remain: a temporary file left by either failed write would
    // raise the count.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(ReadRegularTextFile(target), "new bytes");
}

TEST(Files, AWriteThatRefusesLinksLeavesTheLinkAndItsFileAlone) {
    TTempDir dir;
    const std::string target = dir.Write("outside.txt", std::string("keep"));
    const std::string link = dir.File("stage-1.json");
    fs::create_symlink(target, link);
    try {
        // With TLinkWrite::Refuse, a link at the target is an error and is not followed.
        WriteFileAtomically(link, std::string("{}"), TLinkWrite::Refuse);
        ADD_FAILURE() << "written through the link";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), ("The file \"" + link + "\" cannot be written. It is a link, and it is not written through.").c_str());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadRegularTextFile(target), "keep");
    // A plain file is written as ever.
    WriteFileAtomically(target, std::string("new"), TLinkWrite::Refuse);
    EXPECT_EQ(ReadRegularTextFile(target), "new");
}

// A sparse file of 2 GiB takes no room on the disk; were it read, it would take 2 GiB of memory.
TEST(Files, AFileLargerThanTheReaderTakesIsRefusedFromItsSize) {
    TTempDir dir;
    const std::string big = dir.File("big.nes");
    { std::ofstream(big) << ""; }
    fs::resize_file(big, (std::uintmax_t{2} << 30));
    // 2 << 30 is 2147483648 bytes. Each of the four readers below, the TROMImage constructor
    // included, must give this exact text.
    const std::string refusal = "'" + big + "' is 2147483648 bytes; Quillborn reads files of at most 16 MiB.";
    for (const auto& read : std::vector<std::function<void()>>{[&] { ReadRegularFile(big); }, [&] { ReadRegularFileBytes(big); },
                                                               [&] { ReadRegularTextFile(big); }, [&] { TROMImage image(big); }}) {
        try {
            read();
            ADD_FAILURE() << "read";
        } catch (const EditorError& e) {
            EXPECT_EQ(e.what(), refusal);
        }
    }
    // The limit is the reader's: up to it a file is read whole, one byte more is refused.
    const std::string small = dir.Write("small.bin", std::string("0123456789"));
    EXPECT_EQ(ReadRegularFile(small, 10), (std::vector<uint8_t>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
    EXPECT_EQ(ReadRegularTextFile(small, 10), "0123456789");
    EXPECT_EQ(ReadRegularFileBytes(small, 10).Size, 10u);
    EXPECT_THROW(ReadRegularFile(small, 9), EditorError);
    // An empty file reads as an empty string, not as an error.
    EXPECT_EQ(ReadRegularTextFile(dir.Write("empty.bin", std::string())), "");
}

TEST(Files, TheCommandLineRefusesWhatIsNotARegularFileAndAMissingDataFile) {
    TTempDir dir;
    const TTestGame game = BuildTestGame(StandardLevels());
    const std::string rom = game.Write(dir);
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Every FIFO case expects this one message, whichever argument the FIFO is given as.
    const std::string notRegular = "error: '" + fifo + "' is not a regular file: it is a FIFO.\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"info", fifo}, notRegular},
        {{"dump", fifo, "--data", game.IniPath(dir)}, notRegular},
        {{"dump", rom, "--data", fifo}, notRegular},
        {{"render", rom, "--data", game.IniPath(dir), "--level", "1", "--stage", "1", "--palette", fifo, "-o", dir.File("out.png")}, notRegular},
        {{"render", rom, "--data", game.IniPath(dir), "--level", "1", "--stage", "1", "--palette", dir.Path(), "-o", dir.File("out.png")},
         "error: '" + dir.Path() + "' is not a regular file: it is a folder.\n"},
        {{"dump", rom, "--data", dir.File("missing.ini")}, "error: no such data file: " + dir.File("missing.ini") + "\n"},
    };
    for (const Case& c : cases) {
        const TCliResult r = RunCli(c.args);
        // Every case exits with status 2, and out must hold the error line and nothing else.
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Files, ABadNumberNamesItsTextWithControlCharactersShownAsQuestionMarks) {
    // The length 13 keeps the embedded NUL. The value holds a NUL and a carriage return, each
    // shown as ? in the message.
    const TMemINIHexFile ini(TIniFile::FromText(std::string("[S]\nK=1C\0\r0\n", 13)));
    try {
        ini.ReadHex("S", "K");
        ADD_FAILURE() << "accepted";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "'1C??0' is not a valid integer value");
    }
    TNameList list = DefaultNameList();
    try {
        LoadNameListFromText(list, std::string("\0\0a\t:Name\n", 10));
        ADD_FAILURE() << "accepted";
    } catch (const EditorError& e) {
        EXPECT_STREQ(e.what(), "'??a?' is not a valid integer value");
    }
}

TEST(Files, AnIniWrittenBackReadsTheSame) {
    const std::string bom = "\xEF\xBB\xBF";
    // Two marks: the second one must not become the first of the copy. Two carriage returns: the copy
    // must not lose one more on every save.
    for (const std::string& text : {bom + bom + "[General]\nLevels=2\n", std::string("; note\r\r\n[General]\r\r\nLevels=2\r\r\n")}) {
        const TIniFile ini = TIniFile::FromText(text);
        const TIniFile copy = TIniFile::FromText(ini.ToText());
        EXPECT_EQ(copy.Sections(), (std::vector<std::string>{"General"}));
        EXPECT_EQ(copy.ReadString("General", "Levels", ""), "2");
        // The copy's text is compared with the original's text, not with the input, so a second
        // round trip must change nothing.
        EXPECT_EQ(copy.ToText(), ini.ToText());
    }
}
