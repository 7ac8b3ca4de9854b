#include "document/Document.h"

#include <QUndoCommand>

#include "rom/Errors.h"

namespace {

// One undo step: the bytes an edit changed and the object lists before and after it.
class TEditCommand : public QUndoCommand {
public:
    TEditCommand(TDocument& document, const QString& name, std::vector<TByteChange> changes, TObjectState before, TObjectState after,
                 bool objectsChanged, const TEditPlace& place)
        : QUndoCommand(name), document_(document), changes_(std::move(changes)), before_(std::move(before)), after_(std::move(after)),
          objectsChanged_(objectsChanged), place_(place) {}

    void undo() override { document_.Apply(changes_, before_, objectsChanged_, place_, true); }
    void redo() override {
        // The edit itself already happened when the step was pushed.
        if (first_) {
            first_ = false;
            return;
        }
        document_.Apply(changes_, after_, objectsChanged_, place_, false);
    }

private:
    TDocument& document_;
    std::vector<TByteChange> changes_;
    TObjectState before_, after_;
    bool objectsChanged_;
    TEditPlace place_;
    bool first_ = true;
};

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
    // Object lists are read once per ROM and kept, so unsaved object edits survive every change of view.
    model_->LoadObjects();
    connect(&undoStack_, &QUndoStack::indexChanged, this, [this] {
        // Back at the saved state the ROM is unmodified again.
        if (!EditOpen()) model_->SetModified(!undoStack_.isClean());
    });
}

TDocument::~TDocument() {
    // The history refers to this document: it goes first, and no step is pushed on the way out.
    openId_ = 0;
    model_->Image().EndRecording();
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
    undoStack_.push(new TEditCommand(*this, editName_, std::move(changes), std::move(editObjects_), std::move(after), objectsChanged,
                                     editPlace_));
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

bool TDocument::Save() {
    CommitOpenEdit();
    if (!model_->SaveROM()) return false;
    undoStack_.setClean();
    return true;
}

void TDocument::Apply(const std::vector<TByteChange>& changes, const TObjectState& objects, bool objectsChanged, const TEditPlace& place,
                      bool undo) {
    CommitOpenEdit();
    model_->Image().ApplyChanges(changes, undo);
    if (objectsChanged) model_->RestoreObjects(objects);
    emit changed(int(TChange::Graphics) | int(undo ? TChange::Undo : TChange::Redo), place);
}
