// The recovery journal's file: what is written reads back the same, a damaged journal gives its whole
// records up to the damage and counts the rest, the appender reports failures and holds its file, and
// journals are named, kept aside and pruned.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

#include "files/file_stamp.h"
#include "files/journal.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Each of the `objects` special objects gets coordinates, screen, kind and one extra byte that
// vary with its index, so a read-back that swaps or drops objects shows. For i = 0, X is 0x10 * 0
// - 3 = -3, so a value below zero is always among them when `objects` is at least one.
TObjectState::Stage StageWith(std::vector<TEnemy> enemies, int objects) {
    TObjectState::Stage s;
    s.Enemies = std::move(enemies);
    for (int i = 0; i < objects; ++i) {
        TSpecObj o;
        o.SetX(0x10 * i - 3);
        o.SetY(0x20 + i);
        o.Screen = static_cast<uint8_t>(i);
        o.Kind = static_cast<uint8_t>(0x40 + i);
        o.Extra = {1, 2, static_cast<uint8_t>(i), 0xFF};
        s.SpecObjs.push_back(o);
    }
    return s;
}

// The step's time is 1700000000 plus the number of byte changes, so steps with different byte
// counts get different times. The record's own Time copies it. Changes is always 3 here, and
// objects default to none.
TJournalRecord Step(const std::string& name, TStepOrigin origin, std::vector<TByteChange> bytes, std::vector<TJournalObjects> objects = {}) {
    TJournalRecord r;
    r.Kind = TRecordKind::Step;
    r.Step.Origin = origin;
    r.Step.Time = 1700000000 + static_cast<int64_t>(bytes.size());
    r.Step.Changes = 3;
    r.Step.Name = name;
    r.Step.Place = {1, 2, 5};
    r.Step.Bytes = std::move(bytes);
    r.Step.Objects = std::move(objects);
    r.Time = r.Step.Time;
    return r;
}

// One header is shared by every test below; each round trip compares against it field for field.
const TJournalHeader Header{262160, 0xDEADBEEF, 1700000000, "/roms/demo.nes", "/data/Quillborn Demo.ini"};

// A journal of every kind of record: history the base holds, history undone before the save, an edit of
// bytes in two runs, an edit of objects, undo and redo.
std::vector<TJournalRecord> EveryKind() {
    // The objects edit replaces a stage of two enemies and two special objects with one of a
    // single enemy and one object, so the record holds two stages of different sizes. One enemy
    // carries 254 and -16 among its values.
    TJournalObjects moved{0, 1, StageWith({TEnemy(0x20, 0x40, 0x81, 0), TEnemy(254, -16, 7, 3)}, 2),
                          StageWith({TEnemy(0x28, 0x40, 0x81, 0)}, 1)};
    return {Step("Edit Tile", TStepOrigin::Saved, {{0x8010, 1, 2}}),
            Step("Edit Palette", TStepOrigin::Undone, {{0x10, 0x0F, 0x21}}),
            Step("Paint Blocks", TStepOrigin::Edit, {{0x100, 0, 1}, {0x101, 2, 3}, {0x104, 4, 5}}),
            Step("Move Enemy", TStepOrigin::Edit, {}, {moved}),
            TJournalRecord::Undo(1700000100),
            TJournalRecord::Redo(1700000200)};
}

std::vector<uint8_t> Encode(const TJournalHeader& header, const std::vector<TJournalRecord>& records) {
    std::vector<uint8_t> bytes = EncodeJournalHeader(header);
    for (const TJournalRecord& r : records) EncodeJournalRecord(r, bytes);
    return bytes;
}

}  // namespace

// With nothing damaged, nothing is lost, the damage text is empty, Ends has one end offset per
// record and the whole length covers every byte.
TEST(Journal, EveryKindOfRecordReadsBackAsWritten) {
    const auto records = EveryKind();
    const auto bytes = Encode(Header, records);
    const TJournal j = ReadJournal(bytes);
    EXPECT_EQ(j.Header, Header);
    ASSERT_EQ(j.Records.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_TRUE(j.Records[i] == records[i]) << i;
    EXPECT_EQ(j.Lost, 0);
    EXPECT_EQ(j.Damage, "");
    EXPECT_EQ(j.WholeLength(), bytes.size());
    EXPECT_EQ(j.Ends.size(), records.size());
}

TEST(Journal, RecordsAreLaidOutAsDocumented) {
    std::vector<uint8_t> undo;
    EncodeJournalRecord(TJournalRecord::Undo(0x0102030405060708), undo);
    // The record head is the marker "QR", the kind byte (2 for this undo), and the payload length
    // as four little-endian bytes. Then comes the eight-byte little-endian time, which is the
    // whole payload of an undo.
    const std::vector<uint8_t> head = {'Q', 'R', 2, 8, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    ASSERT_EQ(undo.size(), head.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(undo.begin(), undo.begin() + 15), head);
    // The CRC is taken over the head as well as the payload, so a changed kind or length fails it
    // too. It follows as four bytes, lowest first.
    const uint32_t crc = CRC32Of(head);
    EXPECT_EQ(std::vector<uint8_t>(undo.begin() + 15, undo.end()),
              (std::vector<uint8_t>{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}));

    // Neighbouring bytes are one run: offset, length, the bytes before, the bytes after.
    std::vector<uint8_t> step;
    // The changes are given out of order. MakeJournalStep sorts them by offset and joins 0x0200
    // and 0x0201 into one run of length 2, while 0x0300 stays a run of its own.
    TJournalRecord r = Step("P", TStepOrigin::Edit, {{0x0201, 0xA1, 0xB1}, {0x0200, 0xA0, 0xB0}, {0x0300, 0xC0, 0xD0}});
    // The step is rebuilt with time 9, one change, place {0, 1, 2} and two empty object states, so
    // no object stage differs and the objects count below is zero.
    r.Step = MakeJournalStep(TStepOrigin::Edit, 9, 1, "P", {0, 1, 2}, r.Step.Bytes, {}, {});
    EncodeJournalRecord(r, step);
    const std::vector<uint8_t> payload = {
        0,                                   // an edit
        9, 0, 0, 0, 0, 0, 0, 0,              // when
        1, 0, 0, 0,                          // what it changed
        1, 0, 0, 0, 'P',                     // name
        0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,  // level, stage, screen
        2, 0, 0, 0,                          // two runs
        0x00, 0x02, 0, 0, 2, 0, 0, 0, 0xA0, 0xA1, 0xB0, 0xB1,
        0x00, 0x03, 0, 0, 1, 0, 0, 0, 0xC0, 0xD0,
        0, 0, 0, 0,  // no objects changed
    };
    // The payload is 60 bytes: 9 for kind and time, 4 for changes, 5 for the name, 12 for the
    // place, 4 for the run count, 12 and 10 for the two runs, and 4 for objects. Because 60 fits
    // in one byte, step[3], the length's lowest byte, equals the whole size.
    ASSERT_EQ(step.size(), 7 + payload.size() + 4);
    EXPECT_EQ(step[3], payload.size());
    EXPECT_EQ(std::vector<uint8_t>(step.begin() + 7, step.end() - 4), payload);
}

TEST(Journal, ADamagedJournalGivesItsWholeRecordsAndCountsTheLostOnes) {
    const auto records = EveryKind();
    const auto bytes = Encode(Header, records);
    const TJournal whole = ReadJournal(bytes);
    const size_t header = whole.HeaderLength;
    // Record k starts where record k-1 ends, and record 0 starts right after the header.
    auto start = [&](size_t k) { return k == 0 ? header : whole.Ends[k - 1]; };
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> damage;
        size_t kept;
        int lost;
    };
    auto cutAt = [&](size_t n) { return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)); };
    auto flip = [&](size_t at, uint8_t mask) {
        auto b = bytes;
        b[at] ^= mask;
        return b;
    };
    // Lost counts the damaged record and each later record still found in the bytes. A cut inside
    // the third record loses one, because the rest is gone. A flip inside it loses four: records 2
    // through 5 are still present but cannot be trusted.
    const Case cases[] = {
        {"cut after the header", [&] { return cutAt(header); }, 0, 0},
        {"cut inside the first record's head", [&] { return cutAt(header + 3); }, 0, 1},
        {"cut inside the third record's payload", [&] { return cutAt(start(2) + 20); }, 2, 1},
        {"cut one byte short of the end", [&] { return cutAt(bytes.size() - 1); }, records.size() - 1, 1},
        {"cut between the fourth and fifth record", [&] { return cutAt(start(4)); }, 4, 0},
        {"a bit flipped in the third record's bytes", [&] { return flip(start(2) + 40, 0x10); }, 2, 4},
        {"the third record's length made shorter", [&] { return flip(start(2) + 3, 0x01); }, 2, 4},
        {"the third record's length made huge", [&] { return flip(start(2) + 6, 0x80); }, 2, 4},
        {"the fifth record's marker broken", [&] { return flip(start(4), 0xFF); }, 4, 2},
        {"the fifth record's kind unknown", [&] { return flip(start(4) + 2, 0x40); }, 4, 2},
        {"the last record's CRC flipped", [&] { return flip(bytes.size() - 2, 0x01); }, records.size() - 1, 1},
        {"the first record's name length flipped", [&] { return flip(start(0) + 7 + 13, 0x02); }, 0, 6},
        {"garbage after the last record", [&] {
             auto b = bytes;
             b.insert(b.end(), {'Q', 'R', 1, 0xFF});
             return b;
         }, records.size(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto damaged = c.damage();
        TJournal j;
        ASSERT_NO_THROW(j = ReadJournal(damaged));
        ASSERT_EQ(j.Records.size(), c.kept);
        for (size_t i = 0; i < c.kept; ++i) EXPECT_TRUE(j.Records[i] == records[i]) << i;
        EXPECT_EQ(j.Lost, c.lost);
        // Damage is described exactly when something was lost. A cut on a record boundary leaves
        // nothing to describe.
        EXPECT_EQ(j.Damage.empty(), c.lost == 0) << j.Damage;
        EXPECT_EQ(j.WholeLength(), start(c.kept));
    }
}

TEST(Journal, RecordsThatCannotBeReplayedInTheirOrderEndTheJournal) {
    const TJournalRecord edit = Step("Paint Blocks", TStepOrigin::Edit, {{0x100, 0, 1}});
    struct Case {
        const char* what;
        std::vector<TJournalRecord> records;
        size_t kept;
        const char* damage;
    };
    // Reading stops at the first record replay cannot apply, and every record from there on counts
    // as lost. In the last case, one undo may take back the one saved step, and the second undo
    // finds nothing left.
    const Case cases[] = {
        {"an undo with nothing to undo", {TJournalRecord::Undo(1), edit}, 0, "an undo with nothing to undo"},
        {"a redo after an edit", {edit, TJournalRecord::Undo(1), TJournalRecord::Redo(2), TJournalRecord::Redo(3)}, 3,
         "a redo with nothing to redo"},
        {"history after an edit", {edit, Step("Old", TStepOrigin::Saved, {{1, 1, 2}})}, 1, "a step of the history after the edits began"},
        {"saved history after undone history",
         {Step("A", TStepOrigin::Undone, {{1, 1, 2}}), Step("B", TStepOrigin::Saved, {{2, 1, 2}})}, 1,
         "a step of the history after the edits began"},
        {"undo reaches into the saved history", {Step("A", TStepOrigin::Saved, {{1, 1, 2}}), TJournalRecord::Undo(1), TJournalRecord::Undo(2)}, 2,
         "an undo with nothing to undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TJournal j = ReadJournal(Encode(Header, c.records));
        EXPECT_EQ(j.Records.size(), c.kept);
        EXPECT_EQ(j.Damage, c.damage);
        EXPECT_EQ(j.Lost, static_cast<int>(c.records.size() - c.kept));
    }
}

// An unusable header is not recovered from. ReadJournal throws EditorError with a message meant
// for the user, unlike record damage, which it reports in the journal.
TEST(Journal, WhatIsNoJournalOrADamagedHeaderIsRefusedWithTheReason) {
    auto bytes = Encode(Header, {TJournalRecord::Undo(1)});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto with = [&](size_t at, uint8_t value) {
        auto b = bytes;
        b[at] = value;
        return b;
    };
    // An empty file counts as a cut-off header, not as another kind of file. Byte 8 holds the
    // format, so writing 2 there names format 2 in the refusal. Setting byte 13 to 0x40 makes the
    // stated header length run past the bytes present.
    const Case cases[] = {
        {"empty", {}, "Its header is cut off."},
        {"another file", std::vector<uint8_t>{'N', 'E', 'S', 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "It is not a Quillborn recovery journal."},
        {"a newer format", with(8, 2), "It is a recovery journal of format 2, which this Quillborn does not read."},
        {"a flipped base CRC", with(22, static_cast<uint8_t>(bytes[22] ^ 1)), "Its header is damaged."},
        {"cut inside the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), "Its header is cut off."},
        {"a header length past the end", with(13, 0x40), "Its header is cut off."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadJournal(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const EditorError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Journal, TheWriterStartsWithTheHistoryAppendsAndContinuesAfterTheWholeRecords) {
    TTempDir dir;
    const std::string path = dir.File("Recovery/demo.nes-00000000.journal");
    const auto records = EveryKind();
    {
        // The writer writes the header and the given history first, and Append adds records after
        // them. Unsynced stays true from the first append until Sync.
        TJournalWriter w(path, Header, {records[0], records[1]});
        for (size_t i = 2; i < records.size(); ++i) w.Append(records[i]);
        EXPECT_TRUE(w.Unsynced());
        w.Sync();
        EXPECT_FALSE(w.Unsynced());
    }
    EXPECT_EQ(ReadFileBytes(path), Encode(Header, records));

    // A cut record at the end is cut off before the next one goes on.
    auto bytes = ReadFileBytes(path);
    // Dropping five bytes cuts into the last record, so reading gives all but that one.
    bytes.resize(bytes.size() - 5);
    dir.Write("Recovery/demo.nes-00000000.journal", bytes);
    const TJournal damaged = ReadJournalFile(path);
    ASSERT_EQ(damaged.Records.size(), records.size() - 1);
    {
        // Opening at a length keeps only that many bytes, so the cut record's remains are gone
        // before the redo is appended. The expected file therefore has no damage between them.
        TJournalWriter w(path, damaged.WholeLength());
        w.Append(TJournalRecord::Redo(7));
    }
    std::vector<TJournalRecord> expected(records.begin(), records.end() - 1);
    expected.push_back(TJournalRecord::Redo(7));
    EXPECT_EQ(ReadFileBytes(path), Encode(Header, expected));

    // A new journal replaces whatever was there.
    { TJournalWriter w(path, Header, {}); }
    EXPECT_EQ(ReadFileBytes(path), EncodeJournalHeader(Header));
}

TEST(Journal, AnAppendThatFailsIsReportedAndLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string path = dir.File("j.journal");
    TJournalWriter w(path, Header, {});
    const size_t before = w.Size();
    TJournalRecord big = Step("Paint Blocks", TStepOrigin::Edit, {});
    // The offsets are even, 0, 2, 4 and so on, so no two are neighbours and none are joined. That
    // gives 200 runs of 10 bytes each, far more than the 100 bytes the limit allows.
    for (int i = 0; i < 200; ++i) big.Step.Bytes.push_back({2 * i, 0, 1});
    // The system refuses to let the file grow past a few bytes more (root included); the record is larger.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with EFBIG, whose text ends the expected message.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = before + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        w.Append(big);
    } catch (const EditorError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "The file \"" + path + "\" cannot be written. File too large");
    // Neither the file nor the writer's size grows by a partial record.
    EXPECT_EQ(fs::file_size(path), before);
    EXPECT_EQ(w.Size(), before);
    // The next record that fits follows the last whole one.
    w.Append(Step("Edit Tile", TStepOrigin::Edit, {{3, 0, 1}}));
    const TJournal j = ReadJournalFile(path);
    // The next append lands right after the header, so the file reads as one record with no
    // damage.
    EXPECT_EQ(j.Records.size(), 1u) << j.Damage;
}

TEST(Journal, OneAppenderHoldsAFileAtATime) {
    TTempDir dir;
    const std::string path = dir.Write("j.journal", EncodeJournalHeader(Header));
    EXPECT_FALSE(FileHeldByAppender(path));
    {
        // While this object lives, FileHeldByAppender reports the path as held, and a second
        // appender or a new journal writer on the path throws.
        TAppendFile first(path);
        EXPECT_TRUE(FileHeldByAppender(path));
        try {
            TAppendFile second(path);
            ADD_FAILURE() << "opened twice";
        } catch (const EditorError& e) {
            EXPECT_EQ(std::string(e.what()), "The file \"" + path + "\" is in use by another Quillborn.");
        }
        // Nor is a new journal written over it.
        EXPECT_THROW(TJournalWriter(path, Header, {}), EditorError);
    }
    EXPECT_FALSE(FileHeldByAppender(path));
    // Once the first appender is gone, the path can be opened again. A missing file is not
    // created, and a directory is refused.
    EXPECT_NO_THROW(TAppendFile again(path));
    EXPECT_THROW(TAppendFile(dir.File("missing")), EditorError);
    EXPECT_THROW(TAppendFile(dir.Path()), EditorError);
}

TEST(Journal, EachROMHasItsJournalNamedAfterItsPath) {
    TTempDir dir;
    const std::string rom = dir.Write("roms/demo.nes", std::string("x"));
    const std::string path = JournalPathFor("/state/recovery", rom);
    EXPECT_EQ(fs::path(path).parent_path(), "/state/recovery");
    const std::string name = fs::path(path).filename().string();
    // The name is the ROM's file name, a dash, eight characters and ".journal".
    EXPECT_EQ(name.rfind("demo.nes-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("demo.nes-12345678.journal").size()) << name;
    EXPECT_EQ(name.substr(name.size() - 8), ".journal");
    // The same file by another way of writing its path, through a link too; another file is another journal.
    EXPECT_EQ(JournalPathFor("/state/recovery", dir.File("roms/../roms/./demo.nes")), path);
    fs::create_directory_symlink(dir.File("roms"), dir.File("linked"));
    EXPECT_EQ(JournalPathFor("/state/recovery", dir.File("linked/demo.nes")), path);
    EXPECT_NE(JournalPathFor("/state/recovery", dir.Write("other/demo.nes", std::string("x"))), path);
}

TEST(Journal, KeptJournalsAreDatedAndRemovedAfterAWeek) {
    TTempDir dir;
    const std::string journal = dir.Write("demo.nes-0000ABCD.journal", EncodeJournalHeader(Header));
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    // Keeping aside moves the journal under its new name, so the original path no longer exists.
    const std::string kept = KeepJournalAside(journal, when);
    EXPECT_EQ(kept, journal + ".kept-20250309-140703");
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(ReadFileBytes(kept), EncodeJournalHeader(Header));
    // Another in the same second gets a number; a copy leaves the journal where it is.
    dir.Write("demo.nes-0000ABCD.journal", EncodeJournalHeader(Header));
    // A second journal kept in the same second would take the same name, so "-2" is added. Copying
    // leaves the live journal in place.
    EXPECT_EQ(CopyJournalAside(journal, when), journal + ".kept-20250309-140703-2");
    EXPECT_TRUE(fs::exists(journal));

    const std::string old = dir.Write("other.nes-00000001.journal.kept-20200101-000000", std::string("old"));
    const std::string notKept = dir.Write("notes.txt", std::string("x"));
    // Eight days back puts both files past a week.
    const auto eightDays = fs::file_time_type::clock::now() - std::chrono::hours(24 * 8);
    fs::last_write_time(old, eightDays);
    fs::last_write_time(notKept, eightDays);
    // Only the old kept journal is removed, so the count is 1. The file that is not a kept journal
    // survives despite its age, and so do the live journal and the journal just kept.
    EXPECT_EQ(PruneKeptJournals(dir.Path(), std::time(nullptr)), 1);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(kept));  // its week starts when it was kept
    EXPECT_TRUE(fs::exists(notKept));
    EXPECT_TRUE(fs::exists(journal));
}

TEST(Journal, TheQuestionSaysHowManyEditsWhatAndWhenLast) {
    struct Case {
        std::vector<TJournalRecord> records;
        int64_t closedAt;
        const char* text;
    };
    // Records are given a time and a place. The text counts levels and stages from one, so {0, 1,
    // 3} reads "level 1 stage 2".
    auto at = [](TJournalRecord r, int64_t time, TScreenRef place = {0, 1, 3}) {
        r.Time = r.Step.Time = time;
        r.Step.Place = place;
        return r;
    };
    std::vector<TJournalRecord> seventeen;
    for (int i = 0; i < 16; ++i) seventeen.push_back(at(Step("Move Enemy", TStepOrigin::Edit, {}), 1000 + i));
    seventeen.push_back(at(Step("Paint Blocks", TStepOrigin::Edit, {}), 1100));
    // The saved step is not an edit, and the undo and redo are counted together as "undos and
    // redos". Times round down: 3 minutes 59 seconds reads "3 minutes", and 30 seconds reads "less
    // than a minute".
    const Case cases[] = {
        {seventeen, 1100 + 3 * 60 + 59,
         "Quillborn closed without saving 17 edits to demo.nes (last: Paint Blocks, level 1 stage 2, 3 minutes before it closed). Restore them?"},
        {{at(Step("Old", TStepOrigin::Saved, {}), 1), at(Step("Edit Tile", TStepOrigin::Edit, {}), 500, {1, 0, 0}), TJournalRecord::Undo(520),
          TJournalRecord::Redo(530)},
         530 + 2 * 3600,
         "Quillborn closed without saving 1 edit and 2 undos and redos to demo.nes (last: Edit Tile, level 2 stage 1, 2 hours before it "
         "closed). Restore them?"},
        {{at(Step("Paint Blocks", TStepOrigin::Edit, {}), 10)}, 40,
         "Quillborn closed without saving 1 edit to demo.nes (last: Paint Blocks, level 1 stage 2, less than a minute before it closed). "
         "Restore them?"},
        {{at(Step("Paint Blocks", TStepOrigin::Edit, {}), 10)}, 10 + 3 * 86400, "Quillborn closed without saving 1 edit to demo.nes (last: "
                                                                                "Paint Blocks, level 1 stage 2, 3 days before it closed). "
                                                                                "Restore them?"},
    };
    for (const Case& c : cases) {
        TJournal j;
        j.Records = c.records;
        EXPECT_EQ(RestoreQuestion(SummarizeJournal(j), "demo.nes", c.closedAt), c.text);
    }
}

TEST(Journal, AStepFitsTheModelOnlyAsItFoundIt) {
    TTempDir dir;
    const TTestGame game = BuildTestGame(StandardLevels());
    TROMData rom(game.Write(dir), game.IniPath(dir), dir.Path());
    rom.LoadObjects();
    const TObjectState objects = rom.CaptureObjects();
    TObjectState after = objects;
    after.Levels[0][0].Enemies[1].SetX(0x11);
    after.Levels[1][0].Enemies[0].SetX(0x50);
    const TOffset cell = rom.CellOffset({0, 0, 1}, 2, 3);
    const uint8_t was = rom.Image().ReadByte(cell);
    // MakeJournalStep compares the two object states and records only the stages that differ, here
    // level 0 stage 0 and level 1 stage 0, in that order.
    const TJournalStep step = MakeJournalStep(TStepOrigin::Edit, 1, 1, "Paint Blocks", {0, 0, 1}, {{cell, was, uint8_t(was + 1)}}, objects, after);
    ASSERT_EQ(step.Objects.size(), 2u);
    EXPECT_EQ(step.Objects[1].Level, 1);
    EXPECT_EQ(step.Objects[1].Stage, 0);
    // ObjectsAfter applies the recorded stages and ObjectsBefore takes them back, each returning a
    // whole state.
    EXPECT_TRUE(ObjectsAfter(objects, step) == after);
    EXPECT_TRUE(ObjectsBefore(after, step) == objects);

    struct Case {
        const char* what;
        std::function<void(TJournalStep&, TObjectState&)> change;
        const char* why;  // empty: it fits
    };
    // Each case changes either the step or the state it is checked against. Offset Size() is the
    // first byte past the ROM.
    const Case cases[] = {
        {"as it was", [](TJournalStep&, TObjectState&) {}, ""},
        {"another byte there", [](TJournalStep& s, TObjectState&) { s.Bytes[0].Before ^= 1; }, "found other bytes at offset"},
        {"past the end", [&](TJournalStep& s, TObjectState&) { s.Bytes[0].Offset = rom.Image().Size(); }, "past the end of the ROM"},
        {"another enemy there", [](TJournalStep&, TObjectState& o) { o.Levels[0][0].Enemies[0].SetY(3); }, "found other objects on level 1 stage 1"},
        {"a stage the data file lacks", [](TJournalStep& s, TObjectState&) { s.Objects[0].Stage = 9; }, "which the data file does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TJournalStep s = step;
        TObjectState o = objects;
        c.change(s, o);
        std::string why;
        EXPECT_EQ(StepFits(rom, o, s, why), std::string(c.why).empty()) << why;
        // For the fitting case, find of an empty string returns 0, so this check passes whatever
        // the text is.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(FileStamp, ContentsDecideAndATouchAloneChangesNothing) {
    TTempDir dir;
    const std::string path = dir.Write("demo.nes", std::vector<uint8_t>{1, 2, 3, 4});
    // A file last written an hour ago, as most are when they are opened.
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, anHourAgo);
    // The stamp takes its size and CRC from the given bytes, and its time and inode from the file
    // on disk.
    const TFileStamp read = StampOfBytes(path, std::vector<uint8_t>{1, 2, 3, 4});
    EXPECT_TRUE(read.Exists);
    EXPECT_EQ(read.Size, 4u);
    EXPECT_EQ(read.CRC, 0xB63CFBCDu);  // CRC32 of 01 02 03 04
    const TFileStamp again = StampOfFile(path);
    EXPECT_TRUE(again.SameContents(read));
    EXPECT_EQ(again.ModifiedNs, read.ModifiedNs);
    EXPECT_EQ(again.Inode, read.Inode);
    // LooksUnchanged compares the file's present time, inode and size with the stamp, not its
    // contents.
    EXPECT_TRUE(LooksUnchanged(path, read));
    fs::last_write_time(path, anHourAgo - std::chrono::hours(1));
    const TFileStamp touched = StampOfFile(path);
    EXPECT_NE(touched.ModifiedNs, read.ModifiedNs);
    EXPECT_TRUE(touched.SameContents(read));
    // A changed time alone makes LooksUnchanged false, even though SameContents shows the contents
    // are equal.
    EXPECT_FALSE(LooksUnchanged(path, read));  // so it is read, and found the same
    EXPECT_TRUE(LooksUnchanged(path, touched));

    // Another file renamed over the path, of the same size and time, is another file.
    const std::string other = dir.Write("other.nes", std::vector<uint8_t>{9, 9, 9, 9});
    fs::last_write_time(other, anHourAgo - std::chrono::hours(1));
    fs::rename(other, path);
    // Renaming another file over the path gives it another inode, so the stamp no longer matches,
    // although the size and time are the same.
    EXPECT_FALSE(LooksUnchanged(path, touched));
    EXPECT_FALSE(StampOfFile(path).SameContents(read));

    // A stamp taken in the same moment as the file's last write never vouches for it: another write in
    // that moment keeps the time.
    dir.Write("demo.nes", std::vector<uint8_t>{1, 2, 3, 4});
    const TFileStamp fresh = StampOfFile(path);
    // Here the stamp is taken in the same moment as the write, so it cannot vouch for the file,
    // and LooksUnchanged answers false.
    EXPECT_FALSE(LooksUnchanged(path, fresh));

    fs::remove(path);
    EXPECT_FALSE(StampOfFile(path).Exists);
    EXPECT_FALSE(LooksUnchanged(path, read));
    // A stamp of a missing file reports Exists false. It matches the path while the file is still
    // missing, but a stamp of the existing file does not.
    EXPECT_TRUE(LooksUnchanged(path, StampOfFile(path)));
}
