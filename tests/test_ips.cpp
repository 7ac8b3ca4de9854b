// IPS patches: our writer against an independent search for the cheapest patch, the reader against
// malformed patches, the file functions and the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "rom/Errors.h"
#include "support/fixtures.h"
#include "patches/ips.h"
#include "patches/ips_search.h"
#include "patches/patch.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

bool Must(const Bytes& clean, const Bytes& edited, size_t i) { return i >= clean.size() || clean[i] != edited[i]; }

// The cheapest patch made of non-overlapping records, by a plain search over every record [i, j):
// an independent check on the writer, too slow for real files.
size_t ReferenceSize(const Bytes& clean, const Bytes& edited) {
    const size_t n = edited.size();
    const int64_t inf = INT64_MAX / 4;
    std::vector<int64_t> best(n + 1, inf);
    best[0] = 0;
    for (size_t j = 1; j <= n; ++j) {
        if (!Must(clean, edited, j - 1)) best[j] = best[j - 1];
        bool constant = true;
        for (size_t i = j; i-- > 0 && j - i <= IPSMaxRecordLength;) {
            constant = constant && edited[i] == edited[j - 1];
            if (i == IPSEOFOffset || best[i] >= inf) continue;
            best[j] = std::min(best[j], best[i] + 5 + static_cast<int64_t>(j - i));
            if (constant) best[j] = std::min(best[j], best[i] + 8);
        }
    }
    return 5 + static_cast<size_t>(best[n]) + 3 + (n < clean.size() ? 3 : 0);
}

// What a simple writer makes: one plain record per run of changed bytes.
size_t NaiveSize(const Bytes& clean, const Bytes& edited) {
    size_t size = 8 + (edited.size() < clean.size() ? 3 : 0);
    for (size_t i = 0; i < edited.size();) {
        if (!Must(clean, edited, i)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < edited.size() && Must(clean, edited, j) && j - i < IPSMaxRecordLength) ++j;
        size += 5 + (j - i);
        i = j;
    }
    return size;
}

// A file of the given size with a few structures ROMs have: runs of one value and varied bytes.
Bytes Varied(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (size_t i = 0; i < size;) {
        const size_t run = 1 + rng() % 12;
        const uint8_t v = static_cast<uint8_t>(rng());
        const bool flat = rng() % 3 == 0;
        for (size_t k = 0; k < run && i < size; ++k, ++i) b[i] = flat ? v : static_cast<uint8_t>(rng());
    }
    return b;
}

// Edits of the kinds hacks make: scattered bytes, filled areas, copied blocks, a few bytes in a fill.
Bytes Edit(const Bytes& clean, uint32_t seed, size_t newSize) {
    std::mt19937 rng(seed);
    Bytes e = clean;
    e.resize(newSize, 0);
    if (e.empty()) return e;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < edits; ++k) {
        const size_t at = rng() % e.size();
        const size_t len = std::min<size_t>(e.size() - at, 1 + rng() % 40);
        switch (rng() % 4) {
        case 0: e[at] = static_cast<uint8_t>(rng()); break;
        case 1: std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<uint8_t>(rng() % 2 ? 0xFF : 0x00)); break;
        case 2:
            for (size_t i = 0; i < len; ++i) e[at + i] = static_cast<uint8_t>(rng());
            break;
        case 3: {
            const uint8_t v = static_cast<uint8_t>(rng());
            std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(at), len, v);
            if (len > 4) e[at + len / 2] = static_cast<uint8_t>(v + 1);
            break;
        }
        }
    }
    return e;
}

// A heavy hack: a fill with bytes and short runs over it, and many rewritten, filled and moved blocks;
// what the file grows by is new bytes. Large ones have fills longer than a record can be.
struct THeavy {
    size_t fill, fillSpread, edits, block;
};
constexpr THeavy LargeHack{66000, 60000, 200, 1024}, SmallHack{300, 1500, 10, 64};
Bytes HeavyEdit(const Bytes& clean, uint32_t seed, size_t newSize, const THeavy& h) {
    std::mt19937 rng(seed);
    Bytes e = clean;
    e.resize(newSize);
    for (size_t i = clean.size(); i < newSize; ++i) e[i] = static_cast<uint8_t>(rng());
    const size_t n = e.size();
    const size_t at = rng() % (n / 3), len = std::min<size_t>(n - at, h.fill + rng() % h.fillSpread);
    std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<uint8_t>(rng()));
    for (size_t k = 0, dots = 1 + rng() % (len / 30); k < dots; ++k) {
        const size_t p = at + rng() % len, run = std::min<size_t>(n - p, 1 + rng() % 6);
        const uint8_t v = static_cast<uint8_t>(rng());
        const bool flat = rng() % 3 == 0;
        for (size_t i = 0; i < run; ++i) e[p + i] = flat ? v : static_cast<uint8_t>(rng());
    }
    for (size_t k = 0, edits = h.edits + rng() % (h.edits * 3 / 2); k < edits; ++k) {
        const size_t p = rng() % n, l = std::min<size_t>(n - p, 1 + rng() % (h.block / 4));
        switch (rng() % 4) {
        case 0: e[p] = static_cast<uint8_t>(rng()); break;
        case 1: std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(p), l, static_cast<uint8_t>(rng() % 2 ? 0xFF : 0)); break;
        case 2:
            for (size_t i = p; i < p + l; ++i) e[i] = static_cast<uint8_t>(rng());
            break;
        case 3: {
            const size_t from = rng() % clean.size(), m = std::min({size_t{1} + rng() % h.block, n - p, clean.size() - from});
            std::copy_n(clean.begin() + static_cast<std::ptrdiff_t>(from), m, e.begin() + static_cast<std::ptrdiff_t>(p));
            break;
        }
        }
    }
    return e;
}

}  // namespace

TEST(IPS, RoundTripsAndIsNeverLargerThanTheCheapestPlainPatch) {
    struct Case {
        size_t cleanSize, editedSize;
    };
    const Case cases[] = {{0, 0}, {0, 37}, {37, 0}, {1, 1}, {64, 64}, {200, 200}, {200, 260}, {260, 200}, {300, 300}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            const Bytes clean = Varied(c.cleanSize, seed);
            const Bytes edited = Edit(clean, seed * 7919u, c.editedSize);
            const Bytes patch = CreateIPS(clean, edited);
            SCOPED_TRACE("sizes " + std::to_string(c.cleanSize) + "->" + std::to_string(c.editedSize) + " seed " + std::to_string(seed));
            ASSERT_EQ(ApplyIPS(patch, clean), edited);
            EXPECT_LE(patch.size(), ReferenceSize(clean, edited));
            EXPECT_LE(patch.size(), NaiveSize(clean, edited));
            // Only the truncation extension follows "EOF", and only when the file shrank.
            const TIPSPatch parsed = ParseIPS(patch);
            EXPECT_EQ(parsed.TruncateTo.has_value(), c.editedSize < c.cleanSize);
            EXPECT_EQ(WriteIPS(parsed), patch);
        }
    }
}

TEST(IPS, SizesOfKnownPatches) {
    struct Case {
        const char* name;
        std::function<void(Bytes& clean, Bytes& edited)> make;
        size_t expected;
    };
    const Case cases[] = {
        {"identical files", [](Bytes&, Bytes&) {}, 8},
        {"one byte", [](Bytes&, Bytes& e) { e[10] = 1; }, 5 + 6 + 3},
        // Two changes 4 bytes apart: one record of 6 (11) beats two of 1 (12).
        {"merged across a gap of 4", [](Bytes&, Bytes& e) { e[10] = 1, e[15] = 2; }, 5 + 11 + 3},
        // 6 bytes apart: two records (12) beat one of 8 (13).
        {"split across a gap of 6", [](Bytes&, Bytes& e) { e[10] = 1, e[17] = 2; }, 5 + 12 + 3},
        {"a run is one RLE record", [](Bytes&, Bytes& e) { std::fill_n(e.begin() + 20, 40, 0xFF); }, 5 + 8 + 3},
        // Three bytes of a run: a plain record (8) equals an RLE record (8).
        {"short run", [](Bytes&, Bytes& e) { std::fill_n(e.begin() + 20, 3, 0xFF); }, 5 + 8 + 3},
        // A run with one other byte inside: one RLE record below and one byte on top (8 + 6),
        // where records side by side need 8 + 6 + 8.
        {"a run with a byte inside",
         [](Bytes&, Bytes& e) {
             std::fill_n(e.begin() + 20, 60, 0xFF);
             e[50] = 0x12;
         },
         5 + 14 + 3},
        // A run of 00 holding a run of FF: both as RLE records, the second on top.
        {"a run inside a run",
         [](Bytes&, Bytes& e) {
             std::fill_n(e.begin() + 20, 80, 0x00);
             std::fill_n(e.begin() + 50, 10, 0xFF);
         },
         5 + 16 + 3},
        // Unchanged bytes equal to the run do not break it.
        {"a run over unchanged equal bytes",
         [](Bytes& c, Bytes& e) {
             std::fill_n(c.begin() + 30, 10, 0x55);
             std::fill_n(e.begin() + 20, 40, 0x55);
         },
         5 + 8 + 3},
        {"longer file: new bytes written in full", [](Bytes&, Bytes& e) { e.resize(e.size() + 10, 0); }, 5 + 8 + 3},
        {"longer file with varied bytes", [](Bytes&, Bytes& e) { for (int i = 0; i < 7; ++i) e.push_back(static_cast<uint8_t>(i + 1)); },
         5 + 12 + 3},
        {"shorter file: truncation after EOF", [](Bytes&, Bytes& e) { e.resize(e.size() - 9); }, 5 + 3 + 3},
        {"shorter file and a change", [](Bytes&, Bytes& e) { e.resize(e.size() - 9), e[0] = 9; }, 5 + 6 + 3 + 3},
        // Over the record limit: 65535 + 4465 varied bytes need two plain records.
        {"plain data over 65535 bytes",
         [](Bytes& c, Bytes& e) {
             c.assign(80000, 0);
             e = c;
             for (size_t i = 100; i < 70100; ++i) e[i] = static_cast<uint8_t>(1 + i % 200);
         },
         5 + (5 + 65535) + (5 + 4465) + 3},
        {"a run over 65535 bytes", [](Bytes& c, Bytes& e) { c.assign(80000, 0), e = c, std::fill_n(e.begin() + 10, 70000, 0xEE); },
         5 + 16 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes clean(100);
        for (size_t i = 0; i < clean.size(); ++i) clean[i] = static_cast<uint8_t>(i * 37 + 11);
        Bytes edited = clean;
        c.make(clean, edited);
        const Bytes patch = CreateIPS(clean, edited);
        EXPECT_EQ(patch.size(), c.expected);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
        for (const TIPSRecord& r : ParseIPS(patch).Records) EXPECT_LE(r.Length, IPSMaxRecordLength);
    }
}

// A heavy rewrite without 4 equal bytes in a row is written as plain records in one pass: records as long
// as they may be, each ending at the last unchanged byte before the limit, which it leaves out.
TEST(IPS, RewritesWithoutRunsArePlainRecordsSplitAtUnchangedBytes) {
    struct Case {
        const char* name;
        size_t length, every;  // changed bytes from offset 1000, one in every 'every' left as it was
        std::vector<std::pair<uint32_t, uint32_t>> records;
    };
    const Case cases[] = {
        // Gaps of one byte at 1999, 2999, ...: a record takes 64 blocks and all but the gap of the 65th. (The
        // last changed byte of each case is one before its end: the one at the end is a gap.)
        {"200000 bytes, one in 1000 unchanged", 200000, 1000, {{1000, 64999}, {66000, 64999}, {131000, 64999}, {196000, 4999}}},
        // No unchanged byte near the limit: records of 65535 bytes.
        {"150000 bytes, none unchanged", 150000, 0, {{1000, 65535}, {66535, 65535}, {132070, 18930}}},
        // Within a record's length: one record over every gap.
        {"60000 bytes, one in 100 unchanged", 60000, 100, {{1000, 59999}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = 1000 + c.length + 1000;
        Bytes clean(size);
        for (size_t i = 0; i < size; ++i) clean[i] = static_cast<uint8_t>(i * 37 + 11 + i / 7);
        Bytes edited = clean;
        std::mt19937 rng(7);
        for (size_t i = 1000; i < 1000 + c.length; ++i) {
            if (c.every != 0 && (i - 1000) % c.every == c.every - 1) continue;
            // A new byte unlike the clean one and unlike the two before it: no 4 equal in a row.
            do edited[i] = static_cast<uint8_t>(rng());
            while (edited[i] == clean[i] || edited[i] == edited[i - 1]);
        }
        const Bytes patch = CreateIPS(clean, edited);
        const TIPSPatch parsed = ParseIPS(patch);
        std::vector<std::pair<uint32_t, uint32_t>> records;
        for (const TIPSRecord& r : parsed.Records) {
            EXPECT_FALSE(r.RLE);
            records.push_back({r.Offset, r.Length});
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
    }
}

// Where runs of equal bytes lie inside a heavy rewrite, the search still finds the two layers there: a run
// of $00 with runs of $FF inside is one RLE record below (which may reach further, to show where plain
// records meet) and two above, amid plain records.
TEST(IPS, RunsInsideAHeavyRewriteStillGetTheSearch) {
    const size_t size = 300000, from = 1000, to = 251000, run = 120000;
    Bytes clean(size);
    for (size_t i = 0; i < size; ++i) clean[i] = static_cast<uint8_t>(i * 37 + 11 + i / 7);
    Bytes edited = clean;
    std::mt19937 rng(8);
    for (size_t i = from; i < to; ++i) {
        do edited[i] = static_cast<uint8_t>(rng());
        while (edited[i] == clean[i] || edited[i] == edited[i - 1]);
    }
    std::fill_n(edited.begin() + run, 3000, 0x00);
    std::fill_n(edited.begin() + run + 800, 50, 0xFF);
    std::fill_n(edited.begin() + run + 2300, 50, 0xFF);
    // Neither neighbour of the run is $00.
    edited[run - 1] = 0x11, edited[run + 3000] = 0x33;
    ASSERT_NE(clean[run - 1], 0x11);
    ASSERT_NE(clean[run + 3000], 0x33);
    const Bytes patch = CreateIPS(clean, edited);
    EXPECT_EQ(ApplyIPS(patch, clean), edited);
    int under = 0, over = 0;
    size_t records = 0;
    for (const TIPSRecord& r : ParseIPS(patch).Records) {
        ++records;
        if (r.RLE && r.Value == 0x00 && r.Offset <= run && r.Offset + r.Length >= run + 3000) ++under;
        if (r.RLE && r.Value == 0xFF && r.Length == 50 && (r.Offset == run + 800 || r.Offset == run + 2300)) ++over;
    }
    EXPECT_EQ(under, 1);
    EXPECT_EQ(over, 2);
    // The rest in a few plain records: the run costs a few records, not its 3000 bytes.
    EXPECT_LE(records, 8u);
    EXPECT_LE(patch.size(), to - from - 3000 + 8 * 8);
}

// Changes far apart are solved one cluster at a time, and long stretches of one value are crossed at once:
// neither may cost a byte against the search over the whole file.
TEST(IPS, ClustersAndLongStretchesCostNothing) {
    struct Case {
        const char* name;
        std::function<void(Bytes& clean, Bytes& edited)> make;
        size_t expected;
    };
    const Case cases[] = {
        // A run of $55 in two parts around 400 unchanged $55 with one other byte: one RLE record across, and
        // the other byte on top (8 + 6), beats two RLE records (16).
        {"a run across a gap of its own value with one other byte",
         [](Bytes& c, Bytes& e) {
             std::fill_n(c.begin() + 300, 400, 0x55);
             c[500] = 0x12;
             e = c;
             std::fill_n(e.begin() + 100, 200, 0x55);
             std::fill_n(e.begin() + 700, 200, 0x55);
         },
         5 + 14 + 3},
        // Three other bytes in the gap: two RLE records are cheaper than one and three on top.
        {"the same with three other bytes",
         [](Bytes& c, Bytes& e) {
             std::fill_n(c.begin() + 300, 400, 0x55);
             c[450] = c[500] = c[550] = 0x12;
             e = c;
             std::fill_n(e.begin() + 100, 200, 0x55);
             std::fill_n(e.begin() + 700, 200, 0x55);
         },
         5 + 16 + 3},
        // Changes 40 varied bytes apart: two records.
        {"two changes apart", [](Bytes&, Bytes& e) { e[100] ^= 1, e[141] ^= 1; }, 5 + 12 + 3},
        // A long fill with a few bytes that were already right: one RLE record.
        {"a fill over bytes some of which it leaves",
         [](Bytes& c, Bytes& e) {
             for (size_t i = 1000; i < 3000; i += 97) c[i] = 0xEE;
             e = c;
             std::fill_n(e.begin() + 900, 2200, 0xEE);
         },
         5 + 8 + 3},
        // A run of $00 with $FF runs inside, far apart: one bottom record, RLE records on top.
        {"runs inside a long run",
         [](Bytes&, Bytes& e) {
             std::fill_n(e.begin() + 200, 3000, 0x00);
             std::fill_n(e.begin() + 1000, 50, 0xFF);
             std::fill_n(e.begin() + 2500, 50, 0xFF);
         },
         5 + 24 + 3},
        // Long changed stretches without 4 equal bytes in a row around a run: plain, RLE, plain (305 + 8 + 65)
        // rather than one plain record of 400.
        {"varied changes around a run",
         [](Bytes&, Bytes& e) {
             for (size_t i = 1000; i < 1400; ++i) e[i] = static_cast<uint8_t>(i * 13 + 5);
             std::fill_n(e.begin() + 1300, 40, 0x77);
         },
         5 + 378 + 3},
        // 20 bytes without 4 equal in a row on their own: one plain record.
        {"a short varied run", [](Bytes&, Bytes& e) { for (size_t i = 0; i < 20; ++i) e[2000 + i] = static_cast<uint8_t>(0xA0 + i % 3); }, 5 + 25 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes clean(4000);
        for (size_t i = 0; i < clean.size(); ++i) clean[i] = static_cast<uint8_t>(i * 37 + 11 + i / 7);
        Bytes edited = clean;
        c.make(clean, edited);
        const Bytes patch = CreateIPS(clean, edited);
        EXPECT_EQ(patch.size(), c.expected);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
    }
    // Larger files with edits of every kind: never above the cheapest plain patch.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes clean = Varied(6000, seed);
        Bytes edited = Edit(clean, seed * 31u, 6000);
        std::fill_n(edited.begin() + 1000 + seed * 100, 700, static_cast<uint8_t>(seed));
        edited[1300 + seed * 100] = 0x99;
        const Bytes patch = CreateIPS(clean, edited);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
        EXPECT_LE(patch.size(), ReferenceSize(clean, edited));
    }
}

// Groups of states that coast, and settling the past all states agree on, are shortcuts only: on heavy
// hacks, where clusters pass the record length limit and carry groups of every bottom value, the search
// finds the same records whether groups coast once many are open, always, or never, and whether it
// settles every few thousand steps, every few, or never. Settling keeps few steps.
TEST(IPS, CoastingAndSettlingChangeNothingFound) {
    struct Case {
        size_t cleanSize, editedSize;
        const THeavy& hack;
        uint32_t seeds;
    };
    const Case cases[] = {{200000, 200000, LargeHack, 2}, {180000, 230000, LargeHack, 2}, {240000, 170000, LargeHack, 2},
                          {3000, 3000, SmallHack, 150},  {2500, 3200, SmallHack, 100},  {3200, 2500, SmallHack, 100}};
    using When = TIPSClusterSearch::TCoastWhen;
    using Commit = TIPSClusterSearch::TCommitWhen;
    struct Way {
        When coast;
        Commit commit;
    };
    // The first is the reference: every group stepped, every step kept. All take the full search, which is
    // the one that coasts.
    const Way ways[] = {{When::Never, Commit::Never},  {When::ManyGroups, Commit::Usually}, {When::Always, Commit::Never},
                        {When::Never, Commit::Often}, {When::Always, Commit::Often},       {When::ManyGroups, Commit::Often}};
    constexpr size_t n = std::size(ways);
    auto same = [](const TIPSFound& a, const TIPSFound& b) { return a.Offset == b.Offset && a.Length == b.Length && a.RLE == b.RLE && a.Value == b.Value; };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
            SCOPED_TRACE("size " + std::to_string(c.cleanSize) + " seed " + std::to_string(seed));
            const Bytes clean = Varied(c.cleanSize, seed);
            const Bytes edited = HeavyEdit(clean, seed * 104729u, c.editedSize, c.hack);
            std::vector<TIPSFound> found[n][2];
            size_t kept[n];
            for (size_t w = 0; w < n; ++w) {
                TIPSClusterSearch search(clean, edited, ways[w].coast, ways[w].commit, TIPSClusterSearch::TLeanWhen::Never);
                search.Solve(0, edited.size(), found[w][0], found[w][1]);
                kept[w] = search.MostStepsKept();
            }
            for (size_t w = 1; w < n; ++w) {
                SCOPED_TRACE("way " + std::to_string(w));
                for (size_t layer = 0; layer < 2; ++layer) {
                    ASSERT_EQ(found[w][layer].size(), found[0][layer].size());
                    EXPECT_TRUE(std::equal(found[w][layer].begin(), found[w][layer].end(), found[0][layer].begin(), same));
                }
                // A large cluster takes tens of thousands of steps; settling keeps a few thousand of them.
                if (c.hack.fill == LargeHack.fill && ways[w].commit != Commit::Never) {
                    EXPECT_LT(kept[w], kept[0] / 4);
                }
            }
        }
}

// The lean search, which clusters with few bottoms open get first, may pick other records of equal cost than
// the full search, but never costlier ones, and what it finds makes the edited file.
TEST(IPS, TheLeanSearchFindsPatchesAsCheapAsTheFullOne) {
    struct Case {
        size_t cleanSize, editedSize;
        const THeavy* hack;  // none: light edits
        uint32_t seeds;
    };
    const Case cases[] = {{200000, 200000, &LargeHack, 2}, {180000, 230000, &LargeHack, 1}, {3000, 3000, &SmallHack, 150},
                          {2500, 3200, &SmallHack, 100},  {3200, 2500, &SmallHack, 100},   {6000, 6000, nullptr, 100}};
    auto cost = [](const std::vector<TIPSFound>& bottom, const std::vector<TIPSFound>& top) {
        size_t c = 8 * bottom.size();
        for (const TIPSFound& r : top) c += r.RLE ? 8 : 5 + r.Length;
        return c;
    };
    // found[0]: the full search's bottom and top layers, found[1]: the lean one's. Returns how many clusters
    // the lean search solved.
    auto solveBothWays = [](const Bytes& clean, const Bytes& edited, std::vector<TIPSFound> (&found)[2][2]) {
        size_t leanSolved = 0;
        for (const auto lean : {TIPSClusterSearch::TLeanWhen::Never, TIPSClusterSearch::TLeanWhen::FewGroups}) {
            TIPSClusterSearch search(clean, edited, TIPSClusterSearch::TCoastWhen::ManyGroups, TIPSClusterSearch::TCommitWhen::Usually, lean);
            auto& way = found[lean == TIPSClusterSearch::TLeanWhen::FewGroups];
            search.Solve(0, edited.size(), way[0], way[1]);
            leanSolved = search.LeanSolved();
        }
        return leanSolved;
    };
    size_t lean = 0, searches = 0;
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
            SCOPED_TRACE("size " + std::to_string(c.cleanSize) + " seed " + std::to_string(seed));
            const Bytes clean = Varied(c.cleanSize, seed);
            const Bytes edited = c.hack ? HeavyEdit(clean, seed * 7877u, c.editedSize, *c.hack) : Edit(clean, seed * 7877u, c.editedSize);
            std::vector<TIPSFound> found[2][2];
            lean += solveBothWays(clean, edited, found), ++searches;
            EXPECT_EQ(cost(found[1][0], found[1][1]), cost(found[0][0], found[0][1]));
            // The bottom layer, then the top, over the clean file.
            Bytes made = clean;
            made.resize(edited.size());
            for (int layer = 0; layer < 2; ++layer)
                for (const TIPSFound& r : found[1][layer]) {
                    ASSERT_LE(r.Offset + r.Length, made.size());
                    ASSERT_LE(r.Length, IPSMaxRecordLength);
                    for (size_t i = r.Offset; i < r.Offset + r.Length; ++i) made[i] = r.RLE ? r.Value : edited[i];
                }
            EXPECT_EQ(made, edited);
        }
    // Most of these are the lean search's; a few open too many bottoms for it.
    EXPECT_GT(lean, searches * 3 / 4);

    // Where the lean search gives way to the full one: too many bottoms open at once, and a long cluster
    // whose cheapest records, lengths aside, pass the length limit.
    struct Handover {
        const char* name;
        std::function<void(Bytes& clean, Bytes& edited)> make;
    };
    const Handover handovers[] = {
        {"runs of three of many values",
         [](Bytes& c, Bytes& e) {
             c = Varied(20000, 5);
             e = c;
             std::mt19937 rng(6);
             for (size_t i = 100; i < 19900; ++i) {
                 e[i] = i % 3 == 0 ? static_cast<uint8_t>(rng() % 48) : e[i - 1];
                 if (e[i] == c[i]) c[i] ^= 0x80;
             }
         }},
        {"a run longer than a record",
         [](Bytes& c, Bytes& e) {
             c = Varied(90000, 7);
             e = c;
             std::fill_n(e.begin() + 1000, 70000, 0x00);
             for (size_t i = 80000; i < 80600; ++i) e[i] = static_cast<uint8_t>(c[i] + 1);
         }},
    };
    for (const Handover& h : handovers) {
        SCOPED_TRACE(h.name);
        Bytes clean, edited;
        h.make(clean, edited);
        std::vector<TIPSFound> found[2][2];
        EXPECT_EQ(solveBothWays(clean, edited, found), 0u);
        EXPECT_EQ(cost(found[1][0], found[1][1]), cost(found[0][0], found[0][1]));
        EXPECT_EQ(found[1][0].size(), found[0][0].size());
    }
}

// A byte left as it was amid rewritten ones is crossed with them only where closing the plain record over
// it cannot pay. Here a run of $11 and a run of $22 lie either side of 120 rewritten bytes with one unchanged
// byte x in the middle; next to x, a bytes of $11 before and b of $22 after. One plain record across costs
// 8 + (5 + 120) + 8. Split at x, with the runs' RLE records reaching under the plain records to show
// through next to x, it costs 8 + (5 + 60 - a) + 8 + (5 + 59 - b): cheaper when a + b > 4.
TEST(IPS, AnUnchangedByteAmidRewrittenOnesSplitsThePlainRecordOnlyWhenThatPays) {
    struct Case {
        size_t before, after;
        bool runs;
    };
    const Case cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, true}, {3, 1, true}, {1, 3, true},
                          {3, 2, true}, {2, 3, true}, {3, 3, true}, {0, 0, false}, {3, 3, false}};
    const size_t x = 1100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " before, " + std::to_string(c.after) + " after" + (c.runs ? "" : ", no runs"));
        Bytes clean(4000);
        for (size_t i = 0; i < clean.size(); ++i) clean[i] = static_cast<uint8_t>(i * 37 + 11 + i / 7);
        Bytes edited = clean;
        for (size_t i = 1040; i < 1160; ++i)
            if (i != x) edited[i] = static_cast<uint8_t>((i * 13 + 5) ^ (static_cast<uint8_t>(i * 13 + 5) == clean[i] ? 0x80 : 0));
        std::fill_n(edited.begin() + x - c.before, c.before, 0x11);
        std::fill_n(edited.begin() + x + 1, c.after, 0x22);
        size_t expected = 5 + 120;
        if (c.runs) {
            std::fill_n(edited.begin() + 1000, 40, 0x11);
            std::fill_n(edited.begin() + 1160, 40, 0x22);
            expected = std::min<size_t>(8 + expected + 8, 8 + (5 + 60 - c.before) + 8 + (5 + 59 - c.after));
        }
        ASSERT_EQ(edited[x], clean[x]);
        const Bytes patch = CreateIPS(clean, edited);
        EXPECT_EQ(patch.size(), 5 + expected + 3);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
    }
}

TEST(IPS, NoRecordStartsAtTheEOFOffset) {
    struct Case {
        const char* name;
        uint32_t from, count;
        bool run;
        bool equalBefore;  // the unchanged byte before the change already holds the run's value
        size_t expected;
    };
    const Case cases[] = {
        {"one byte at the offset: start one earlier", IPSEOFOffset, 1, false, false, 5 + 7 + 3},
        {"a run from the offset, unchanged equal byte before", IPSEOFOffset, 30, true, true, 5 + 8 + 3},
        // The run's RLE record starts one byte early, and the byte before it goes on top.
        {"a run from the offset, other byte before", IPSEOFOffset, 30, true, false, 5 + 14 + 3},
        {"varied bytes from the offset", IPSEOFOffset, 20, false, false, 5 + 26 + 3},
        {"a change across the offset", IPSEOFOffset - 3, 7, false, false, 5 + 12 + 3},
    };
    Bytes base(IPSEOFOffset + 100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes clean = base, edited = base;
        clean[IPSEOFOffset - 1] = c.equalBefore ? 0x77 : 0x01;
        edited[IPSEOFOffset - 1] = clean[IPSEOFOffset - 1];
        for (uint32_t i = 0; i < c.count; ++i) edited[c.from + i] = c.run ? 0x77 : static_cast<uint8_t>(0x80 + i);
        const Bytes patch = CreateIPS(clean, edited);
        EXPECT_EQ(patch.size(), c.expected);
        for (const TIPSRecord& r : ParseIPS(patch).Records) EXPECT_NE(r.Offset, IPSEOFOffset);
        EXPECT_EQ(ApplyIPS(patch, clean), edited);
    }
}

TEST(IPS, FilesOver16MiBAreRefused) {
    const Bytes big(IPSMaxFileSize + 1, 0), fits(IPSMaxFileSize, 0);
    EXPECT_THROW(CreateIPS(big, fits), EditorError);
    EXPECT_THROW(CreateIPS(fits, big), EditorError);
    // 16 MiB exactly: the last offset, $FFFFFF, still fits in 24 bits.
    Bytes edited = fits;
    edited.back() = 1;
    const Bytes patch = CreateIPS(fits, edited);
    EXPECT_EQ(patch.size(), 5u + 6 + 3);
    EXPECT_EQ(ParseIPS(patch).Records.at(0).Offset, 0xFFFFFFu);
}

TEST(IPS, ApplyReadsPlainRLEAndTruncationRecords) {
    struct Case {
        const char* name;
        Bytes patch, input, expected;
    };
    const Case cases[] = {
        {"plain", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 2, 0xAA, 0xBB, 'E', 'O', 'F'}, {1, 2, 3, 4}, {1, 0xAA, 0xBB, 4}},
        {"RLE", {'P', 'A', 'T', 'C', 'H', 0, 0, 2, 0, 0, 0, 3, 0x5A, 'E', 'O', 'F'}, {1, 2, 3, 4, 5, 6}, {1, 2, 0x5A, 0x5A, 0x5A, 6}},
        {"later records overwrite earlier ones",
         {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 0, 0, 5, 0x11, 0, 0, 2, 0, 1, 0x22, 'E', 'O', 'F'},
         {0, 0, 0, 0, 0},
         {0x11, 0x11, 0x22, 0x11, 0x11}},
        {"records past the end grow the file, the gap zero-filled", {'P', 'A', 'T', 'C', 'H', 0, 0, 6, 0, 1, 9, 'E', 'O', 'F'}, {1, 2}, {1, 2, 0, 0, 0, 0, 9}},
        {"truncation", {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 7, 'E', 'O', 'F', 0, 0, 3}, {1, 2, 3, 4, 5}, {7, 2, 3}},
        {"empty patch", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyIPS(c.patch, c.input), c.expected);
    }
}

// A truncation size is for the file the patch was made from: past the end of the result it would pad it
// with zeros that no record gave, so the patch is refused there; up to the end it cuts.
TEST(IPS, ATruncationPastTheResultIsRefusedAndWritesNothing) {
    const Bytes input = {1, 2, 3, 4, 5};
    auto truncating = [](std::initializer_list<uint8_t> records, uint32_t size) {
        Bytes p = {'P', 'A', 'T', 'C', 'H'};
        p.insert(p.end(), records);
        p.insert(p.end(), {'E', 'O', 'F', static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
        return p;
    };
    EXPECT_EQ(ApplyIPS(truncating({}, 5), input), input);
    EXPECT_EQ(ApplyIPS(truncating({}, 2), input), (Bytes{1, 2}));
    // Records that grow the file first: the size is measured against the grown result.
    EXPECT_EQ(ApplyIPS(truncating({0, 0, 6, 0, 1, 9}, 7), input), (Bytes{1, 2, 3, 4, 5, 0, 9}));
    TTempDir dir;
    const std::string in = dir.Write("in.bin", input), out = dir.File("out.bin");
    for (const Bytes& patch : {truncating({}, 6), truncating({0, 0, 6, 0, 1, 9}, 8)}) {
        const size_t result = patch.size() > 14 ? 7 : 5;
        const std::string name = dir.Write("cut.ips", patch);
        for (const auto& apply : std::vector<std::function<void()>>{[&] { ApplyIPSFile(name, in, out); }, [&] { ApplyPatchFile(name, in, out); }}) {
            try {
                apply();
                ADD_FAILURE() << "applied";
            } catch (const EditorError& e) {
                EXPECT_EQ(std::string(e.what()), "The patch \"" + name + "\" cuts the result to " + std::to_string(result + 1) + " bytes, but it has only " +
                                                     std::to_string(result) + ": the patch is not for this file.");
            }
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(IPS, MalformedPatchesAreRefusedAndWriteNothing) {
    struct Case {
        const char* name;
        Bytes patch;
        const char* reason;
    };
    const Case cases[] = {
        {"empty file", {}, "does not begin with \"PATCH\""},
        {"bad header", {'P', 'A', 'T', 'C', 'X', 'E', 'O', 'F'}, "does not begin with \"PATCH\""},
        {"missing EOF", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 1, 7}, "without the \"EOF\" marker"},
        {"record header cut off", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0}, "is cut off"},
        {"record data past the end", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 7, 'E', 'O', 'F'}, "reaches past the end"},
        {"RLE record past the end", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 4}, "reaches past the end"},
        {"RLE record of no bytes", {'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 0, 7, 'E', 'O', 'F'}, "the RLE record at patch byte 5 repeats its byte 0 times"},
        {"junk after EOF", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 1, 2}, "2 unexpected bytes"},
        {"four bytes after EOF", {'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F', 0, 0, 1, 2}, "4 unexpected bytes"},
    };
    TTempDir dir;
    const Bytes input = {1, 2, 3, 4, 5};
    const std::string in = dir.Write("in.bin", input);
    const std::string existing = dir.Write("existing.bin", Bytes{9, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ApplyIPS(c.patch, input);
            ADD_FAILURE() << "accepted";
        } catch (const EditorError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        const std::string patch = dir.Write("bad.ips", c.patch);
        const std::string fresh = dir.File("fresh.bin");
        try {
            ApplyIPSFile(patch, in, fresh);
            ADD_FAILURE() << "accepted";
        } catch (const EditorError& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + patch + "\" is not a valid IPS patch"), std::string::npos) << e.what();
        }
        EXPECT_THROW(ApplyIPSFile(patch, in, existing), EditorError);
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(ReadFileBytes(existing), (Bytes{9, 9}));
    }
    // Nothing but the files we wrote: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST(IPS, FilesAreWrittenWholeOrNotAtAll) {
    TTempDir dir;
    const Bytes clean = Varied(4000, 5), edited = Edit(clean, 99, 4100);
    const std::string c = dir.Write("clean.nes", clean), e = dir.Write("edited.nes", edited);
    CreateIPSFile(c, e, dir.File("hack.ips"));
    ApplyIPSFile(dir.File("hack.ips"), c, dir.File("out.nes"));
    EXPECT_EQ(ReadFileBytes(dir.File("out.nes")), edited);
    EXPECT_EQ(ReadFileBytes(dir.File("hack.ips")), CreateIPS(clean, edited));
    // Applying in place replaces the input.
    ApplyIPSFile(dir.File("hack.ips"), c, c);
    EXPECT_EQ(ReadFileBytes(c), edited);

    // A folder that does not exist, a path under a file, a name that is a folder, and a read-only folder
    // (for root too: see AsUnprivilegedUser): an error, and nothing written.
    EXPECT_THROW(CreateIPSFile(e, e, dir.File("missing/hack.ips")), EditorError);
    EXPECT_THROW(CreateIPSFile(e, e, dir.File("edited.nes/hack.ips")), EditorError);
    EXPECT_EQ(ReadFileBytes(e), edited);
    fs::create_directories(dir.File("taken.ips"));
    EXPECT_THROW(CreateIPSFile(c, e, dir.File("taken.ips")), EditorError);
    EXPECT_TRUE(fs::is_directory(dir.File("taken.ips")));
    EXPECT_TRUE(fs::is_empty(dir.File("taken.ips")));
    fs::create_directories(dir.File("locked"));
    ::chmod(dir.File("locked").c_str(), 0555);
    const int found = AsUnprivilegedUser([&] {
        try {
            CreateIPSFile(e, e, dir.File("locked/hack.ips"));
        } catch (const EditorError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(found, 0) << "the patch was written into a read-only folder";
    EXPECT_TRUE(fs::is_empty(dir.File("locked")));
    ::chmod(dir.File("locked").c_str(), 0755);
    EXPECT_THROW(CreateIPSFile(dir.File("nothing.nes"), e, dir.File("x.ips")), EditorError);
    EXPECT_FALSE(fs::exists(dir.File("x.ips")));
}

// ---------------------------------------------------------------- the command line


TEST(IPS, CommandLineCreatesAndAppliesOnTheDemo) {
    const std::string demo = std::string(QB_BIN_DIR) + "/demo.nes";
    ASSERT_TRUE(fs::exists(demo));
    TTempDir dir;
    const Bytes clean = ReadFileBytes(demo);
    Bytes edited = Edit(clean, 2024, clean.size());
    std::fill_n(edited.begin() + 0x9000, 0x300, 0xFF);
    const std::string e = dir.Write("edited.nes", edited);

    TCliResult r = RunCli({"ips", "create", demo, e, dir.File("hack.ips")});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFileBytes(dir.File("hack.ips")), CreateIPS(clean, edited));
    r = RunCli({"ips", "apply", dir.File("hack.ips"), demo, dir.File("out.nes")});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(dir.File("out.nes")), edited);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string outStart;
    };
    const std::string junk = dir.Write("junk.ips", std::string("PATCHEOFxx"));
    const Case cases[] = {
        {{"ips", "apply", junk, demo, dir.File("never.nes")}, 2,
         "error: \"" + junk + "\" is not a valid IPS patch: 2 unexpected bytes follow the \"EOF\" marker.\n"},
        {{"ips", "create", dir.File("none.nes"), e, dir.File("never.ips")}, 2, "error: Cannot open file \"" + dir.File("none.nes") + "\"."},
        {{"ips", "create", demo, e}, 1, "error: missing OUT.ips\n"},
        {{"ips", "merge", demo, e, dir.File("never.ips")}, 1, "error: unknown ips action 'merge'"},
    };
    for (const Case& c : cases) {
        r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    }
    EXPECT_FALSE(fs::exists(dir.File("never.nes")));
    EXPECT_FALSE(fs::exists(dir.File("never.ips")));
}
