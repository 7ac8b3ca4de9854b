// The command line as the commands see it: options, positional words, and the model they open.

#include <filesystem>

#include "cli/commands.h"
#include "files/detect.h"
#include "files/paths.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace fs = std::filesystem;

// Every word from argv[1] on that starts with "--", and the bare "-o", is an option; other words,
// single-dash ones included, are positional in order. A listed flag is stored with an empty value.
// Any other option takes the next word as its value, even one that starts with "--". A repeated
// option keeps its last value. Example: "diff a b --level 2 --json" gives positional {diff, a, b}
// and options {--level: "2", --json: ""}.
TCliArgs::TCliArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0 || a == "-o") {
            static const std::vector<std::string> flags = {"--json", "--all", "--world", "--no-markers", "--force", "--dry-run"};
            bool isFlag = false;
            for (const auto& f : flags) isFlag = isFlag || a == f;
            if (isFlag) {
                options[a] = "";
            } else {
                // A valued option as the last word has nothing to take, so it is refused rather
                // than stored empty.
                if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
                options[a] = argv[++i];
            }
        } else {
            positional.push_back(a);
        }
    }
}

// This is true for flags and for valued options alike, including one given an empty value.
bool TCliArgs::Has(const std::string& name) const { return options.count(name) != 0; }

std::optional<std::string> TCliArgs::Get(const std::string& name) const {
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// The default applies only when the option is absent. std::stoi skips leading spaces and takes a
// sign; "used" must cover the whole text, so "12" gives 12 and "12a" stops at 2 of 3 characters
// and is refused. Empty or out-of-range text makes stoi throw invalid_argument or out_of_range,
// both caught here as logic_error.
int TCliArgs::Number(const std::string& name, int def) const {
    auto v = Get(name);
    if (!v) return def;
    try {
        size_t used = 0;
        int n = std::stoi(*v, &used, 10);
        if (used != v->size()) throw UsageError(name + " needs a whole number, not '" + *v + "'");
        return n;
    } catch (const std::logic_error&) {
        throw UsageError(name + " needs a whole number, not '" + *v + "'");
    }
}

TDataFolders TCliArgs::Data() const {
    // With --data-dir, that one folder replaces every folder found beside the executable.
    if (auto d = Get("--data-dir")) return TDataFolders{{*d}};
    return TAppPaths::For(TAppPaths::RunningExecutableFolder()).Data;
}

std::string TCliArgs::ChooseDataFile(const std::string& romPath) const {
    // A named data file is used as given, with only its existence checked.
    if (auto d = Get("--data")) {
        std::error_code ec;
        if (!fs::exists(*d, ec)) throw EditorError("no such data file: " + *d);
        return *d;
    }
    const TDataFolders data = Data();
    std::string name;
    std::error_code ec;
    // Detection as the editor does it; without a data.dat there is nothing to detect from.
    bool listed = false;
    for (const std::string& folder : data.Folders) listed = listed || fs::exists(folder + "/data.dat", ec);
    if (listed) name = DetectDataFile(romPath, data);
    // Failed or skipped detection falls back to the default name, which must still exist in the
    // data folders.
    if (name.empty()) name = DefaultDataFileName;
    const std::string path = data.DataFilePath(name);
    if (!fs::exists(path, ec)) throw EditorError("no data file for this ROM (tried \"" + path + "\"); name one with --data");
    return path;
}

std::unique_ptr<TROMData> TCliArgs::OpenModel(const std::string& romPath) const {
    std::error_code ec;
    // The ROM is checked before the data file is chosen, so a missing ROM is the error reported.
    if (!fs::exists(romPath, ec)) throw EditorError("no such file: " + romPath);
    return std::make_unique<TROMData>(romPath, ChooseDataFile(romPath), Data().ProgramData());
}
