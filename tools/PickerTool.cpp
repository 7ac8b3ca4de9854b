/*
 * Press turns the click into a block number from the scroll position and the row. With no TSA tile
 * chosen, it sets the Left or Middle slot. Otherwise it edits that block's tile or attribute
 * inside one undo step.
 */
#include "tools/PickerTool.h"

void TPickerTool::Press(const TPointer& p) {
    EndGesture();
    // The picker is 32 pixels wide and shows one block per 32 pixels down.
    const int block = (first_ + p.Y / 32) % 256;
    const int inBlockY = p.Y % 32;
    const bool shift = p.Modifiers & Qt::ShiftModifier;
    if (state_.TSATile < 0) {
        if ((p.Button == Qt::LeftButton && shift) || p.Button == Qt::MiddleButton)
            state_.MiddleBlock = static_cast<uint8_t>(block);
        else if (p.Button == Qt::LeftButton)
            state_.LeftBlock = static_cast<uint8_t>(block);
    } else if (p.Button == Qt::LeftButton && !shift) {
        if (!TROMData::HasTSASource(document_.CurrentLevel(), document_.CurrentStage())) {
            host_.Refused("This level has no TSA table, so its blocks cannot be rebuilt from tiles.");
        } else {
            TEditTransaction edit = document_.Edit("Edit Block");
            // A block is 32 pixels square, so X/8 and inBlockY/8 give a tile column and row from 0
            // to 3. For example, X 20 and an offset of 9 give column 2, row 1.
            if (!Model().SetTSATile(document_.LevelIndex(), document_.StageIndex(), block, p.X / 8, static_cast<uint8_t>(state_.TSATile), inBlockY / 8))
                host_.Refused("The TSA entry of this block lies outside the ROM and was not written.");
            edit.Commit();
            host_.ViewChanged();
        }
    } else if (p.Button == Qt::RightButton) {
        if (!TROMData::HasAttrSource(document_.CurrentLevel(), document_.CurrentStage())) {
            host_.Refused("This level has no attribute table, so the colours of its blocks cannot be changed.");
        } else {
            TEditTransaction edit = document_.Edit("Change Block Colours");
            // Dividing by 16 instead gives a quarter from 0 to 1 on each axis.
            if (!Model().CycleAttribute(document_.LevelIndex(), document_.StageIndex(), block, p.X / 16, inBlockY / 16))
                host_.Refused("The attribute of this block lies outside the ROM and was not written.");
            edit.Commit();
            host_.ViewChanged();
        }
    }
    // This runs after every press, whatever the button and whether or not the edit was refused.
    host_.PickerChanged();
}
