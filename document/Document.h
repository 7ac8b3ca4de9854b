#pragma once
// The open ROM as the editor edits it: the model, what the user looks at, its undo history and the edit
// transaction.
// Qt Core only: windows, dialogs and tools work on a document; the document knows none of them.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

#include "files/file_stamp.h"
#include "files/journal.h"
#include "model/classes_romdata.h"
#include "render/Renderer.h"

// Where an edit happened, so that undo and redo can show it.
using TEditPlace = TScreenRef;

// What a change touched. Graphics: tiles, palettes or blocks, so block pictures must be rebuilt.
enum class TChange { Edit = 1, Graphics = 2, Undo = 4, Redo = 8 };
using TChanges = int;  // a set of TChange bits

class TDocument;

// What one undo step holds: the bytes it changed, every stage's objects before and after it, and where and
// when it was made.
struct TUndoStep {
    QString Name;
    TChanges Kind = int(TChange::Edit);
    std::vector<TByteChange> Changes;
    TObjectState Before, After;
    bool ObjectsChanged = false;
    TEditPlace Place;
    int64_t Time = 0;  // Unix seconds
};

// What a save does when the file on disk is no longer the one read or last saved.
struct TSaveTarget {
    enum TWhat { Here, Elsewhere, Cancel } What = Cancel;
    std::string Path;  // for Elsewhere
};

// How far a restore from a journal came.
struct TRestoreResult {
    size_t Applied = 0;    // records replayed, from the first
    std::string Stopped;   // why the replay stopped before the end; empty when it did not
};

// One named undo step. Every byte the image writes and every change of the object lists while it is
// open belongs to it; it is pushed when it ends (Commit, or destruction) and dropped when nothing
// changed. Left by an exception, or rolled back, it takes back everything it wrote and pushes nothing.
// Opening another transaction commits the open one first.
class TEditTransaction {
public:
    TEditTransaction() = default;
    TEditTransaction(TEditTransaction&& other) noexcept;
    TEditTransaction& operator=(TEditTransaction&& other) noexcept;
    TEditTransaction(const TEditTransaction&) = delete;
    TEditTransaction& operator=(const TEditTransaction&) = delete;
    ~TEditTransaction();

    void Commit();
    void Rollback();
    bool Open() const;

private:
    friend class TDocument;
    TEditTransaction(TDocument* document, int id);
    TDocument* document_ = nullptr;
    int id_ = 0;
    int exceptions_ = 0;  // uncaught exceptions when it began: more at its end means it is left by one
};

class TDocument : public QObject {
    Q_OBJECT
public:
    explicit TDocument(std::unique_ptr<TROMData> model, QObject* parent = nullptr);
    ~TDocument() override;

    TROMData& Model() { return *model_; }
    const TROMData& Model() const { return *model_; }

    // ---- What the user looks at: a screen of a stage of a level ----
    // Level and stage throw EditorError for a level without stages and ListIndexError past the end;
    // each goes to the first stage or screen of what it chose.
    void SetLevel(int level);
    void SetStage(int stage);
    void SetScreen(int screen);
    const TScreenRef& Place() const { return place_; }
    int LevelIndex() const { return place_.Level; }
    int StageIndex() const { return place_.Stage; }
    int Screen() const { return place_.Screen; }
    TLevel& CurrentLevel() { return model_->Level(place_.Level); }
    const TLevel& CurrentLevel() const { return model_->Level(place_.Level); }
    TSideScrLevel& CurrentStage() { return model_->Stage(place_); }
    const TSideScrLevel& CurrentStage() const { return model_->Stage(place_); }
    // The world screen shown of the current level's world map.
    int WorldScreen = 0;
    // The pictures of this ROM, kept beside it.
    TRenderer& Renderer() { return *renderer_; }
    QUndoStack& UndoStack() { return undoStack_; }

    // kind: TChange::Edit, or with TChange::Graphics when the edit changes what blocks look like.
    [[nodiscard]] TEditTransaction Edit(const QString& name, TChanges kind = int(TChange::Edit));
    // Ends the open transaction, if any (before a save, a level change, an undo).
    void CommitOpenEdit();
    bool EditOpen() const { return openId_ != 0; }

    // Where the open edit lands when that is not the screen shown (an edit in the whole-stage view).
    void SetEditPlace(const TEditPlace& place);
    // Saves the ROM; on success the current state becomes the clean one and the journal goes. A file on
    // disk that is no longer the one read or last saved is written over only when the conflict handler
    // says so, or the caller has asked already (a file that is gone is written again). False: SaveError()
    // says why.
    enum class TDiskCheck { Ask, Overwrite };
    bool Save(TDiskCheck check = TDiskCheck::Ask);
    // Saves into another file, which the document is from then on.
    bool SaveAs(const std::string& path);
    std::string SaveError() const;

    // Undo and redo of one step: bytes and lists back, working copies reloaded.
    void Apply(const TUndoStep& step, bool undo);

    // ---- The file on disk ----
    // The ROM file as it was read or last saved.
    const TFileStamp& DiskStamp() const { return disk_; }
    // Why the file at the ROM's path is no longer the one read or last saved; empty when it is.
    std::string DiskChange() const;
    // Why a save would write over someone else's work: the file is there and changed on disk; empty when
    // it is the one read or last saved, or gone.
    std::string OverwriteConflict() const;
    // The question asked before a save overwrites a file that changed on disk; without one such a save
    // is refused.
    void SetDiskConflictHandler(std::function<TSaveTarget(const std::string& why)> ask) { diskConflict_ = std::move(ask); }

    // ---- The recovery journal ----
    // From the next committed edit, undo or redo on, each is appended to this ROM's journal in folder
    // (files/journal.h). A journal starts with the undo history of the last save, so that undo reaches
    // back past it after a restore.
    void KeepJournal(const std::string& folder);
    // The journal file of this ROM (whether or not it exists).
    std::string JournalPath() const;
    // Whether this document writes to its journal file: it has started or continued it.
    bool JournalOpen() const { return writer_ != nullptr; }
    // Replays a journal read from this ROM's file onto the document as opened: the image, the objects,
    // the modified mark and the whole undo history as they were. Every record is checked against the
    // ROM before it is done; the first that does not fit ends the replay there.
    TRestoreResult Restore(const TJournal& journal);
    // Appends to the journal file from where the first 'records' records of journal end (after a restore).
    void ContinueJournal(const TJournal& journal, size_t records);
    // No more journal for this document: another program holds it, or the user chose so.
    void StopJournal(const QString& why);
    // The journal goes: removed, or with keepAside moved aside as a dated file (returned).
    std::string EndJournal(bool keepAside);
    // The names of the edits, undos and redos since the ROM was opened or last saved.
    const std::vector<std::string>& EditsSinceSave() const { return sinceSave_; }

signals:
    // After every committed edit, undo and redo.
    void changed(TChanges what, TEditPlace where);
    // The journal could not be written (the edits go on without it until the next save).
    void journalFailed(const QString& why);
    // A save wrote another file, which the document is now.
    void fileRenamed();

private:
    friend class TEditTransaction;
    void Commit(int id);
    void Rollback(int id);
    // The step's bytes and objects after it (undo: before it), without a signal.
    void Put(const TUndoStep& step, bool undo);
    void Journal(const TJournalRecord& record);
    std::vector<TJournalRecord> HistoryRecords() const;
    void JournalFailed(const std::string& why);
    bool Saved();

    std::unique_ptr<TROMData> model_;
    std::unique_ptr<TRenderer> renderer_;
    QUndoStack undoStack_;
    TScreenRef place_{-1, -1, 0};
    int openId_ = 0;
    int nextId_ = 1;
    QString editName_;
    TChanges editKind_ = 0;
    TEditPlace editPlace_;
    TObjectState editObjects_;
    bool editModified_ = false;

    TFileStamp disk_;
    std::function<TSaveTarget(const std::string&)> diskConflict_;
    std::string saveError_;
    std::string journalFolder_;
    std::unique_ptr<TJournalWriter> writer_;
    std::string journalStopped_;  // why nothing is journaled until the next save
    bool replaying_ = false;
    QTimer syncTimer_, aliveTimer_;
    std::vector<std::string> sinceSave_;
};
