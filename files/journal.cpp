/*
 * Saves an editor's unsaved history to an append-only recovery journal and reads it back. A
 * journal is a header with its own CRC32, followed by records. Each record is a two-byte marker, a
 * kind byte, a little-endian payload length, the payload, and a CRC32 over all of those.
 * ReadJournal keeps records until the first damaged record or the first one TStackShape refuses,
 * and counts the whole records after that point as lost. TJournalWriter creates or reopens the
 * file and appends records, and Sync flushes them; the free functions name journals per ROM path,
 * set them aside under timestamped names and prune old kept copies.
 */
#include "files/journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "files/file_stamp.h"
#include "rom/Errors.h"

namespace fs = std::filesystem;

namespace {

// The eight bytes that open every journal; ReadJournal compares them before it reads anything
// else.
constexpr char Magic[8] = {'Q', 'B', 'J', 'O', 'U', 'R', 'N', 'L'};
// These two bytes open each record, so CountWholeRecords can scan byte by byte for places where a
// record may start.
constexpr uint8_t RecordMark0 = 'Q', RecordMark1 = 'R';
// Marker, kind and length before the payload; the CRC after it.
constexpr size_t RecordHead = 2 + 1 + 4;
// The trailing CRC32, which covers the marker, kind, length and payload of its own record.
constexpr size_t RecordTail = 4;
// The smallest encoded size of one enemy (2+2+1+2) and of one special object; Count uses them as
// lower bounds to refuse counts the remaining bytes cannot hold.
constexpr size_t EnemyBytes = 7, SpecObjBytes = 10;

// ---------------------------------------------------------------- writing numbers and texts

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// All numbers are written low byte first: Put16 of 0x1234 appends 0x34, then 0x12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A text is a 32-bit byte length followed by the raw bytes, with no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& s) {
    Put32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}
// Overwrites four bytes that were already reserved at 'at', for a length or count that is only
// known after what follows it is written; at+3 must lie inside out.
void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Coordinates and screens are cast to 16 bits, so values outside that range wrap; ReadStageObjects
// reads them back as signed 16-bit values.
void PutStageObjects(std::vector<uint8_t>& out, const TObjectState::Stage& s) {
    Put32(out, static_cast<uint32_t>(s.Enemies.size()));
    for (const TEnemy& e : s.Enemies) {
        Put16(out, static_cast<uint16_t>(e.X()));
        Put16(out, static_cast<uint16_t>(e.Y()));
        Put8(out, e.Flags);
        Put16(out, static_cast<uint16_t>(e.Screen));
    }
    Put32(out, static_cast<uint32_t>(s.SpecObjs.size()));
    for (const TSpecObj& o : s.SpecObjs) {
        Put16(out, static_cast<uint16_t>(o.X()));
        Put16(out, static_cast<uint16_t>(o.Y()));
        Put8(out, o.Screen);
        Put8(out, o.Kind);
        for (uint8_t b : o.Extra) Put8(out, b);
    }
}

// The layout is: origin byte, time, change kind, name, level/stage/screen place, byte runs, then
// the changed stages with their before and after objects.
void PutStep(std::vector<uint8_t>& out, const TJournalStep& step) {
    Put8(out, static_cast<uint8_t>(step.Origin));
    Put64(out, static_cast<uint64_t>(step.Time));
    Put32(out, step.Changes);
    PutText(out, step.Name);
    Put32(out, static_cast<uint32_t>(step.Place.Level));
    Put32(out, static_cast<uint32_t>(step.Place.Stage));
    Put32(out, static_cast<uint32_t>(step.Place.Screen));
    // Runs of neighbouring bytes: a painted cell or a redrawn tile is one run.
    const size_t countAt = out.size();
    Put32(out, 0);
    uint32_t runs = 0;
    // Groups consecutive offsets: changes at 100, 101, 102 and 200 give two runs, (100, 3) and
    // (200, 1). Bytes must be sorted by offset. Unsorted or duplicate offsets give runs that
    // ReadStep rejects; for example, 100 twice gives run (100,1), then 100 again, which is below
    // next=101.
    for (size_t i = 0; i < step.Bytes.size();) {
        size_t j = i + 1;
        while (j < step.Bytes.size() && step.Bytes[j].Offset == step.Bytes[j - 1].Offset + 1) ++j;
        Put32(out, static_cast<uint32_t>(step.Bytes[i].Offset));
        Put32(out, static_cast<uint32_t>(j - i));
        // All before-bytes of a run come ahead of all its after-bytes, so ReadStep can take each
        // group as one span.
        for (size_t k = i; k < j; ++k) out.push_back(step.Bytes[k].Before);
        for (size_t k = i; k < j; ++k) out.push_back(step.Bytes[k].After);
        ++runs;
        i = j;
    }
    Patch32(out, countAt, runs);
    Put32(out, static_cast<uint32_t>(step.Objects.size()));
    for (const TJournalObjects& o : step.Objects) {
        Put16(out, static_cast<uint16_t>(o.Level));
        Put16(out, static_cast<uint16_t>(o.Stage));
        PutStageObjects(out, o.Before);
        PutStageObjects(out, o.After);
    }
}

// ---------------------------------------------------------------- reading

struct TBadBytes {
    // The reason a parse failed; ReadJournal turns it into Damage or into an EditorError.
    std::string why;
};

// A bounds-checked reader over a span. Every read names what it reads, so a TBadBytes says which
// part ran short, and every advance follows a Need check, so at_ never passes the end.
class TCursor {
public:
    explicit TCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Left() const { return bytes_.size() - at_; }
    size_t At() const { return at_; }
    void Need(size_t n, const char* what) const {
        if (Left() < n) throw TBadBytes{std::string(what) + " runs past the end"};
    }
    uint8_t U8(const char* what) {
        Need(1, what);
        return bytes_[at_++];
    }
    uint16_t U16(const char* what) { return Little<uint16_t>(what); }
    uint32_t U32(const char* what) { return Little<uint32_t>(what); }
    uint64_t U64(const char* what) { return Little<uint64_t>(what); }
    std::string Text(const char* what) {
        const uint32_t n = U32(what);
        Need(n, what);
        // Copies the n bytes into a new string; the text may contain any byte, including zero.
        std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return s;
    }
    std::span<const uint8_t> Take(size_t n, const char* what) {
        Need(n, what);
        const auto s = bytes_.subspan(at_, n);
        at_ += n;
        return s;
    }
    // A count of items of at least itemSize bytes each: refused before anything is reserved for them.
    size_t Count(size_t itemSize, const char* what) {
        const uint32_t n = U32(what);
        if (static_cast<uint64_t>(n) * itemSize > Left()) throw TBadBytes{std::string(what) + " counts more than the record holds"};
        return n;
    }

private:
    template <typename T>
    T Little(const char* what) {
        Need(sizeof(T), what);
        T v = 0;
        // Builds the value from the highest byte down, so the bytes 34 12 give 0x1234.
        for (size_t i = sizeof(T); i-- > 0;) v = static_cast<T>(v << 8 | bytes_[at_ + i]);
        at_ += sizeof(T);
        return v;
    }
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Reads the stored unsigned bits as two's complement, so a 16-bit 0xFFFF becomes -1.
int32_t Signed32(uint32_t v) { return static_cast<int32_t>(v); }
int16_t Signed16(uint16_t v) { return static_cast<int16_t>(v); }

// Mirrors PutStageObjects field for field; any count or field that runs short throws TBadBytes.
TObjectState::Stage ReadStageObjects(TCursor& in) {
    TObjectState::Stage s;
    const size_t enemies = in.Count(EnemyBytes, "the enemies");
    s.Enemies.reserve(enemies);
    for (size_t i = 0; i < enemies; ++i) {
        const int x = Signed16(in.U16("an enemy")), y = Signed16(in.U16("an enemy"));
        const uint8_t flags = in.U8("an enemy");
        const int screen = Signed16(in.U16("an enemy"));
        s.Enemies.emplace_back(x, y, flags, screen);
    }
    const size_t objects = in.Count(SpecObjBytes, "the special objects");
    s.SpecObjs.reserve(objects);
    for (size_t i = 0; i < objects; ++i) {
        TSpecObj& o = s.SpecObjs.emplace_back();
        o.SetX(Signed16(in.U16("a special object")));
        o.SetY(Signed16(in.U16("a special object")));
        o.Screen = in.U8("a special object");
        o.Kind = in.U8("a special object");
        // The size of Extra decides how many bytes are read here, just as it does when writing.
        for (uint8_t& b : o.Extra) b = in.U8("a special object");
    }
    return s;
}

TJournalStep ReadStep(TCursor& in) {
    TJournalStep step;
    const uint8_t origin = in.U8("the step's origin");
    // Origin values above Undone's numeric value are refused before the cast, so step.Origin only
    // holds values up to Undone.
    if (origin > static_cast<uint8_t>(TStepOrigin::Undone)) throw TBadBytes{"a step of unknown origin " + std::to_string(origin)};
    step.Origin = static_cast<TStepOrigin>(origin);
    step.Time = static_cast<int64_t>(in.U64("the step's time"));
    step.Changes = in.U32("the step's kind");
    step.Name = in.Text("the step's name");
    step.Place.Level = Signed32(in.U32("the step's place"));
    step.Place.Stage = Signed32(in.U32("the step's place"));
    step.Place.Screen = Signed32(in.U32("the step's place"));
    // Eight bytes is the smallest possible run: an offset and a length with no data.
    const size_t runs = in.Count(8, "the byte runs");
    int64_t next = 0;  // runs come in offset order and do not overlap
    for (size_t r = 0; r < runs; ++r) {
        const uint32_t offset = in.U32("a byte run");
        const uint32_t length = in.U32("a byte run");
        if (length == 0) throw TBadBytes{"an empty byte run"};
        // An offset below the previous run's end is refused, so overlapping or backward runs fail.
        // Adjacent runs pass, for example a run at 103 after (100,3), even though PutStep would
        // have merged them.
        if (static_cast<int64_t>(offset) < next) throw TBadBytes{"byte runs out of order"};
        // Checks that both spans fit before either Take, in 64 bits so length*2 cannot overflow.
        if (static_cast<uint64_t>(length) * 2 > in.Left()) throw TBadBytes{"a byte run runs past the end"};
        const auto before = in.Take(length, "a byte run");
        const auto after = in.Take(length, "a byte run");
        // Expands each run back into one TByteChange per byte, at offset, offset+1, and so on.
        for (uint32_t k = 0; k < length; ++k) step.Bytes.push_back({static_cast<TOffset>(offset) + k, before[k], after[k]});
        next = static_cast<int64_t>(offset) + length;
    }
    // Each stage takes at least 4 bytes for level and stage, plus two snapshots of at least two
    // 4-byte counts each.
    const size_t stages = in.Count(4 + 16, "the changed stages");
    std::pair<int, int> last{-1, -1};
    for (size_t i = 0; i < stages; ++i) {
        TJournalObjects o;
        o.Level = in.U16("a stage's objects");
        o.Stage = in.U16("a stage's objects");
        // Stages must strictly ascend by (level, stage), the order MakeJournalStep produces, so a
        // duplicate stage is refused; the U16 reads keep both values non-negative.
        if (std::pair{o.Level, o.Stage} <= last) throw TBadBytes{"changed stages out of order"};
        last = {o.Level, o.Stage};
        o.Before = ReadStageObjects(in);
        o.After = ReadStageObjects(in);
        step.Objects.push_back(std::move(o));
    }
    return step;
}

// The record at the cursor, whole and with a right CRC; TBadBytes otherwise.
TJournalRecord ReadRecord(std::span<const uint8_t> bytes, size_t at, size_t& end) {
    // Reads the framing with its own cursor; the payload gets a separate cursor so its end can be
    // checked exactly.
    TCursor head(bytes.subspan(at));
    if (head.U8("a record") != RecordMark0 || head.U8("a record") != RecordMark1) throw TBadBytes{"no record starts here"};
    const uint8_t kind = head.U8("a record");
    const uint32_t length = head.U32("a record");
    // The payload and the 4-byte CRC must both fit in what is left; the test uses a subtraction so
    // that length+4 cannot overflow.
    if (length > head.Left() || head.Left() - length < RecordTail) throw TBadBytes{"the record is cut off"};
    const auto whole = bytes.subspan(at, RecordHead + length);
    const auto payload = whole.subspan(RecordHead);
    head.Take(length, "a record");
    const uint32_t crc = head.U32("a record");
    // The CRC covers the marker through the payload, just as EncodeJournalRecord computes it.
    if (crc != CRC32Of(whole)) throw TBadBytes{"the record's CRC32 does not match its bytes"};
    TCursor in(payload);
    TJournalRecord r;
    switch (kind) {
    case static_cast<uint8_t>(TRecordKind::Step):
        r.Kind = TRecordKind::Step;
        r.Step = ReadStep(in);
        // A Step record stores no separate time, so it takes its step's time.
        r.Time = r.Step.Time;
        break;
    case static_cast<uint8_t>(TRecordKind::Undo):
    case static_cast<uint8_t>(TRecordKind::Redo):
        r.Kind = static_cast<TRecordKind>(kind);
        r.Time = static_cast<int64_t>(in.U64("the time"));
        break;
    default: throw TBadBytes{"a record of unknown kind " + std::to_string(kind)};
    }
    // The payload must be used up exactly, so extra bytes count as damage even when the CRC
    // matches.
    if (in.Left() != 0) throw TBadBytes{"the record holds more than its kind says"};
    // end is only written on success; it points just past the CRC.
    end = at + RecordHead + length + RecordTail;
    return r;
}

// Whole records from 'from' on: the ones a damaged stretch leaves behind it.
int CountWholeRecords(std::span<const uint8_t> bytes, size_t from) {
    int n = 0;
    size_t at = from;
    // Stops once fewer bytes remain than the smallest possible frame (7 + 4).
    while (at + RecordHead + RecordTail <= bytes.size()) {
        if (bytes[at] != RecordMark0 || bytes[at + 1] != RecordMark1) {
            ++at;
            continue;
        }
        try {
            size_t end = 0;
            ReadRecord(bytes, at, end);
            ++n;
            at = end;
        } catch (const TBadBytes&) {
            ++at;
        }
    }
    return n;
}

// The undo stack as the records so far leave it: whether the next record can be replayed.
struct TStackShape {
    int count = 0, index = 0;
    int phase = 0;  // 0: the saved history, 1: the undone history, 2: the edits
    // Order must be Saved steps, then Undone steps, then edits, undos and redos. For example, 3
    // Saved and 2 Undone steps give count 5 and index 3; an Edit then drops the redo tail, giving
    // count 4 and index 4.
    std::string Refuse(const TJournalRecord& r) {
        if (r.Kind == TRecordKind::Step) {
            switch (r.Step.Origin) {
            case TStepOrigin::Saved:
                if (phase > 0) return "a step of the history after the edits began";
                ++count;
                ++index;
                return {};
            case TStepOrigin::Undone:
                if (phase > 1) return "a step of the history after the edits began";
                phase = 1;
                ++count;
                return {};
            case TStepOrigin::Edit:
                phase = 2;
                count = index + 1;
                index = count;
                return {};
            }
        }
        // Any undo or redo ends the history phases. An undo needs index above 0; a redo needs a
        // step beyond index.
        phase = 2;
        if (r.Kind == TRecordKind::Undo) {
            if (index == 0) return "an undo with nothing to undo";
            --index;
        } else {
            if (index == count) return "a redo with nothing to redo";
            ++index;
        }
        return {};
    }
};

// Two stages match when their enemy and special-object lists compare equal element by element.
bool SameStage(const TObjectState::Stage& a, const TObjectState::Stage& b) { return a.Enemies == b.Enemies && a.SpecObjs == b.SpecObjs; }

// Returns nullptr for a negative or out-of-range level or stage. It is a template so that a const
// state yields a const pointer.
template <typename State>
auto StageIn(State& state, int level, int stage) -> decltype(&state.Levels[0][0]) {
    if (level < 0 || stage < 0 || static_cast<size_t>(level) >= state.Levels.size()) return nullptr;
    auto& stages = state.Levels[static_cast<size_t>(level)];
    if (static_cast<size_t>(stage) >= stages.size()) return nullptr;
    return &stages[static_cast<size_t>(stage)];
}

// Local time as year, month, day, a dash, then hour, minute, second, all digits.
std::string TimeStamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[32];
    const size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return std::string(buf, n);
}

// Eight uppercase, zero-padded hex digits: 0x1A2B gives 00001A2B.
std::string Hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// A free name for a kept journal: another one kept in the same second gets a number.
std::string KeptName(const std::string& path, std::time_t when) {
    const std::string base = path + ".kept-" + TimeStamp(when);
    std::error_code ec;
    std::string name = base;
    for (int n = 2; fs::exists(name, ec); ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

// Stages are compared by their object lists, through SameStage.
bool TJournalObjects::operator==(const TJournalObjects& o) const {
    return Level == o.Level && Stage == o.Stage && SameStage(Before, o.Before) && SameStage(After, o.After);
}

// Byte changes must match in count, order, offset and both values.
bool TJournalStep::operator==(const TJournalStep& o) const {
    auto sameBytes = [](const std::vector<TByteChange>& a, const std::vector<TByteChange>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const TByteChange& x, const TByteChange& y) { return x.Offset == y.Offset && x.Before == y.Before && x.After == y.After; });
    };
    return Origin == o.Origin && Time == o.Time && Changes == o.Changes && Name == o.Name && Place == o.Place && sameBytes(Bytes, o.Bytes) &&
           Objects == o.Objects;
}

// Undo and Redo records compare only kind and time; the step is compared only for Step records.
bool TJournalRecord::operator==(const TJournalRecord& o) const {
    return Kind == o.Kind && Time == o.Time && (Kind != TRecordKind::Step || Step == o.Step);
}

// ---------------------------------------------------------------- steps and the model

TJournalStep MakeJournalStep(TStepOrigin origin, int64_t time, uint32_t changes, const std::string& name, const TScreenRef& place,
                             const std::vector<TByteChange>& bytes, const TObjectState& before, const TObjectState& after) {
    TJournalStep step;
    step.Origin = origin;
    step.Time = time;
    step.Changes = changes;
    step.Name = name;
    step.Place = place;
    step.Bytes = bytes;
    // Sorting by offset lets PutStep form runs that ReadStep accepts; std::sort is not stable, so
    // changes with equal offsets keep no set order.
    std::sort(step.Bytes.begin(), step.Bytes.end(), [](const TByteChange& a, const TByteChange& b) { return a.Offset < b.Offset; });
    // Only stages present in both states are compared, in level order and then stage order, which
    // gives the ascending order ReadStep requires. A stage that only one state has is not
    // recorded.
    for (size_t l = 0; l < before.Levels.size() && l < after.Levels.size(); ++l)
        for (size_t s = 0; s < before.Levels[l].size() && s < after.Levels[l].size(); ++s)
            if (!SameStage(before.Levels[l][s], after.Levels[l][s]))
                step.Objects.push_back({static_cast<int>(l), static_cast<int>(s), before.Levels[l][s], after.Levels[l][s]});
    return step;
}

// Works on a copy: each listed stage is set to its After, and stages missing from the state are
// skipped.
TObjectState ObjectsAfter(TObjectState before, const TJournalStep& step) {
    for (const TJournalObjects& o : step.Objects)
        if (TObjectState::Stage* s = StageIn(before, o.Level, o.Stage)) *s = o.After;
    return before;
}

// The reverse of ObjectsAfter: each listed stage is set back to its Before.
TObjectState ObjectsBefore(TObjectState after, const TJournalStep& step) {
    for (const TJournalObjects& o : step.Objects)
        if (TObjectState::Stage* s = StageIn(after, o.Level, o.Stage)) *s = o.Before;
    return after;
}

// Checks only that every offset and every stage exists in rom; the messages number levels and
// stages from 1.
bool StepWithin(const TROMData& rom, const TJournalStep& step, std::string& why) {
    for (const TByteChange& c : step.Bytes)
        if (!rom.Image().InRange(c.Offset)) {
            why = "\"" + step.Name + "\" changes offset " + std::to_string(c.Offset) + ", past the end of the ROM";
            return false;
        }
    for (const TJournalObjects& o : step.Objects)
        if (o.Level >= rom.Levels.Count() || o.Stage >= rom.Level(o.Level).Stages.Count()) {
            why = "\"" + step.Name + "\" moves objects of level " + std::to_string(o.Level + 1) + " stage " + std::to_string(o.Stage + 1) +
                  ", which the data file does not have";
            return false;
        }
    return true;
}

// Also requires the current ROM bytes and objects to equal each change's Before, so the step can
// be applied forward onto exactly this state.
bool StepFits(const TROMData& rom, const TObjectState& objects, const TJournalStep& step, std::string& why) {
    if (!StepWithin(rom, step, why)) return false;
    for (const TByteChange& c : step.Bytes)
        if (rom.Image().ReadByte(c.Offset) != c.Before) {
            why = "\"" + step.Name + "\" found other bytes at offset " + std::to_string(c.Offset) + " than the ROM holds there";
            return false;
        }
    for (const TJournalObjects& o : step.Objects) {
        const TObjectState::Stage* s = StageIn(objects, o.Level, o.Stage);
        if (!s || !SameStage(*s, o.Before)) {
            why = "\"" + step.Name + "\" found other objects on level " + std::to_string(o.Level + 1) + " stage " + std::to_string(o.Stage + 1) +
                  " than the ROM holds there";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the file's bytes

std::vector<uint8_t> EncodeJournalHeader(const TJournalHeader& header) {
    // The layout is: magic, version, length of the fields, the fields, then a CRC over everything
    // before it.
    std::vector<uint8_t> out(Magic, Magic + sizeof Magic);
    Put16(out, JournalVersion);
    const size_t lengthAt = out.size();
    Put32(out, 0);
    Put64(out, header.BaseSize);
    Put32(out, header.BaseCRC);
    Put64(out, static_cast<uint64_t>(header.Started));
    PutText(out, header.ROMPath);
    PutText(out, header.DataPath);
    // The length counts only the fields after itself: 8 + 4 + 8, plus each text's 4-byte length
    // and its bytes.
    Patch32(out, lengthAt, static_cast<uint32_t>(out.size() - lengthAt - 4));
    Put32(out, CRC32Of(out));
    return out;
}

// Appends one framed record to out, which may already hold others. The length is patched at
// start+3, just after the marker and kind bytes.
void EncodeJournalRecord(const TJournalRecord& record, std::vector<uint8_t>& out) {
    const size_t start = out.size();
    Put8(out, RecordMark0);
    Put8(out, RecordMark1);
    Put8(out, static_cast<uint8_t>(record.Kind));
    Put32(out, 0);
    if (record.Kind == TRecordKind::Step)
        PutStep(out, record.Step);
    else
        Put64(out, static_cast<uint64_t>(record.Time));
    Patch32(out, start + 3, static_cast<uint32_t>(out.size() - start - RecordHead));
    // The CRC covers only this record's bytes, not anything already in out.
    Put32(out, CRC32Of(std::span<const uint8_t>(out).subspan(start)));
}

// Drops the records from n on, adds them to Lost and records why. Ends is cut in step with
// Records; when n is at or beyond the count, nothing changes, including Damage.
void TJournal::KeepFirst(size_t n, const std::string& why) {
    if (n >= Records.size()) return;
    Lost += static_cast<int>(Records.size() - n);
    Records.resize(n);
    Ends.resize(n);
    Damage = why;
}

// Header problems throw EditorError. Record problems only stop the reading, and leave Damage and
// Lost set next to the records read so far.
TJournal ReadJournal(std::span<const uint8_t> bytes) {
    TJournal j;
    try {
        TCursor in(bytes);
        const auto magic = in.Take(sizeof Magic, "the header");
        if (!std::equal(magic.begin(), magic.end(), Magic)) throw EditorError("It is not a Quillborn recovery journal.");
        const uint16_t version = in.U16("the header");
        if (version != JournalVersion)
            throw EditorError("It is a recovery journal of format " + std::to_string(version) + ", which this Quillborn does not read.");
        const uint32_t length = in.U32("the header");
        in.Need(static_cast<size_t>(length) + 4, "the header");
        // A second cursor bounded to exactly the header fields, so a field that claims more bytes
        // than the fields hold fails there.
        TCursor fields(bytes.subspan(in.At(), length));
        in.Take(length, "the header");
        const uint32_t crc = in.U32("the header");
        // The CRC covers the magic, version, length and fields; HeaderLength below includes the
        // CRC itself.
        if (crc != CRC32Of(bytes.subspan(0, in.At() - 4))) throw EditorError("Its header is damaged.");
        j.Header.BaseSize = fields.U64("the header");
        j.Header.BaseCRC = fields.U32("the header");
        j.Header.Started = static_cast<int64_t>(fields.U64("the header"));
        j.Header.ROMPath = fields.Text("the header");
        j.Header.DataPath = fields.Text("the header");
        j.HeaderLength = in.At();
    } catch (const TBadBytes&) {
        // Any short read in the header, in its framing or its fields, is reported as a cut-off
        // header.
        throw EditorError("Its header is cut off.");
    }

    TStackShape shape;
    size_t at = j.HeaderLength;
    while (at < bytes.size()) {
        size_t end = 0;
        TJournalRecord r;
        try {
            r = ReadRecord(bytes, at, end);
        } catch (const TBadBytes& bad) {
            j.Damage = bad.why;
            // Counts the damaged record plus every whole record found after its first byte.
            j.Lost = 1 + CountWholeRecords(bytes, at + 1);
            break;
        }
        if (std::string why = shape.Refuse(r); !why.empty()) {
            j.Damage = why;
            // The refused record parsed fine, so the search for lost records resumes from its end.
            j.Lost = 1 + CountWholeRecords(bytes, end);
            break;
        }
        j.Records.push_back(std::move(r));
        // Ends[i] is the file offset just past record i.
        j.Ends.push_back(end);
        at = end;
    }
    return j;
}

TJournal ReadJournalFile(const std::string& path) {
    // The size limit and read errors apply before the try, so those errors are not prefixed with
    // the path.
    const TFileBytes bytes = ReadRegularFileBytes(path, MaxJournalSize);
    try {
        return ReadJournal(bytes.Bytes());
    } catch (const EditorError& e) {
        throw EditorError("The recovery journal \"" + path + "\" cannot be read. " + e.what());
    }
}

// Counts undos, redos and Edit steps; Saved and Undone history steps are skipped entirely.
// LastTime is the latest time among edits, undos and redos, while the Last fields come from the
// last Edit in record order.
TJournalSummary SummarizeJournal(const TJournal& journal) {
    TJournalSummary s;
    for (const TJournalRecord& r : journal.Records) {
        if (r.Kind == TRecordKind::Undo) ++s.Undos;
        if (r.Kind == TRecordKind::Redo) ++s.Redos;
        if (r.Kind == TRecordKind::Step && r.Step.Origin != TStepOrigin::Edit) continue;
        s.LastTime = std::max(s.LastTime, r.Time);
        if (r.Kind != TRecordKind::Step) continue;
        ++s.Edits;
        s.HasLast = true;
        s.LastName = r.Step.Name;
        s.LastPlace = r.Step.Place;
    }
    return s;
}

// Each unit is truncated: 7199 seconds gives "1 hour". Hours are shown below 48 hours, so 47 hours
// stays in hours and 172800 seconds gives "2 days".
std::string DurationText(int64_t seconds) {
    auto count = [](int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
    if (seconds < 60) return "less than a minute";
    if (seconds < 3600) return count(seconds / 60, "minute");
    if (seconds < 48 * 3600) return count(seconds / 3600, "hour");
    return count(seconds / 86400, "day");
}

// Levels and stages are numbered from 1 for the reader, and a negative time gap is shown as zero.
std::string RestoreQuestion(const TJournalSummary& summary, const std::string& romName, int64_t closedAt) {
    std::string text = "Quillborn closed without saving " + std::to_string(summary.Edits) + (summary.Edits == 1 ? " edit" : " edits");
    const int moves = summary.Undos + summary.Redos;
    if (moves > 0) text += " and " + std::to_string(moves) + (moves == 1 ? " undo or redo" : " undos and redos");
    text += " to " + romName;
    if (summary.HasLast) {
        text += " (last: " + summary.LastName + ", level " + std::to_string(summary.LastPlace.Level + 1) + " stage " +
                std::to_string(summary.LastPlace.Stage + 1) + ", " + DurationText(std::max<int64_t>(0, closedAt - summary.LastTime)) +
                " before it closed)";
    }
    return text + ". Restore them?";
}

// ---------------------------------------------------------------- writing

std::string TJournalWriter::Created(const std::string& path, const TJournalHeader& header, const std::vector<TJournalRecord>& history) {
    std::vector<uint8_t> bytes = EncodeJournalHeader(header);
    for (const TJournalRecord& r : history) EncodeJournalRecord(r, bytes);
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Never from under another Quillborn that appends to it.
    if (FileHeldByAppender(path)) throw EditorError("The file \"" + path + "\" is in use by another Quillborn.");
    WriteFileAtomically(path, bytes, TLinkWrite::Refuse);
    return path;
}

TJournalWriter::TJournalWriter(const std::string& path, const TJournalHeader& header, const std::vector<TJournalRecord>& history)
    : file_(Created(path, header, history)) {}

// A file shorter than wholeLength has changed since it was read. A longer one is cut back to
// wholeLength, dropping everything past the kept records, and that cut is synced at once.
TJournalWriter::TJournalWriter(const std::string& path, size_t wholeLength) : file_(path) {
    if (file_.Size() < wholeLength) throw EditorError("The recovery journal \"" + path + "\" has changed since it was read.");
    if (file_.Size() != wholeLength) {
        file_.Truncate(wholeLength);
        Sync();
    }
}

// The buffer is reused between appends; the record stays unsynced until Sync.
void TJournalWriter::Append(const TJournalRecord& record) {
    buffer_.clear();
    EncodeJournalRecord(record, buffer_);
    file_.Append(buffer_.data(), buffer_.size());
    unsynced_ = true;
}

void TJournalWriter::Sync() {
    file_.Sync();
    unsynced_ = false;
}

// ---------------------------------------------------------------- where journals are kept

std::string JournalPathFor(const std::string& folder, const std::string& romPath) {
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::absolute(romPath, ec), ec);
    if (ec) full = fs::absolute(romPath, ec).lexically_normal();
    const std::string text = full.string();
    const uint32_t crc = CRC32Of(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return (fs::path(folder) / (full.filename().string() + "-" + Hex8(crc) + ".journal")).string();
}

std::string KeepJournalAside(const std::string& path, std::time_t when) {
    const std::string kept = KeptName(path, when);
    std::error_code ec;
    // A rename within one folder; any failure throws, and the original journal stays in place.
    fs::rename(path, kept, ec);
    if (ec) throw EditorError("The recovery journal \"" + path + "\" cannot be kept aside: " + ec.message() + ".");
    // Its time says when it was kept: the week starts now.
    ::utimensat(AT_FDCWD, kept.c_str(), nullptr, 0);
    return kept;
}

// Leaves the original journal in place and writes a full copy under a free kept name.
std::string CopyJournalAside(const std::string& path, std::time_t when) {
    const std::string kept = KeptName(path, when);
    const TFileBytes bytes = ReadRegularFileBytes(path, MaxJournalSize);
    WriteFileAtomically(kept, bytes.Data.get(), bytes.Size, TLinkWrite::Refuse);
    return kept;
}

// Removes regular files whose names contain ".journal.kept-" and whose modification time is more
// than KeptJournalAge seconds before now. Returns how many were removed.
int PruneKeptJournals(const std::string& folder, std::time_t now) {
    int removed = 0;
    std::error_code ec;
    // The first directory error stops the scan; files already removed stay removed.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.filename().string().find(".journal.kept-") == std::string::npos || !it->is_regular_file(ec)) continue;
        const int64_t ns = ModifiedTimeOf(p.string());
        // A zero time, which the code treats as unreadable, keeps the file; the nanoseconds are
        // converted to whole seconds before they are compared.
        if (ns == 0 || now - ns / 1000000000 <= KeptJournalAge) continue;
        if (fs::remove(p, ec)) ++removed;
    }
    return removed;
}
