#include "document/Document.h"

#include <QUndoCommand>
#include <ctime>
#include <filesystem>

#include "rom/Errors.h"

namespace {

// One undo step: the bytes an edit changed and the object lists before and after it.
class TEditCommand : public QUndoCommand {
public:
    TEditCommand(TDocument& document, TUndoStep step) : QUndoCommand(step.Name), document_(document), step_(std::move(step)) {}

    void undo() override { document_.Apply(step_, true); }
    void redo() override {
        // The edit itself already happened when the step was pushed.
        if (first_) {
            first_ = false;
            return;
        }
        document_.Apply(step_, false);
    }
    const TUndoStep& Step() const { return step_; }

private:
    TDocument& document_;
    TUndoStep step_;
    bool first_ = true;
};

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// Without a disk, a fsync costs milliseconds: written to the system at once, flushed a moment later.
constexpr int SyncDelayMs = 1000;
// While the program runs, the journal's time is renewed this often: after a crash it says when.
constexpr int AliveIntervalMs = 30000;

TJournalRecord ToJournal(const TUndoStep& s, TStepOrigin origin) {
    // Object lists are compared stage by stage only when the step changed them.
    static const TObjectState none;
    TJournalRecord r;
    r.Step = MakeJournalStep(origin, s.Time, static_cast<uint32_t>(s.Kind), s.Name.toStdString(), s.Place, s.Changes,
                             s.ObjectsChanged ? s.Before : none, s.ObjectsChanged ? s.After : none);
    r.Time = s.Time;
    return r;
}

}  // namespace

TEditTransaction::TEditTransaction(TDocument* document, int id)
    : document_(document), id_(id), exceptions_(std::uncaught_exceptions()) {}

TEditTransaction::TEditTransaction(TEditTransaction&& other) noexcept
    : document_(other.document_), id_(other.id_), exceptions_(other.exceptions_) {
    other.document_ = nullptr;
    other.id_ = 0;
}

TEditTransaction::~TEditTransaction() {
    if (std::uncaught_exceptions() > exceptions_)
        Rollback();
    else
        Commit();
}

TEditTransaction& TEditTransaction::operator=(TEditTransaction&& other) noexcept {
    if (this != &other) {
        Commit();
        document_ = other.document_;
        id_ = other.id_;
        exceptions_ = other.exceptions_;
        other.document_ = nullptr;
        other.id_ = 0;
    }
    return *this;
}

void TEditTransaction::Commit() {
    if (document_) document_->Commit(id_);
    document_ = nullptr;
    id_ = 0;
}

void TEditTransaction::Rollback() {
    if (document_) document_->Rollback(id_);
    document_ = nullptr;
    id_ = 0;
}

bool TEditTransaction::Open() const { return document_ && document_->openId_ == id_; }

TDocument::TDocument(std::unique_ptr<TROMData> model, QObject* parent)
    : QObject(parent), model_(std::move(model)), renderer_(std::make_unique<TRenderer>(*model_)) {
    // The bytes as read, before anything writes to them: what a later look at the disk compares with.
    disk_ = StampOfBytes(model_->ROMFileName(), model_->Image().Data());
    // Object lists are read once per ROM and kept, so unsaved object edits survive every change of view.
    model_->LoadObjects();
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        // Back at the saved state the ROM is unmodified again.
        if (!EditOpen()) model_->SetModified(!undoStack_.isClean());
    });
    syncTimer_.setSingleShot(true);
    syncTimer_.setInterval(SyncDelayMs);
    connect(&syncTimer_, &QTimer::timeout, this, [this] {
        if (!writer_) return;
        try {
            writer_->Sync();
        } catch (const EditorError& e) {
            JournalFailed(e.what());
        }
    });
    aliveTimer_.setInterval(AliveIntervalMs);
    connect(&aliveTimer_, &QTimer::timeout, this, [this] {
        if (writer_) writer_->Touch();
    });
}

TDocument::~TDocument() {
    // The history refers to this document: it goes first, and no step is pushed on the way out.
    openId_ = 0;
    model_->Image().EndRecording();
    // What was appended is flushed; the journal itself stays unless the window ended it.
    if (writer_ && writer_->Unsynced()) {
        try {
            writer_->Sync();
        } catch (const EditorError&) {
        }
    }
    replaying_ = true;
    undoStack_.clear();
}

void TDocument::SetLevel(int level) {
    const TLevel& l = model_->Level(level);
    if (l.Stages.Empty()) throw EditorError("Level " + std::to_string(level + 1) + " has no stages.");
    place_ = {level, 0, 0};
    WorldScreen = 0;
}

void TDocument::SetStage(int stage) {
    if (place_.Level < 0) throw EditorError("No level is selected.");
    if (stage < 0 || stage >= CurrentLevel().Stages.Count()) throw ListIndexError(stage);
    place_.Stage = stage;
    place_.Screen = 0;
}

void TDocument::SetScreen(int screen) {
    if (place_.Stage < 0) throw EditorError("No stage is selected.");
    if (screen < 0 || (screen > 0 && screen >= CurrentStage().ScreenCount())) throw ListIndexError(screen);
    place_.Screen = screen;
}

void TDocument::SetEditPlace(const TEditPlace& place) {
    if (openId_ != 0) editPlace_ = place;
}

TEditTransaction TDocument::Edit(const QString& name, TChanges kind) {
    CommitOpenEdit();
    openId_ = nextId_++;
    editName_ = name;
    editKind_ = kind;
    editPlace_ = Place();
    editObjects_ = model_->CaptureObjects();
    editModified_ = model_->Modified();
    model_->Image().BeginRecording();
    return TEditTransaction(this, openId_);
}

void TDocument::CommitOpenEdit() {
    if (openId_ != 0) Commit(openId_);
}

void TDocument::Commit(int id) {
    if (id == 0 || id != openId_) return;
    openId_ = 0;
    std::vector<TByteChange> changes = model_->Image().EndRecording();
    TObjectState after = model_->CaptureObjects();
    const bool objectsChanged = !(after == editObjects_);
    if (changes.empty() && !objectsChanged) return;
    TUndoStep step{editName_, editKind_, std::move(changes), std::move(editObjects_), std::move(after), objectsChanged, editPlace_, Now()};
    // Into the journal before the history moves: a journal that starts here takes the history as it was.
    Journal(ToJournal(step, TStepOrigin::Edit));
    sinceSave_.push_back(step.Name.toStdString());
    undoStack_.push(new TEditCommand(*this, std::move(step)));
    emit changed(editKind_, editPlace_);
}

void TDocument::Rollback(int id) {
    if (id == 0 || id != openId_) return;
    openId_ = 0;
    const std::vector<TByteChange> changes = model_->Image().EndRecording();
    model_->Image().ApplyChanges(changes, true);
    model_->RestoreObjects(editObjects_);
    model_->SetModified(editModified_);
}

bool TDocument::Save(TDiskCheck check) {
    CommitOpenEdit();
    saveError_.clear();
    if (const std::string why = check == TDiskCheck::Ask ? OverwriteConflict() : std::string(); !why.empty()) {
        const TSaveTarget target = diskConflict_ ? diskConflict_(why) : TSaveTarget{};
        switch (target.What) {
        case TSaveTarget::Here: break;
        case TSaveTarget::Elsewhere: return SaveAs(target.Path);
        case TSaveTarget::Cancel:
            saveError_ = "The ROM was not saved: " + std::filesystem::path(model_->ROMFileName()).filename().string() + " " + why + ".";
            return false;
        }
    }
    if (!model_->SaveROM()) return false;
    return Saved();
}

bool TDocument::SaveAs(const std::string& path) {
    CommitOpenEdit();
    saveError_.clear();
    if (!model_->SaveROMAs(path)) return false;
    // The journal belongs to the old name; the edits are all in the new file.
    EndJournal(false);
    model_->Image().SetFileName(path);
    Saved();
    emit fileRenamed();
    return true;
}

bool TDocument::Saved() {
    undoStack_.setClean();
    disk_ = StampOfBytes(model_->ROMFileName(), model_->Image().Data());
    EndJournal(false);
    journalStopped_.clear();
    sinceSave_.clear();
    return true;
}

std::string TDocument::SaveError() const { return saveError_.empty() ? model_->SaveError() : saveError_; }

std::string TDocument::OverwriteConflict() const {
    // A file that is gone is written again without a question: nothing of anyone's is overwritten.
    const TFileStamp now = StampOfFile(model_->ROMFileName());
    return now.Exists && !now.SameContents(disk_) ? "changed on disk" : "";
}

std::string TDocument::DiskChange() const {
    const TFileStamp now = StampOfFile(model_->ROMFileName());
    if (!now.Exists) return "is no longer on the disk";
    if (!now.SameContents(disk_)) return "changed on disk";
    return {};
}

void TDocument::Put(const TUndoStep& step, bool undo) {
    model_->Image().ApplyChanges(step.Changes, undo);
    if (step.ObjectsChanged) model_->RestoreObjects(undo ? step.Before : step.After);
}

void TDocument::Apply(const TUndoStep& step, bool undo) {
    CommitOpenEdit();
    if (!replaying_) {
        // The history has not moved yet: a journal that starts here takes it as it was.
        Journal(undo ? TJournalRecord::Undo(Now()) : TJournalRecord::Redo(Now()));
        sinceSave_.push_back((undo ? "Undo " : "Redo ") + step.Name.toStdString());
    }
    Put(step, undo);
    if (!replaying_) emit changed(int(TChange::Graphics) | int(undo ? TChange::Undo : TChange::Redo), step.Place);
}

// ---------------------------------------------------------------- the recovery journal

void TDocument::KeepJournal(const std::string& folder) { journalFolder_ = folder; }

std::string TDocument::JournalPath() const {
    return journalFolder_.empty() ? std::string() : JournalPathFor(journalFolder_, model_->ROMFileName());
}

std::vector<TJournalRecord> TDocument::HistoryRecords() const {
    std::vector<TJournalRecord> history;
    for (int i = 0; i < undoStack_.count(); ++i) {
        const auto* command = dynamic_cast<const TEditCommand*>(undoStack_.command(i));
        if (!command) continue;
        history.push_back(ToJournal(command->Step(), i < undoStack_.index() ? TStepOrigin::Saved : TStepOrigin::Undone));
    }
    return history;
}

void TDocument::Journal(const TJournalRecord& record) {
    if (journalFolder_.empty() || !journalStopped_.empty() || replaying_) return;
    try {
        if (!writer_) {
            // The base is the file as read or saved, so the history must stand where that file does.
            if (undoStack_.index() != undoStack_.cleanIndex()) {
                JournalFailed("the ROM was changed before its journal could start");
                return;
            }
            TJournalHeader header{disk_.Size, disk_.CRC, Now(), model_->ROMFileName(), model_->DataFileName};
            writer_ = std::make_unique<TJournalWriter>(JournalPath(), header, HistoryRecords());
            aliveTimer_.start();
        }
        writer_->Append(record);
        if (!syncTimer_.isActive()) syncTimer_.start();
    } catch (const EditorError& e) {
        JournalFailed(e.what());
    }
}

void TDocument::JournalFailed(const std::string& why) {
    // What is in the file stays: it holds whole records up to here.
    writer_.reset();
    syncTimer_.stop();
    aliveTimer_.stop();
    journalStopped_ = why;
    emit journalFailed(QString::fromStdString(why));
}

void TDocument::StopJournal(const QString& why) {
    writer_.reset();
    syncTimer_.stop();
    aliveTimer_.stop();
    journalStopped_ = why.toStdString();
}

std::string TDocument::EndJournal(bool keepAside) {
    syncTimer_.stop();
    aliveTimer_.stop();
    if (!writer_) return {};
    const std::string path = writer_->Path();
    writer_.reset();
    if (keepAside) {
        try {
            return KeepJournalAside(path, std::time(nullptr));
        } catch (const EditorError& e) {
            emit journalFailed(QString::fromStdString(e.what()));
            return {};
        }
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return {};
}

void TDocument::ContinueJournal(const TJournal& journal, size_t records) {
    if (journalFolder_.empty()) return;
    const size_t length = records == 0 ? journal.HeaderLength : journal.Ends.at(std::min(records, journal.Ends.size()) - 1);
    try {
        writer_ = std::make_unique<TJournalWriter>(JournalPath(), length);
        aliveTimer_.start();
    } catch (const EditorError& e) {
        JournalFailed(e.what());
    }
}

TRestoreResult TDocument::Restore(const TJournal& journal) {
    CommitOpenEdit();
    TRestoreResult result;
    replaying_ = true;
    const auto& records = journal.Records;
    auto stop = [&](size_t at, const std::string& why) {
        result.Applied = at;
        result.Stopped = why;
    };
    auto toUndo = [](const TJournalStep& s, TObjectState before, TObjectState after) {
        return TUndoStep{QString::fromStdString(s.Name), static_cast<TChanges>(s.Changes), s.Bytes, std::move(before), std::move(after),
                         !s.Objects.empty(), s.Place, s.Time};
    };

    // The history the base file holds: pushed as it is, its objects worked out backwards from the file's.
    size_t saved = 0;
    while (saved < records.size() && records[saved].Kind == TRecordKind::Step && records[saved].Step.Origin == TStepOrigin::Saved) ++saved;
    std::vector<TUndoStep> history(saved);
    TObjectState objects = model_->CaptureObjects();
    bool fits = true;
    for (size_t k = saved; k-- > 0;) {
        std::string why;
        if (!StepWithin(*model_, records[k].Step, why)) {
            stop(0, why);
            fits = false;
            break;
        }
        TObjectState before = ObjectsBefore(objects, records[k].Step);
        history[k] = toUndo(records[k].Step, before, objects);
        objects = std::move(before);
    }
    size_t i = 0;
    int undone = 0;  // history steps done to be undone again at the end of the history
    auto undoHistory = [&] {
        for (; undone > 0; --undone) undoStack_.undo();
    };
    if (fits) {
        for (TUndoStep& step : history) undoStack_.push(new TEditCommand(*this, std::move(step)));
        undoStack_.setClean();
        for (i = saved; i < records.size(); ++i) {
            const TJournalRecord& r = records[i];
            if (!(r.Kind == TRecordKind::Step && r.Step.Origin == TStepOrigin::Undone)) undoHistory();
            if (r.Kind == TRecordKind::Undo || r.Kind == TRecordKind::Redo) {
                const bool undo = r.Kind == TRecordKind::Undo;
                if (undo ? !undoStack_.canUndo() : !undoStack_.canRedo()) {
                    stop(i, undo ? "an undo with nothing to undo" : "a redo with nothing to redo");
                    break;
                }
                undo ? undoStack_.undo() : undoStack_.redo();
                if (undo) sinceSave_.push_back("Undo " + undoStack_.command(undoStack_.index())->text().toStdString());
                else sinceSave_.push_back("Redo " + undoStack_.command(undoStack_.index() - 1)->text().toStdString());
                continue;
            }
            const TObjectState now = model_->CaptureObjects();
            std::string why;
            if (!StepFits(*model_, now, r.Step, why)) {
                stop(i, why);
                break;
            }
            TUndoStep step = toUndo(r.Step, now, ObjectsAfter(now, r.Step));
            Put(step, false);
            if (r.Step.Origin == TStepOrigin::Undone) ++undone;
            else sinceSave_.push_back(r.Step.Name);
            undoStack_.push(new TEditCommand(*this, std::move(step)));
        }
        if (result.Stopped.empty()) result.Applied = records.size();
        undoHistory();
    }
    replaying_ = false;
    model_->SetModified(!undoStack_.isClean());
    emit changed(int(TChange::Graphics) | int(TChange::Undo), Place());
    return result;
}
