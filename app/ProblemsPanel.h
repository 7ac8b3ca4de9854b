#pragma once
// View > Problems: the data-file check made live. A dockable list of what is wrong with the open ROM
// and its data file and what the editor knows as the user works (the enemy budget, the room left in the
// enemy region, blocks the picker cannot offer, stages sharing tables). A double-click goes to the
// place a finding names. The panel is made when first shown; after an edit, undo or redo the list is
// worked out again once the user pauses, so painting never waits for it.

#include <QDockWidget>
#include <QObject>
#include <QTimer>
#include <vector>

#include "app/EditorContext.h"
#include "app/ViewPart.h"
#include "model/check.h"

class QTreeWidget;
class QLabel;

class TProblemsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit TProblemsPanel(QWidget* parent);
    void Show(const std::vector<TFinding>& findings);
    const std::vector<TFinding>& Findings() const { return findings_; }
    QTreeWidget* lstProblems;

signals:
    void goTo(const TFinding& finding);

private:
    std::vector<TFinding> findings_;
};

class TProblemsPart : public QObject {
    Q_OBJECT
public:
    // How long after the last change the list is worked out again.
    static constexpr int SettleMs = 250;

    TProblemsPart(TEditorContext& context, TViewPart& view);
    void ConnectCommands();

    // A document came or went: the list follows it, and a ROM with faults shows the panel the first time.
    void DocumentChanged();
    // The panel, made on first use; null until then.
    TProblemsPanel* Panel() const { return panel_; }
    void SetVisible(bool on);
    // Works the list out now (the tests, and the timer).
    void Update();
    // How many times the list was worked out, for the tests of the deferral.
    int Updates() const { return updates_; }
    const std::vector<TFinding>& Findings() const { return findings_; }
    // Goes to the place a finding names and marks its block or enemy.
    void GoTo(const TFinding& finding);

private:
    void Changed();
    TProblemsPanel* EnsurePanel();

    TEditorContext& c_;
    TViewPart& view_;
    TProblemsPanel* panel_ = nullptr;
    QTimer settle_;
    std::vector<TFinding> findings_;
    bool stale_ = true;
    int updates_ = 0;
};

// "Level 1, stage 2, screen 4", "Level 1", or "Whole ROM".
QString FindingPlace(const TFinding& f);
