#pragma once
// The one way files are read and written whole. Only regular files are read: a folder, FIFO, device or
// socket is refused before it is opened, so nothing blocks and the message says what the path is.
// A file larger than the reader takes is refused from the size of the opened file, before a byte is
// read or memory reserved; the rest is read once, into the buffer that is returned.
// Writes go to a temporary file beside the target that is renamed over it, so a failure leaves the old
// file whole.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rom/Errors.h"

// Files read whole are at most this large unless the reader says otherwise: no NES ROM, data file, name
// list, palette or level-folder file comes near it, and the patch writers describe files up to this size.
constexpr size_t MaxReadSize = size_t{16} << 20;

// Throws EditorError: "'<path>' is not a regular file: it is a folder." (or a FIFO, device, socket),
// "'<path>' is 2147483648 bytes; Quillborn reads files of at most 16 MiB.", or the system's reason when
// the file is missing or cannot be read.
std::vector<uint8_t> ReadRegularFile(const std::string& path, size_t maxSize = MaxReadSize);
// The same bytes in memory that nothing cleared first: for large files that are only scanned (the patch
// writers), where clearing would cost a good part of the reading.
struct TFileBytes {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    std::span<const uint8_t> Bytes() const { return {Data.get(), Size}; }
};
TFileBytes ReadRegularFileBytes(const std::string& path, size_t maxSize = MaxReadSize);
std::string ReadRegularTextFile(const std::string& path, size_t maxSize = MaxReadSize);
// The first count bytes of a regular file, or all of it when it is shorter: enough to tell what it is.
std::vector<uint8_t> ReadRegularFileStart(const std::string& path, size_t count);
// The refusal text for a path that exists and is no regular file; empty for a regular or missing one.
std::string NotARegularFile(const std::string& path);

// How a write treats a path that is a symbolic link.
enum class TLinkWrite {
    Follow,  // the file it names is replaced (a ROM kept as a link stays a link)
    Refuse,  // refused, naming the link: for files inside a folder that strangers may have filled
};

// Writes the bytes to a temporary file beside path, flushes them to the disk and renames it over path.
// An existing file keeps its permissions, a new one gets the usual ones. Throws EditorError with the
// reason (a missing folder is named as such); the old file is then untouched.
void WriteFileAtomically(const std::string& path, const void* data, size_t size, TLinkWrite links = TLinkWrite::Follow);
inline void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, TLinkWrite links = TLinkWrite::Follow) {
    WriteFileAtomically(path, bytes.data(), bytes.size(), links);
}
inline void WriteFileAtomically(const std::string& path, const std::string& text, TLinkWrite links = TLinkWrite::Follow) {
    WriteFileAtomically(path, text.data(), text.size(), links);
}

// A file kept open to add bytes at its end, as the recovery journal does. Each Append reaches the system
// before it returns (the program keeps no buffer), so what was appended survives the program's end, a
// kill -9 included; Sync puts it on the disk, for a machine that stops. While it is open it holds an
// exclusive lock on the file, so that a second program appending to it is refused.
class TAppendFile {
public:
    // Opens an existing regular file to append to it. Throws EditorError with the reason, or when another
    // open TAppendFile (of any process) holds the file.
    explicit TAppendFile(const std::string& path);
    ~TAppendFile();
    TAppendFile(const TAppendFile&) = delete;
    TAppendFile& operator=(const TAppendFile&) = delete;

    // Writes the bytes at the end, whole: a write that fails part way is cut off again, so the file ends
    // where it ended before. Throws EditorError with the reason.
    void Append(const void* data, size_t size);
    // Flushes what was appended to the disk; throws EditorError with the reason.
    void Sync();
    // The file's modification time becomes now; false when the system refuses.
    bool Touch();
    // Cuts the file to size bytes; throws EditorError with the reason.
    void Truncate(size_t size);
    size_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

private:
    EditorError Failure(const std::string& what, int err) const;
    std::string path_;
    int fd_ = -1;
    size_t size_ = 0;
};

// True when an open TAppendFile of any process holds the file.
bool FileHeldByAppender(const std::string& path);

// Why a file cannot be written at path because of its folder ("the folder 'out' does not exist",
// "'out' is not a folder"), or empty: for commands that check their output before the work.
std::string OutputFolderProblem(const std::string& path);

// Bytes that were never on a disk (a patched ROM) as a regular file that the readers above open by path.
// Nothing is written to a disk; the path stays good while the object lives. Throws EditorError with the
// system's reason.
class TMemoryFile {
public:
    explicit TMemoryFile(std::span<const uint8_t> bytes);
    ~TMemoryFile();
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};
