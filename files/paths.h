#pragma once
// Where the program keeps its things, decided once at start for the editor and the command line alike.
//
// Portable: the executable's folder holds Data/ and can be written to (a build tree, an unpacked
// folder): options.ini, Backups/, Recovery/ and Data/ live beside the executable.
// Installed: anything else (bin/ of a system prefix): options.ini in $XDG_CONFIG_HOME/quillborn, backups in
// $XDG_DATA_HOME/quillborn/Backups, recovery journals in $XDG_STATE_HOME/quillborn/recovery, and two Data
// folders: the user's $XDG_DATA_HOME/quillborn/Data first, then the installed, read-only
// <prefix>/share/quillborn/Data.

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The lines of dataDir/data.dat in order (empty lines left out); throws EditorError when the file is missing.
std::vector<std::string> ReadDataFileList(const std::string& dataDir);

// The Data folders the program reads, in order. A data file named in more than one is taken from the
// first that lists it; the name lists, marker pictures and palettes are the program's own (the last).
struct TDataFolders {
    std::vector<std::string> Folders;

    // The data files of every folder's data.dat, the first folder's first, each name once (names that
    // differ only in letter case are one name). Throws EditorError when no folder has a data.dat.
    std::vector<std::string> DataFileNames() const;
    // Where the data file of that name is: in the first folder whose data.dat lists it, else in the
    // first folder that holds a file of that name, else in the program's folder.
    std::string DataFilePath(const std::string& name) const;
    // The program's own Data folder: name lists, marker pictures, Palettes/.
    const std::string& ProgramData() const { return Folders.back(); }
};

enum class TLayout { Portable, Installed };

struct TAppPaths {
    TLayout Layout = TLayout::Portable;
    std::string ExecutableFolder;
    std::string SettingsFile;  // options.ini
    std::string BackupFolder;
    std::string RecoveryFolder;  // the recovery journals of open ROMs (made when the first is written)
    std::string DemoROM;       // the demo ROM that comes with the program
    std::string DemoCopy;      // where the user's own copy of it goes when the program's is read-only (installed)
    std::string Guide;         // the user guide's folder: guide/ beside a portable program, else share/doc/quillborn/guide
    TDataFolders Data;

    // Reads the environment through getEnv (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, HOME).
    static TAppPaths For(const std::string& executableFolder,
                         const std::function<std::optional<std::string>(const char*)>& getEnv);
    // The same with the process's own environment.
    static TAppPaths For(const std::string& executableFolder);
    // The folder of the running executable.
    static std::string RunningExecutableFolder();

    // In the installed layout, makes the user's folders on first use: the settings folder and a Data
    // folder with an empty data.dat. False when they cannot be made (reported by the caller).
    bool PrepareUserFolders() const;
    // "portable layout, settings in <file>" or "installed layout, settings in <file>".
    std::string Describe() const;
};
