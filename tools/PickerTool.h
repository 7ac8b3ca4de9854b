#pragma once
// The block picker beside the stage view. Normally it chooses the Left block (left button) and the
// Middle block (middle button or Shift+left). While the TSA editor is open it edits blocks instead:
// the left button puts the chosen tile into the clicked tile of a block, the right button cycles the
// clicked quarter's sub-palette.

#include "tools/Tool.h"

class TPickerTool : public TTool {
public:
    using TTool::TTool;
    // first: the picker's scroll position, the block shown in the top cell.
    void SetFirst(int first) { first_ = first; }
    void Press(const TPointer& p) override;

private:
    int first_ = 0;
};
