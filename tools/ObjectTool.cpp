#include "tools/ObjectTool.h"

void TObjectTool::DeleteEnemy(int index) {
    if (host_.MayDeleteEnemy()) {
        TEditTransaction edit = document_.Edit("Delete Enemy");
        Model().DeleteEnemy(document_.LevelIndex(), document_.StageIndex(), index);
    }
    host_.StatusChanged();
    host_.ViewChanged();
}

void TObjectTool::Press(const TPointer& p) {
    EndGesture();
    const bool shift = p.Modifiers & Qt::ShiftModifier, ctrl = p.Modifiers & Qt::ControlModifier;
    const bool right = p.Buttons & Qt::RightButton;
    state_.DragKind = TDragKind::None;
    // Only what the view shows can be picked.
    const uint8_t shown = host_.Shown();
    state_.DragIndex = (shown & 1) ? Model().EnemyAt(document_.Place(), p.X, p.Y) : -1;
    if (state_.DragIndex >= 0) {
        state_.DragKind = TDragKind::Enemy;
        if (right) {
            const int index = state_.DragIndex;
            state_.DragIndex = -1;
            state_.DragKind = TDragKind::None;
            if (shift)
                host_.OpenEnemyProperties(index);
            else if (ctrl)
                DeleteEnemy(index);
        } else {
            BeginGesture("Move Enemy");
        }
        return;
    }
    state_.DragIndex = (shown & 2) ? Model().SpecObjAt(document_.Place(), p.X, p.Y) : -1;
    if (state_.DragIndex >= 0) {
        state_.DragKind = TDragKind::SpecObj;
        if (right && shift)
            host_.OpenSpecObjProperties(state_.DragIndex);
        else if (!right)
            BeginGesture("Move Special Object");
    }
}

void TObjectTool::Move(const TPointer& p) {
    if (p.X < 0 || p.X > 255 || p.Y < 0 || p.Y > 191) return;
    if (state_.DragIndex < 0 || !(p.Buttons & Qt::LeftButton)) return;
    const bool ctrl = p.Modifiers & Qt::ControlModifier;
    const int x = ctrl ? p.X : (p.X & ~7), y = ctrl ? p.Y : (p.Y & ~1);
    TSideScrLevel& stage = document_.CurrentStage();
    auto place = [&](auto& object) {
        if (object.X() != x || object.Y() != y) {
            object.SetX(x);
            object.SetY(y);
            Model().SetModified(true);
        }
    };
    if (state_.DragKind == TDragKind::Enemy && state_.DragIndex < stage.Enemies->Count())
        place(stage.Enemies->Items(state_.DragIndex));
    else if (state_.DragKind == TDragKind::SpecObj && state_.DragIndex < stage.SpecObjs->Count())
        place(stage.SpecObjs->Items(state_.DragIndex));
    host_.ViewChanged();
}

void TObjectTool::Release(const TPointer& p) {
    state_.DragIndex = -1;
    TTool::Release(p);
}
