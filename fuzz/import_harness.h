#pragma once
// Imports a fuzzed level folder against a small fixed game built in memory, and holds the importer to
// what it promises: a refused folder changes nothing; an accepted one reports a change exactly when it
// made one, leaves enemies that fit, and its result exported again imports to the very same bytes.
//
// Input: the folder's files, each introduced by a line "@@ NAME" (NAME relative, as "level-1/stage-1.json")
// and running to the next such line or the end.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "levels/level_text.h"

void RunImportFuzzInput(const uint8_t* data, size_t size);

TLevelTextFiles SplitImportFuzzInput(const uint8_t* data, size_t size);
// The inverse, for making seeds.
std::vector<uint8_t> MakeImportFuzzInput(const TLevelTextFiles& files);
