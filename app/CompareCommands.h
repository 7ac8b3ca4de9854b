#pragma once
// Compare mode: the open ROM against another version of it (a ROM, or the ROM on disk with a patch
// applied). The view outlines what differs on the stage shown, the picker marks changed blocks, and
// Next and Previous Difference walk the changes across screens, stages and levels. The comparison
// follows every edit, undo and redo until Stop Comparing.

#include <QObject>
#include <array>
#include <memory>

#include "app/EditorContext.h"
#include "app/ViewPart.h"
#include "diff/diff.h"

class TCompareCommands : public QObject {
    Q_OBJECT
public:
    TCompareCommands(TEditorContext& context, TViewPart& view);
    ~TCompareCommands() override;
    void ConnectCommands();

    // Compares the open ROM with the ROM or patch at path; a file that cannot be compared is reported.
    void CompareWith(const QString& path);
    void StopComparing();
    bool Comparing() const { return engine_ != nullptr; }
    const TDiffResult* Result() const { return engine_ ? &engine_->Result() : nullptr; }
    // The difference shown last by Next or Previous (from 0), or -1.
    int Current() const { return current_; }
    void Next();
    void Previous();
    // A document came or went: a comparison of the one before ends.
    void DocumentChanged();
    // The outlines and marks of the stage shown.
    void ShowMarks();

private:
    void Follow(TChanges what, const TEditPlace& where);
    void Go(int index);
    void UpdateActions();

    TEditorContext& c_;
    TViewPart& view_;
    std::unique_ptr<TROMData> other_;
    std::unique_ptr<TDiffEngine> engine_;
    QString otherName_;
    int current_ = -1;
};
