#pragma once
// Reading a whole file that a user named. Only regular files are read: a folder, FIFO, device or
// socket is refused before it is opened, so nothing blocks and the message says what the path is.

#include <cstdint>
#include <string>
#include <vector>

// Throws EditorError: "'<path>' is not a regular file: it is a folder." (or a FIFO, device, socket),
// or the system's reason when the file is missing or cannot be read.
std::vector<uint8_t> ReadRegularFile(const std::string& path);
std::string ReadRegularTextFile(const std::string& path);
