#pragma once
// Map editing on the stage view: the left button paints the Left block (or the stamp, when one is the
// brush), the middle button (or Shift+left) the Middle block; the right button picks the block under
// the pointer. A drag is one undo step.

#include "tools/Tool.h"

class TMapTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
    void Move(const TPointer& p) override;
    void Release(const TPointer& p) override;

private:
    void Paint(int x, int y, uint8_t block, bool stamp);
    void Pick(int x, int y, bool middle);
    std::optional<std::pair<int, int>> last_;  // the cell painted last in this drag
    bool said_ = false;                          // the gesture told of other screens already
};
