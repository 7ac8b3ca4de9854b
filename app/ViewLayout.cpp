#include "app/ViewLayout.h"

TViewLayout TViewLayout::For(int zoom, bool tall) {
    constexpr int Top = 28, Bar = 17, Gap = 7;
    const int w = 256 * zoom, h = (tall ? 256 : 192) * zoom, picker = 32 * zoom;
    TViewLayout l;
    l.Screen = QRect(0, Top, w, h);
    l.ScreenBarV = QRect(w, Top, Bar, h);
    l.ScreenBarH = QRect(0, Top + h + 1, w, Bar);
    l.Picker = QRect(w + Bar + Gap, Top, picker, h);
    l.PickerBar = QRect(l.Picker.right() + 1, Top, Bar, h);
    l.ClientWidth = l.PickerBar.right() + 1 + 4;
    // Below the horizontal bar: five pixels in the stage's layout, four in the world map's.
    l.ClientHeight = l.ScreenBarH.bottom() + 1 + (tall ? 4 : 5) + StatusBarHeight;
    return l;
}
