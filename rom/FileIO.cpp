/*
 * Wraps POSIX calls for file access: bounded reads of regular files, replacing a file through one
 * rename, a file held in memory with a path, and an append-only file under an exclusive lock.
 * Reads go through OpenRegular, which checks the type by name and again by descriptor and takes
 * the size from the open file, then ReadOpen, which reads to end of file even if the file grew,
 * within maxSize. Every failure becomes an EditorError naming the path and the system's reason.
 * TAppendFile keeps size_ as the end of the last complete record, which Append cuts back to when a
 * write fails.
 */
#include "rom/FileIO.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rom/Errors.h"
#include "rom/Prefault.h"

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

std::string SizeText(size_t bytes) {
    // Whole mebibytes are shown as such: 16777216 gives "16 MiB", 1000 gives "1000 bytes".
    if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

EditorError TooLarge(const std::string& path, unsigned long long size, size_t maxSize) {
    return EditorError("'" + path + "' is " + std::to_string(size) + " bytes; Quillborn reads files of at most " + SizeText(maxSize) + ".");
}

// An open regular file, closed at the end of the scope.
struct TOpenFile {
    // -1 means nothing is open, so the destructor closes nothing after a failed open.
    int Fd = -1;
    size_t Size = 0;  // as the opened file gave it
    ~TOpenFile() {
        if (Fd >= 0) ::close(Fd);
    }
};

// Opens a regular file for reading and refuses it when it is larger than maxSize: the size is taken from
// the open file, so a file swapped in after a look at its name cannot pass.
void OpenRegular(const std::string& path, size_t maxSize, TOpenFile& file) {
    struct stat st {};
    // The stat refuses folders, FIFOs and devices before any open is tried.
    if (::stat(path.c_str(), &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    // O_NONBLOCK: should the path have become a FIFO since the stat, the open still returns at once.
    file.Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.Fd < 0) throw CannotOpen(path, errno);
    // Checked again on the descriptor, because the name may no longer lead to the file the stat
    // saw; size and type now belong to what will be read.
    if (::fstat(file.Fd, &st) != 0) throw CannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) throw NotRegular(path, st.st_mode);
    if (static_cast<unsigned long long>(st.st_size) > maxSize) throw TooLarge(path, static_cast<unsigned long long>(st.st_size), maxSize);
    file.Size = static_cast<size_t>(st.st_size);
}

// Reads the open file into buffer, which holds file.Size bytes when called. A file that grows while it is
// read is read on, up to maxSize; only then is the buffer enlarged.
template <typename Buffer>
void ReadOpen(const std::string& path, const TOpenFile& file, size_t maxSize, Buffer& buffer) {
    size_t got = 0;
    for (;;) {
        // The buffer, sized from fstat, is full; the loop only ends on a read of 0 bytes.
        if (got == buffer.size()) {
            // The end, unless the file grew: one small read tells, without touching the buffer.
            uint8_t probe[4096];
            const ssize_t n = ::read(file.Fd, probe, sizeof probe);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(errno));
            }
            // Growth past maxSize is refused with the size reached so far.
            if (got + static_cast<size_t>(n) > maxSize) throw TooLarge(path, got + static_cast<unsigned long long>(n), maxSize);
            // Grows at least to double what was read, capped at maxSize: with 4096 bytes read and
            // a probe of 4096 more, the buffer becomes 8192.
            buffer.resize(std::min(maxSize, std::max(2 * got, got + static_cast<size_t>(n))));
            std::memcpy(buffer.data() + got, probe, static_cast<size_t>(n));
            got += static_cast<size_t>(n);
            continue;
        }
        // Reads may return fewer bytes than asked; the loop continues until a read returns 0.
        const ssize_t n = ::read(file.Fd, buffer.data() + got, buffer.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        got += static_cast<size_t>(n);
    }
    // Shrinks to what was read, for a file that got shorter after the fstat.
    buffer.resize(got);
}

template <typename Buffer>
Buffer ReadAll(const std::string& path, size_t maxSize) {
    TOpenFile file;
    OpenRegular(path, maxSize, file);
    // Both std::vector and std::string take a count and a fill value, so one template serves
    // binary and text reads.
    Buffer out(file.Size, 0);
    ReadOpen(path, file, maxSize, out);
    return out;
}

// TFileBytes as a buffer that grows without clearing what it adds.
struct TUnclearedBuffer {
    // Bytes is filled in place; Capacity is the length allocated, which may exceed Bytes.Size.
    TFileBytes& Bytes;
    size_t Capacity;
    size_t size() const { return Bytes.Size; }
    uint8_t* data() { return Bytes.Data.get(); }
    // Reallocates only when growing past Capacity, copying the old bytes and leaving the new ones
    // uninitialised; any other size change only moves Bytes.Size.
    void resize(size_t n) {
        if (n > Capacity) {
            std::unique_ptr<uint8_t[]> bigger(new uint8_t[n]);
            if (Bytes.Size) std::memcpy(bigger.get(), Bytes.Data.get(), Bytes.Size);
            Bytes.Data = std::move(bigger);
            Capacity = n;
        }
        Bytes.Size = n;
    }
};

}  // namespace

TFileBytes ReadRegularFileBytes(const std::string& path, size_t maxSize) {
    TOpenFile file;
    OpenRegular(path, maxSize, file);
    TFileBytes out;
    // At least one byte is allocated, so an empty file still starts with a capacity of 1.
    out.Data.reset(new uint8_t[std::max<size_t>(file.Size, 1)]);
    out.Size = file.Size;
    // A large buffer comes straight from the system, and its pages would each fault as the read fills
    // them (a ROM's 64 pages cost a read as much again on a virtual machine).
    if (file.Size >= 128 * 1024) PrefaultPages(out.Data.get(), file.Size);
    TUnclearedBuffer buffer{out, std::max<size_t>(file.Size, 1)};
    ReadOpen(path, file, maxSize, buffer);
    return out;
}

std::vector<uint8_t> ReadRegularFile(const std::string& path, size_t maxSize) { return ReadAll<std::vector<uint8_t>>(path, maxSize); }

std::string ReadRegularTextFile(const std::string& path, size_t maxSize) { return ReadAll<std::string>(path, maxSize); }

std::vector<uint8_t> ReadRegularFileStart(const std::string& path, size_t count) {
    // Only the start is read, so the file may be of any size.
    TOpenFile file;
    // No size limit, since at most count bytes are read.
    OpenRegular(path, std::numeric_limits<size_t>::max(), file);
    std::vector<uint8_t> out(count);
    size_t got = 0;
    // Stops at count bytes or at end of file: a 10-byte file asked for 16 gives 10 bytes.
    while (got < count) {
        const ssize_t n = ::read(file.Fd, out.data() + got, count - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EditorError("Cannot read file \"" + path + "\". " + std::strerror(errno));
        }
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

std::string NotARegularFile(const std::string& path) {
    struct stat st {};
    // An empty string both for a regular file and for a path that cannot be examined at all; only
    // an existing non-file gets a message.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return NotRegular(path, st.st_mode).what();
}

std::string OutputFolderProblem(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent, so the working folder is checked.
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "the folder '" + folder.string() + "' does not exist";
        return "the folder '" + folder.string() + "' cannot be reached: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return "'" + folder.string() + "' is not a folder";
    return {};
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees
// either the old file or the new one whole.
void WriteFileAtomically(const std::string& path, const void* data, size_t size, TLinkWrite links) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    auto fail = [&path](const std::string& why) { return EditorError("The file \"" + path + "\" cannot be written. " + why); };
    // With Refuse, a link is never written; otherwise the link is resolved so that its target is
    // replaced and the link itself remains.
    if (fs::is_symlink(target, ec)) {
        if (links == TLinkWrite::Refuse) throw fail("It is a link, and it is not written through.");
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    mode_t mode;
    struct stat st {};
    // An existing file keeps its permission bits; a new one gets 0666 minus the process umask.
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is set to 0 and at once restored.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    auto failErr = [&](int err) {
        // A missing path is explained by the folder when the folder is the cause, its message
        // capitalised: "the folder 'x' does not exist" becomes "The folder 'x' does not exist."
        if (err == ENOENT || err == ENOTDIR)
            if (std::string folder = OutputFolderProblem(target.string()); !folder.empty()) {
                folder[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
                return fail(folder + ".");
            }
        return fail(std::strerror(err));
    };
    // The temporary file is in the target's folder so the rename stays on one file system.
    std::string tmpl = target.string() + ".quillborn-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) throw failErr(errno);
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
    // mkstemp creates the file readable by its owner only, hence the fchmod; fsync puts the data
    // on disk before the name points to it.
    if (err == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) err = errno;
    // A close error counts only when nothing failed earlier, so the first error is the one
    // reported.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmpl.c_str(), target.c_str()) != 0) err = errno;
    // On any failure the temporary file is removed and the target is left untouched.
    if (err != 0) {
        ::unlink(tmpl.c_str());
        throw failErr(err);
    }
}

TMemoryFile::TMemoryFile(std::span<const uint8_t> bytes) {
    // memfd_create is Linux-only; the file lives in memory and disappears when the descriptor is
    // closed.
    fd_ = ::memfd_create("quillborn", MFD_CLOEXEC);
    if (fd_ < 0) throw EditorError(std::string("Cannot hold a file in memory. ") + std::strerror(errno));
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd_, p, left);
        // An interrupted write is retried; any other failure, a write of 0 bytes included, closes
        // the descriptor and throws.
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

// ---------------------------------------------------------------- appending

TAppendFile::TAppendFile(const std::string& path) : path_(path) {
    // O_APPEND makes every write land at the end of the file, wherever another writer left it.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw Failure("cannot be opened", errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw Failure("cannot be opened", err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw NotRegular(path, st.st_mode);
    }
    // A non-blocking exclusive lock: a second holder gets EWOULDBLOCK at once, reported as the
    // file being in use; the lock lasts until the descriptor is closed.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) throw EditorError("The file \"" + path + "\" is in use by another Quillborn.");
        throw Failure("cannot be locked", err);
    }
    // size_ is the end of the last complete record, the length Append cuts back to.
    size_ = static_cast<size_t>(st.st_size);
}

TAppendFile::~TAppendFile() {
    if (fd_ >= 0) ::close(fd_);
}

EditorError TAppendFile::Failure(const std::string& what, int err) const {
    return EditorError("The file \"" + path_ + "\" " + what + ". " + std::strerror(err));
}

void TAppendFile::Append(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        const ssize_t w = ::write(fd_, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            // Half a record would hide every later one from the reader. Should the cut fail too, the
            // caller stops appending on the error anyway.
            const int cut = ::ftruncate(fd_, static_cast<off_t>(size_));
            static_cast<void>(cut);
            throw Failure("cannot be written", err);
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    // Raised only once every byte is out, so size_ always ends on a record boundary.
    size_ += size;
}

void TAppendFile::Sync() {
    if (::fdatasync(fd_) != 0) throw Failure("cannot be flushed to the disk", errno);
}

// Sets both file times to now; false when the system refuses.
bool TAppendFile::Touch() { return ::futimens(fd_, nullptr) == 0; }

void TAppendFile::Truncate(size_t size) {
    // size_ follows the new length, so a later failed Append cuts back to it.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw Failure("cannot be cut", errno);
    size_ = size;
}

bool FileHeldByAppender(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock fails with EWOULDBLOCK only while an exclusive lock is held, as TAppendFile
    // takes one; any other failure, or an unopenable path, counts as not held. Closing the
    // descriptor drops the shared lock if it was taken.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
