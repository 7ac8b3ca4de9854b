// libFuzzer entry: fuzzed name-list text through the name-list reader, no ROM.
#include "fuzz/fuzz_text_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunNameListFuzzInput(data, size);
    return 0;
}
