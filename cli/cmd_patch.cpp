// patch create and patch apply: IPS or BPS, by the output's extension or the patch's first bytes; patch apply
// --dry-run prints what the patch would change, in the game's terms, and writes nothing.

#include "cli/commands.h"
#include "patches/patch.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

int CmdPatch(const TCliArgs& args) {
    const std::string& action = args.Positional(1, "patch action (create or apply)");
    // Only a dry run reads the game's tables.
    if (!args.Has("--dry-run") && (args.Has("--data") || args.Has("--data-dir")))
        throw UsageError("--data and --data-dir go with patch apply --dry-run");
    if (action == "create") {
        const std::string& clean = args.Positional(2, "CLEAN");
        const std::string& edited = args.Positional(3, "EDITED");
        const std::string& out = args.Positional(4, "OUT.bps or OUT.ips");
        const std::optional<TPatchFormat> format = PatchFormatForName(out);
        if (!format) throw UsageError("cannot tell the patch format from '" + out + "': name it .bps or .ips");
        CreatePatchFile(*format, clean, edited, out);
        return 0;
    }
    if (action == "apply") {
        const std::string& patch = args.Positional(2, "PATCH");
        const std::string& in = args.Positional(3, "IN");
        if (args.Has("--dry-run")) {
            // OUT may stay in the command line; nothing is written to it.
            if (args.positional.size() > 5) throw UsageError("patch apply --dry-run takes PATCH and IN (and OUT, which is not written)");
            if (!PatchFormatOf(ReadRegularFile(patch))) throw EditorError("'" + patch + "' is not an IPS or BPS patch");
            RunDiff(args, in, patch);
            return 0;
        }
        const std::string& out = args.Positional(4, "OUT");
        ApplyPatchFile(patch, in, out);
        return 0;
    }
    throw UsageError("unknown patch action '" + action + "' (create or apply)");
}
