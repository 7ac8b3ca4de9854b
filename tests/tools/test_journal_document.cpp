// The document's recovery journal: every committed edit, undo and redo goes in; a document opened on the
// same file replays it into the same image, objects, modified mark and undo history; a damaged journal or
// one that does not fit restores the whole steps before the trouble and nothing of the step at it. And
// the document's look at the disk before it saves.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <functional>

#include "document/Document.h"
#include "rom/Errors.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// A game on disk and documents opened on it, one after the other as the editor opens them after a crash.
struct Session {
    TTempDir dir;
    TTestGame game = BuildTestGame(StandardLevels());
    std::string rom = game.Write(dir);
    std::vector<uint8_t> original = ReadFileBytes(rom);
    std::unique_ptr<TDocument> doc;

    Session() { Open(); }
    void Open() {
        doc.reset();
        auto model = std::make_unique<TROMData>(rom, game.IniPath(dir), dir.Path());
        doc = std::make_unique<TDocument>(std::move(model));
        doc->SetLevel(0);
        doc->KeepJournal(dir.File("Recovery"));
    }
    // The program dies: nothing ends the journal.
    void Crash() { doc.reset(); }
    TROMData& rom_() { return doc->Model(); }
    QUndoStack& stack() { return doc->UndoStack(); }
    std::vector<uint8_t> bytes() { return doc->Model().Image().Data(); }
    TObjectState objects() { return doc->Model().CaptureObjects(); }
    TJournal Journal() { return ReadJournalFile(doc ? doc->JournalPath() : JournalPathFor(dir.File("Recovery"), rom)); }
};

// One edit of each kind the editor makes, as the tools and dialogs make them.
struct Edit {
    const char* name;
    std::function<void(TROMData&)> make;
    TChanges kind = int(TChange::Edit);
};

const std::vector<Edit>& EveryKind() {
    static const std::vector<Edit> edits = {
        {"Paint Blocks", [](TROMData& r) {
             r.SetBlock({0, 0, 1}, 2, 3, 0x07);
             r.SetBlock({0, 0, 1}, 3, 3, 0x08);
         }},
        {"Move Enemy", [](TROMData& r) { (*r.Stage(0, 0).Enemies)[1].SetX(0x33); }},
        {"Edit Tile",
         [](TROMData& r) {
             TTileGrid g;
             r.ReadTile(0x0D, 5, g);
             g.At(1, 1) = static_cast<uint8_t>((g.At(1, 1) + 1) & 3);
             r.WriteTile(0x0D, 5, g);
         },
         int(TChange::Edit) | int(TChange::Graphics)},
        {"Edit Palette",
         [](TROMData& r) {
             TPaletteBuffer p = r.ReadPalette(3);
             p[5] = 0x2A;
             r.WritePalette(3, p);
         },
         int(TChange::Edit) | int(TChange::Graphics)},
        {"Add Enemy", [](TROMData& r) { r.AddEnemy({1, 0, 0}); }},
        {"Special Object Properties", [](TROMData& r) { (*r.Stage(0, 0).SpecObjs)[0].Extra[2] = 0x99; }},
        {"Delete Enemy", [](TROMData& r) { r.DeleteEnemy(0, 0, 0); }},
    };
    return edits;
}

void Make(TDocument& doc, const Edit& e) {
    TEditTransaction t = doc.Edit(e.name, e.kind);
    doc.SetEditPlace({0, 0, 1});
    e.make(doc.Model());
    t.Commit();
}

QStringList Names(const QUndoStack& s) {
    QStringList names;
    for (int i = 0; i < s.count(); ++i) names << s.text(i);
    return names;
}

// Everything a restore must bring back.
struct State {
    std::vector<uint8_t> bytes;
    TObjectState objects;
    QStringList names;
    int index, clean;
    bool modified;
    bool operator==(const State& o) const {
        return bytes == o.bytes && objects == o.objects && names == o.names && index == o.index && clean == o.clean && modified == o.modified;
    }
};
State Now(Session& s) {
    return {s.bytes(), s.objects(), Names(s.stack()), s.stack().index(), s.stack().cleanIndex(), s.rom_().Modified()};
}

// Opens the file again after a crash and replays its journal whole.
TRestoreResult Restore(Session& s) {
    const TJournal j = s.Journal();
    s.Open();
    const TRestoreResult r = s.doc->Restore(j);
    s.doc->ContinueJournal(j, r.Applied);
    return r;
}

}  // namespace

TEST(DocumentJournal, EveryKindOfStepUndoAndRedoIsJournaledAndRestored) {
    Session s;
    EXPECT_FALSE(fs::exists(s.doc->JournalPath()));  // nothing before the first edit
    for (const Edit& e : EveryKind()) Make(*s.doc, e);
    s.stack().undo();
    s.stack().undo();
    s.stack().redo();
    const State before = Now(s);
    s.Crash();

    const TJournal j = s.Journal();
    ASSERT_EQ(j.Records.size(), EveryKind().size() + 3);
    EXPECT_EQ(j.Damage, "");
    for (size_t i = 0; i < EveryKind().size(); ++i) {
        EXPECT_EQ(j.Records[i].Kind, TRecordKind::Step);
        EXPECT_EQ(j.Records[i].Step.Name, EveryKind()[i].name);
        EXPECT_EQ(j.Records[i].Step.Origin, TStepOrigin::Edit);
        EXPECT_EQ(j.Records[i].Step.Changes, static_cast<uint32_t>(EveryKind()[i].kind));
    }
    EXPECT_EQ(j.Records[7].Kind, TRecordKind::Undo);
    EXPECT_EQ(j.Records[8].Kind, TRecordKind::Undo);
    EXPECT_EQ(j.Records[9].Kind, TRecordKind::Redo);
    EXPECT_EQ(j.Header.BaseSize, s.original.size());
    EXPECT_EQ(j.Header.ROMPath, s.rom);
    EXPECT_EQ(j.Header.DataPath, s.game.IniPath(s.dir));

    const TRestoreResult r = Restore(s);
    EXPECT_EQ(r.Applied, j.Records.size());
    EXPECT_EQ(r.Stopped, "");
    EXPECT_TRUE(Now(s) == before);
    EXPECT_TRUE(s.rom_().Modified());
    // Undo goes back through every restored step to the file as it was, redo forward again.
    while (s.stack().canUndo()) s.stack().undo();
    EXPECT_EQ(s.bytes(), s.original);
    EXPECT_FALSE(s.rom_().Modified());
    while (s.stack().canRedo()) s.stack().redo();
    EXPECT_EQ(s.stack().index(), static_cast<int>(EveryKind().size()));
}

TEST(DocumentJournal, AJournalStartedAfterASaveBringsTheHistoryBeforeItBack) {
    Session s;
    const auto& kinds = EveryKind();
    Make(*s.doc, kinds[0]);
    Make(*s.doc, kinds[1]);
    Make(*s.doc, kinds[2]);
    s.stack().undo();
    ASSERT_TRUE(s.doc->Save());
    EXPECT_FALSE(fs::exists(s.doc->JournalPath()));
    const std::vector<uint8_t> saved = ReadFileBytes(s.rom);
    // Undo past the save, redo, an edit that drops the step undone before the save, then back and forth.
    s.stack().undo();
    s.stack().redo();
    Make(*s.doc, kinds[3]);
    s.stack().undo();
    s.stack().undo();
    s.stack().undo();
    const std::vector<uint8_t> atStart = s.bytes();
    s.stack().redo();
    s.stack().redo();
    const State before = Now(s);
    s.Crash();

    const TJournal j = s.Journal();
    ASSERT_GE(j.Records.size(), 3u);
    EXPECT_EQ(j.Records[0].Step.Origin, TStepOrigin::Saved);
    EXPECT_EQ(j.Records[1].Step.Origin, TStepOrigin::Saved);
    EXPECT_EQ(j.Records[2].Step.Origin, TStepOrigin::Undone);
    EXPECT_EQ(j.Records[3].Kind, TRecordKind::Undo);
    EXPECT_EQ(j.Header.BaseCRC, CRC32Of(saved));

    Restore(s);
    EXPECT_TRUE(Now(s) == before);
    EXPECT_EQ(s.stack().cleanIndex(), 2);
    // Back at the save the ROM is unmodified; the steps before it are still there.
    s.stack().setIndex(2);
    EXPECT_FALSE(s.rom_().Modified());
    EXPECT_EQ(s.bytes(), saved);
    s.stack().setIndex(0);
    EXPECT_EQ(s.bytes(), atStart);
    s.stack().setIndex(s.stack().count());
    EXPECT_EQ(s.stack().text(s.stack().count() - 1), QString(kinds[3].name));
}

TEST(DocumentJournal, ADamagedJournalRestoresTheWholeStepsBeforeTheDamageAndNoPartOfTheRest) {
    const auto& kinds = EveryKind();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const TJournal&)> damage;
        size_t steps;  // whole steps before the damage
        int lost;
    };
    const Case cases[] = {
        {"cut in the middle of the fourth step", [](std::vector<uint8_t>& b, const TJournal& j) { b.resize(j.Ends[2] + 9); }, 3, 1},
        {"cut at the end of the second step", [](std::vector<uint8_t>& b, const TJournal& j) { b.resize(j.Ends[1]); }, 2, 0},
        {"a byte flipped in the third step", [](std::vector<uint8_t>& b, const TJournal& j) { b[j.Ends[1] + 30] ^= 0x04; }, 2, 3},
        {"the last step's CRC flipped", [](std::vector<uint8_t>& b, const TJournal&) { b[b.size() - 1] ^= 0x80; }, 4, 1},
        {"the first step's marker gone", [](std::vector<uint8_t>& b, const TJournal& j) { b[j.HeaderLength] = 0; }, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        std::vector<State> after{Now(s)};
        for (size_t i = 0; i < 5; ++i) {
            Make(*s.doc, kinds[i]);
            after.push_back(Now(s));
        }
        const std::string path = s.doc->JournalPath();
        s.Crash();
        std::vector<uint8_t> bytes = ReadFileBytes(path);
        c.damage(bytes, ReadJournalFile(path));
        s.dir.Write(fs::relative(path, s.dir.Path()).string(), bytes);

        const TJournal j = s.Journal();
        EXPECT_EQ(j.Records.size(), c.steps);
        EXPECT_EQ(j.Lost, c.lost);
        const TRestoreResult r = Restore(s);
        EXPECT_EQ(r.Applied, c.steps);
        State expected = after[c.steps];
        EXPECT_TRUE(Now(s) == expected);
        // The journal goes on after the whole steps: one more edit and a crash restore them all.
        Make(*s.doc, kinds[6]);
        const State more = Now(s);
        s.Crash();
        EXPECT_EQ(s.Journal().Lost, 0);
        Restore(s);
        EXPECT_TRUE(Now(s) == more);
    }
}

TEST(DocumentJournal, AStepThatDoesNotFitTheFileEndsTheRestoreBeforeIt) {
    Session s;
    const auto& kinds = EveryKind();
    for (size_t i = 0; i < 4; ++i) Make(*s.doc, kinds[i]);
    const TJournal j = s.Journal();
    s.Crash();
    // Another program changed a byte that the third step changed, after the journal's base was taken.
    const TJournalStep& third = j.Records[2].Step;
    std::vector<uint8_t> file = s.original;
    file[static_cast<size_t>(third.Bytes[0].Offset)] ^= 0xFF;
    s.dir.Write("game.nes", file);

    s.Open();
    const TRestoreResult r = s.doc->Restore(j);
    EXPECT_EQ(r.Applied, 2u);
    EXPECT_NE(r.Stopped.find("\"Edit Tile\" found other bytes at offset " + std::to_string(third.Bytes[0].Offset)), std::string::npos)
        << r.Stopped;
    EXPECT_EQ(s.stack().count(), 2);
    // Nothing of the third step is in the image: its bytes hold the file's values.
    for (const TByteChange& c : third.Bytes) EXPECT_EQ(s.bytes()[static_cast<size_t>(c.Offset)], file[static_cast<size_t>(c.Offset)]);
    while (s.stack().canUndo()) s.stack().undo();
    EXPECT_EQ(s.bytes(), file);
}

TEST(DocumentJournal, SavingOrEndingRemovesTheJournalOrKeepsItAside) {
    Session s;
    Make(*s.doc, EveryKind()[0]);
    const std::string path = s.doc->JournalPath();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(s.doc->JournalOpen());
    ASSERT_TRUE(s.doc->Save());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(s.doc->JournalOpen());
    Make(*s.doc, EveryKind()[1]);
    const std::string kept = s.doc->EndJournal(true);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(kept.rfind(path + ".kept-", 0), 0u) << kept;
    EXPECT_EQ(ReadJournalFile(kept).Records.size(), 2u);  // the saved step as history, then the edit
    Make(*s.doc, EveryKind()[2]);
    EXPECT_EQ(s.doc->EndJournal(false), "");
    EXPECT_FALSE(fs::exists(path));
}

TEST(DocumentJournal, AJournalThatCannotBeWrittenIsReportedAndTheEditsGoOn) {
    Session s;
    // The recovery folder's place is taken by a file: no journal can be made there, whoever runs this.
    s.dir.Write("Recovery", std::string("not a folder"));
    QSignalSpy failed(s.doc.get(), &TDocument::journalFailed);
    Make(*s.doc, EveryKind()[0]);
    Make(*s.doc, EveryKind()[1]);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_NE(failed[0][0].toString().indexOf("Recovery"), -1) << failed[0][0].toString().toStdString();
    EXPECT_EQ(s.stack().count(), 2);
    // After a save the journal is tried again.
    fs::remove(s.dir.File("Recovery"));
    ASSERT_TRUE(s.doc->Save());
    Make(*s.doc, EveryKind()[2]);
    EXPECT_TRUE(fs::exists(s.doc->JournalPath()));
    EXPECT_EQ(failed.count(), 1);
}

TEST(DocumentDisk, ASaveOverAFileChangedOnDiskHappensOnlyWhenTheUserSaysSo) {
    struct Case {
        const char* what;
        bool handler;
        TSaveTarget::TWhat answer;
        bool saved, overwritten, elsewhere;
        TDocument::TDiskCheck check = TDocument::TDiskCheck::Ask;
    };
    const Case cases[] = {
        {"no one to ask", false, TSaveTarget::Cancel, false, false, false},
        {"cancelled", true, TSaveTarget::Cancel, false, false, false},
        {"overwrite", true, TSaveTarget::Here, true, true, false},
        {"save as", true, TSaveTarget::Elsewhere, true, false, true},
        {"the caller asked already", false, TSaveTarget::Cancel, true, true, false, TDocument::TDiskCheck::Overwrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        Make(*s.doc, EveryKind()[0]);
        EXPECT_EQ(s.doc->DiskChange(), "");
        std::vector<uint8_t> outside = s.original;
        outside[20] ^= 0x5A;
        s.dir.Write("game.nes", outside);
        EXPECT_EQ(s.doc->DiskChange(), "changed on disk");
        std::vector<std::string> asked;
        const std::string other = s.dir.File("copy.nes");
        if (c.handler)
            s.doc->SetDiskConflictHandler([&](const std::string& why) {
                asked.push_back(why);
                return TSaveTarget{c.answer, other};
            });
        const std::string journal = s.doc->JournalPath();
        EXPECT_EQ(s.doc->OverwriteConflict(), "changed on disk");
        EXPECT_EQ(s.doc->Save(c.check), c.saved);
        EXPECT_EQ(asked, c.handler ? std::vector<std::string>{"changed on disk"} : std::vector<std::string>{});
        const std::vector<uint8_t> now = ReadFileBytes(s.rom);
        EXPECT_EQ(now == outside, !c.overwritten);
        EXPECT_EQ(now == s.bytes(), c.overwritten);
        EXPECT_EQ(fs::exists(other), c.elsewhere);
        if (!c.saved) {
            EXPECT_EQ(s.doc->SaveError(), "The ROM was not saved: game.nes changed on disk.");
            EXPECT_TRUE(s.rom_().Modified());
            EXPECT_TRUE(fs::exists(journal));
        } else {
            EXPECT_FALSE(s.rom_().Modified());
            EXPECT_FALSE(fs::exists(journal));
            EXPECT_EQ(s.doc->DiskChange(), "");
        }
        if (c.elsewhere) {
            EXPECT_EQ(s.rom_().ROMFileName(), other);
            EXPECT_EQ(ReadFileBytes(other), s.bytes());
        }
    }
    // A file touched but not changed is the same file; one that is gone is said so.
    Session s;
    fs::last_write_time(s.rom, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(s.doc->DiskChange(), "");
    fs::remove(s.rom);
    EXPECT_EQ(s.doc->DiskChange(), "is no longer on the disk");
    EXPECT_EQ(s.doc->OverwriteConflict(), "");
}
