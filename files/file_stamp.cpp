#include "files/file_stamp.h"

#include <sys/stat.h>

#include "rom/Errors.h"
#include "rom/FileIO.h"

int64_t ModifiedTimeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TFileStamp StampOfBytes(const std::string& path, std::span<const uint8_t> bytes) {
    TFileStamp s;
    s.Exists = true;
    s.Size = bytes.size();
    s.CRC = CRC32Of(bytes);
    s.ModifiedNs = ModifiedTimeOf(path);
    return s;
}

TFileStamp StampOfFile(const std::string& path) {
    TFileStamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    // The time first: a write that lands while the file is read then shows as a later time next time.
    const int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    try {
        const TFileBytes bytes = ReadRegularFileBytes(path);
        s = StampOfBytes(path, bytes.Bytes());
    } catch (const EditorError&) {
        // Too large, not a regular file or unreadable: known by what stat says.
        s.Exists = true;
        s.Size = static_cast<uint64_t>(st.st_size);
        s.CRC = 0;
    }
    s.ModifiedNs = time;
    return s;
}

bool LooksUnchanged(const std::string& path, const TFileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return !stamp.Exists;
    const int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp.Exists && static_cast<uint64_t>(st.st_size) == stamp.Size && time == stamp.ModifiedNs;
}
