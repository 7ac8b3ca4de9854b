#include "rom/FileIO.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/mman.h>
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

// Opens a regular file for reading; its size as the system gave it.
int OpenRegular(const std::string& path, size_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    // O_NONBLOCK: should the path have become a FIFO since the stat, the open still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw CannotOpen(path, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
        throw CannotOpen(path, err);
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

}  // namespace

TFileBytes ReadRegularFileBytes(const std::string& path) {
    size_t capacity = 0;
    const int fd = OpenRegular(path, capacity);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // One byte more than the size, to see the end; a file that grows while it is read is read on.
    capacity += 1;
    TFileBytes out;
    out.Data.reset(new uint8_t[capacity]);
    for (;;) {
        if (out.Size == capacity) {
            capacity *= 2;
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
            std::memcpy(bigger.get(), out.Data.get(), out.Size);
            out.Data = std::move(bigger);
        }
        const ssize_t n = ::read(fd, out.Data.get() + out.Size, capacity - out.Size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        out.Size += static_cast<size_t>(n);
    }
    return out;
}

namespace {

template <typename Bytes>
Bytes ReadAll(const std::string& path) {
    const TFileBytes raw = ReadRegularFileBytes(path);
    return Bytes(raw.Data.get(), raw.Data.get() + raw.Size);
}

}  // namespace

std::vector<uint8_t> ReadRegularFile(const std::string& path) { return ReadAll<std::vector<uint8_t>>(path); }

std::string ReadRegularTextFile(const std::string& path) { return ReadAll<std::string>(path); }

std::vector<uint8_t> ReadRegularFileStart(const std::string& path, size_t count) {
    size_t size = 0;
    const int fd = OpenRegular(path, size);
    std::vector<uint8_t> out(count);
    size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, out.data() + got, count - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(err));
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    return out;
}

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

TMemoryFile::TMemoryFile(std::span<const uint8_t> bytes) {
    fd_ = ::memfd_create("quillborn", MFD_CLOEXEC);
    if (fd_ < 0) throw EditorError(std::string("Cannot hold a file in memory. ") + std::strerror(errno));
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            const int err = errno;
            ::close(fd_);
            throw EditorError(std::string("Cannot hold a file in memory. ") + std::strerror(err));
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // Opening the descriptor's link opens the file afresh, from its first byte.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TMemoryFile::~TMemoryFile() { ::close(fd_); }
