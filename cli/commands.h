#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/paths.h"

class TROMData;

// A mistake in the command line itself: status 1 with the command's usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline const char* const DefaultDataFileName = "Teenage Mutant Ninja Turtles (U) (!).ini";

struct TCliArgs;

// What a command takes: everything else on its line is a mistake.
struct TCommand {
    const char* Name;
    std::vector<std::string> Usage;   // its lines, after "quillborn-cli "
    std::vector<std::string> Flags;   // options without a value
    std::vector<std::string> Valued;  // options followed by a value
    size_t MaxWords;                  // words after the command's name (an action counts)
    int (*Run)(const TCliArgs&);
};
const std::vector<TCommand>& Commands();
const TCommand* FindCommand(const std::string& name);
// The command's lines of the usage, with the options every command of its kind takes.
std::string CommandUsage(const TCommand& command);

struct TCliArgs {
    // The words after the command's name, held to the command's options and count of words.
    TCliArgs(const TCommand& command, const std::vector<std::string>& words);
    bool Has(const std::string& name) const;
    std::optional<std::string> Get(const std::string& name) const;
    int Number(const std::string& name, int def) const;
    // --data-dir, else the Data folders of the program's layout.
    TDataFolders Data() const;
    // --data, else detection over data.dat, else the default data file.
    std::string ChooseDataFile(const std::string& romPath) const;
    std::unique_ptr<TROMData> OpenModel(const std::string& romPath) const;
    // Word i of the command's line (0 is the command's name).
    const std::string& Positional(size_t i, const char* what) const {
        if (i >= positional.size()) throw UsageError(std::string("missing ") + what);
        return positional[i];
    }

    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
};

// Refuses, before any work, an output whose folder is missing or no folder.
void CheckOutputFolder(const std::string& path);
// Saves as the editor does; a failure says why in the file system's words.
void SaveModelAs(TROMData& rom, const std::string& path);

int CmdInfo(const TCliArgs& args);
int CmdDetect(const TCliArgs& args);
int CmdDump(const TCliArgs& args);
int CmdRepack(const TCliArgs& args);
// Status 0 when the data file and ROM show no fault, 1 when they show one or more.
int CmdCheck(const TCliArgs& args);
// export writes a level folder; import checks one and writes OUT from ROM with it applied.
int CmdExport(const TCliArgs& args);
int CmdImport(const TCliArgs& args);
int CmdRender(const TCliArgs& args);
int CmdIPS(const TCliArgs& args);
// patch apply --dry-run prints what the patch changes, as diff does, and writes nothing.
int CmdPatch(const TCliArgs& args);
// Status 0 when OLD and NEW are the same in every table and byte, 1 when they differ, 2 on errors.
int CmdDiff(const TCliArgs& args);
// Prints the comparison of OLD and NEW as the options ask (--json, --png, --level, --stage); true when they
// differ. Throws UsageError and EditorError.
bool RunDiff(const TCliArgs& args, const std::string& oldPath, const std::string& newPath);
