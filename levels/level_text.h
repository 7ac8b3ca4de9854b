#pragma once
// Levels as text: the level data of a ROM as a folder of JSON files and PNG pattern pages that people
// diff, merge and keep in version control, and the way back into a ROM.
//
//   project.json            format 1, the ROM's facts, the data file's name
//   level-N/level.json      room data, the level's block table, solidity tables, the world map
//   level-N/stage-M.json    grid, pages, palette and its colours, sprite changes, enemies, objects,
//                           the stage's own block table
//   chr/page-XX.png         background pattern pages, 128x128 in four greys
//
// The folder holds what the editor can change. Importing checks everything first and then makes each
// change through the model's own operations, so a folder edit gives the bytes the same edit in the
// editor gives; what the folder leaves out stays as the ROM has it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TROMData;

// Relative path ("level-1/stage-2.json") to the file's bytes.
using TLevelTextFiles = std::map<std::string, std::vector<uint8_t>>;

constexpr int LevelTextFormat = 1;

// Which part of the ROM to export: everything, one level, or one stage (numbers from 0, -1 for all).
struct TExportScope {
    int Level = -1;
    int Stage = -1;
};

// The folder's files for the model's ROM. The enemy and special-object lists must be loaded.
// Throws EditorError for a level or stage the ROM does not have.
TLevelTextFiles ExportLevelText(const TROMData& rom, const TExportScope& scope, const std::string& dataFileName);

// Checks every file against the model and, when all of it is right, makes the changes in the model
// (the image and the object lists); saving is the caller's. On a refusal it throws EditorError whose
// text names the file and the place ("level-2/stage-1.json: enemies[4].x: 300 is above 254") and the
// model's image is as it was.
void ImportLevelText(TROMData& rom, const TLevelTextFiles& files);

// The folder's files as they are on disk (project.json, level-N/, chr/; hidden files left out).
// Throws EditorError for anything else in it, such as a misspelt file that would otherwise be skipped.
TLevelTextFiles ReadLevelTextFolder(const std::string& dir);
// Writes the files, creating the folder. A folder that exists and holds anything is refused unless
// force is given; then only the files written are replaced.
void WriteLevelTextFolder(const std::string& dir, const TLevelTextFiles& files, bool force);
