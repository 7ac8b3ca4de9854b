#pragma once
// The open ROM as the editor edits it: the model, what the user looks at, its undo history and the edit
// transaction.
// Qt Core only: windows, dialogs and tools work on a document; the document knows none of them.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <memory>
#include <vector>

#include "model/classes_romdata.h"
#include "render/Renderer.h"

// Where an edit happened, so that undo and redo can show it.
using TEditPlace = TScreenRef;

// What a change touched. Graphics: tiles, palettes or blocks, so block pictures must be rebuilt.
enum class TChange { Edit = 1, Graphics = 2, Undo = 4, Redo = 8 };
using TChanges = int;  // a set of TChange bits

class TDocument;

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
    // Saves the ROM; on success the current state becomes the clean one. False: Model().SaveError() says why.
    bool Save();

    // Undo and redo of one step: bytes and lists back, working copies reloaded.
    void Apply(const std::vector<TByteChange>& changes, const TObjectState& objects, bool objectsChanged, const TEditPlace& place,
               bool undo);

signals:
    // After every committed edit, undo and redo.
    void changed(TChanges what, TEditPlace where);

private:
    friend class TEditTransaction;
    void Commit(int id);
    void Rollback(int id);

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
};
