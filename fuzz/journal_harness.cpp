/*
 * Builds the fixture game once per process and reads each fuzzed input as a journal. It checks the
 * reader's promises, then checks that the records it gives encode to bytes that read back the
 * same. Those records are then replayed on the game through a copy of the document's undo stack.
 * The replay first rebuilds the steps the journal marks as saved, working backwards from the game
 * as it stands, and sets the clean mark after them; later steps, undos and redos move the stack
 * from there. After each input, Reset puts the bytes and objects back so the next input starts
 * from the same game.
 */
#include "fuzz/journal_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "files/journal.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"
#include "rom/crc32.h"
#include "support/fixtures.h"

namespace {

// Aborting rather than throwing makes the fuzzer report the broken promise as a crash, with the
// message naming which one.
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "journal fuzz: %s\n", what);
    std::abort();
}

// The standard fixture game, opened once; each input's replay is taken back before the next.
struct TGame {
    std::unique_ptr<TROMData> Rom;
    std::vector<uint8_t> Bytes;
    TObjectState Objects;
    TGame() {
        // The process id in the folder name keeps fuzzing processes running side by side from
        // writing the same files.
        const std::string dir = (std::filesystem::temp_directory_path() / ("quillborn-fuzz-journal-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(dir);
        const TTestGame g = BuildTestGame(StandardLevels());
        WriteFileAtomically(dir + "/game.ini", g.ini.ToText());
        WriteFileAtomically(dir + "/game.nes", g.rom.bytes);
        Rom = std::make_unique<TROMData>(dir + "/game.nes", dir + "/game.ini", dir);
        Rom->LoadObjects();
        // Bytes and Objects are captured after LoadObjects, so they are the state every replay
        // returns to and Reset restores.
        Bytes = Rom->Image().Data();
        Objects = Rom->CaptureObjects();
    }
    void Reset() {
        // Block by block: most of the image is as it was.
        const std::vector<uint8_t>& now = Rom->Image().Data();
        constexpr size_t Block = 4096;
        for (size_t at = 0; at < Bytes.size(); at += Block) {
            const size_t n = std::min(Block, Bytes.size() - at);
            // A block that compares equal costs one memcmp and no writes; a changed block is
            // rewritten in full, unchanged bytes included.
            if (std::memcmp(now.data() + at, Bytes.data() + at, n) == 0) continue;
            for (size_t i = at; i < at + n; ++i) Rom->Image().WriteByte(static_cast<TOffset>(i), Bytes[i]);
        }
        Rom->RestoreObjects(Objects);
    }
};

TGame& Game() {
    // A function-local static builds the game on first use, so its files are written once per
    // process rather than once per input.
    static TGame game;
    return game;
}

// An undo step as the document keeps it.
struct TStep {
    std::vector<TByteChange> Bytes;
    TObjectState Before, After;
};

// The undo history of a replay, as the document's undo stack keeps it.
struct TReplay {
    TROMData& rom;
    std::vector<TStep> steps;
    // index counts the steps done, so steps from index on are the redo entries; clean is the index
    // at which the game matches where the journal started, or -1 once that point is gone.
    int index = 0, clean = 0;
    // Undo applies the byte changes backwards and restores the objects from before the step; redo
    // applies them forwards and restores those from after.
    void Put(const TStep& s, bool undo) {
        rom.Image().ApplyChanges(s.Bytes, undo);
        rom.RestoreObjects(undo ? s.Before : s.After);
    }
    void Push(TStep s) {
        // A new step drops every redo entry past index; if the clean mark was among them it can no
        // longer be reached. Example: three steps, index 2, clean 3: the push leaves steps 0, 1
        // and the new one, and clean becomes -1.
        steps.resize(static_cast<size_t>(index));
        if (clean > index) clean = -1;
        steps.push_back(std::move(s));
        ++index;
    }
    void Undo() { Put(steps[static_cast<size_t>(--index)], true); }
    void Redo() { Put(steps[static_cast<size_t>(index++)], false); }
};

void Replay(const TJournal& j) {
    TGame& game = Game();
    TROMData& rom = *game.Rom;
    TReplay r{rom, {}};
    const auto& records = j.Records;
    // The leading run of steps marked Saved are already in the game's bytes, so they are rebuilt
    // into history rather than applied.
    size_t saved = 0;
    while (saved < records.size() && records[saved].Kind == TRecordKind::Step && records[saved].Step.Origin == TStepOrigin::Saved) ++saved;
    std::string why;
    std::vector<TStep> history(saved);
    TObjectState objects = rom.CaptureObjects();
    // Walks them backwards from the objects as they are now: each step's objects before are
    // derived from its objects after and become the after of the step before it. A saved step not
    // within the game ends the replay at once.
    for (size_t k = saved; k-- > 0;) {
        if (!StepWithin(rom, records[k].Step, why)) return;
        TObjectState before = ObjectsBefore(objects, records[k].Step);
        history[k] = {records[k].Step.Bytes, before, objects};
        objects = std::move(before);
    }
    for (TStep& s : history) r.Push(std::move(s));
    // The clean mark sits right after the saved steps, where the game is as built.
    r.clean = r.index;
    int undone = 0;
    for (size_t i = saved; i < records.size(); ++i) {
        const TJournalRecord& rec = records[i];
        // Steps marked Undone are applied and pushed, then all undone as soon as any other record
        // arrives, so they end up as redo entries in journal order. Example: Undone steps A and B,
        // then an Undo record: both are pushed, both undone, and the Undo takes back the step
        // before A.
        if (!(rec.Kind == TRecordKind::Step && rec.Step.Origin == TStepOrigin::Undone))
            for (; undone > 0; --undone) r.Undo();
        if (rec.Kind == TRecordKind::Undo) {
            // The reader is held to refusing an Undo when no step is done and a Redo when none is
            // undone; the replay depends on that.
            Check(r.index > 0, "the reader let an undo through with nothing to undo");
            r.Undo();
            continue;
        }
        if (rec.Kind == TRecordKind::Redo) {
            Check(r.index < static_cast<int>(r.steps.size()), "the reader let a redo through with nothing to redo");
            r.Redo();
            continue;
        }
        const TObjectState now = rom.CaptureObjects();
        // A step that does not fit the game as it now stands ends the loop; the steps before it
        // stay, and the checks below still run.
        if (!StepFits(rom, now, rec.Step, why)) break;
        TStep s{rec.Step.Bytes, now, ObjectsAfter(now, rec.Step)};
        r.Put(s, false);
        // Every byte the step names must now read as its After value.
        for (const TByteChange& c : s.Bytes) Check(rom.Image().ReadByte(c.Offset) == c.After, "a step's byte was not written");
        if (rec.Step.Origin == TStepOrigin::Undone) ++undone;
        r.Push(std::move(s));
    }
    // Undone steps at the very end of the journal are taken back here, as no later record does it.
    for (; undone > 0; --undone) r.Undo();
    // Back where the journal started: the game as it was.
    if (r.clean >= 0) {
        while (r.index > r.clean) r.Undo();
        while (r.index < r.clean) r.Redo();
        // Stepping to the clean mark must give back the bytes and objects captured at build time;
        // when a push dropped the mark there is nothing to compare.
        Check(rom.Image().Data() == game.Bytes, "stepping back to the journal's start does not give the bytes as they were");
        Check(rom.CaptureObjects() == game.Objects, "stepping back to the journal's start does not give the objects as they were");
    }
    // Whatever the journal left, the model takes it: the enemies' room, their packing, a save's writes.
    while (r.index < static_cast<int>(r.steps.size())) r.Redo();
    // These calls run on the game with every step on the stack redone.
    rom.EnemySpaceError();
    rom.PackedEnemySize();
    if (rom.EnemySpaceError().empty()) rom.SaveEnemies();
    rom.SaveSpecObjs();
}

}  // namespace

// Makes the CRC32s of the header and of each record that has its length right, as a writer would.
void MakeCRCsRight(std::vector<uint8_t>& b) {
    auto le32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Layout read here: a 14-byte fixed header whose little-endian word at offset 10 gives the
    // length of the fields after it, then a CRC over all bytes before it. Example: fields 6 puts
    // the header CRC at 20 and the first record at 24.
    if (b.size() < 14) return;
    const uint64_t fields = le32(10);
    if (14 + fields + 4 > b.size()) return;
    size_t at = 14 + static_cast<size_t>(fields);
    put32(at, CRC32Of({b.data(), at}));
    at += 4;
    // A record is 'Q', 'R', one byte, a 32-bit length at at+3, the payload, then a CRC over the
    // record from its 'Q'. Example: a record at 24 of length 10 gets its CRC at 41, and the next
    // starts at 45. The walk stops at the first record without that mark or whose CRC would run
    // past the end.
    while (at + 7 <= b.size() && b[at] == 'Q' && b[at + 1] == 'R') {
        const uint64_t length = le32(at + 3);
        if (at + 7 + length + 4 > b.size()) return;
        const size_t end = at + 7 + static_cast<size_t>(length);
        put32(end, CRC32Of({b.data() + at, end - at}));
        at = end + 4;
    }
}

void RunJournalFuzzInput(const uint8_t* input, size_t inputSize) {
    if (inputSize == 0) return;
    // The mode byte is dropped and the rest copied, since the CRCs may be rewritten in place.
    std::vector<uint8_t> bytes(input + 1, input + inputSize);
    if (input[0] & 1) MakeCRCsRight(bytes);
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    TJournal j;
    try {
        j = ReadJournal({data, size});
    } catch (const EditorError&) {
        return;
    }
    // Ends[i] is where record i ends, and the ends must rise strictly from past the header. Damage
    // and Lost must agree, and any bytes after the whole records count as damage.
    Check(j.WholeLength() <= size, "the whole records end past the input");
    Check(j.Ends.size() == j.Records.size(), "a record without its end");
    for (size_t i = 0; i < j.Ends.size(); ++i) Check(j.Ends[i] > (i == 0 ? j.HeaderLength : j.Ends[i - 1]), "records out of order");
    Check(j.Damage.empty() == (j.Lost == 0), "damage without a lost record, or the other way round");
    Check(j.Damage.empty() == (j.WholeLength() == size), "bytes past the whole records without damage");

    // What was read writes back to bytes that read the same, whole.
    std::vector<uint8_t> again = EncodeJournalHeader(j.Header);
    for (const TJournalRecord& r : j.Records) EncodeJournalRecord(r, again);
    // This read is outside the try: bytes written from what was read must read without any error.
    const TJournal k = ReadJournal(again);
    Check(k.Header == j.Header, "the header does not read back");
    Check(k.Records == j.Records, "the records do not read back");
    Check(k.Lost == 0 && k.WholeLength() == again.size(), "the records written back read as damaged");

    Replay(j);
    // Reset runs after every replay, so the next input finds the game as built.
    Game().Reset();
}
