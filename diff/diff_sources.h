#pragma once
// What the two sides of a comparison can be: a ROM file, a level folder (as export writes it) applied to
// a ROM, or an IPS or BPS patch applied to OLD's bytes in memory. Each side becomes a model with its
// enemy and special-object lists loaded, ready for the difference engine.

#include <memory>
#include <string>
#include <vector>

class TROMData;

enum class TDiffInputKind { ROM, Folder, Patch };

struct TDiffInput {
    TDiffInputKind Kind = TDiffInputKind::ROM;
    std::string Path;
    std::vector<uint8_t> Bytes;  // a patch's bytes; a ROM is read by its model
};
// A folder is a level folder; a file is a patch when its first bytes say so, a ROM when it begins with
// the iNES mark. Throws EditorError for a missing path and for a file that is none of these.
TDiffInput ReadDiffInput(const std::string& path);

struct TDiffSources {
    TDiffInput Old, New;
    // The ROM that level folders are applied to when neither side is a ROM; empty otherwise.
    std::string Rom;
};
// Reads both paths and checks that they make a comparison: OLD is no patch, a patch goes with a ROM as
// OLD, two level folders need a ROM (rom) and a ROM on either side needs none. Throws EditorError.
TDiffSources ReadDiffSources(const std::string& oldPath, const std::string& newPath, const std::string& rom);
// The ROM whose data file describes both sides: OLD's, else the ROM given for two folders, else NEW's.
std::string DiffBaseROM(const TDiffSources& sources);

struct TDiffSides {
    std::unique_ptr<TROMData> Before, After;
};
// Both sides read with one data file. A level folder is imported as import does it, its enemies packed
// into the image as saving packs them; a refused folder throws EditorError naming the folder, the file
// and the place.
TDiffSides OpenDiffSides(const TDiffSources& sources, const std::string& dataFile, const std::string& dataDir);

// Another version of an open ROM, from its bytes: read with the open model's data file, its object lists
// loaded, and checked to be comparable with it (CheckComparable). Throws EditorError.
std::unique_ptr<TROMData> OpenOtherVersion(const TROMData& open, const std::vector<uint8_t>& bytes);
