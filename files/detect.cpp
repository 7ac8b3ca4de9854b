#include "files/detect.h"

#include "files/paths.h"
#include "model/MemINIHexFile.h"
#include "rom/FileIO.h"
#include "rom/ROMImage.h"

namespace {

std::string Detect(const std::vector<std::string>& names, const TROMImage& rom, const TDataFolders& data) {
    for (const std::string& name : names) {
        const TMemINIHexFile ini(data.DataFilePath(name));
        const TOffset location = ini.ReadHex("AutoCheck", "Location");
        const int expected[4] = {ini.ReadHex("AutoCheck", "Auto1"), ini.ReadHex("AutoCheck", "Auto2"),
                                 ini.ReadHex("AutoCheck", "Auto3"), ini.ReadHex("AutoCheck", "Auto4")};
        // A signature that reaches past the end of the ROM matches nothing.
        if (!rom.InRange(location, 4)) continue;
        bool match = true;
        for (int i = 0; i < 4 && match; ++i) match = rom.ReadByte(location + i) == (expected[i] & 0xFF);
        if (match) return name;
    }
    return {};
}

}  // namespace

// The lists first: without a data.dat that is the error, whatever the ROM.
std::string DetectDataFile(const std::string& romPath, const TDataFolders& data) {
    const std::vector<std::string> names = data.DataFileNames();
    return Detect(names, TROMImage(romPath), data);
}

std::string DetectDataFile(const TROMImage& rom, const TDataFolders& data) { return Detect(data.DataFileNames(), rom, data); }
