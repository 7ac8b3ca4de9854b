#pragma once
// Levels as text: the level data of a ROM as a folder of JSON files and PNG pattern pages that people
// diff, merge and keep in version control, and the way back into a ROM.
//
//   project.json            the format, the ROM's facts, the data file's name
//   level-N/level.json      room data, the level's block table, solidity tables, the world map
//   level-N/stage-M.json    grid, pages, palette and its colours, sprite changes, enemies, objects,
//                           the stage's own block table
//   chr/page-XX.png         background pattern pages, 128x128 in four greys (or indexed)
//   .gitattributes          written once, so that checkouts keep the JSON's line ends and the PNGs whole
//
// Numbers follow one rule: codes (rooms, blocks, tiles, pages, palettes, colours, enemy flags, object
// kinds and bytes) are two-digit hexadecimal strings, "0D", and runs of them one string, "0D 0E 0F";
// positions and counts (sizes, x, y, screens, level and stage numbers from 1) are decimal numbers.
//
// The folder holds what the editor can change. Importing checks everything first and then makes each
// change through the model's own operations, so a folder edit gives the bytes the same edit in the
// editor gives; what the folder leaves out stays as the ROM has it.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class TROMData;

// Relative path ("level-1/stage-2.json") to the file's bytes.
using TLevelTextFiles = std::map<std::string, std::vector<uint8_t>>;

// The format export writes. Import also reads format 1, which wrote every number in decimal.
constexpr int LevelTextFormat = 2;

// Which part of the ROM to export: everything, one level, or one stage (numbers from 0, -1 for all).
struct TExportScope {
    int Level = -1;
    int Stage = -1;
};

// An export into a folder: the files it writes, and the files of level-folder names that the folder
// holds and that no longer belong to it (a page no stage shows any more, a stage the ROM lacks).
struct TLevelTextExport {
    TLevelTextFiles Files;
    std::vector<std::string> Stale;
};

// The folder's files for the model's ROM. The enemy and special-object lists must be loaded.
// present names the files the folder holds already: a table is written at the first place that uses it
// among the files written and those the export leaves in the folder, and named from the others, so that
// a partial export keeps the folder's references as an export of everything would have them.
// Throws EditorError for a level or stage the ROM does not have.
TLevelTextExport ExportLevelTextInto(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName,
                                     const std::set<std::string>& present);
// The same into an empty folder.
TLevelTextFiles ExportLevelText(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName);

// What an import did: a line for each stage where it changed something, in the editor's terms
// ("level 1 stage 2: 3 room rows, 1 enemy; page $0D: 6 tiles"), the number of changes, and warnings
// that did not stop it.
struct TLevelTextImport {
    std::vector<std::string> Changes;
    int Total = 0;
    std::vector<std::string> Warnings;
};

// Checks every file against the model and, when all of it is right, makes the changes in the model
// (the image and the object lists); saving is the caller's. On a refusal it throws EditorError whose
// text names the file and the place ("level-2/stage-1.json: enemies[4].x: 300 is above 254") and the
// model's image is as it was.
TLevelTextImport ImportLevelText(TROMData& rom, const TLevelTextFiles& files);

// The folder's files as they are on disk (project.json, level-N/, chr/; hidden entries left out).
// Throws EditorError for anything else in it, such as a misspelt file that would otherwise be skipped,
// and for every link, named by its place in the folder.
TLevelTextFiles ReadLevelTextFolder(const std::string& dir);

// What a folder holds before an export: whether it is there, whether it holds anything but hidden
// entries (.git, .gitattributes), and the names of its files and links outside hidden folders. A folder
// that is itself a link is refused, as every link the export would write through.
struct TLevelTextFolder {
    bool Exists = false;
    bool Empty = true;
    std::set<std::string> Names;
};
TLevelTextFolder ListLevelTextFolder(const std::string& dir);
// Writes the files, creating the folder, and a .gitattributes unless the folder has one. A folder that
// holds anything but hidden entries is refused unless force is given; then the files written are
// replaced and the stale ones removed. Nothing is written or removed through a link: a link on the way
// to any of those files is refused, naming it, before anything changes. Returns the names removed.
std::vector<std::string> WriteLevelTextFolder(const std::string& dir, const TLevelTextExport& export_, bool force);
