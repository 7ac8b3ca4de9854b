#pragma once
// The area tools of the stage view: Select drags a rectangle of cells (Shift extends it from its
// anchor, Ctrl adds to it), Fill fills the connected cells of one block with the Left block, and
// Paste places a floating area where a click puts it.

#include "tools/Tool.h"

class TSelectTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
    void Move(const TPointer& p) override;

private:
    void Span(int x, int y);
    std::pair<int, int> anchor_{0, 0};
    std::optional<TCellRect> base_;  // what Ctrl adds to
};

class TFillTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
};

class TPasteTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
    void Move(const TPointer& p) override;
};
