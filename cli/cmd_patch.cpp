// patch create and patch apply: IPS or BPS, by the output's extension or the patch's first bytes.

#include "cli/commands.h"
#include "patches/patch.h"

int CmdPatch(const TCliArgs& args) {
    const std::string& action = args.Positional(1, "patch action (create or apply)");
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
        const std::string& out = args.Positional(4, "OUT");
        ApplyPatchFile(patch, in, out);
        return 0;
    }
    throw UsageError("unknown patch action '" + action + "' (create or apply)");
}
