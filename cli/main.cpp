// quillborn-cli: the editor's model and drawing code for scripts and batch work.

#include <iostream>
#include <string>

#include "cli/commands.h"

namespace {

const char* const Usage =
    "usage:\n"
    "  quillborn-cli info ROM\n"
    "  quillborn-cli detect ROM\n"
    "  quillborn-cli dump ROM [--data FILE] [--json]\n"
    "  quillborn-cli repack ROM [--data FILE] -o OUT\n"
    "  quillborn-cli check ROM [--data FILE]\n"
    "  quillborn-cli export ROM [--data FILE] -o DIR [--level N [--stage N]] [--force]\n"
    "  quillborn-cli import ROM DIR [--data FILE] -o OUT\n"
    "  quillborn-cli render ROM [--data FILE] --level N --stage N [--screen N | --all] [--no-markers] [--palette FILE] -o OUT.png\n"
    "  quillborn-cli render ROM [--data FILE] --level N --world [--palette FILE] -o OUT.png\n"
    "  quillborn-cli ips create CLEAN EDITED OUT.ips\n"
    "  quillborn-cli ips apply PATCH IN OUT\n"
    "  quillborn-cli patch create CLEAN EDITED OUT.bps|OUT.ips\n"
    "  quillborn-cli patch apply PATCH IN OUT\n"
    "  quillborn-cli patch apply --dry-run PATCH IN\n"
    "  quillborn-cli diff OLD NEW [--data FILE] [--rom ROM] [--level N [--stage M]] [--json] [--png DIR [--zoom N]]\n"
    "  quillborn-cli --help | --version\n"
    "options for every command: --data-dir DIR (another Data folder)\n";

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::cout << Usage;
        return 0;
    }
    if (first == "--version") {
        std::cout << "quillborn-cli " QUILLBORN_VERSION "\n" << TAppPaths::For(TAppPaths::RunningExecutableFolder()).Describe() << "\n";
        return 0;
    }
    try {
        TCliArgs args(argc, argv);
        if (args.positional.empty()) throw UsageError("no command given");
        const std::string cmd = args.positional[0];
        if (cmd == "info") return CmdInfo(args);
        if (cmd == "detect") return CmdDetect(args);
        if (cmd == "dump") return CmdDump(args);
        if (cmd == "repack") return CmdRepack(args);
        if (cmd == "check") return CmdCheck(args);
        if (cmd == "export") return CmdExport(args);
        if (cmd == "import") return CmdImport(args);
        if (cmd == "render") return CmdRender(args);
        if (cmd == "ips") return CmdIPS(args);
        if (cmd == "patch") return CmdPatch(args);
        if (cmd == "diff") return CmdDiff(args);
        if (cmd == "help") {
            std::cout << Usage;
            return 0;
        }
        throw UsageError("unknown command '" + cmd + "'");
    } catch (const UsageError& e) {
        std::cerr << "error: " << e.what() << "\n" << Usage;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 2;
    }
}
