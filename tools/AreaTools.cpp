/*
 * Mouse handlers of the select, fill and paste tools. Each turns view coordinates into a grid cell
 * with GridCellAt and updates the shared state_: selection, chosen blocks, floating paste. For
 * edits they build a plan with PlanFill or PlanPaste and write it through ApplyAreaEdit. Report
 * then passes refusals, changed cells and extra text to the host.
 */
#include "tools/AreaTools.h"

#include "tools/AreaEdits.h"

namespace {

// The smallest rectangle holding both. Width and height run from the new top-left corner to the
// farther Right() and Bottom() of the two.
TCellRect Union(const TCellRect& a, const TCellRect& b) {
    const int l = std::min(a.Left, b.Left), t = std::min(a.Top, b.Top);
    return {l, t, std::max(a.Right(), b.Right()) - l, std::max(a.Bottom(), b.Bottom()) - t};
}

// A refusal is reported alone. Otherwise the changed cells are passed on when the edit was done,
// and then any text about other places it changed.
void Report(const TToolHost& host, const TAreaOutcome& outcome, const TAreaPlan& plan) {
    if (!outcome.Refusal.isEmpty()) {
        host.Refused(outcome.Refusal);
        return;
    }
    if (outcome.Done) host.CellsChanged(plan.Cells);
    if (!outcome.Also.isEmpty()) host.Say(outcome.Also);
}

}  // namespace

// ---------------------------------------------------------------- select

void TSelectTool::Span(int x, int y) {
    // The rectangle always spans from the anchor fixed at press to the current cell. With Ctrl it
    // is joined to the selection that existed at press, so the selection grows.
    const TCellRect rect = TCellRect::Spanning(anchor_.first, anchor_.second, x, y);
    state_.Selection = base_ ? Union(*base_, rect) : rect;
    host_.SelectionChanged();
}

// Ctrl with a selection keeps that selection as the base and starts a new anchor. Shift with a
// selection keeps the old anchor, so the drag extends the selection. A plain press starts over,
// since base_ is cleared first.
void TSelectTool::Press(const TPointer& p) {
    if (p.Button != Qt::LeftButton) return;
    const auto cell = GridCellAt(p.X, p.Y);
    if (!cell) return;
    base_.reset();
    if ((p.Modifiers & Qt::ControlModifier) && state_.Selection) {
        base_ = state_.Selection;
        anchor_ = *cell;
    } else if (!(p.Modifiers & Qt::ShiftModifier) || !state_.Selection) {
        anchor_ = *cell;
    }
    Span(cell->first, cell->second);
}

void TSelectTool::Move(const TPointer& p) {
    if (!(p.Buttons & Qt::LeftButton)) return;
    // Beyond the picture the rectangle stops at the stage's edge.
    const TStageGrid grid(document_.CurrentStage());
    const auto cell = GridCellAt(std::max(0, p.X), std::max(0, p.Y));
    if (cell) {
        Span(cell->first, cell->second);
    } else if (state_.WholeStage) {
        // Outside the picture the cell comes from dividing by BlockSize, clamped to the last
        // column and row.
        Span(std::min(std::max(0, p.X) / BlockSize, grid.Columns() - 1), std::min(std::max(0, p.Y) / BlockSize, grid.Rows() - 1));
    }
}

// ---------------------------------------------------------------- fill

void TFillTool::Press(const TPointer& p) {
    const auto cell = GridCellAt(p.X, p.Y);
    if (!cell) return;
    const int level = document_.LevelIndex(), stage = document_.StageIndex();
    // A right click only picks the block under the cursor: into Middle with Shift, into Left
    // otherwise. Nothing is written.
    if (p.Button == Qt::RightButton) {
        const bool middle = p.Modifiers & Qt::ShiftModifier;
        (middle ? state_.MiddleBlock : state_.LeftBlock) = CellBlock(Model(), level, stage, cell->first, cell->second);
        host_.ShowInPicker(middle ? state_.MiddleBlock : state_.LeftBlock);
        host_.PickerChanged();
        return;
    }
    if (p.Button != Qt::LeftButton) return;
    if (state_.Selection && !state_.Selection->Contains(cell->first, cell->second)) {
        // Without a word the click would look broken.
        host_.Say("Fill works inside the selection: click inside it, or clear it with Escape.");
        return;
    }
    // The fill is bounded by the selection if there is one, or by the whole stage.
    const TCellRect within = state_.Selection ? *state_.Selection : TStageGrid(document_.CurrentStage()).All();
    const TAreaPlan plan = PlanFill(Model(), level, stage, cell->first, cell->second, state_.LeftBlock, within);
    // A plan with no refusal and no changes means the cell already holds the Left block.
    if (plan.Refusal.empty() && !plan.Changes()) {
        host_.Say(QString("The cell already holds block $%1: pick another Left block to fill with.")
                      .arg(QString("%1").arg(state_.LeftBlock, 2, 16, QChar('0')).toUpper()));
        return;
    }
    Report(host_, ApplyAreaEdit(document_, "Fill", level, stage, plan), plan);
}

// ---------------------------------------------------------------- paste

void TPasteTool::Move(const TPointer& p) {
    if (!state_.Floating) return;
    const auto cell = GridCellAt(p.X, p.Y);
    // Moving within the same cell changes nothing, so it triggers no SelectionChanged.
    if (!cell || (cell->first == state_.FloatX && cell->second == state_.FloatY)) return;
    state_.FloatX = cell->first;
    state_.FloatY = cell->second;
    host_.SelectionChanged();
}

void TPasteTool::Press(const TPointer& p) {
    if (!state_.Floating) return;
    // A right click drops the floating blocks without pasting them.
    if (p.Button == Qt::RightButton) {
        state_.Floating.reset();
        host_.SelectionChanged();
        return;
    }
    if (p.Button != Qt::LeftButton) return;
    // A press outside the grid pastes at the last position the blocks floated to.
    if (const auto cell = GridCellAt(p.X, p.Y)) {
        state_.FloatX = cell->first;
        state_.FloatY = cell->second;
    }
    const int level = document_.LevelIndex(), stage = document_.StageIndex();
    const TAreaPlan plan = PlanPaste(Model(), level, stage, state_.FloatX, state_.FloatY, *state_.Floating);
    const TAreaOutcome outcome = ApplyAreaEdit(document_, "Paste Blocks", level, stage, plan);
    if (outcome.Done) {
        // The pasted cells are the selection, ready to be moved on or copied again.
        state_.Selection = plan.Cells;
        state_.Floating.reset();
        host_.SelectionChanged();
    }
    // The placing hint must not outlive the paste.
    if (outcome.Done && outcome.Also.isEmpty())
        host_.Say(QString("Pasted %1x%2 blocks.").arg(plan.Cells.Width).arg(plan.Cells.Height));
    // Report runs after the "Pasted" message, so any text about shared changes is said after it.
    // That message is given only when there is no such text. The dropped-objects note comes last.
    Report(host_, outcome, plan);
    if (outcome.Done && plan.DroppedObjects > 0)
        host_.Say(QString("%1 special object%2 not pasted: a stage's special objects cannot be added to.")
                      .arg(plan.DroppedObjects)
                      .arg(plan.DroppedObjects == 1 ? " was" : "s were"));
}
