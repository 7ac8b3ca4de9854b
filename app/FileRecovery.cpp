// The file commands that keep edits from being lost: the restore from a journal when a ROM opens, the
// reload when another program changes the ROM or its data file, and the question before a save overwrites
// such a change.
#include "app/FileCommands.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>
#include <algorithm>
#include <ctime>
#include <filesystem>

#include "rom/Errors.h"
#include "widgets/UiCommon.h"

namespace {
// Status-bar messages from Say disappear after ten seconds; showMessage takes its timeout in
// milliseconds.
constexpr int SayMilliseconds = 10000;

// Only the last part of the path, so prompts and messages name the ROM by its file name.
QString FileName(const std::string& path) { return QFileInfo(Q(path)).fileName(); }

// Makes the path absolute and resolves the parts of it that exist. If either filesystem call
// fails, the path comes back unchanged, so the comparison falls back to the strings as written.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : p.string();
}
}  // namespace

void TFileCommands::Say(const QString& text) { c_.Window->statusBar()->showMessage(text, SayMilliseconds); }

// Three outcomes. Yes saves over the file where it is. No opens a Save As dialog, and a cancelled
// or empty name there still gives Cancel. Any other answer gives Cancel. The why text follows the
// file name, so "changed on disk" reads as "x.nes changed on disk since…".
TSaveTarget TFileCommands::AskOverwrite(const std::string& why) {
    const QString name = FileName(c_.Doc->Model().ROMFileName());
    const TAnswer a = TPrompter::Current().Ask(c_.Window, TPromptKind::Warning, QString(),
                                               name + " " + Q(why) + " since Quillborn read or last saved it, and saving now would " +
                                                   "replace what is there. Overwrite it, or save under another name?",
                                               TButtons::OverwriteSaveAs);
    if (a == TAnswer::Yes) return {TSaveTarget::Here, {}};
    if (a == TAnswer::No) {
        const std::optional<QString> path =
            TPrompter::Current().SaveFileName(c_.Window, "Save ROM As", Q(c_.Doc->Model().ROMFileName()), "NES ROMs (*.nes);;All files (*)");
        if (path && !path->isEmpty()) return {TSaveTarget::Elsewhere, Std(*path)};
    }
    return {TSaveTarget::Cancel, {}};
}

// ---------------------------------------------------------------- restore

void TFileCommands::OfferRestore() {
    if (!c_.Doc) return;
    TDocument& doc = *c_.Doc;
    TPrompter& prompt = TPrompter::Current();
    const std::string path = doc.JournalPath();
    // Old kept journals are pruned before the existence check, so they are cleared even when this
    // ROM has no journal of its own.
    PruneKeptJournals(c_.Paths.RecoveryFolder, std::time(nullptr));
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return;
    const QString name = FileName(doc.Model().ROMFileName());
    // When another running instance holds the journal open for appending, this document stops
    // journaling instead of writing into the same file, and no restore is offered.
    if (FileHeldByAppender(path)) {
        doc.StopJournal("another Quillborn keeps this ROM's journal");
        prompt.Message(c_.Window, name + " is open in another Quillborn, which keeps its edits for recovery. Edits made here are not kept "
                                         "for recovery; saving asks before it overwrites a save made there.");
        return;
    }
    // A journal that cannot be restored is kept aside on request, and never left where the next edit
    // would start a new one over it.
    auto setAside = [&](const QString& text) {
        // Only No deletes the file; Yes or a closed dialog keeps it aside. remove takes the
        // error_code overload and does not throw. Only KeepJournalAside's EditorError is caught,
        // and then journaling stops for this document and the error is shown.
        const TAnswer a = prompt.Ask(c_.Window, TPromptKind::Warning, QString(),
                                     text + "\n\nKeep the journal aside for a week? No removes it.", TButtons::YesNo);
        try {
            if (a == TAnswer::No) {
                std::filesystem::remove(path, ec);
            } else {
                const std::string kept = KeepJournalAside(path, std::time(nullptr));
                Say("The recovery journal was kept as " + Q(kept) + ".");
            }
        } catch (const EditorError& e) {
            doc.StopJournal(Q(e.what()));
            prompt.Error(c_.Window, Q(e.what()));
        }
    };
    TJournal journal;
    try {
        // A journal that cannot be parsed goes straight to setAside, with the reader's message as
        // the explanation.
        journal = ReadJournalFile(path);
    } catch (const EditorError& e) {
        setAside(Q(e.what()));
        return;
    }
    const TJournalSummary summary = SummarizeJournal(journal);
    // The count with its plural: 1 gives "1 edit", 3 gives "3 edits".
    const QString edits = QString("%1 edit%2").arg(summary.Edits).arg(summary.Edits == 1 ? "" : "s");
    // Both paths are canonicalised, so a relative and an absolute spelling of the same ROM match.
    // A journal written for a different file is never replayed.
    if (Canonical(journal.Header.ROMPath) != Canonical(doc.Model().ROMFileName())) {
        setAside("The recovery journal \"" + Q(path) + "\" holds " + edits + " to " + Q(journal.Header.ROMPath) + ", not to " +
                 Q(doc.Model().ROMFileName()) + ", and cannot be restored onto it.");
        return;
    }
    // The size and CRC the journal recorded for its base file must match the stamp of the file
    // this document read. Any difference means the edits were made on other contents.
    if (journal.Header.BaseSize != doc.DiskStamp().Size || journal.Header.BaseCRC != doc.DiskStamp().CRC) {
        setAside("Quillborn closed without saving " + edits + " to " + name + ", but " + name +
                 " is no longer the file they were made on: it changed on disk since. They cannot be restored onto it.");
        return;
    }
    // A journal with no records and nothing lost holds nothing to offer, so it is deleted without
    // a question.
    if (journal.Records.empty() && journal.Lost == 0) {
        std::filesystem::remove(path, ec);
        return;
    }
    // The journal's modification time, divided from nanoseconds to whole seconds, is given to the
    // question as the time the earlier session ended.
    const int64_t closedAt = ModifiedTimeOf(path) / 1000000000;
    QString question = Q(RestoreQuestion(summary, Std(name), closedAt));
    // Example: Lost 2 and 5 readable records gives "the last 2 steps … cannot be restored; the 5
    // before the damage can."
    if (journal.Lost > 0)
        question += QString("\n\nThe journal is damaged (%1): the last %2 step%3 in it cannot be restored; the %4 before the damage can.")
                        .arg(Q(journal.Damage))
                        .arg(journal.Lost)
                        .arg(journal.Lost == 1 ? "" : "s")
                        .arg(journal.Records.size());
    // Any answer other than Restore keeps the journal aside rather than deleting it. If keeping it
    // fails, journaling stops and the error is shown.
    if (prompt.Ask(c_.Window, TPromptKind::Confirmation, QString(), question, TButtons::RestoreDiscard) != TAnswer::Yes) {
        try {
            const std::string kept = KeepJournalAside(path, std::time(nullptr));
            Say("The edits were not restored; their journal is kept for a week as " + Q(kept) + ".");
        } catch (const EditorError& e) {
            doc.StopJournal(Q(e.what()));
            prompt.Error(c_.Window, Q(e.what()));
        }
        return;
    }

    // Applied counts the records that were replayed. Stopped is non-empty when replay halted at a
    // record that no longer fits the ROM.
    const TRestoreResult result = doc.Restore(journal);
    std::string copy;
    // A copy is made only when something was skipped or lost. If the copy fails, that is ignored
    // and the messages below leave out its path.
    if (result.Applied < journal.Records.size() || journal.Lost > 0) {
        // What could not be replayed stays readable beside the journal that goes on.
        try {
            copy = CopyJournalAside(path, std::time(nullptr));
        } catch (const EditorError&) {
        }
    }
    // The journal continues from the applied count, so new edits append after the restored ones.
    doc.ContinueJournal(journal, result.Applied);
    view_.RefreshGraphics();
    view_.ResetView();
    RefreshTitle(c_);
    // The report has three cases: replay stopped early (a dialog), the journal was damaged but
    // fully replayed (status bar), or a clean restore (status bar).
    if (!result.Stopped.empty()) {
        prompt.Message(c_.Window, QString("%1 of the %2 steps were restored. The rest do not fit %3 as it is: %4.")
                                          .arg(result.Applied)
                                          .arg(journal.Records.size())
                                          .arg(name, Q(result.Stopped)) +
                                      (copy.empty() ? QString() : "\nThe whole journal is kept as " + Q(copy) + "."));
    } else if (journal.Lost > 0) {
        Say(QString("Restored %1 steps; %2 after the damage were lost.").arg(result.Applied).arg(journal.Lost) +
            (copy.empty() ? QString() : " The damaged journal is kept as " + Q(copy) + "."));
    } else {
        Say("Restored " + edits + " to " + name + "; Undo takes them back one by one.");
    }
}

// ---------------------------------------------------------------- the ROM on disk

void TFileCommands::DiskChanged() {
    // checking_ makes a call that arrives while a previous one is still asking or reloading return
    // at once. The prompt's modal loop can deliver further watch events.
    if (!c_.Doc || checking_) return;
    // Not under an open dialog (it holds the document) nor in the middle of a gesture: a moment later.
    if (QApplication::activeModalWidget() != nullptr || c_.Doc->EditOpen()) {
        // The check is put off by restarting retry_ instead of being dropped, so the change is
        // looked at once the dialog or gesture ends.
        retry_.start();
        return;
    }
    TDocument& doc = *c_.Doc;
    // Most looks find the files as they were (a neighbour in the folder changed): no need to read them.
    if (LooksUnchanged(doc.Model().ROMFileName(), doc.DiskStamp()) && LooksUnchanged(doc.Model().DataFileName, data_)) return;
    const TFileStamp rom = StampOfFile(doc.Model().ROMFileName());
    const TFileStamp data = StampOfFile(doc.Model().DataFileName);
    const bool romChanged = !rom.SameContents(doc.DiskStamp());
    // A data file that is missing does not count as changed. A ROM change is measured against the
    // document's stamp, not against declined_.
    const bool dataChanged = data.Exists && !data.SameContents(data_);
    // A file that is gone (removed, or half way through a replacement) is no reason to reload; a save
    // asks before it writes it again.
    if (!rom.Exists || (!romChanged && !dataChanged)) return;
    // The change the user chose to keep the edits over is not asked about again.
    if (!dataChanged && declined_.Exists && rom.SameContents(declined_)) return;
    const QString name = FileName(doc.Model().ROMFileName());
    // When both files changed, the ROM is the one named in the messages.
    const QString what = romChanged ? name : FileName(doc.Model().DataFileName);
    checking_ = true;
    if (doc.Model().Modified()) {
        const TAnswer a = TPrompter::Current().Ask(
            c_.Window, TPromptKind::Warning, QString(),
            (romChanged ? name + " changed on disk while it has unsaved edits here. Reload it"
                        : what + " changed on disk while " + name + " has unsaved edits here. Reload " + name) +
                " from the disk, or keep your edits? Reloading leaves your edits out of the ROM; they stay in a recovery journal kept "
                "for a week. Kept, they are saved over the change only when you say so at the next save.",
            TButtons::ReloadKeep);
        if (a != TAnswer::Yes) {
            // Storing the ROM's current stamp in declined_ silences later calls for these exact
            // contents. New contents on disk will ask again.
            declined_ = rom;
            checking_ = false;
            Say("Your edits were kept; saving asks before it overwrites " + name + ".");
            return;
        }
        // With true, the unsaved edits' journal is kept and its path is returned. An empty path
        // means nothing was kept, and the message then omits it.
        const std::string kept = doc.EndJournal(true);
        if (Reload())
            Say(what + " changed on disk and was reloaded; the undo history was cleared" +
                (kept.empty() ? QString(".") : ", and the edits are kept in " + Q(kept) + "."));
    } else {
        // Read before the reload, which replaces the document and with it the undo stack.
        const bool history = doc.UndoStack().count() > 0;
        // Nothing is unsaved, so the journal ends without being kept.
        doc.EndJournal(false);
        if (Reload()) Say(what + " changed on disk and was reloaded" + (history ? QString("; the undo history was cleared.") : QString(".")));
    }
    // Reset whether Reload succeeded or not, so later changes are checked again.
    checking_ = false;
}

bool TFileCommands::Reload() {
    if (!c_.Doc) return false;
    TDocument& old = *c_.Doc;
    // File names, place, world view and mode are copied now, because SetDocument below destroys
    // the document that old refers to.
    const std::string rom = old.Model().ROMFileName(), dataFile = old.Model().DataFileName;
    const TEditPlace place = old.Place();
    const bool world = view_.WorldView;
    const TEditMode mode = c_.State.EditMode;
    std::unique_ptr<TDocument> doc;
    try {
        auto model = std::make_unique<TROMData>(rom, dataFile, c_.Paths.Data.ProgramData());
        if (!model->IsValidROM() && c_.Settings->MapperWarnings() != 2)
            throw EditorError("It is no longer a Teenage Mutant Ninja Turtles ROM as the data file describes one.");
        LoadPalette(*model);
        doc = std::make_unique<TDocument>(std::move(model));
        // SetLevel runs inside the try, so a level that fails to load is reported like a read
        // failure.
        doc->SetLevel(0);
    } catch (const EditorError& e) {
        TPrompter::Current().Message(c_.Window, FileName(rom) + " changed on disk and cannot be read again: " + Q(e.what()) +
                                                    "\nThe ROM stays as it was here; saving asks before it overwrites the file.");
        // The old document stays open. Recording the unreadable file's stamp in declined_ keeps
        // DiskChanged from asking about the same contents again.
        declined_ = StampOfFile(rom);
        return false;
    }
    SetDocument(std::move(doc));
    TDocument& d = *c_.Doc;
    view_.WorldView = false;
    // The same place when the file still has it, else as near as it has.
    TEditPlace at = place;
    // Each part of the place is clamped to the new file. Example: level index 5 in a file of 3
    // levels becomes 2.
    at.Level = std::clamp(at.Level, 0, d.Model().Levels.Count() - 1);
    // A level without stages cannot hold the old stage, so the place restarts at the first level,
    // stage and screen.
    if (d.Model().Level(at.Level).Stages.Empty()) at = {0, 0, 0};
    at.Stage = std::clamp(at.Stage, 0, d.Model().Level(at.Level).Stages.Count() - 1);
    // max(0, …) keeps the upper bound at 0 for a stage with no screens, so the screen becomes 0
    // instead of an inverted range.
    at.Screen = std::clamp(at.Screen, 0, std::max(0, d.Model().Stage(at).ScreenCount() - 1));
    try {
        d.SetLevel(at.Level);
        d.SetStage(at.Stage);
    } catch (const EditorError&) {
        // If loading the clamped level or stage throws, the view falls back to the start of the
        // ROM.
        at = {0, 0, 0};
    }
    view_.ResetView();
    view_.ShowPlace(at);
    // World view comes back only when the new level has a world map. The second ResetView lays out
    // that view.
    if (world && d.CurrentLevel().HasWorldMap()) {
        view_.WorldView = true;
        view_.ResetView();
    }
    // The edit mode is re-entered through the edit commands so their tool state matches. Any other
    // mode falls back to map editing.
    switch (mode) {
    case TEditMode::Object: edits_.SetObjectEditingMode(); break;
    case TEditMode::Select: edits_.SetSelectMode(); break;
    case TEditMode::Fill: edits_.SetFillMode(); break;
    default: edits_.SetMapEditingMode(); break;
    }
    view_.RefreshGraphics();
    RefreshTitle(c_);
    return true;
}
