// libFuzzer entry: fuzzed bytes as a recovery journal, read and replayed on a small game.
#include "fuzz/journal_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunJournalFuzzInput(data, size);
    return 0;
}
