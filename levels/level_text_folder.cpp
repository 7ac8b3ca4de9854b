// The level folder on disk: read through the one file reader, written through the one atomic writer.
// A folder comes from strangers (a repository, a download): a link in it could lead a read or a write
// anywhere, so no link inside it is followed, and every message names the place in the folder.

#include <filesystem>

#include "levels/level_text.h"
#include "levels/level_text_format.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace fs = std::filesystem;

namespace {

// Hidden entries (".git", ".gitattributes", an editor's swap file) belong to no level; everything else
// is read, so that a misspelt name is refused rather than skipped.
bool Hidden(const fs::path& p) { return !p.filename().empty() && p.filename().string()[0] == '.'; }

const char* const GitAttributes = "*.json text eol=lf\n*.png binary\n";

std::string Relative(const fs::path& p, const fs::path& dir) { return p.lexically_relative(dir).generic_string(); }

std::string LinkTarget(const fs::path& p) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(p, ec);
    return ec ? std::string() : " to '" + target.string() + "'";
}

std::string KindOf(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular: return "a file";
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return "not a regular file";
    }
}

// The entries of a folder outside its hidden ones, links not followed: calls each(path, status) and
// goes into a folder when it returns true.
template <typename F>
void Walk(const std::string& dir, F&& each) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec), end;
    if (ec) throw EditorError("cannot read the folder '" + dir + "': " + ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec) throw EditorError("cannot read the folder '" + dir + "': " + ec.message());
        const fs::file_status status = it->symlink_status(ec);
        if (Hidden(it->path()) || !each(it->path(), status)) {
            if (status.type() == fs::file_type::directory) it.disable_recursion_pending();
        }
    }
}

}  // namespace

TLevelTextFiles ReadLevelTextFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw EditorError("'" + dir + "' is not a folder");
    TLevelTextFiles files;
    Walk(dir, [&](const fs::path& path, const fs::file_status& status) {
        const std::string name = Relative(path, dir);
        if (status.type() == fs::file_type::symlink)
            throw EditorError(name + ": a link" + LinkTarget(path) + "; a level folder holds its files themselves, and links are not followed");
        if (status.type() == fs::file_type::directory) return true;
        if (status.type() != fs::file_type::regular) throw EditorError(name + ": " + KindOf(status.type()) + ", not a file of a level folder");
        try {
            files[name] = ReadRegularFile(path.string());
        } catch (const EditorError& e) {
            // The reader names the whole path; the folder's messages name the place in it.
            std::string why = e.what();
            if (const std::string quoted = "'" + path.string() + "' "; why.rfind(quoted, 0) == 0) why = why.substr(quoted.size());
            throw EditorError(name + ": " + why);
        }
        return true;
    });
    return files;
}

TLevelTextFolder ListLevelTextFolder(const std::string& dir) {
    TLevelTextFolder out;
    std::error_code ec;
    // The folder itself may be a link committed beside the folders of a repository, as well as a link in it.
    fs::path named = fs::path(dir).lexically_normal();
    if (named.filename().empty()) named = named.parent_path();
    if (fs::symlink_status(named, ec).type() == fs::file_type::symlink)
        throw EditorError("'" + dir + "': a link" + LinkTarget(named) + "; export writes into the folder itself, not through a link (name the folder it leads to)");
    const fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) return out;
    if (status.type() != fs::file_type::directory) throw EditorError("'" + dir + "' exists and is not a folder");
    out.Exists = true;
    Walk(dir, [&](const fs::path& path, const fs::file_status& st) {
        out.Empty = false;
        if (st.type() != fs::file_type::directory) out.Names.insert(Relative(path, dir));
        return true;
    });
    return out;
}

std::vector<std::string> WriteLevelTextFolder(const std::string& dir, const TLevelTextExport& export_, bool force) {
    const TLevelTextFolder folder = ListLevelTextFolder(dir);
    if (!force && !folder.Empty)
        throw EditorError("'" + dir + "' is not empty; give --force to write into it (the files exported are replaced, stale ones removed)");

    // Every place on the way to a file written or removed, checked before anything changes: a folder
    // where a folder is needed, a file or nothing where the file goes, and never a link.
    const fs::path root(dir);
    auto check = [&](const std::string& name, bool removing) {
        fs::path at = root;
        const fs::path rel(name);
        for (auto part = rel.begin(); part != rel.end(); ++part) {
            at /= *part;
            const bool last = std::next(part) == rel.end();
            std::error_code ec;
            const fs::file_status status = fs::symlink_status(at, ec);
            const std::string shown = Relative(at, root);
            if (status.type() == fs::file_type::not_found) {
                if (removing) throw EditorError(shown + ": went missing while the folder was read");
                return;
            }
            if (status.type() == fs::file_type::symlink)
                throw EditorError(shown + ": a link" + LinkTarget(at) + "; export writes no file through a link, nor into a linked folder");
            if (!last && status.type() != fs::file_type::directory)
                throw EditorError(shown + ": " + KindOf(status.type()) + " where the folder's files go");
            if (last && status.type() != fs::file_type::regular) throw EditorError(shown + ": " + KindOf(status.type()) + " where a file goes");
        }
    };
    for (const auto& [name, bytes] : export_.Files) check(name, false);
    for (const std::string& name : export_.Stale) check(name, true);

    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) throw EditorError("cannot create the folder '" + dir + "': " + ec.message());
    for (const auto& [name, bytes] : export_.Files) {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path(), ec);
        if (ec) throw EditorError(Relative(path.parent_path(), root) + ": cannot be created: " + ec.message());
        try {
            WriteFileAtomically(path.string(), bytes, TLinkWrite::Refuse);
        } catch (const EditorError& e) {
            // The writer names the whole path; the folder's messages name the place in it.
            std::string why = e.what();
            if (const std::string head = "The file \"" + path.string() + "\" cannot be written. "; why.rfind(head, 0) == 0) why = why.substr(head.size());
            throw EditorError(name + ": cannot be written: " + why);
        }
    }
    // Git keeps the JSON's line ends and the pages' bytes as they are, also where checkouts convert
    // line ends; one the folder has is the team's and stays.
    const fs::path attributes = root / ".gitattributes";
    if (fs::symlink_status(attributes, ec).type() == fs::file_type::not_found) WriteFileAtomically(attributes.string(), std::string(GitAttributes), TLinkWrite::Refuse);

    std::vector<std::string> removed;
    for (const std::string& name : export_.Stale) {
        const fs::path path = root / name;
        if (!fs::remove(path, ec) || ec) throw EditorError(name + ": cannot be removed: " + ec.message());
        removed.push_back(name);
        // A level's folder that held nothing else goes with its last file.
        const fs::path parent = path.parent_path();
        if (parent != root && fs::is_empty(parent, ec) && !ec) fs::remove(parent, ec);
    }
    return removed;
}
