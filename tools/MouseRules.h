/*
 * A constant table in which each row names a place, a gesture and its effect. The Map editing rows
 * match the switch in TMapTool::Press. The Object editing rows match TObjectTool, whose snapping
 * masks give the steps of 8 by 2. The Block picker rows match TPickerTool::Press. A change to any
 * of those functions' buttons or modifiers should change the matching rows, because nothing ties
 * them together except these strings.
 */
#pragma once
// What each mouse gesture does, tool by tool and window by window: the Keyboard Layout window and the
// guide's key reference list this table, so a change to a tool's buttons is made here beside it.

struct TMouseRule {
    // Rows with the same Where stand together, in the order the table lists them.
    const char* Where;    // the tool or the view
    // Modifiers come before the button and are joined to it with a plus.
    const char* Gesture;  // "Left click", "Shift+Right click", ...
    // Each entry starts with a capital letter and has no full stop, as a table cell.
    const char* Does;
};

// Because the array is inline constexpr, every file that includes the header uses one array fixed
// at compile time. Its row count comes from the initialiser, so std::size(MouseRules) follows
// added rows.
inline constexpr TMouseRule MouseRules[] = {
    {"Map editing", "Left click or drag", "Paints the Left block (or the stamp)"},
    {"Map editing", "Shift+Left or Middle click or drag", "Paints the Middle block"},
    {"Map editing", "Right click", "Picks the block under the mouse as the Left block"},
    {"Map editing", "Shift+Right click", "Picks the block under the mouse as the Middle block"},
    {"Map editing", "Shift+Middle click", "Picks the block under the mouse as the Middle block"},
    {"Object editing", "Left drag", "Moves an enemy or special object, in steps of 8 by 2 pixels"},
    {"Object editing", "Ctrl+Left drag", "Moves it pixel by pixel"},
    {"Object editing", "Shift+Right click", "Opens the properties of the enemy or special object"},
    {"Object editing", "Ctrl+Right click", "Deletes the enemy"},
    {"Select mode", "Left drag", "Selects a rectangle of blocks"},
    {"Select mode", "Shift+Left click", "Stretches the selection to the block clicked"},
    {"Select mode", "Ctrl+Left drag", "Adds a rectangle to the selection"},
    {"Fill mode", "Left click", "Fills the connected blocks alike with the Left block, within the selection if there is one"},
    {"Fill mode", "Right or Shift+Right click", "Picks the Left or the Middle block"},
    {"Pasting", "Mouse move", "Moves the pasted blocks"},
    {"Pasting", "Left click", "Places them"},
    {"Pasting", "Right click", "Drops them"},
    {"Block picker", "Left click", "Chooses the Left block"},
    {"Block picker", "Shift+Left or Middle click", "Chooses the Middle block"},
    {"Block picker, a tile chosen in the TSA editor", "Left click", "Puts the tile into that quarter of the block"},
    {"Block picker, a tile chosen in the TSA editor", "Right click", "Cycles the colours of that quarter of the block"},
    {"TSA editor", "Left click", "Chooses a tile for the picker"},
    {"TSA editor", "Shift+Left click", "Opens the tile in the tile editor"},
    {"TSA editor", "Right click", "Cycles the sheet's colours"},
    {"Tile editor", "Left or right click on the colours", "Chooses the colour that button paints with"},
    {"Tile editor", "Shift+left or middle click on the colours", "Shows the tile in the next colour set"},
    {"Tile editor", "Left or right click or drag on the tile", "Paints with that button's colour"},
    {"Palette editor", "Click on the NES colours", "Chooses a colour"},
    {"Palette editor", "Click on a colour of a set", "Makes it the chosen colour"},
    {"Stage view and picker", "Wheel", "Scrolls; with Shift, sideways"},
    {"Stage view and picker", "Ctrl+Wheel", "Zooms in and out"},
};
