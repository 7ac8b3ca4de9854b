#pragma once
// What a data-file author wants to know before opening a ROM in the editor: every place where the
// data file leads outside the ROM, into the wrong table, or past what the enemy region holds.

#include <optional>
#include <string>
#include <vector>

#include "rom/ROMImage.h"

class TROMData;

enum class TFindingKind { Fault, Note };

struct TFinding {
    TFindingKind Kind = TFindingKind::Fault;
    int Level = -1;  // from 0; -1 when the finding is about the whole data file
    int Stage = -1;  // from 0; -1 when it is about a whole level
    std::optional<TOffset> Offset;
    std::string Text;
    // Where in the stage, for the editor to go there: -1 when the finding names no screen, enemy or block.
    int Screen = -1;
    int Enemy = -1;  // index in the stage's enemy list
    int Block = -1;
};

// Checks every level and stage of the model. The object lists must be loaded (LoadObjects), since
// sharing and the enemy budget are read from them.
// Findings come ordered by level and stage, those about the whole data file first.
std::vector<TFinding> CheckROM(const TROMData& rom);
// For a model just opened: loads the object lists first. Lists that cannot be loaded (a data file
// that makes them run on without end) are a fault, and the rest is checked without them.
std::vector<TFinding> CheckOpenedROM(TROMData& rom);

// A run of records of recordSize bytes ended by an $FF where the next record would start (an enemy
// list, a special-object list): its length with the $FF, or -1 when it has no end in the ROM within
// 65536 records.
TOffset RecordListLength(const TROMImage& image, TOffset at, int recordSize);

// One line: "fault level 1 stage 2 at $C410: text" (numbers from 1, offsets in hexadecimal).
std::string FormatFinding(const TFinding& finding);
int FaultCount(const std::vector<TFinding>& findings);
