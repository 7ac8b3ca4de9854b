/*
 * Both functions turn picture pixels into stage positions. The result depends on whether the view
 * shows the whole stage or only the document's current screen.
 */
#include "tools/Tool.h"

std::optional<std::pair<int, int>> TTool::GridCellAt(int x, int y) const {
    if (x < 0 || y < 0) return std::nullopt;
    const TSideScrLevel& stage = document_.CurrentStage();
    const TStageGrid grid(stage);
    if (state_.WholeStage) {
        if (!grid.Inside(x / BlockSize, y / BlockSize)) return std::nullopt;
        return std::pair{x / BlockSize, y / BlockSize};
    }
    if (x >= RoomColumns * BlockSize || y >= RoomRows * BlockSize) return std::nullopt;
    const int screen = document_.Screen();
    // On one screen, the cell is offset by that screen's place in the stage's grid.
    return std::pair{grid.ScreenLeft(screen) + x / BlockSize, grid.ScreenTop(screen) + y / BlockSize};
}

std::optional<TTool::TScreenPoint> TTool::ScreenPointAt(int x, int y) const {
    const TScreenRef& place = document_.Place();
    // On one screen the point is returned unchecked, including negative values.
    if (!state_.WholeStage) return TScreenPoint{place, x, y};
    if (x < 0 || y < 0) return std::nullopt;
    const TStageGrid grid(document_.CurrentStage());
    const int col = x / (RoomColumns * BlockSize), row = y / (RoomRows * BlockSize);
    if (col >= grid.Width || row >= grid.Height) return std::nullopt;
    // The screen index is counted row by row. For example, with Width 4, col 1 and row 2 give
    // screen 9, and the point is then made relative to that screen's corner.
    return TScreenPoint{{place.Level, place.Stage, row * grid.Width + col}, x - col * RoomColumns * BlockSize, y - row * RoomRows * BlockSize};
}
