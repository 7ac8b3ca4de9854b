#pragma once
// Where the main window's views and scroll bars go at a zoom: the picture views are the NES screen at
// `zoom` screen pixels per picture pixel, everything else keeps its size. At zoom 2 these are the window's
// classic places (a 621-pixel-wide client area).

#include <QRect>

struct TViewLayout {
    QRect Screen;      // imgScreen
    QRect ScreenBarV;  // scrLevelV
    QRect ScreenBarH;  // scrLevel
    QRect Picker;      // imgTiles
    QRect PickerBar;   // scrTiles
    int ClientWidth = 0;
    int ClientHeight = 0;  // toolbar, views, scroll bar and status bar

    static constexpr int ToolbarHeight = 25;
    static constexpr int StatusBarHeight = 19;
    // tall: the world map's 256-pixel-high view instead of the stage's 192.
    static TViewLayout For(int zoom, bool tall);
};
