#pragma once
// What the whole-stage benchmarks share: a stage of sixteen screens in a row, each its own room, with
// enemies on some; the view's composing of cells into the stage's picture; and the presenting of cells
// through the view, as it paints them into the window's image.

#include <QImage>
#include <QRegion>
#include <memory>

#include "bench_app.h"
#include "model/block_area.h"
#include "render/Renderer.h"
#include "support/fixtures.h"
#include "widgets/ImageView.h"

inline TLevelSpec SixteenScreenLevel() {
    TLevelSpec level;
    TStageSpec s;
    s.width = 16;
    s.height = 1;
    for (int i = 0; i < 16; ++i) {
        s.rooms.push_back(static_cast<uint8_t>(i));
        s.enemies.push_back({i, 0x40 + 4 * i, 0x60, static_cast<int>(i & 7)});
    }
    level.stages = {s};
    return level;
}

// The whole stage's picture, every screen drawn.
inline TBitmap32 StagePicture(TRenderer& draw) {
    TBitmap32 stage;
    stage.SetSize(16 * 256, 192);
    for (int n = 0; n < 16; ++n) draw.DrawScreen(stage, {0, 0, n}, {3, 0, 255}, 256 * n, 0);
    return stage;
}

// Draws the cells of rect (grid cells) into the stage's picture, as the view does.
inline void ComposeCells(TRenderer& draw, TBitmap32& stage, const TCellRect& rect) {
    const TClipScope clip(stage, 32 * rect.Left, 32 * rect.Top, 32 * rect.Right(), 32 * rect.Bottom());
    for (int n = rect.Left / 8; n <= (rect.Right() - 1) / 8; ++n) draw.DrawScreen(stage, {0, 0, n}, {3, 0, 255}, 256 * n, 0);
}

// The whole-stage view at a zoom, with its gridlines and screen borders as the editor shows them by
// default, and the window's image it paints into: 1200x800 screen pixels.
struct TScreen {
    std::unique_ptr<TImageView> view;
    QImage widget;
    int zoom;
    const TBitmap32* shown = nullptr;
    explicit TScreen(int z) : widget(1200, 800, QImage::Format_RGB32), zoom(z) {
        NeedApplication();
        view = std::make_unique<TImageView>(nullptr, z);
        view->resize(widget.size());
        const QColor lines(0xFF, 0xFF, 0xFF);
        view->SetGrid(true, lines);
        view->SetScreenBorders(256, 192, lines.lighter(160));
        widget.fill(0);
    }
    // The cells changed in the stage's picture, and the paint that follows: what the view is told, then
    // what it writes into the window's image for the rectangle it asked to have painted.
    void Present(const TBitmap32& stage, const TCellRect& cells) {
        if (shown != &stage) view->ShowPicture(shown = &stage);
        const QRect picture(32 * cells.Left, 32 * cells.Top, 32 * cells.Width, 32 * cells.Height);
        view->PictureChanged(picture);
        const QRegion exposed(picture.left() * zoom, picture.top() * zoom, picture.width() * zoom, picture.height() * zoom);
        view->Present(widget, QPoint(0, 0), exposed);
    }
};
