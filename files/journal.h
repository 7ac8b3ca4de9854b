#pragma once
// The recovery journal of an open ROM: every committed edit, undo and redo since the ROM was opened or
// saved, appended as it happens, so that the edits outlive a crash of the program or of the machine.
//
// A journal file is a header and then records, numbers little-endian, texts as a 32-bit length and UTF-8:
//
//   header   "QBJOURNL", format version (16 bits), length of the fields up to the CRC (32 bits),
//            base size (64 bits) and CRC32 (32 bits) of the ROM file the edits start from, when the journal
//            was started (64 bits, Unix seconds), the ROM's path, the data file's path, then the CRC32 of
//            every byte before it
//   record   "QR", kind (8 bits), length of the payload (32 bits), payload, CRC32 of all of these
//
//   Step     where it comes from (8 bits: 0 an edit, 1 a step of the history that the base file holds,
//            2 a step of the history that was undone before the save), when (64 bits), what it changed
//            (32 bits, TChange bits), name, level, stage and screen (32 bits each), the changed bytes as runs
//            (count; each: offset, length, the bytes before, the bytes after), the changed stages' objects
//            (count; each: level and stage (16 bits each), the stage's enemies and special objects before
//            the step and after it)
//   Undo     when (64 bits)
//   Redo     when (64 bits)
//
// The history comes first: the steps that were on the undo stack when the journal started after a save,
// so that undo reaches back past the save after a restore. Each record carries its own length and CRC32,
// so a journal cut off in the middle of a write, or with a flipped byte, replays up to the last whole
// record and no further; the reader counts the records past the damage, which are lost.

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "model/classes_romdata.h"
#include "rom/FileIO.h"

constexpr uint16_t JournalVersion = 1;
// Journals larger than this are refused unread: no session of edits comes near it.
constexpr size_t MaxJournalSize = size_t{512} << 20;
// Kept journals older than this are removed.
constexpr std::time_t KeptJournalAge = 7 * 24 * 60 * 60;

struct TJournalHeader {
    uint64_t BaseSize = 0;
    uint32_t BaseCRC = 0;
    int64_t Started = 0;
    std::string ROMPath, DataPath;
    bool operator==(const TJournalHeader&) const = default;
};

enum class TStepOrigin : uint8_t { Edit = 0, Saved = 1, Undone = 2 };

// One stage's objects before and after a step.
struct TJournalObjects {
    int Level = 0, Stage = 0;
    TObjectState::Stage Before, After;
    bool operator==(const TJournalObjects&) const;
};

struct TJournalStep {
    TStepOrigin Origin = TStepOrigin::Edit;
    int64_t Time = 0;
    uint32_t Changes = 0;
    std::string Name;
    TScreenRef Place;
    std::vector<TByteChange> Bytes;  // in offset order
    std::vector<TJournalObjects> Objects;  // the stages whose objects changed; empty when none did
    bool operator==(const TJournalStep&) const;
};

enum class TRecordKind : uint8_t { Step = 1, Undo = 2, Redo = 3 };

struct TJournalRecord {
    TRecordKind Kind = TRecordKind::Step;
    int64_t Time = 0;  // of an undo or a redo; a step keeps its own
    TJournalStep Step;
    bool operator==(const TJournalRecord&) const;
    static TJournalRecord Undo(int64_t time) { return {TRecordKind::Undo, time, {}}; }
    static TJournalRecord Redo(int64_t time) { return {TRecordKind::Redo, time, {}}; }
};

// A step's record from what an undo step holds: the bytes (in any order) and every stage's objects
// before and after it.
TJournalStep MakeJournalStep(TStepOrigin origin, int64_t time, uint32_t changes, const std::string& name, const TScreenRef& place,
                             const std::vector<TByteChange>& bytes, const TObjectState& before, const TObjectState& after);
// The objects after a step from those before it, and back. Stages the step names that the state lacks
// are left out (StepFits refuses such a step first).
TObjectState ObjectsAfter(TObjectState before, const TJournalStep& step);
TObjectState ObjectsBefore(TObjectState after, const TJournalStep& step);
// Whether the step can be done on the model as it is: its bytes lie in the image and hold their Before
// values, and the stages it names exist and hold the objects it found. why says what does not fit.
bool StepFits(const TROMData& rom, const TObjectState& objects, const TJournalStep& step, std::string& why);
// Whether the step's bytes and stages lie within the model, whatever they hold (for steps the base holds).
bool StepWithin(const TROMData& rom, const TJournalStep& step, std::string& why);

// ---- The file's bytes ----
std::vector<uint8_t> EncodeJournalHeader(const TJournalHeader& header);
// Appends the record's bytes to out.
void EncodeJournalRecord(const TJournalRecord& record, std::vector<uint8_t>& out);

// A journal as read: the whole records up to any damage.
struct TJournal {
    TJournalHeader Header;
    std::vector<TJournalRecord> Records;
    std::vector<size_t> Ends;  // where each record ends in the file
    size_t HeaderLength = 0;
    // Records past the damage, the damaged one included (a cut-off record counts once); 0 when whole.
    int Lost = 0;
    std::string Damage;  // what was wrong where the reading stopped; empty when nothing was
    // Where the whole records end: the length a writer continues from.
    size_t WholeLength() const { return Ends.empty() ? HeaderLength : Ends.back(); }
    // Keeps the first n records (the replay stopped there): the others count as lost.
    void KeepFirst(size_t n, const std::string& why);
};

// Reads a journal's bytes. Throws EditorError when they do not start with a journal's header (another
// file, another format version, a damaged header); any damage past it ends the records instead. Records
// whose order cannot be replayed (an undo with nothing to undo, history after an edit) count as damage.
TJournal ReadJournal(std::span<const uint8_t> bytes);
TJournal ReadJournalFile(const std::string& path);

// What a journal holds, for the question before a restore.
struct TJournalSummary {
    int Edits = 0;  // edit steps (history not counted)
    int Undos = 0, Redos = 0;
    bool HasLast = false;
    std::string LastName;
    TScreenRef LastPlace;
    int64_t LastTime = 0;  // of the last record of any kind
};
TJournalSummary SummarizeJournal(const TJournal& journal);
// "3 minutes", "1 hour", "less than a minute": the span between two times in seconds.
std::string DurationText(int64_t seconds);
// "Quillborn closed without saving 17 edits to demo.nes (last: Paint Blocks, level 1 stage 2, 3 minutes
// before it closed). Restore them?" closedAt: when the journal was last written to (its file's time).
std::string RestoreQuestion(const TJournalSummary& summary, const std::string& romName, int64_t closedAt);

// ---- Writing ----
class TJournalWriter {
public:
    // A new journal at path: the header and the history written whole (replacing any file there
    // atomically), then kept open to append to. Throws EditorError.
    TJournalWriter(const std::string& path, const TJournalHeader& header, const std::vector<TJournalRecord>& history);
    // The journal at path, read before, continued after its whole records: a damaged tail is cut off.
    TJournalWriter(const std::string& path, size_t wholeLength);

    // The record reaches the system before this returns (a kill -9 loses nothing appended); Sync puts it
    // on the disk. Both throw EditorError.
    void Append(const TJournalRecord& record);
    void Sync();
    bool Unsynced() const { return unsynced_; }
    // The file's time becomes now: while the program runs it says when the journal was last alive.
    void Touch() { file_.Touch(); }
    const std::string& Path() const { return file_.Path(); }
    size_t Size() const { return file_.Size(); }

private:
    static std::string Created(const std::string& path, const TJournalHeader& header, const std::vector<TJournalRecord>& history);
    TAppendFile file_;
    std::vector<uint8_t> buffer_;
    bool unsynced_ = false;
};

// ---- Where journals are kept ----
// The journal of the ROM at romPath: "<ROM file name>-<CRC32 of its absolute path, 8 hex digits>.journal".
std::string JournalPathFor(const std::string& folder, const std::string& romPath);
// Moves a journal aside as "<its name>.kept-YYYYMMDD-HHMMSS" beside it and returns that path. Throws EditorError.
std::string KeepJournalAside(const std::string& path, std::time_t when);
// Copies a journal aside the same way, leaving it where it is.
std::string CopyJournalAside(const std::string& path, std::time_t when);
// Removes the kept journals of the folder that are older than KeptJournalAge; returns how many went.
int PruneKeptJournals(const std::string& folder, std::time_t now);
