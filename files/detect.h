#pragma once
// Pairing a ROM with a data file by the AutoCheck signatures of the data files listed.

#include <string>
#include <vector>

struct TDataFolders;
class TROMImage;

// The name, as listed, of the first data file whose signature matches the ROM file, or "": the Data
// folders' lists in their order. Throws EditorError when no data.dat is there or a signature value is
// not hexadecimal.
std::string DetectDataFile(const std::string& romPath, const TDataFolders& data);
// The same for a ROM already in memory.
std::string DetectDataFile(const TROMImage& rom, const TDataFolders& data);
