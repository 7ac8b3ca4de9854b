/*
 * Turns two paths into two loaded models to compare. ReadDiffInput sorts each path by whether it
 * is a directory and by its first bytes, and ReadDiffSources pairs the two and refuses pairs that
 * cannot be compared. OpenDiffSides opens OLD first, because a patch given as NEW is applied to
 * OLD's image bytes. Level folders are imported into the ROM that DiffBaseROM picks.
 * OpenOtherVersion opens raw bytes through an in-memory file, using the data file of a model that
 * is already open.
 */
#include "diff/diff_sources.h"

#include <cstring>
#include <filesystem>

#include "diff/diff.h"
#include "levels/level_text.h"
#include "model/classes_romdata.h"
#include "patches/patch.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace {

// The size test comes first, so memcmp never reads past the end of a vector shorter than the
// four-byte mark.
bool IsINES(const std::vector<uint8_t>& bytes) { return bytes.size() >= 4 && std::memcmp(bytes.data(), "NES\x1A", 4) == 0; }

std::unique_ptr<TROMData> OpenROM(const std::string& path, const std::string& dataFile, const std::string& dataDir) {
    auto rom = std::make_unique<TROMData>(path, dataFile, dataDir);
    // The enemy and special-object lists are loaded here, so every side comes back with its lists
    // ready to compare.
    rom->LoadObjects();
    return rom;
}

// The folder's levels made in the ROM's model as import makes them, with the enemies packed as a save
// packs them, so that the image is what import would write.
std::unique_ptr<TROMData> OpenFolder(const std::string& folder, const std::string& romPath, const std::string& dataFile,
                                     const std::string& dataDir) {
    auto rom = std::make_unique<TROMData>(romPath, dataFile, dataDir);
    try {
        ImportLevelText(*rom, ReadLevelTextFolder(folder));
    } catch (const EditorError& e) {
        throw EditorError(folder + ": " + e.what());
    }
    // Checked after the import and before SaveEnemies, so enemies that do not fit throw with the
    // folder's name and are never packed.
    if (const std::string error = rom->EnemySpaceError(); !error.empty()) throw EditorError(folder + ": " + error);
    // Packing into the image makes the byte comparisons see what import would write.
    rom->SaveEnemies();
    rom->SaveSpecObjs();
    return rom;
}

}  // namespace

TDiffInput ReadDiffInput(const std::string& path) {
    std::error_code ec;
    // The error_code overloads never throw: a path that cannot be queried counts as no directory,
    // and then as missing.
    if (std::filesystem::is_directory(path, ec)) return {TDiffInputKind::Folder, path, {}};
    if (!std::filesystem::exists(path, ec)) throw EditorError("no such file or folder: " + path);
    // The first bytes tell; a ROM is read whole by its model only.
    TDiffInput in{TDiffInputKind::ROM, path, ReadRegularFileStart(path, 8)};
    // A patch is recognised before the iNES mark is tested. Only a patch has its whole file read;
    // a ROM's eight leading bytes are dropped further down.
    if (PatchFormatOf(in.Bytes)) {
        in.Kind = TDiffInputKind::Patch;
        in.Bytes = ReadRegularFile(path);
    } else if (!IsINES(in.Bytes)) {
        throw EditorError("'" + path +
                          "' is neither an iNES ROM (it does not begin with NES and $1A), an IPS or BPS patch, nor a level folder");
    } else {
        in.Bytes.clear();
    }
    return in;
}

TDiffSources ReadDiffSources(const std::string& oldPath, const std::string& newPath, const std::string& rom) {
    // Both paths are read before any pairing rule, so a missing or unknown file is reported first.
    TDiffSources s{ReadDiffInput(oldPath), ReadDiffInput(newPath), rom};
    if (s.Old.Kind == TDiffInputKind::Patch)
        throw EditorError("'" + oldPath + "' is a patch; a patch can only be NEW, applied to OLD: give the ROM it is for as OLD");
    if (s.New.Kind == TDiffInputKind::Patch && s.Old.Kind != TDiffInputKind::ROM)
        throw EditorError("'" + newPath + "' is a patch, which is applied to OLD, and OLD is a level folder: give the ROM as OLD");
    const bool folders = s.Old.Kind == TDiffInputKind::Folder && s.New.Kind == TDiffInputKind::Folder;
    // Two folders need a ROM to import into. Any ROM side, including the ROM under a NEW patch,
    // makes --rom an error.
    if (folders && rom.empty()) throw EditorError("OLD and NEW are both level folders: name the ROM to apply them to with --rom ROM");
    if (!folders && !rom.empty())
        throw EditorError("--rom is for two level folders; here a level folder is applied to the other side's ROM");
    return s;
}

std::string DiffBaseROM(const TDiffSources& s) {
    // OLD ROM: OLD's path. Two folders: the --rom ROM. OLD folder with NEW ROM: NEW's path.
    if (s.Old.Kind == TDiffInputKind::ROM) return s.Old.Path;
    if (!s.Rom.empty()) return s.Rom;
    return s.New.Path;
}

TDiffSides OpenDiffSides(const TDiffSources& s, const std::string& dataFile, const std::string& dataDir) {
    const std::string base = DiffBaseROM(s);
    auto open = [&](const TDiffInput& in) {
        return in.Kind == TDiffInputKind::Folder ? OpenFolder(in.Path, base, dataFile, dataDir) : OpenROM(in.Path, dataFile, dataDir);
    };
    TDiffSides sides;
    // OLD must be open before NEW, because a NEW patch is applied to OLD's image.
    sides.Before = open(s.Old);
    if (s.New.Kind == TDiffInputKind::Patch) {
        // Applied to OLD's bytes, refused as patch apply refuses it (a BPS patch for another file).
        const TMemoryFile patched(ApplyPatch(s.New.Bytes, sides.Before->Image().Data(), s.New.Path));
        sides.After = OpenROM(patched.Path(), dataFile, dataDir);
    } else {
        sides.After = open(s.New);
    }
    return sides;
}

std::unique_ptr<TROMData> OpenOtherVersion(const TROMData& open, const std::vector<uint8_t>& bytes) {
    const TMemoryFile file(bytes);
    auto other = OpenROM(file.Path(), open.DataFileName, open.DataDir());
    // The other model is returned only after CheckComparable has passed.
    CheckComparable(*other, open);
    return other;
}
