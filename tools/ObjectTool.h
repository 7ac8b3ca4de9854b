#pragma once
// Object editing on the stage view: drag enemies and special objects (snapped to 8 pixels across and
// 2 down, Ctrl places freely), Shift+right opens an object's properties, Ctrl+right deletes an enemy.

#include "tools/Tool.h"

class TObjectTool : public TTool {
public:
    using TTool::TTool;
    void Press(const TPointer& p) override;
    void Move(const TPointer& p) override;
    void Release(const TPointer& p) override;

private:
    void DeleteEnemy(const TScreenRef& at, int index);
};
