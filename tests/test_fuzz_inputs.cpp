// The fuzzer's seeds and every input it once crashed on, replayed through the same harness.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_text_harness.h"
#include "fuzz/import_harness.h"
#include "fuzz/journal_harness.h"
#include "support/fixtures.h"

// Each target pairs a seed folder and a regression folder under QB_SOURCE_DIR/fuzz with one
// harness entry point. Every file in both folders goes through that entry point, which must not
// throw.
TEST(FuzzInputs, SeedsAndKeptCrashesRunCleanly) {
    struct Target {
        const char* seeds;
        const char* regressions;
        void (*run)(const uint8_t*, size_t);
    };
    const Target targets[] = {
        {"seeds", "regressions", RunModelFuzzInput},
        {"seeds-datafile", "regressions-datafile", RunDataFileFuzzInput},
        {"seeds-namelist", "regressions-namelist", RunNameListFuzzInput},
        {"seeds-import", "regressions-import", RunImportFuzzInput},
        {"seeds-journal", "regressions-journal", RunJournalFuzzInput},
    };
    for (const Target& target : targets) {
        int replayed = 0;
        for (const char* folder : {target.seeds, target.regressions}) {
            const std::filesystem::path dir = std::filesystem::path(QB_SOURCE_DIR) / "fuzz" / folder;
            // A missing folder is skipped, but the count below still needs at least one input per
            // target.
            if (!std::filesystem::exists(dir)) continue;
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                const auto bytes = ReadFileBytes(entry.path().string());
                // Names the file in any failure from the call that follows.
                SCOPED_TRACE(entry.path().string());
                EXPECT_NO_THROW(target.run(bytes.data(), bytes.size()));
                ++replayed;
            }
        }
        EXPECT_GT(replayed, 0) << target.seeds;
    }
}

TEST(FuzzInputs, InputsSplitBackIntoTextAndROM) {
    const std::vector<uint8_t> rom = {'N', 'E', 'S', '\\', '\\', 0, 0xFF};
    // An empty text, an INI text, and one full of backslashes that ends in one, each paired with
    // ROM bytes that also hold backslashes and a NUL, must split back exactly as they went in.
    for (const std::string text : {"", "[General]\nLevels=1\n", "a\\b\\\\c\\"}) {
        const auto input = MakeModelFuzzInput(text, rom);
        std::string t;
        std::vector<uint8_t> r;
        SplitModelFuzzInput(input.data(), input.size(), t, r);
        EXPECT_EQ(t, text);
        EXPECT_EQ(r, rom);
    }
}

TEST(FuzzInputs, ImportInputsSplitBackIntoFiles) {
    // File names with folders, binary content with a NUL, and an empty file must come back from
    // the split as the same TLevelTextFiles.
    const TLevelTextFiles files = {{"project.json", {'{', '}'}}, {"chr/page-0D.png", {0x89, '@', '@', ' ', '\n', 0}}, {"level-1/level.json", {}}};
    const auto input = MakeImportFuzzInput(files);
    EXPECT_EQ(SplitImportFuzzInput(input.data(), input.size()), files);
}
