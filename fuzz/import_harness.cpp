/*
 * Fuzzes the level-text import against one fixed game, built once per process. Its input is a set
 * of named files, each behind an "@@ name" line; SplitImportFuzzInput unpacks that form and
 * MakeImportFuzzInput packs it. RunImportFuzzInput opens a fresh copy of the saved game for each
 * input and imports the files. It then checks that a refused import changes nothing, that the
 * report agrees with what changed, and that exporting and importing the result again gives the
 * same image. Check prints and aborts, so the fuzzer keeps the input.
 */
#include "fuzz/import_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "model/classes_romdata.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "support/fixtures.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "import fuzz: %s\n", what);
    std::abort();
}

// The standard fixture game (world map, per-stage and own block tables, dam and glitched stages) with
// two stages on one enemy table, as the editor saves it.
struct TGame {
    std::string Dir, Rom, Ini;
    std::vector<uint8_t> Bytes;
    TObjectState Objects;

    TGame() {
        Dir = (std::filesystem::temp_directory_path() / ("quillborn-fuzz-import-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(Dir);
        TTestGame g = BuildTestGame(StandardLevels());
        const TStageLayout& first = g.levels[1].stages[0];
        // Rewrites the second stage's enemy pointer to the table the first stage's pointer leads
        // to, so the two stages share one enemy table.
        const TOffset table = (g.rom.At(first.enemyPointer) | g.rom.At(first.enemyPointer + 1) << 8) - 0x8000 + 16 + 2 * 0x4000;
        g.rom.Pointer(g.levels[1].stages[1].enemyPointer, table, 0x8000);
        Rom = Dir + "/game.nes";
        Ini = Dir + "/game.ini";
        WriteFileAtomically(Ini, g.ini.ToText());
        WriteFileAtomically(Rom, g.rom.bytes);
        auto rom = Open();
        // Bytes and Objects are taken after a save through the model, so every run compares
        // against the image as the editor writes it, not the raw fixture.
        Check(rom->SaveROM(), "the fixture game cannot be saved");
        Bytes = rom->Image().Data();
        Objects = rom->CaptureObjects();
    }
    // Each call builds a new model from the files on disk. They are written only in the
    // constructor, so every run starts from the same state.
    std::unique_ptr<TROMData> Open() const {
        auto rom = std::make_unique<TROMData>(Rom, Ini, Dir);
        rom->LoadObjects();
        return rom;
    }
};

const TGame& Game() {
    // This is built on the first call and shared by every later input of the process.
    static const TGame game;
    return game;
}

// The save path's writes into the image after an accepted import (the file itself is the caller's).
void Save(TROMData& rom) {
    Check(rom.EnemySpaceError().empty(), "an accepted folder leaves enemies that cannot be saved");
    // These write the object lists into the image only, so the image comparisons below include
    // them while the files stay untouched.
    rom.SaveEnemies();
    rom.SaveSpecObjs();
}

}  // namespace

TLevelTextFiles SplitImportFuzzInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TLevelTextFiles files;
    // A file starts at "@@ " at the very start or just after a newline; text before the first one
    // is ignored.
    size_t at = text.rfind("@@ ", 0) == 0 ? 0 : text.find("\n@@ ");
    while (at != std::string_view::npos) {
        const size_t nameStart = at + (text[at] == '\n' ? 4 : 3);
        const size_t nameEnd = text.find('\n', nameStart);
        // A header line with no newline after it ends the parse, and that file is dropped.
        if (nameEnd == std::string_view::npos) break;
        const size_t next = text.find("\n@@ ", nameEnd);
        const std::string_view body = text.substr(nameEnd + 1, next == std::string_view::npos ? std::string_view::npos : next - nameEnd - 1);
        // The body runs to the next "\n@@ ", not included. For example, "@@ a\nxy\n@@ b\nz" gives
        // a = "xy" and b = "z"; a repeated name keeps only its last body.
        files[std::string(text.substr(nameStart, nameEnd - nameStart))].assign(body.begin(), body.end());
        at = next;
    }
    return files;
}

std::vector<uint8_t> MakeImportFuzzInput(const TLevelTextFiles& files) {
    std::vector<uint8_t> out;
    for (const auto& [name, bytes] : files) {
        // The newline between files is taken back up by the "\n@@ " the splitter looks for, so a
        // packed set splits back as it was, unless a body holds "\n@@ " itself.
        if (!out.empty()) out.push_back('\n');
        const std::string head = "@@ " + name + "\n";
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

void RunImportFuzzInput(const uint8_t* data, size_t size) {
    const TLevelTextFiles files = SplitImportFuzzInput(data, size);
    auto first = Game().Open();
    TLevelTextImport report;
    try {
        report = ImportLevelText(*first, files);
    } catch (const EditorError&) {
        // A refused folder must leave both the image and the object lists exactly as they were
        // opened.
        Check(first->Image().Data() == Game().Bytes, "a refused folder changed the ROM image");
        Check(first->CaptureObjects() == Game().Objects, "a refused folder changed the object lists");
        return;
    }
    // The report counts a change exactly when there is one.
    const bool changed = first->Image().Data() != Game().Bytes || first->CaptureObjects() != Game().Objects;
    // Total and the list of change lines must both be zero or both be non-zero, matching whether
    // anything changed.
    Check(changed == (report.Total > 0), "the import's report and its changes disagree");
    Check(report.Changes.empty() == (report.Total == 0), "the import's report lists no line for its changes, or lines without one");
    Save(*first);
    // What an accepted folder made, exported again, is accepted and makes the same ROM.
    const TLevelTextFiles again = ExportLevelText(*first, {}, "game.ini");
    auto second = Game().Open();
    try {
        // An exported folder that is refused is a broken promise: the message is printed and the
        // run aborts.
        ImportLevelText(*second, again);
    } catch (const EditorError& e) {
        std::fprintf(stderr, "import fuzz: an exported folder was refused: %s\n", e.what());
        std::abort();
    }
    Save(*second);
    // The comparison comes after both Save calls, so the object lists written into the image are
    // compared too.
    Check(second->Image().Data() == first->Image().Data(), "an exported folder does not import to the ROM it was exported from");
}
