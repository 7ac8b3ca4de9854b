/*
 * Reads the data.dat lists of the Data folders and decides where the program's files live.
 * TAppPaths::For picks the portable layout when the executable's folder has a Data subfolder and
 * can be written to; otherwise it builds the installed paths from XDG variables read through
 * getEnv, with HOME as the fallback. TDataFolders then resolves data-file names across its folders
 * in order, the user's folder first and the program's own last. PrepareUserFolders makes the
 * installed layout's settings folder and user Data folder, with an empty data.dat, before anything
 * reads them.
 */
#include "files/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "model/MemINIHexFile.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace fs = std::filesystem;

namespace {

// Each char goes through unsigned char because tolower is undefined for negative values, which
// bytes above 127 in a UTF-8 name would be.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The error_code overload turns any failure, such as a folder that cannot be read, into "absent"
// instead of an exception.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

std::vector<std::string> ReadDataFileList(const std::string& dataDir) {
    // The byte-order mark is dropped before splitting, so the first name does not carry it; the
    // carriage-return pop below lets CRLF files read like LF files.
    std::istringstream in(std::string(WithoutUTF8BOM(ReadRegularTextFile(dataDir + "/data.dat"))));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Kept lines are not trimmed: only lines that are all whitespace are skipped.
        if (!Trim(line).empty()) lines.push_back(line);
    }
    return lines;
}

// seen holds lower-cased names and names keeps the first spelling met. For example, folder A
// listing "Game.ini" and folder B listing "game.INI" gives only "Game.ini".
std::vector<std::string> TDataFolders::DataFileNames() const {
    std::vector<std::string> names, seen;
    bool any = false;
    for (const std::string& folder : Folders) {
        // A folder without a data.dat is skipped; any records whether at least one folder had a
        // list.
        if (!Exists(folder + "/data.dat")) continue;
        any = true;
        for (const std::string& name : ReadDataFileList(folder)) {
            if (std::find(seen.begin(), seen.end(), Lower(name)) != seen.end()) continue;
            seen.push_back(Lower(name));
            names.push_back(name);
        }
    }
    // Without any list, the program's own folder says what is missing.
    if (!any) return ReadDataFileList(ProgramData());
    return names;
}

// The path is built with the caller's spelling of the name, not the listed one. The last fallback
// is returned even when no such file exists there.
std::string TDataFolders::DataFilePath(const std::string& name) const {
    const std::string wanted = Lower(name);
    for (const std::string& folder : Folders) {
        if (!Exists(folder + "/data.dat")) continue;
        // A data.dat that cannot be read is passed over, so a later folder can still answer.
        try {
            for (const std::string& listed : ReadDataFileList(folder))
                if (Lower(listed) == wanted) return folder + "/" + name;
        } catch (const EditorError&) {
        }
    }
    for (const std::string& folder : Folders)
        if (Exists(folder + "/" + name)) return folder + "/" + name;
    return ProgramData() + "/" + name;
}

// Trailing slashes are cut but a lone "/" is kept. Without the cut, "/opt/qb/bin/" would have
// parent_path "/opt/qb/bin" instead of "/opt/qb", and share would point inside bin.
TAppPaths TAppPaths::For(const std::string& executableFolder, const std::function<std::optional<std::string>(const char*)>& getEnv) {
    TAppPaths p;
    p.ExecutableFolder = executableFolder;
    while (p.ExecutableFolder.size() > 1 && p.ExecutableFolder.back() == '/') p.ExecutableFolder.pop_back();
    const std::string& exe = p.ExecutableFolder;
    std::error_code ec;
    // Both conditions are needed for the portable layout: a Data folder beside a read-only
    // executable still gives the installed layout.
    if (fs::is_directory(exe + "/Data", ec) && ::access(exe.c_str(), W_OK) == 0) {
        p.Layout = TLayout::Portable;
        p.SettingsFile = exe + "/options.ini";
        p.BackupFolder = exe + "/Backups";
        p.RecoveryFolder = exe + "/Recovery";
        p.DemoROM = exe + "/demo.nes";
        p.DemoCopy = p.DemoROM;
        p.Guide = exe + "/guide";
        p.Data.Folders = {exe + "/Data"};
        return p;
    }
    p.Layout = TLayout::Installed;
    // With HOME unset, home is empty and each fallback becomes a path at the root, such as
    // "/.config/quillborn".
    const std::string home = getEnv("HOME").value_or("");
    auto xdg = [&](const char* name, const char* fallback) {
        const std::optional<std::string> v = getEnv(name);
        // The base folders must be absolute; anything else is ignored, as the XDG rules say.
        if (v && !v->empty() && (*v)[0] == '/') return *v;
        return home + fallback;
    };
    const std::string config = xdg("XDG_CONFIG_HOME", "/.config") + "/quillborn";
    const std::string data = xdg("XDG_DATA_HOME", "/.local/share") + "/quillborn";
    const std::string share = fs::path(exe).parent_path().string() + "/share/quillborn";
    p.SettingsFile = config + "/options.ini";
    p.BackupFolder = data + "/Backups";
    // Only the path is set here; the recovery folder is not made.
    p.RecoveryFolder = xdg("XDG_STATE_HOME", "/.local/state") + "/quillborn/recovery";
    p.DemoROM = share + "/demo.nes";
    p.DemoCopy = data + "/demo.nes";
    p.Guide = fs::path(exe).parent_path().string() + "/share/doc/quillborn/guide";
    // The user's folder comes first so the files it lists are found before the installed ones;
    // share's Data is last, so it is ProgramData().
    p.Data.Folders = {data + "/Data", share + "/Data"};
    return p;
}

TAppPaths TAppPaths::For(const std::string& executableFolder) {
    // getenv's null becomes nullopt, so an unset variable and an empty one stay different cases
    // for the xdg lambda.
    return For(executableFolder, [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    });
}

std::string TAppPaths::RunningExecutableFolder() {
    std::error_code ec;
    // This is the Linux proc link; when it cannot be read, "." (the working directory) is used.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

bool TAppPaths::PrepareUserFolders() const {
    // In the portable layout nothing is created and the result is true.
    if (Layout != TLayout::Installed) return true;
    std::error_code ec;
    // In the installed layout, front() is the user's Data folder.
    const std::string userData = Data.Folders.front();
    fs::create_directories(fs::path(SettingsFile).parent_path(), ec);
    if (ec) return false;
    fs::create_directories(userData, ec);
    if (ec) return false;
    // An existing data.dat is left as it is, so the user's list is never overwritten.
    if (Exists(userData + "/data.dat")) return true;
    try {
        // An empty list reads as no lines, yet DataFileNames still counts this folder as having a
        // list and goes on to the installed one.
        WriteFileAtomically(userData + "/data.dat", std::string());
    } catch (const EditorError&) {
        return false;
    }
    return true;
}

std::string TAppPaths::Describe() const {
    return std::string(Layout == TLayout::Portable ? "portable" : "installed") + " layout, settings in " + SettingsFile;
}
