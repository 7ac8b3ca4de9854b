// The patch module: both formats round trip on the edits hacks make, BPS refuses every kind of wrong or
// damaged patch before anything is written, one golden BPS patch, the file functions and the command line.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "fuzz/patch_harness.h"
#include "rom/Errors.h"
#include "support/fixtures.h"
#include "patches/bps.h"
#include "patches/ips.h"
#include "patches/patch.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A ROM-like file: stretches of varied bytes, tables with repeats and free space of $FF.
Bytes RomLike(size_t size, uint32_t seed) {
    // Builds the file in stretches of 8 to 307 bytes. A stretch picks one of six kinds: kind 0 is
    // $FF free space, kind 1 is a table that repeats one value v on three draws in four, and kinds
    // 2 to 5 are noise. The last stretch is cut off at size, so size 0 gives an empty file. The
    // same seed always gives the same bytes.
    std::mt19937 rng(seed);
    Bytes b(size);
    for (size_t i = 0; i < size;) {
        const unsigned kind = rng() % 6;
        const size_t run = 8 + rng() % 300;
        const uint8_t v = static_cast<uint8_t>(rng());
        // In kind 1, rng() % 4 is non-zero three times in four, so most bytes are v. Every other
        // byte is a fresh random value, so the table still has a few breaks.
        for (size_t k = 0; k < run && i < size; ++k, ++i) b[i] = kind == 0 ? 0xFF : kind == 1 ? (rng() % 4 ? v : static_cast<uint8_t>(rng())) : static_cast<uint8_t>(rng());
    }
    return b;
}

// The edits of the round-trip table, each on a copy of clean.
using TEdit = std::function<Bytes(const Bytes& clean, std::mt19937& rng)>;

// Returns a position in [0, size), or 0 when size is 0, so edits on an empty file still get a
// usable index. Callers pass size + 1 when the end itself is a valid place, as with an insertion
// point.
size_t Pick(std::mt19937& rng, size_t size) { return size == 0 ? 0 : rng() % size; }

struct TEditCase {
    const char* name;
    TEdit edit;
};

// Ten edits. Each starts from the same clean bytes and draws only from the rng it is given, so a
// test that seeds rng the same way gets the same edited file.
const TEditCase EditCases[] = {
    {"identical", [](const Bytes& c, std::mt19937&) { return c; }},
    {"scattered bytes",
     [](const Bytes& c, std::mt19937& rng) {
         Bytes e = c;
         // Makes 40 random writes. A spot may be hit twice or get its old value back, so fewer
         // than 40 bytes may differ. An empty file is left as it is.
         for (int k = 0; k < 40 && !e.empty(); ++k) e[Pick(rng, e.size())] = static_cast<uint8_t>(rng());
         return e;
     }},
    {"moved block",
     [](const Bytes& c, std::mt19937& rng) {
         Bytes e = c;
         // The block is at most a quarter of the file and 1 to 700 bytes long; for a 100-byte file
         // it is at most 25. For an empty file len is 0, so Pick gets 1 and both ends are 0.
         const size_t len = std::min<size_t>(c.size() / 4, 1 + rng() % 700);
         const size_t from = Pick(rng, c.size() - len + 1), to = Pick(rng, c.size() - len + 1);
         // Reads from c, not e, so a block whose old and new places overlap still moves whole.
         std::copy_n(c.begin() + static_cast<std::ptrdiff_t>(from), len, e.begin() + static_cast<std::ptrdiff_t>(to));
         // Clears the old place to $FF only when the two ranges do not overlap. For example, from
         // 10, to 20 and len 5 gives 15 <= 20, so the old place is cleared; otherwise the fill
         // would wipe part of the moved block.
         if (from + len <= to || to + len <= from) std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(from), len, 0xFF);
         return e;
     }},
    {"inserted run",
     [](const Bytes& c, std::mt19937& rng) {
         Bytes e = c;
         Bytes ins(1 + rng() % 300);
         // About one byte in three of the inserted run is 0. The rest are random.
         for (uint8_t& b : ins) b = static_cast<uint8_t>(rng() % 3 ? rng() : 0);
         // Pick over size + 1 lets the run go anywhere, including after the last byte.
         e.insert(e.begin() + static_cast<std::ptrdiff_t>(Pick(rng, e.size() + 1)), ins.begin(), ins.end());
         return e;
     }},
    {"removed run",
     [](const Bytes& c, std::mt19937& rng) {
         Bytes e = c;
         // at may equal the size; len is then 0 and nothing is removed. Otherwise len is cut to
         // what remains after at.
         const size_t at = Pick(rng, e.size() + 1), len = std::min<size_t>(e.size() - at, 1 + rng() % 300);
         e.erase(e.begin() + static_cast<std::ptrdiff_t>(at), e.begin() + static_cast<std::ptrdiff_t>(at + len));
         return e;
     }},
    {"growth",
     [](const Bytes& c, std::mt19937& rng) {
         Bytes e = c;
         // Appends a copy of up to 499 leading bytes, then 1 to 2000 bytes of $FF, then 20 random
         // bytes. The result is therefore always at least 21 bytes longer than clean.
         const size_t copy = std::min<size_t>(c.size(), rng() % 500);
         e.insert(e.end(), c.begin(), c.begin() + static_cast<std::ptrdiff_t>(copy));
         e.insert(e.end(), 1 + rng() % 2000, 0xFF);
         for (int k = 0; k < 20; ++k) e.push_back(static_cast<uint8_t>(rng()));
         return e;
     }},
    {"truncation", [](const Bytes& c, std::mt19937& rng) { return Bytes(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(Pick(rng, c.size() + 1))); }},
    {"emptied", [](const Bytes&, std::mt19937&) { return Bytes(); }},
    {"filled runs",
     [](const Bytes& c, std::mt19937& rng) {
         // Six fills, each of 1 to 400 bytes and cut at the end. Half of them use $FF and the rest
         // one random value. An empty file is skipped.
         Bytes e = c;
         for (int k = 0; k < 6 && !e.empty(); ++k) {
             const size_t at = Pick(rng, e.size()), len = std::min<size_t>(e.size() - at, 1 + rng() % 400);
             std::fill_n(e.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<uint8_t>(rng() % 2 ? 0xFF : rng()));
         }
         return e;
     }},
    {"unrelated", [](const Bytes& c, std::mt19937& rng) { return RomLike(c.size() / 2 + rng() % 100, static_cast<uint32_t>(rng())); }},
};

// Writes a BPS patch from its parts, checksums computed unless given.
struct TBPSParts {
    // These sizes go into the header as given and need not match the source and target passed to
    // MakeBPS. That lets a case lie about them.
    uint64_t sourceSize = 0, targetSize = 0;
    Bytes metadata, actions;
    // An empty optional means MakeBPS computes that checksum; a set one is written as it stands.
    std::optional<uint32_t> sourceCrc, targetCrc, ownCrc;
    std::optional<size_t> cutAfterActions;  // drops everything after this many action bytes (no footer fix)
};

// Writes v least significant byte first: 0x12345678 becomes 78 56 34 12.
void PutLe32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Encodes an action word as (len - 1) << 2 with the kind in the low two bits. The kinds follow the
// golden patch: 0 SourceRead, 1 TargetRead, 2 SourceCopy, 3 TargetCopy. For example, SourceRead 20
// gives 19 << 2 = 76, written as the single byte 0xCC. len must be at least 1.
Bytes Action(int kind, uint64_t len) {
    Bytes b;
    PutBPSNumber(b, ((len - 1) << 2) | static_cast<uint64_t>(kind));
    return b;
}

// Encodes a relative copy offset with the sign in the low bit and the size above it. For example,
// +40 gives 80, written as 0xD0, and -24 gives 24 << 1 | 1 = 49.
Bytes Offset(int64_t d) {
    Bytes b;
    PutBPSNumber(b, d < 0 ? (static_cast<uint64_t>(-d) << 1) | 1 : static_cast<uint64_t>(d) << 1);
    return b;
}

// Joins the parts in the order given.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Lays out the patch as "BPS1", the source size, target size and metadata length as numbers, the
// metadata, the actions, then three little-endian CRC32s. The last CRC covers every byte before
// it, including the first two CRCs, so it is computed only after they are written. source and
// target are read only for the default checksums.
Bytes MakeBPS(const TBPSParts& p, const Bytes& source, const Bytes& target) {
    Bytes out = {'B', 'P', 'S', '1'};
    PutBPSNumber(out, p.sourceSize);
    PutBPSNumber(out, p.targetSize);
    PutBPSNumber(out, p.metadata.size());
    out.insert(out.end(), p.metadata.begin(), p.metadata.end());
    out.insert(out.end(), p.actions.begin(), p.actions.end());
    PutLe32(out, p.sourceCrc.value_or(CRC32(source)));
    PutLe32(out, p.targetCrc.value_or(CRC32(target)));
    PutLe32(out, p.ownCrc.value_or(static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size())))));
    return out;
}

// Runs f and returns the text of the EditorError it throws, or "(accepted)" if it throws nothing.
// Any other exception passes through.
std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const EditorError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

// Five sizes, ten edits, six seeds and two formats make 600 patches. Each must be recognised as
// its own format and must rebuild the edited file exactly from clean.
TEST(Patch, BothFormatsRoundTripOnTheEditsHacksMake) {
    for (const size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{3000}, size_t{20000}}) {
        for (const TEditCase& c : EditCases) {
            for (uint32_t seed = 1; seed <= 6; ++seed) {
                // Mixing size into the seed gives each file size its own edits for the same seed.
                std::mt19937 rng(seed * 7919u + static_cast<uint32_t>(size));
                const Bytes clean = RomLike(size, seed);
                const Bytes edited = c.edit(clean, rng);
                // Names the edit, size and seed in every failure, since the loops alone would not
                // show which one failed.
                SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(size) + ", seed " + std::to_string(seed));
                for (TPatchFormat f : {TPatchFormat::IPS, TPatchFormat::BPS}) {
                    const Bytes patch = CreatePatch(f, clean, edited);
                    // The format is read back from the patch bytes alone, not from the requested
                    // format.
                    EXPECT_EQ(PatchFormatOf(patch), f);
                    EXPECT_EQ(ApplyPatch(patch, clean), edited) << PatchFormatName(f);
                }
            }
        }
    }
}

// Sets upper limits on BPS patch size for edits that a patch rewriting the changed bytes in place
// would have to store in full. Each patch must still rebuild the edit exactly.
TEST(Patch, BPSFindsMovedAndRepeatedDataWhereALinearPatchCannot) {
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> edit;
        // The largest patch size in bytes that the case allows.
        size_t atMost;
    };
    const Case cases[] = {
        // A 4 KiB block moved and its old place cleared: two copies and a run, whatever the data.
        {"moved 4 KiB",
         [](const Bytes& c) {
             Bytes e = c;
             // The block from 0x2000 lands at 0x9000, clear of its old place, and the old place is
             // then filled with $FF.
             std::copy_n(c.begin() + 0x2000, 0x1000, e.begin() + 0x9000);
             std::fill_n(e.begin() + 0x2000, 0x1000, 0xFF);
             return e;
         },
         60},
        {"1000 bytes inserted by copying",
         [](const Bytes& c) {
             Bytes e = c;
             // The target is 1000 bytes longer, and everything after 0x5000 shifts by 1000, so a
             // match must follow the shift.
             e.insert(e.begin() + 0x5000, c.begin() + 0x100, c.begin() + 0x100 + 1000);
             return e;
         },
         50},
        {"64 KiB of $FF appended", [](Bytes c) { return c.insert(c.end(), 0x10000, 0xFF), c; }, 40},
        {"a byte in each of 100 places",
         [](const Bytes& c) {
             Bytes e = c;
             // Changes bytes at 100, 497 and so on up to 39403, all inside the 64 KiB file. XOR
             // with 0x5A always changes a byte. The limit below works out to 426 bytes.
             for (size_t i = 0; i < 100; ++i) e[100 + i * 397] ^= 0x5A;
             return e;
         },
         // Header 11, SourceRead and TargetRead of one byte (4 bytes a change), the last SourceRead, checksums.
         11 + 2 + 4 * 100 + 1 + 12},
    };
    // One 64 KiB clean file, seed 99, shared by every case.
    const Bytes clean = RomLike(0x10000, 99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes edited = c.edit(clean);
        const Bytes patch = CreateBPS(clean, edited);
        EXPECT_LE(patch.size(), c.atMost);
        EXPECT_EQ(ApplyBPS(patch, clean), edited);
    }
}

// Files several times the writer's search window (64 KiB): an action that runs across windows is still one
// action, so these patches are exactly what one search over the whole file gives.
TEST(Patch, BPSActionsRunAcrossTheSearchWindows) {
    // 300 KiB, or 307200 bytes, of random data, so any long match found comes from the edit and
    // not from chance.
    constexpr size_t Size = 300 * 1024;
    // The 1000 bytes past Size are never in the source, so the shifted case has new bytes that no
    // copy can supply.
    Bytes random(Size + 1000);
    std::mt19937 rng(4);
    for (uint8_t& b : random) b = static_cast<uint8_t>(rng());
    const Bytes source(random.begin(), random.begin() + Size);
    struct Case {
        const char* name;
        Bytes target, actions;
    };
    // A second random file of the same size; nothing in it matches the source, so the only choice
    // is one TargetRead.
    Bytes unrelated(Size);
    for (uint8_t& b : unrelated) b = static_cast<uint8_t>(rng());
    // Shifted: 1000 new bytes in front, then the source up to 1000 bytes before its end.
    Bytes shifted(random.begin() + Size, random.end());
    shifted.insert(shifted.end(), source.begin(), source.end() - 1000);
    Bytes padded = source;  // 200 KiB of $FF appended: one stored byte, then a copy of what was just written
    padded.insert(padded.end(), 200 * 1024, 0xFF);
    // Each expected action list is the single best encoding. In shifted, SourceCopy at offset 0
    // starts at source byte 0. In padded, TargetCopy at +Size points at the $FF just written, and
    // copying with overlap repeats it 204799 times.
    const Case cases[] = {
        {"identical", source, Action(0, Size)},
        {"unrelated", unrelated, Cat({Action(1, Size), unrelated})},
        {"shifted", shifted, Cat({Action(1, 1000), Bytes(shifted.begin(), shifted.begin() + 1000), Action(2, Size - 1000), Offset(0)})},
        {"padded", padded, Cat({Action(0, Size), Action(1, 1), {0xFF}, Action(3, 200 * 1024 - 1), Offset(static_cast<int64_t>(Size))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBPSParts parts;
        parts.sourceSize = source.size();
        parts.targetSize = c.target.size();
        parts.actions = c.actions;
        const Bytes patch = CreateBPS(source, c.target);
        // The patch must equal the hand-built one byte for byte. A writer that split an action at
        // a window edge would give different bytes here.
        EXPECT_EQ(patch, MakeBPS(parts, source, c.target));
        EXPECT_EQ(ApplyBPS(patch, source), c.target);
    }
}

// Every kind of edit on a ROM-like file of several search windows.
TEST(Patch, BPSRoundTripsOnFilesOfManyWindows) {
    // 400 KiB, so every edit crosses window edges.
    const Bytes clean = RomLike(400 * 1024, 21);
    for (const TEditCase& c : EditCases) {
        // A fresh rng(5) per edit keeps each case the same however many cases run before it.
        std::mt19937 rng(5);
        const Bytes edited = c.edit(clean, rng);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyBPS(CreateBPS(clean, edited), clean), edited);
    }
}

// A change of encoder shows here as a visible decision.
TEST(Patch, GoldenBPSPatch) {
    // i * 7 + 3 gives 64 different bytes because 7 is odd, so the only repeats the encoder can
    // find are the ones the target builds on purpose.
    Bytes source(64);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7 + 3);
    // The target is 20 + 2 + 16 + 12 + 8 = 58 bytes. The header numbers encode as 64 to 0xC0, 58
    // to 0xBA and 0 to 0x80.
    Bytes target(source.begin(), source.begin() + 20);                          // SourceRead
    target.insert(target.end(), {0xAA, 0xBB});                                   // TargetRead
    target.insert(target.end(), source.begin() + 40, source.begin() + 56);       // SourceCopy
    target.insert(target.end(), 12, 0xEE);                                       // TargetRead, TargetCopy
    target.insert(target.end(), source.begin() + 56, source.end());              // SourceCopy going on
    const Bytes golden = {
        'B',  'P',  'S',  '1',  0xC0, 0xBA, 0x80,  // header: 64 and 58 bytes, no metadata
        0xCC,                                      // SourceRead 20
        0x85, 0xAA, 0xBB,                          // TargetRead 2
        0xBE, 0xD0,                                // SourceCopy 16 from +40
        0x81, 0xEE,                                // TargetRead 1
        0xAB, 0xCC,                                // TargetCopy 11 from +38: the $EE just written, over and over
        0x9E, 0x80,                                // SourceCopy 8 going on where the last one ended
    };
    // The three checksums are appended here, with the patch CRC taken over every byte before it,
    // as MakeBPS does.
    Bytes expected = golden;
    PutLe32(expected, CRC32(source));
    PutLe32(expected, CRC32(target));
    PutLe32(expected, static_cast<uint32_t>(crc32(0, expected.data(), static_cast<uInt>(expected.size()))));
    const Bytes patch = CreateBPS(source, target);
    EXPECT_EQ(patch, expected);
    EXPECT_EQ(ApplyBPS(patch, source), target);
    // The header reader must report the same sizes and checksums the writer used.
    const TBPSHeader h = ReadBPSHeader(patch);
    EXPECT_EQ(h.SourceSize, 64u);
    EXPECT_EQ(h.TargetSize, 58u);
    EXPECT_EQ(h.SourceCRC, CRC32(source));
    EXPECT_EQ(h.TargetCRC, CRC32(target));
}

TEST(Patch, BPSAppliesEveryActionAndReadsMetadata) {
    Bytes source(32);
    // Source bytes equal their own indices, 0 to 31, so the values in the target show where each
    // byte came from.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
    // SourceRead 8, TargetRead "AB", TargetCopy 6 from 8 (overlapping: ABABAB), SourceCopy 8 from 20,
    // then SourceCopy 2 from 4 (backwards) and TargetCopy 3 from 1 (backwards).
    Bytes target(source.begin(), source.begin() + 8);
    target.insert(target.end(), {'A', 'B', 'A', 'B', 'A', 'B', 'A', 'B'});
    target.insert(target.end(), source.begin() + 20, source.begin() + 28);
    target.insert(target.end(), {4, 5, 1, 2, 3});
    TBPSParts p;
    p.sourceSize = 32;
    p.targetSize = target.size();
    p.metadata = {'<', 'x', '/', '>'};
    // Worked pointers: TargetCopy +8 reads from 8 while writing at 10, giving ABABAB, and leaves
    // the target pointer at 14. SourceCopy +20 reads 20 to 27 and leaves the source pointer at 28.
    // Then -24 brings it back to 4, and 1 - 14 moves the target pointer from 14 to 1, copying 1,
    // 2, 3. The target totals 29 bytes.
    p.actions = Cat({Action(0, 8), Action(1, 2), {'A', 'B'}, Action(3, 6), Offset(8), Action(2, 8), Offset(20), Action(2, 2), Offset(-24),
                     Action(3, 3), Offset(1 - 14)});
    const Bytes patch = MakeBPS(p, source, target);
    EXPECT_EQ(ApplyBPS(patch, source), target);
    // ApplyPatch must find BPS from the bytes alone and give the same result.
    EXPECT_EQ(ApplyPatch(patch, source), target);
    // The metadata is returned as the text stored after the header numbers.
    EXPECT_EQ(ReadBPSHeader(patch).Metadata, "<x/>");
}

TEST(Patch, BPSRefusesWrongAndDamagedPatchesAndWritesNothing) {
    // Source bytes are 1 to 40, and the good patch is a single SourceRead of its first 10 bytes.
    // Each case below changes one thing in that patch.
    Bytes source(40);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
    const Bytes target(source.begin(), source.begin() + 10);
    auto base = [&] {
        TBPSParts p;
        p.sourceSize = source.size();
        p.targetSize = target.size();
        p.actions = Action(0, 10);
        return p;
    };
    // The source CRC32 as eight uppercase hex digits, as the error text shows it.
    const std::string sourceCrc = [&] {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", CRC32(source));
        return std::string(b);
    }();
    struct Case {
        const char* name;
        std::function<Bytes()> patch;
        std::string reason;
    };
    // reason only has to appear somewhere in the error text, so a short part of a message is
    // enough.
    const Case cases[] = {
        {"not a patch", [] { return Bytes{'B', 'P', 'S', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }, "begin"},
        {"too short", [] { return Bytes{'B', 'P', 'S', '1', 0x80, 0x80, 0x80}; }, "it is too short"},
        {"patch CRC32 wrong",
         [&] {
             TBPSParts p = base();
             p.ownCrc = 0x12345678;
             return MakeBPS(p, source, target);
         },
         "where it says 12345678; the file is damaged"},
        {"a byte of the patch changed",
         [&] {
             Bytes b = MakeBPS(base(), source, target);
             // Byte 7 is the first action byte, after "BPS1" and three one-byte header numbers.
             // Flipping its low bit makes the stored patch CRC wrong.
             b[7] ^= 1;
             return b;
         },
         "the file is damaged"},
        {"for a file of another size",
         [&] {
             TBPSParts p = base();
             p.sourceSize = 41;
             return MakeBPS(p, source, target);
         },
         "This patch is for a different file: expected CRC32 " + sourceCrc + ", size 41; this file has CRC32 " + sourceCrc + ", size 40."},
        {"for a file with another CRC32",
         [&] {
             TBPSParts p = base();
             p.sourceCrc = 0xDEADBEEF;
             return MakeBPS(p, source, target);
         },
         "This patch is for a different file: expected CRC32 DEADBEEF, size 40; this file has CRC32 " + sourceCrc + ", size 40."},
        {"target above 64 MiB, refused before reserving it",
         [&] {
             TBPSParts p = base();
             p.targetSize = uint64_t{1} << 40;
             return MakeBPS(p, source, target);
         },
         "it would make a file of 1099511627776 bytes, more than the 64 MiB we accept"},
        {"number cut off",
         [&] {
             TBPSParts p = base();
             // A byte without the 0x80 end bit is the last byte before the 12-byte footer, so the
             // number never ends within the actions.
             p.actions = {0x00};  // a number whose last byte never comes
             return MakeBPS(p, source, target);
         },
         "the action at patch byte 7 is cut off"},
        {"header number cut off",
         [&] {
             // Three header bytes with no end bit, then only the footer, so the source size at
             // byte 4 never ends.
             Bytes b = {'B', 'P', 'S', '1', 0x00, 0x00, 0x00};  // a source size that never ends
             PutLe32(b, CRC32(source));
             PutLe32(b, CRC32(target));
             PutLe32(b, static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))));
             return b;
         },
         "the source size at patch byte 4 is cut off"},
        {"number too large",
         [&] {
             TBPSParts p = base();
             // Ten bytes carrying 7 bits each and an eleventh that ends the number is more than a
             // 64-bit value can hold.
             p.actions = Bytes(10, 0x7F);
             p.actions.push_back(0x80);
             return MakeBPS(p, source, target);
         },
         "is too large"},
        {"metadata past the end",
         [&] {
             // The metadata length of 127 bytes is far more than the bytes left before the footer.
             Bytes b = {'B', 'P', 'S', '1', 0xA8, 0x8A, 0xFF};  // sizes 40, 10; metadata 127 bytes
             PutLe32(b, CRC32(source));
             PutLe32(b, CRC32(target));
             PutLe32(b, static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size()))));
             return b;
         },
         "its metadata reaches past the end"},
        {"writes past the target's end",
         [&] {
             TBPSParts p = base();
             // SourceRead 11 writes into a 10-byte target.
             p.actions = Action(0, 11);
             return MakeBPS(p, source, target);
         },
         "it writes past the end of the 10-byte result"},
        {"writes too little",
         [&] {
             TBPSParts p = base();
             // SourceRead 9 leaves the last of the 10 bytes unwritten.
             p.actions = Action(0, 9);
             return MakeBPS(p, source, target);
         },
         "it writes 9 of the 10 bytes"},
        {"SourceRead past the source's end",
         [&] {
             TBPSParts p = base();
             // A 50-byte target read straight from a 40-byte source.
             p.targetSize = 50;
             p.actions = Action(0, 50);
             return MakeBPS(p, source, Bytes(50));
         },
         "it reads past the end of the source"},
        {"TargetRead past the patch's end",
         [&] {
             TBPSParts p = base();
             // TargetRead 10 has only 3 bytes before the footer.
             p.actions = Cat({Action(1, 10), {1, 2, 3}});
             return MakeBPS(p, source, target);
         },
         "its stored bytes reach past the end of the patch"},
        {"SourceCopy before the start",
         [&] {
             TBPSParts p = base();
             // The source copy pointer starts at 0, so -1 points before the source.
             p.actions = Cat({Action(2, 10), Offset(-1)});
             return MakeBPS(p, source, target);
         },
         "it reads before the start or past the end of the source"},
        {"SourceCopy past the end",
         [&] {
             TBPSParts p = base();
             // 35 + 10 = 45 goes past the 40-byte source.
             p.actions = Cat({Action(2, 10), Offset(35)});
             return MakeBPS(p, source, target);
         },
         "it reads past the end of the source"},
        {"SourceCopy far past the end",
         [&] {
             TBPSParts p = base();
             // An offset of 2^50 must be refused without being added blindly to the pointer.
             p.actions = Cat({Action(2, 10), Offset(int64_t{1} << 50)});
             return MakeBPS(p, source, target);
         },
         "it reads before the start or past the end of the source"},
        {"TargetCopy of bytes not yet written",
         [&] {
             TBPSParts p = base();
             // After 2 bytes are written, +2 points exactly at the next byte to write, which does
             // not exist yet.
             p.actions = Cat({Action(0, 2), Action(3, 8), Offset(2)});
             return MakeBPS(p, source, target);
         },
         "it copies from target bytes not yet written"},
        {"TargetCopy before the start",
         [&] {
             TBPSParts p = base();
             // The target copy pointer starts at 0, so -1 points before the target.
             p.actions = Cat({Action(0, 2), Action(3, 8), Offset(-1)});
             return MakeBPS(p, source, target);
         },
         "it reads before the start or past the end of the target"},
        {"TargetCopy far past what is written",
         [&] {
             TBPSParts p = base();
             // Offset 5 points past the 2 bytes written so far.
             p.actions = Cat({Action(0, 2), Action(3, 8), Offset(5)});
             return MakeBPS(p, source, target);
         },
         "it reads before the start or past the end of the target"},
        {"TargetCopy at the very start",
         [&] {
             TBPSParts p = base();
             // Nothing is written yet, so a copy from the target has no bytes to read.
             p.actions = Cat({Action(3, 10), Offset(0)});
             return MakeBPS(p, source, target);
         },
         "it copies from target bytes not yet written"},
        {"target CRC32 does not match what was built",
         [&] {
             TBPSParts p = base();
             // The actions are valid, so this is caught only by checking the finished result
             // against the stored target CRC.
             p.targetCrc = 0x0BADF00D;
             return MakeBPS(p, source, target);
         },
         "where the patch expects 0BADF00D"},
    };
    // Two files sit ready: a source to patch and an output that already exists, which must keep
    // its two bytes.
    TTempDir dir;
    const std::string in = dir.Write("in.nes", source);
    const std::string existing = dir.Write("existing.nes", Bytes{9, 9});
    // Checks that the unchanged base patch applies, so each refusal below comes from the one
    // change that case makes.
    EXPECT_EQ(ApplyBPS(MakeBPS(base(), source, target), source), target);  // the base case is a good patch
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes patch = c.patch();
        const std::string why = Message([&] { ApplyBPS(patch, source); });
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        const std::string file = dir.Write("bad.bps", patch);
        // A bad patch must fail both into a new output path and over an existing file.
        EXPECT_THROW(ApplyPatchFile(file, in, dir.File("fresh.nes")), EditorError);
        EXPECT_THROW(ApplyPatchFile(file, in, existing), EditorError);
        // After a failure, no new output file may exist and the old one must be unchanged.
        EXPECT_FALSE(fs::exists(dir.File("fresh.nes")));
        EXPECT_EQ(ReadFileBytes(existing), (Bytes{9, 9}));
    }
    // Nothing but the files we wrote: no temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST(Patch, FormatsFromNamesAndFirstBytes) {
    struct NameCase {
        const char* name;
        std::optional<TPatchFormat> format;
    };
    // Only the last extension counts and its case does not matter. A dot in a folder name is not
    // an extension.
    const NameCase names[] = {{"hack.bps", TPatchFormat::BPS}, {"/a/b.c/HACK.BPS", TPatchFormat::BPS}, {"hack.ips", TPatchFormat::IPS},
                              {"x.Ips", TPatchFormat::IPS},   {"hack", std::nullopt},            {"hack.bps.zip", std::nullopt},
                              {".bps/file", std::nullopt}};
    for (const NameCase& c : names) EXPECT_EQ(PatchFormatForName(c.name), c.format) << c.name;
    // An IPS patch is known by its leading "PATCH".
    EXPECT_EQ(PatchFormatOf(Bytes{'P', 'A', 'T', 'C', 'H', 'E', 'O', 'F'}), TPatchFormat::IPS);
    EXPECT_EQ(PatchFormatOf(Bytes{'B', 'P', 'S', '1'}), TPatchFormat::BPS);
    // Leading bytes that match neither format give no format, and so do empty bytes.
    EXPECT_EQ(PatchFormatOf(Bytes{'U', 'P', 'S', '1', 0}), std::nullopt);
    EXPECT_EQ(PatchFormatOf(Bytes{}), std::nullopt);
    // The name given is quoted in the error so the user sees which file was refused.
    EXPECT_EQ(Message([] { ApplyPatch(Bytes{'U', 'P', 'S', '1'}, Bytes{}, "x.ups"); }),
              "\"x.ups\" is not a patch: it begins neither with \"PATCH\" (IPS) nor with \"BPS1\" (BPS).");
    // A source larger than BPSMaxFileSize is refused rather than searched.
    EXPECT_THROW(CreatePatch(TPatchFormat::BPS, Bytes(BPSMaxFileSize + 1), Bytes(1)), EditorError);
}

TEST(Patch, FilesAreWrittenWholeOrNotAtAll) {
    TTempDir dir;
    const Bytes clean = RomLike(5000, 3);
    Bytes edited = clean;
    // 300 bytes zeroed at 100 give one changed run that both formats can store.
    std::fill_n(edited.begin() + 100, 300, 0x00);
    const std::string c = dir.Write("clean.nes", clean), e = dir.Write("edited.nes", edited);
    for (TPatchFormat f : {TPatchFormat::IPS, TPatchFormat::BPS}) {
        const std::string patch = dir.File(std::string("hack") + PatchExtension(f));
        CreatePatchFile(f, c, e, patch);
        // The file written must be the same bytes as the patch built in memory.
        EXPECT_EQ(ReadFileBytes(patch), CreatePatch(f, clean, edited));
        ApplyPatchFile(patch, c, dir.File("out.nes"));
        EXPECT_EQ(ReadFileBytes(dir.File("out.nes")), edited);
        // A folder that does not exist makes creation fail with an EditorError.
        EXPECT_THROW(CreatePatchFile(f, c, e, dir.File("missing/hack.bps")), EditorError);
    }
    // A BPS patch applied to the edited file (its result) is refused; the output stays as it was.
    EXPECT_NE(Message([&] { ApplyPatchFile(dir.File("hack.bps"), e, dir.File("out.nes")); }).find("This patch is for a different file"),
              std::string::npos);
    // out.nes still holds the result of the last good apply.
    EXPECT_EQ(ReadFileBytes(dir.File("out.nes")), edited);
}

// Progress goes from 0 to 1 and never back, for either format and for files of one window or many; a
// progress function that says stop ends the creation, and the file functions then write nothing.
TEST(Patch, CreationReportsProgressAndCanBeCancelled) {
    // 3 MiB with one change every 4099 bytes gives 768 changes spread over many windows.
    const Bytes clean = RomLike(3 << 20, 8);
    Bytes edited = clean;
    for (size_t i = 0; i < edited.size(); i += 4099) edited[i] ^= 0x41;
    for (TPatchFormat f : {TPatchFormat::IPS, TPatchFormat::BPS}) {
        SCOPED_TRACE(PatchFormatName(f));
        std::vector<double> seen;
        // The callback gets the fraction done and returns true to go on.
        const Bytes patch = CreatePatch(f, clean, edited, [&](double done) {
            seen.push_back(done);
            return true;
        });
        // Reporting progress must not change the patch.
        EXPECT_EQ(patch, CreatePatch(f, clean, edited));
        // At least three reports, never going down, starting below one half and ending at exactly
        // 1.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0.0);
        EXPECT_LT(seen.front(), 0.5);
        EXPECT_EQ(seen.back(), 1.0);
        // Stopped at the third report: nothing more is reported, and PatchCancelled comes out.
        int calls = 0;
        // Calls 1 and 2 return true; call 3 returns false, so exactly three calls show that no
        // report follows the stop.
        EXPECT_THROW(CreatePatch(f, clean, edited, [&](double) { return ++calls < 3; }), PatchCancelled);
        EXPECT_EQ(calls, 3);
    }
    TTempDir dir;
    const std::string c = dir.Write("clean.nes", clean), e = dir.Write("edited.nes", edited);
    const std::string kept = dir.Write("kept.bps", Bytes{1, 2, 3});
    for (TPatchFormat f : {TPatchFormat::IPS, TPatchFormat::BPS}) {
        const std::string patch = dir.File(std::string("new") + PatchExtension(f));
        // The callback stops at the first report at or past 0.3. The new patch file must not
        // appear, and an existing patch file keeps its bytes.
        EXPECT_THROW(CreatePatchFile(f, c, e, patch, [](double done) { return done < 0.3; }), PatchCancelled);
        EXPECT_FALSE(fs::exists(patch));
        EXPECT_THROW(CreatePatchFile(f, c, e, kept, [](double done) { return done < 0.3; }), PatchCancelled);
        EXPECT_EQ(ReadFileBytes(kept), (Bytes{1, 2, 3}));
    }
    // Only clean.nes, edited.nes and kept.bps remain, so no temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

TEST(Patch, FuzzSeedsAndKeptCrashesRunCleanly) {
    int replayed = 0;
    for (const char* folder : {"seeds-patch", "regressions-patch"}) {
        // QB_SOURCE_DIR comes from the build. A folder that is missing is skipped, but at least
        // one input must be replayed overall.
        const fs::path dir = fs::path(QB_SOURCE_DIR) / "fuzz" / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const Bytes bytes = ReadFileBytes(entry.path().string());
            SCOPED_TRACE(entry.path().string());
            // Each stored input must run through the harness without an exception escaping.
            EXPECT_NO_THROW(RunPatchFuzzInput(bytes.data(), bytes.size()));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
    // Inputs split back into patch and source.
    const Bytes patch = {'B', 'P', 'S', '1', 7}, source = {1, 2, 3};
    const Bytes input = MakePatchFuzzInput(patch, source);
    Bytes p, s;
    // Splitting a fuzz input made from a patch and a source must give back both parts unchanged.
    SplitPatchFuzzInput(input.data(), input.size(), p, s);
    EXPECT_EQ(p, patch);
    EXPECT_EQ(s, source);
}

// ---------------------------------------------------------------- the command line

TEST(Patch, CommandLineCreatesAndAppliesBothFormatsOnTheDemo) {
    // demo.nes is in the build's binary folder. Without it the test stops here.
    const std::string demo = std::string(QB_BIN_DIR) + "/demo.nes";
    ASSERT_TRUE(fs::exists(demo));
    TTempDir dir;
    const Bytes clean = ReadFileBytes(demo);
    Bytes edited = clean;
    // A 4 KiB block copied to 0x2C010 and 200 single-byte changes 1201 bytes apart give both
    // copies and scattered changes.
    std::copy_n(clean.begin() + 0x4010, 0x1000, edited.begin() + 0x2C010);
    for (size_t i = 0; i < 200; ++i) edited[0x10 + i * 1201] ^= 0x33;
    const std::string e = dir.Write("edited.nes", edited);

    // HACK.BPS checks that the command line also reads the format from an uppercase extension.
    for (const char* name : {"hack.bps", "hack.ips", "HACK.BPS"}) {
        SCOPED_TRACE(name);
        TCliResult r = RunCli({"patch", "create", demo, e, dir.File(name)});
        ASSERT_EQ(r.status, 0) << r.out;
        // A successful create prints nothing.
        EXPECT_EQ(r.out, "");
        const Bytes patch = ReadFileBytes(dir.File(name));
        // The command line must write the same bytes as CreatePatch for the format the name
        // selects.
        EXPECT_EQ(patch, CreatePatch(*PatchFormatForName(name), clean, edited));
        r = RunCli({"patch", "apply", dir.File(name), demo, dir.File("out.nes")});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(ReadFileBytes(dir.File("out.nes")), edited);
    }
    // ips create and apply go on as before.
    TCliResult r = RunCli({"ips", "create", demo, e, dir.File("old.ips")});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(dir.File("old.ips")), ReadFileBytes(dir.File("hack.ips")));

    // Both CRC32s are formatted the way the error text shows them, so the expected message can be
    // built in full.
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", CRC32(clean));
    char editedCrc[16];
    std::snprintf(editedCrc, sizeof editedCrc, "%08X", CRC32(edited));
    const std::string junk = dir.Write("junk.bps", std::string("UPS1junk"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // the start of what it prints
    };
    // Usage errors, such as an unknown format, a missing argument or an unknown action, end with
    // status 1. Errors from the files or the patch end with status 2.
    const Case cases[] = {
        // The patch for the clean ROM applied to the edited one.
        {{"patch", "apply", dir.File("hack.bps"), e, dir.File("never.nes")}, 2,
         std::string("error: This patch is for a different file: expected CRC32 ") + crc + ", size " + std::to_string(clean.size()) +
             "; this file has CRC32 " + editedCrc + ", size " + std::to_string(edited.size()) + ".\n"},
        {{"patch", "apply", junk, demo, dir.File("never.nes")}, 2, "error: \"" + junk + "\" is not a patch"},
        {{"patch", "create", demo, e, dir.File("never.patch")}, 1, "error: cannot tell the patch format from '" + dir.File("never.patch") + "'"},
        {{"patch", "create", demo, e}, 1, "error: missing OUT.bps or OUT.ips\n"},
        {{"patch", "merge", demo, e, dir.File("never.bps")}, 1, "error: unknown patch action 'merge'"},
        {{"patch", "create", dir.File("none.nes"), e, dir.File("never.bps")}, 2, "error: Cannot open file \"" + dir.File("none.nes") + "\"."},
    };
    for (const Case& c : cases) {
        r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        // rfind with position 0 matches only at the start, so this checks that the output begins
        // with c.out.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    }
    // None of the failing commands may leave an output file behind.
    for (const char* never : {"never.nes", "never.patch", "never.bps"}) EXPECT_FALSE(fs::exists(dir.File(never))) << never;
}
