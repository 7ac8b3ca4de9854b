// quillborn-cli: the editor's model and drawing code for scripts and batch work.

#include <algorithm>
#include "cli/console.h"
#include <string>

#include "cli/commands.h"

namespace {

// The two valued options shared by every command that reads a data file. Plus appends a command's
// own valued options to them.
const std::vector<std::string> DataOptions = {"--data", "--data-dir"};

// Takes a by value, so the copy is extended and returned while the caller's vector is untouched.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Decides whether CommandUsage adds the --data-dir line. Only Valued is searched, because
// --data-dir is always listed there with its value.
bool TakesDataDir(const TCommand& c) {
    for (const std::string& o : c.Valued)
        if (o == "--data-dir") return true;
    return false;
}

std::string FullUsage() {
    std::string out = "usage:\n";
    for (const TCommand& c : Commands())
        for (const std::string& line : c.Usage) out += "  quillborn-cli " + line + "\n";
    out += "  quillborn-cli --help | --version\n"
           "  quillborn-cli COMMAND --help       (one command's usage)\n"
           "the commands that read a data file also take --data-dir DIR (another Data folder)\n";
    return out;
}

}  // namespace

// The table is built on the first call and shared by FindCommand, the usage texts and main's
// option scan. MaxWords counts words after the name, so ips and patch allow 4: the action plus
// three paths.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands = {
        {"info", {"info ROM"}, {}, {}, 1, CmdInfo},
        {"detect", {"detect ROM"}, {}, {"--data-dir"}, 1, CmdDetect},
        {"dump", {"dump ROM [--data FILE] [--json]"}, {"--json"}, DataOptions, 1, CmdDump},
        {"repack", {"repack ROM [--data FILE] -o OUT"}, {}, Plus(DataOptions, {"-o"}), 1, CmdRepack},
        {"check", {"check ROM [--data FILE]"}, {}, DataOptions, 1, CmdCheck},
        {"export", {"export ROM [--data FILE] -o DIR [--level N [--stage N]] [--force]"}, {"--force"},
         Plus(DataOptions, {"-o", "--level", "--stage"}), 1, CmdExport},
        {"import", {"import ROM DIR [--data FILE] -o OUT"}, {}, Plus(DataOptions, {"-o"}), 2, CmdImport},
        {"render",
         {"render ROM [--data FILE] --level N --stage N [--screen N | --all] [--no-markers] [--palette FILE] -o OUT.png",
          "render ROM [--data FILE] --level N --world [--palette FILE] -o OUT.png"},
         {"--all", "--world", "--no-markers"},
         Plus(DataOptions, {"-o", "--level", "--stage", "--screen", "--palette"}),
         1,
         CmdRender},
        {"ips", {"ips create CLEAN EDITED OUT.ips", "ips apply PATCH IN OUT"}, {}, {}, 4, CmdIPS},
        {"patch", {"patch create CLEAN EDITED OUT.bps|OUT.ips", "patch apply PATCH IN OUT", "patch apply --dry-run PATCH IN [--data FILE]"},
         {"--dry-run"}, DataOptions, 4, CmdPatch},
        {"diff", {"diff OLD NEW [--data FILE] [--rom ROM] [--level N [--stage M]] [--json] [--png DIR [--zoom N]]"}, {"--json"},
         Plus(DataOptions, {"--rom", "--level", "--stage", "--png", "--zoom"}), 2, CmdDiff},
    };
    return commands;
}

const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& c : Commands())
        if (name == c.Name) return &c;
    return nullptr;
}

std::string CommandUsage(const TCommand& command) {
    std::string out = "usage:\n";
    for (const std::string& line : command.Usage) out += "  quillborn-cli " + line + "\n";
    if (TakesDataDir(command)) out += "also: --data-dir DIR (another Data folder)\n";
    return out;
}

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string first = args.empty() ? "" : args[0];
    // --help and --version count here only as the very first word. Later on the line, --help is
    // handled per command below.
    if (first == "--help" || first == "-h") {
        Out << FullUsage();
        return 0;
    }
    if (first == "--version") {
        Out << "quillborn-cli " QUILLBORN_VERSION "\n" << TAppPaths::For(TAppPaths::RunningExecutableFolder()).Describe() << "\n";
        return 0;
    }
    // The command is the first word that is neither an option nor the value of one.
    std::vector<std::string> valued;
    // The union of all commands' valued options lets the scan skip an option's value before the
    // command is known. For example, in "--data x.ini dump rom", --data is valued, so at jumps to
    // 2 and "dump" becomes the command.
    for (const TCommand& c : Commands()) valued.insert(valued.end(), c.Valued.begin(), c.Valued.end());
    size_t at = 0;
    // A lone "-" has size 1, so it counts as a word, not an option.
    while (at < args.size() && args[at].size() > 1 && args[at][0] == '-')
        at += std::find(valued.begin(), valued.end(), args[at]) != valued.end() ? 2 : 1;
    const TCommand* command = nullptr;
    try {
        if (at >= args.size()) throw UsageError("no command given");
        const std::string& name = args[at];
        // words keeps everything except the command name, including options placed before it. So
        // "--data x.ini dump rom" gives --data, x.ini, rom.
        std::vector<std::string> words(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(at));
        words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
        if (name == "help") {
            // "help" alone prints the full usage. "help NAME" prints that command's usage, and
            // anything else is a usage error.
            const TCommand* about = words.empty() ? nullptr : FindCommand(words[0]);
            if (words.size() > 1 || (!words.empty() && !about)) throw UsageError("help takes one command's name");
            Out << (about ? CommandUsage(*about) : FullUsage());
            return 0;
        }
        command = FindCommand(name);
        if (!command) throw UsageError("unknown command '" + name + "'");
        // --help wherever it stands as an option, whatever else the line holds.
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i] == "--help" || words[i] == "-h") {
                Out << CommandUsage(*command);
                return 0;
            }
            // Steps over a valued option's argument, so a value that happens to be spelled --help,
            // as in "-o --help", is not taken as a help request.
            if (std::find(command->Valued.begin(), command->Valued.end(), words[i]) != command->Valued.end()) ++i;
        }
        const TCliArgs parsed(*command, words);
        return command->Run(parsed);
    } catch (const UsageError& e) {
        // command stays null until the name is found, so errors before that point print the full
        // usage instead of one command's usage.
        Err << "error: " << e.what() << "\n" << (command ? CommandUsage(*command) : FullUsage());
        // diff answers as diff does: 2 for any trouble, a mistake in the command line included.
        return command && std::string(command->Name) == "diff" ? 2 : 1;
    } catch (const std::exception& e) {
        // Any other failure prints only its message, without usage, and returns status 2.
        Err << "error: " << e.what() << "\n";
        return 2;
    }
}
