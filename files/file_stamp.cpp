#include "files/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace {

int64_t Ns(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

int64_t NowNs() {
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Ns(t);
}

// Size, time and file of what stat says; the contents are the caller's.
TFileStamp Stat(const std::string& path) {
    TFileStamp s;
    s.TakenNs = NowNs();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.Exists = true;
    s.Size = static_cast<uint64_t>(st.st_size);
    s.ModifiedNs = Ns(st.st_mtim);
    s.Inode = static_cast<uint64_t>(st.st_ino);
    return s;
}

}  // namespace

int64_t ModifiedTimeOf(const std::string& path) { return Stat(path).ModifiedNs; }

TFileStamp StampOfBytes(const std::string& path, std::span<const uint8_t> bytes) {
    TFileStamp s = Stat(path);
    s.Exists = true;
    s.Size = bytes.size();
    s.CRC = CRC32Of(bytes);
    return s;
}

TFileStamp StampOfFile(const std::string& path) {
    // The time first: a write that lands while the file is read then shows as a later time next time.
    TFileStamp s = Stat(path);
    if (!s.Exists) return s;
    try {
        const TFileBytes bytes = ReadRegularFileBytes(path);
        s.Size = bytes.Size;
        s.CRC = CRC32Of(bytes.Bytes());
    } catch (const EditorError&) {
        s.CRC = 0;
    }
    return s;
}

bool LooksUnchanged(const std::string& path, const TFileStamp& stamp) {
    const TFileStamp now = Stat(path);
    if (!now.Exists || !stamp.Exists) return now.Exists == stamp.Exists;
    constexpr int64_t Second = 1000000000;
    return now.Size == stamp.Size && now.ModifiedNs == stamp.ModifiedNs && now.Inode == stamp.Inode &&
           stamp.ModifiedNs < stamp.TakenNs - Second;
}
