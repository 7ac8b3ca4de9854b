/*
 * Press ends any open gesture, clears the drag's state and sends the button to Paint or Pick; Move
 * does the same for whichever button is held. Paint turns one cell into a plan and applies it
 * within the gesture's undo step. last_ stops a cell being painted twice in a row, and said_
 * allows one message per gesture.
 */
#include "tools/MapTool.h"

void TMapTool::Paint(int x, int y, uint8_t block, bool stamp) {
    // Small moves inside one cell report that cell again, and without this check each would apply
    // the plan once more. last_ is set before the plan is checked, so a refused cell is not tried
    // again until the pointer leaves it.
    if (last_ && *last_ == std::pair{x, y}) return;
    last_ = std::pair{x, y};
    const int level = document_.LevelIndex(), stage = document_.StageIndex();
    // A stamp goes down with its top-left cell on (x, y); otherwise a 1 by 1 rectangle takes the
    // block. Both callers pass stamp as true only when state_.Stamp holds a value.
    const TAreaPlan plan = stamp ? PlanPaste(Model(), level, stage, x, y, *state_.Stamp) : PlanClear(Model(), level, stage, {x, y, 1, 1}, block);
    if (!plan.Refusal.empty()) {
        // said_ is shared with the message about other screens, so after a refusal that message is
        // not shown again in this gesture.
        if (!said_) host_.Refused(QString::fromStdString(plan.Refusal));
        said_ = true;
        return;
    }
    // A plan with no changes opens no undo step.
    if (!plan.Changes()) return;
    // This is read before BeginGesture opens the step, so it is true only for the first applied
    // change of a drag.
    const bool first = !gesture_ || !gesture_->Open();
    BeginGesture(stamp ? "Paint Stamp" : "Paint Blocks");
    // Undo takes the user back to where the drag began.
    if (first) document_.SetEditPlace({level, stage, TStageGrid(document_.CurrentStage()).Locate(x, y).Screen});
    ApplyPlan(Model(), level, stage, plan);
    if (!said_ && !(plan.OtherScreens.empty() && plan.OtherStages.empty())) {
        host_.Say(QString::fromStdString(SharedChangeText(plan, level)));
        said_ = true;
    }
    host_.CellsChanged(plan.Cells);
}

void TMapTool::Pick(int x, int y, bool middle) {
    (middle ? state_.MiddleBlock : state_.LeftBlock) = CellBlock(Model(), document_.LevelIndex(), document_.StageIndex(), x, y);
    // A block picked from the map is the brush again, not the stamp.
    if (!middle) state_.Stamp.reset();
}

void TMapTool::Press(const TPointer& p) {
    EndGesture();
    last_.reset();
    said_ = false;
    const bool shift = p.Modifiers & Qt::ShiftModifier;
    const auto cell = GridCellAt(p.X, p.Y);
    if (!cell) return;
    const auto [x, y] = *cell;
    switch (p.Button) {
    // Shift+left paints the Middle block and never the stamp.
    case Qt::LeftButton: Paint(x, y, shift ? state_.MiddleBlock : state_.LeftBlock, !shift && state_.Stamp.has_value()); break;
    case Qt::RightButton:
        Pick(x, y, shift);
        host_.ShowInPicker(shift ? state_.MiddleBlock : state_.LeftBlock);
        host_.PickerChanged();
        break;
    case Qt::MiddleButton:
        if (shift) {
            Pick(x, y, true);
            host_.ViewChanged();
        } else {
            Paint(x, y, state_.MiddleBlock, false);
        }
        break;
    default: break;
    }
}

void TMapTool::Move(const TPointer& p) {
    // While a button is held the view reports points beyond its edges; those name no cell.
    const auto cell = GridCellAt(p.X, p.Y);
    if (!cell) return;
    const auto [x, y] = *cell;
    const bool shift = p.Modifiers & Qt::ShiftModifier;
    // Left is checked before right and middle, so when several buttons are held, left wins.
    if (p.Buttons & Qt::LeftButton) {
        Paint(x, y, shift ? state_.MiddleBlock : state_.LeftBlock, !shift && state_.Stamp.has_value());
    } else if (p.Buttons & Qt::RightButton) {
        Pick(x, y, shift);
    } else if (p.Buttons & Qt::MiddleButton) {
        if (shift) {
            Pick(x, y, true);
            host_.ViewChanged();
        } else {
            Paint(x, y, state_.MiddleBlock, false);
        }
    }
}

void TMapTool::Release(const TPointer& p) {
    // This clears the last cell so that the next drag can paint it again.
    last_.reset();
    TTool::Release(p);
}
