#pragma once
// The readers of text files without a ROM: fast enough for the fuzzer to try thousands of inputs a
// second. Each checks what the reader promises and aborts when a promise is broken.

#include <cstddef>
#include <cstdint>

// Data-file text: every key read as the model reads keys (hex, decimal, boolean), case-blind
// lookups, and a written copy that reads back the same.
void RunDataFileFuzzInput(const uint8_t* data, size_t size);
// Name-list text: 256 entries whatever the text, each untouched or "$Key - Name".
void RunNameListFuzzInput(const uint8_t* data, size_t size);
