#include "rom/FileIO.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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

template <typename Bytes>
Bytes ReadAll(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    // O_NONBLOCK: should the path have become a FIFO since the stat, the open still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CannotOpen(path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    Bytes bytes;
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

std::string NotARegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return NotRegular(path, st.st_mode).what();
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    mode_t mode;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    auto fail = [&path](int err) { return EditorError("The file \"" + path + "\" cannot be written. " + std::strerror(err)); };
    std::string tmpl = target.string() + ".quillborn-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw fail(errno);
    int err = 0;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    if (err == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmpl.c_str());
        throw fail(err);
    }
}
