// libFuzzer entry: fuzzed data-file text through the INI and hex readers, no ROM.
#include "fuzz/fuzz_text_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunDataFileFuzzInput(data, size);
    return 0;
}
