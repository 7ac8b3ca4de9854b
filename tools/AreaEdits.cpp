/*
 * Writes an area plan into the document as one named undo step, or returns the plan's refusal
 * without opening a transaction. Inside the transaction it sets the edit place to the screen of
 * the plan's top-left cell. It then applies the plan, deletes the listed enemies and commits. It
 * reports what else changed.
 */
#include "tools/AreaEdits.h"

TAreaOutcome ApplyAreaEdit(TDocument& document, const QString& name, int level, int stage, const TAreaPlan& plan,
                           const std::vector<int>& deleteEnemies) {
    TAreaOutcome outcome;
    if (!plan.Refusal.empty()) {
        outcome.Refusal = QString::fromStdString(plan.Refusal);
        return outcome;
    }
    TROMData& rom = document.Model();
    TEditTransaction edit = document.Edit(name);
    const TStageGrid grid(rom.Stage(level, stage));
    if (!plan.Cells.Empty()) document.SetEditPlace({level, stage, grid.Locate(plan.Cells.Left, plan.Cells.Top).Screen});
    // An exception on the way takes back what was written (the transaction rolls back as it unwinds).
    ApplyPlan(rom, level, stage, plan);
    for (int index : deleteEnemies) rom.DeleteEnemy(level, stage, index);
    edit.Commit();
    outcome.Done = true;
    outcome.Also = QString::fromStdString(SharedChangeText(plan, level));
    return outcome;
}
