// import: a level folder checked whole and made into a new ROM through the editor's model and save.

#include <filesystem>
#include "cli/console.h"

#include "cli/commands.h"
#include "levels/level_text.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"

int CmdImport(const TCliArgs& args) {
    const std::string& romPath = args.Positional(1, "ROM");
    const std::string& dir = args.Positional(2, "DIR");
    const auto out = args.Get("-o");
    if (!out) throw UsageError("import needs -o OUT");
    std::error_code ec;
    // When OUT does not yet exist, equivalent reports an error and returns false, so a new file
    // passes.
    if (std::filesystem::equivalent(romPath, *out, ec))
        throw EditorError("'" + *out + "' is the input ROM; import writes a new file and leaves the input as it is");
    // The output folder, the level folder and the model are all checked before the ROM is changed,
    // so a mistake there costs no work.
    CheckOutputFolder(*out);
    const TLevelTextFiles files = ReadLevelTextFolder(dir);
    auto rom = args.OpenModel(romPath);
    const TLevelTextImport report = ImportLevelText(*rom, files);
    for (const std::string& warning : report.Warnings) Err << "warning: " << warning << "\n";
    // Warnings go out before the save. The change list follows only once the save has returned.
    SaveModelAs(*rom, *out);
    for (const std::string& line : report.Changes) Out << line << "\n";
    if (report.Total == 0)
        Out << "no changes\n";
    else
        Out << "total: " << report.Total << (report.Total == 1 ? " change\n" : " changes\n");
    return 0;
}
