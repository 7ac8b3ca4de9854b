// libFuzzer entry: a fuzzed level folder imported against a small fixed game.
#include "fuzz/import_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunImportFuzzInput(data, size);
    return 0;
}
