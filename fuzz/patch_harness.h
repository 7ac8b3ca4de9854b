#pragma once
// Runs fuzzed patch bytes and a fuzzed source file through both patch readers, and round trips through both
// writers where that is cheap. Input: 3 bytes (big-endian) giving the patch's length, the patch, then the
// source. Aborts when a result is wrong; a refused patch is a right result.

#include <cstddef>
#include <cstdint>
#include <vector>

void RunPatchFuzzInput(const uint8_t* data, size_t size);

// The inverse of the split, for making seeds.
std::vector<uint8_t> MakePatchFuzzInput(const std::vector<uint8_t>& patch, const std::vector<uint8_t>& source);
void SplitPatchFuzzInput(const uint8_t* data, size_t size, std::vector<uint8_t>& patch, std::vector<uint8_t>& source);
