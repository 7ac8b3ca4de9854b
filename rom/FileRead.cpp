/*
 * Reads a whole file by path only after stat, and then fstat on the opened descriptor, both show a
 * regular file, so a path swapped between the check and the open is still caught. ReadAll reads in
 * 64 KiB chunks until read reports the end, and the two public readers differ only in the
 * container they return.
 */
#include "rom/FileRead.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rom/Errors.h"

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

EditorError NotRegular(const std::string& path, mode_t mode) {
    return EditorError("'" + path + "' is not a regular file: it is " + KindOf(mode) + ".");
}

EditorError CannotOpen(const std::string& path, int err) {
    return EditorError("Cannot open file \"" + path + "\". " + std::strerror(err));
}

// Bytes may be any container with reserve and range insert; a failed read throws with the system's
// reason, while an interrupted one is retried.
template <typename Bytes>
Bytes ReadAll(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    // O_NONBLOCK: should the path have become a FIFO since the stat, the open still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CannotOpen(path, errno);
    // Closes the descriptor on every exit, including the throws after the open.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    Bytes bytes;
    // Reserving the size that fstat reported means a file that does not change needs no
    // reallocation; a file that grows is still read to its end.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> ReadRegularFile(const std::string& path) { return ReadAll<std::vector<uint8_t>>(path); }

std::string ReadRegularTextFile(const std::string& path) { return ReadAll<std::string>(path); }
