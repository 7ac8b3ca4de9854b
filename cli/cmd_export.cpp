// export: a ROM's levels as a folder of JSON files and PNG pattern pages.

#include <filesystem>

#include "cli/commands.h"
#include "levels/level_text.h"
#include "model/classes_romdata.h"

int CmdExport(const TCliArgs& args) {
    const std::string& romPath = args.Positional(1, "ROM");
    const auto dir = args.Get("-o");
    if (!dir) throw UsageError("export needs -o DIR");
    if (args.Has("--stage") && !args.Has("--level")) throw UsageError("--stage needs --level");
    TExportScope scope;
    if (args.Has("--level")) {
        scope.Level = args.Number("--level", 0) - 1;
        if (scope.Level < 0) throw UsageError("--level counts from 1");
    }
    if (args.Has("--stage")) {
        scope.Stage = args.Number("--stage", 0) - 1;
        if (scope.Stage < 0) throw UsageError("--stage counts from 1");
    }
    auto rom = args.OpenModel(romPath);
    rom->LoadEnemies();
    rom->LoadSpecObjs();
    const TLevelTextFiles files = ExportLevelText(*rom, scope, std::filesystem::path(rom->DataFileName).filename().string());
    WriteLevelTextFolder(*dir, files, args.Has("--force"));
    return 0;
}
