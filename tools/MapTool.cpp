#include "tools/MapTool.h"

#include <algorithm>

void TMapTool::Paint(int col, int row, uint8_t block) {
    BeginGesture("Paint Blocks");
    Model().SetBlock(document_.Place(), col, row, block);
    host_.ViewChanged();
}

void TMapTool::Press(const TPointer& p) {
    EndGesture();
    const bool shift = p.Modifiers & Qt::ShiftModifier;
    const int col = std::clamp(p.X / 32, 0, 7), row = std::clamp(p.Y / 32, 0, 5);
    switch (p.Button) {
    case Qt::LeftButton: Paint(col, row, shift ? state_.MiddleBlock : state_.LeftBlock); break;
    case Qt::RightButton: {
        uint8_t& slot = shift ? state_.MiddleBlock : state_.LeftBlock;
        slot = Model().GetBlock(document_.Place(), col, row);
        host_.ShowInPicker(slot);
        host_.PickerChanged();
        break;
    }
    case Qt::MiddleButton:
        if (shift) {
            state_.MiddleBlock = Model().GetBlock(document_.Place(), col, row);
            host_.ViewChanged();
        } else {
            Paint(col, row, state_.MiddleBlock);
        }
        break;
    default: break;
    }
}

void TMapTool::Move(const TPointer& p) {
    // While a button is held the view reports points beyond its edges; those name no cell.
    if (p.X < 0 || p.X > 255 || p.Y < 0 || p.Y > 191) return;
    const bool shift = p.Modifiers & Qt::ShiftModifier;
    const int col = p.X / 32, row = p.Y / 32;
    if (p.Buttons & Qt::LeftButton) {
        Paint(col, row, shift ? state_.MiddleBlock : state_.LeftBlock);
    } else if (p.Buttons & Qt::RightButton) {
        (shift ? state_.MiddleBlock : state_.LeftBlock) = Model().GetBlock(document_.Place(), col, row);
    } else if (p.Buttons & Qt::MiddleButton) {
        if (shift) {
            state_.MiddleBlock = Model().GetBlock(document_.Place(), col, row);
            host_.ViewChanged();
        } else {
            Paint(col, row, state_.MiddleBlock);
        }
    }
}
