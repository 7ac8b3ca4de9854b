/*
 * Press looks for the object under the pointer, first among enemies and then among special
 * objects, and only for the kinds the view shows. It records the object in state_.DragKind and
 * DragIndex. A left press opens a move gesture, and a right press acts on the object at once. Move
 * writes the snapped position into the recorded object while left is held, and Release clears
 * DragIndex so the gesture ends.
 */
#include "tools/ObjectTool.h"

void TObjectTool::DeleteEnemy(const TScreenRef& at, int index) {
    if (host_.MayDeleteEnemy()) {
        TEditTransaction edit = document_.Edit("Delete Enemy");
        document_.SetEditPlace(at);
        Model().DeleteEnemy(at.Level, at.Stage, index);
    }
    // The status and view are refreshed whether or not the deletion was allowed.
    host_.StatusChanged();
    host_.ViewChanged();
}

void TObjectTool::Press(const TPointer& p) {
    EndGesture();
    const bool shift = p.Modifiers & Qt::ShiftModifier, ctrl = p.Modifiers & Qt::ControlModifier;
    const bool right = p.Buttons & Qt::RightButton;
    state_.DragKind = TDragKind::None;
    state_.DragIndex = -1;
    const auto point = ScreenPointAt(p.X, p.Y);
    if (!point) return;
    const TScreenRef& at = point->At;
    // Only what the view shows can be picked.
    const uint8_t shown = host_.Shown();
    // Enemies are tested first, so an enemy overlapping a special object is the one picked.
    state_.DragIndex = (shown & 1) ? Model().EnemyAt(at, point->X, point->Y) : -1;
    if (state_.DragIndex >= 0) {
        state_.DragKind = TDragKind::Enemy;
        if (right) {
            const int index = state_.DragIndex;
            // A right press clears the drag so that a later Move does nothing. With Ctrl+Shift,
            // Shift is tested first and the properties open.
            state_.DragIndex = -1;
            state_.DragKind = TDragKind::None;
            if (shift)
                host_.OpenEnemyProperties(index);
            else if (ctrl)
                DeleteEnemy(at, index);
        } else {
            BeginGesture("Move Enemy");
            document_.SetEditPlace(at);
        }
        return;
    }
    state_.DragIndex = (shown & 2) ? Model().SpecObjAt(at, point->X, point->Y) : -1;
    if (state_.DragIndex >= 0) {
        state_.DragKind = TDragKind::SpecObj;
        if (right && shift)
            host_.OpenSpecObjProperties(state_.DragIndex);
        else if (!right) {
            BeginGesture("Move Special Object");
            document_.SetEditPlace(at);
        }
    }
}

void TObjectTool::Move(const TPointer& p) {
    if (state_.DragIndex < 0 || !(p.Buttons & Qt::LeftButton)) return;
    const auto point = ScreenPointAt(p.X, p.Y);
    // In single-screen mode ScreenPointAt does not bound the point, so this check drops any point
    // outside one screen's pixels.
    if (!point || point->X < 0 || point->X >= RoomColumns * BlockSize || point->Y < 0 || point->Y >= RoomRows * BlockSize) return;
    const bool ctrl = p.Modifiers & Qt::ControlModifier;
    // Clearing the low bits rounds down. For example, x 21 becomes 16 and y 13 becomes 12; with
    // Ctrl the point is kept as it is.
    const int x = ctrl ? point->X : (point->X & ~7), y = ctrl ? point->Y : (point->Y & ~1);
    TSideScrLevel& stage = document_.CurrentStage();
    // In the whole stage an object dragged onto another screen moves to that screen.
    const int screen = point->At.Screen;
    auto place = [&](auto& object) {
        // The object is written and marked modified only when something changes, so moves that
        // stay in one snapped position change nothing.
        if (object.X() != x || object.Y() != y || object.Screen != screen) {
            object.SetX(x);
            object.SetY(y);
            object.Screen = static_cast<std::remove_reference_t<decltype(object.Screen)>>(screen);
            Model().SetModified(true);
        }
    };
    // The index is checked against the list's current count before it is used.
    if (state_.DragKind == TDragKind::Enemy && stage.Enemies && state_.DragIndex < stage.Enemies->Count())
        place(stage.Enemies->Items(state_.DragIndex));
    else if (state_.DragKind == TDragKind::SpecObj && stage.SpecObjs && state_.DragIndex < stage.SpecObjs->Count())
        place(stage.SpecObjs->Items(state_.DragIndex));
    host_.ViewChanged();
}

void TObjectTool::Release(const TPointer& p) {
    state_.DragIndex = -1;
    TTool::Release(p);
}
