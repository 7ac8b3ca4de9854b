// The level folder on disk: read through the one file reader, written through the one atomic writer.

#include <filesystem>

#include "levels/level_text.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace fs = std::filesystem;

namespace {
// Hidden files (".gitattributes", an editor's swap file) belong to no level; everything else is read,
// so that a misspelt name is refused rather than skipped.
bool Hidden(const fs::path& p) { return !p.filename().empty() && p.filename().string()[0] == '.'; }
}  // namespace

TLevelTextFiles ReadLevelTextFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw EditorError("'" + dir + "' is not a folder");
    TLevelTextFiles files;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) throw EditorError("Cannot read the folder \"" + dir + "\". " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw EditorError("Cannot read the folder \"" + dir + "\". " + ec.message());
        if (Hidden(it->path())) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory(ec)) {
            // Not followed, and not skipped without a word either: its files would be missing from the import.
            if (it->is_symlink(ec)) throw EditorError("'" + it->path().string() + "' is a link to a folder; put the folder itself there");
            continue;
        }
        const std::string name = fs::relative(it->path(), dir, ec).generic_string();
        files[name] = ReadRegularFile(it->path().string());
    }
    return files;
}

void WriteLevelTextFolder(const std::string& dir, const TLevelTextFiles& files, bool force) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) throw EditorError("'" + dir + "' exists and is not a folder");
        if (!force && !fs::is_empty(dir, ec))
            throw EditorError("'" + dir + "' is not empty; give --force to write into it (only the files exported are replaced)");
    }
    for (const auto& [name, bytes] : files) {
        const fs::path path = fs::path(dir) / name;
        fs::create_directories(path.parent_path(), ec);
        if (ec) throw EditorError("Cannot create the folder \"" + path.parent_path().string() + "\". " + ec.message());
        WriteFileAtomically(path.string(), bytes);
    }
}
