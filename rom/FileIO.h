#pragma once
// The one way files are read and written whole. Only regular files are read: a folder, FIFO, device or
// socket is refused before it is opened, so nothing blocks and the message says what the path is.
// Writes go to a temporary file beside the target that is renamed over it, so a failure leaves the old
// file whole.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Throws EditorError: "'<path>' is not a regular file: it is a folder." (or a FIFO, device, socket),
// or the system's reason when the file is missing or cannot be read.
std::vector<uint8_t> ReadRegularFile(const std::string& path);
// The same bytes in memory that nothing cleared first: for large files that are only scanned (the patch
// writers), where clearing would cost a good part of the reading.
struct TFileBytes {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    std::span<const uint8_t> Bytes() const { return {Data.get(), Size}; }
};
TFileBytes ReadRegularFileBytes(const std::string& path);
std::string ReadRegularTextFile(const std::string& path);
// The first count bytes of a regular file, or all of it when it is shorter: enough to tell what it is.
std::vector<uint8_t> ReadRegularFileStart(const std::string& path, size_t count);
// The refusal text for a path that exists and is no regular file; empty for a regular or missing one.
std::string NotARegularFile(const std::string& path);

// Writes the bytes to a temporary file beside path, flushes them to the disk and renames it over path.
// Writing through a link replaces the file it names; an existing file keeps its permissions, a new one
// gets the usual ones. Throws EditorError with the system's reason; the old file is then untouched.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);
inline void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFileAtomically(path, bytes.data(), bytes.size());
}
inline void WriteFileAtomically(const std::string& path, const std::string& text) { WriteFileAtomically(path, text.data(), text.size()); }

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
