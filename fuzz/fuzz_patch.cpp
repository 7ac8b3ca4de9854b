// libFuzzer entry: fuzzed patch bytes and source file through both patch readers and writers.
#include "fuzz/patch_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunPatchFuzzInput(data, size);
    return 0;
}
