// ips create and ips apply.

#include "cli/console.h"

#include "cli/commands.h"
#include "patches/ips.h"

// Dispatches on the action word at position 1. Each branch reads three more positional words, and
// Positional throws UsageError when one is missing.
int CmdIPS(const TCliArgs& args) {
    const std::string& action = args.Positional(1, "ips action (create or apply)");
    if (action == "create") {
        const std::string& clean = args.Positional(2, "CLEAN");
        const std::string& edited = args.Positional(3, "EDITED");
        const std::string& out = args.Positional(4, "OUT.ips");
        CreateIPSFile(clean, edited, out);
        return 0;
    }
    if (action == "apply") {
        const std::string& patch = args.Positional(2, "PATCH");
        const std::string& in = args.Positional(3, "IN");
        const std::string& out = args.Positional(4, "OUT");
        ApplyIPSFile(patch, in, out);
        return 0;
    }
    // Any other action word ends here. main then prints the error and this command's usage.
    throw UsageError("unknown ips action '" + action + "' (create or apply)");
}
