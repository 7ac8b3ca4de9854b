#pragma once
// Map editing on the stage view: the left button paints the Left block, the middle button (or
// Shift+left) the Middle block; the right button picks the block under the pointer.

#include "tools/Tool.h"

class TMapTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
    void Move(const TPointer& p) override;

private:
    void Paint(int col, int row, uint8_t block);
};
