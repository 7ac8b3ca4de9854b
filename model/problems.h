#pragma once
// The Problems panel's list: what the data-file check finds in the open ROM, and what the editor knows
// while the user works: the enemies against their budget, the room the enemy region has left, blocks
// on the map that the picker cannot offer, enemies stacked on one spot.

#include <vector>

#include "model/check.h"

class TROMData;

// The check's findings, then the live ones, ordered by level and stage (whole-ROM findings first).
// The object lists must be loaded.
std::vector<TFinding> FindProblems(const TROMData& rom);

// The enemies of one level: each list shared between stages counted once.
int LevelEnemyCount(const TROMData& rom, int level);
