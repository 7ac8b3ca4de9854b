// export: a ROM's levels as a folder of JSON files and PNG pattern pages.

#include <filesystem>
#include "cli/console.h"

#include "cli/commands.h"
#include "levels/level_text.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"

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
    const bool force = args.Has("--force");
    // Refused before the work when the folder holds something and --force is not given.
    const TLevelTextFolder folder = ListLevelTextFolder(*dir);
    if (!folder.Empty && !force)
        throw EditorError("'" + *dir + "' is not empty; give --force to write into it (the files exported are replaced, stale ones removed)");
    auto rom = args.OpenModel(romPath);
    rom->LoadObjects();
    const TLevelTextExport files =
        ExportLevelTextInto(*rom, scope, std::filesystem::path(rom->DataFileName).filename().string(), folder.Names);
    for (const std::string& name : WriteLevelTextFolder(*dir, files, force)) Out << "removed " << name << "\n";
    return 0;
}
