#pragma once
// What the whole-stage benchmarks share: a stage of sixteen screens in a row, each its own room, with
// enemies on some; the view's composing of cells into the stage's picture; and the presenting of cells
// scaled into a widget-sized image, as the view paints them.

#include <QImage>
#include <QPainter>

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

// The view's scaled picture and the widget it is presented into, at a zoom: 1200x800 screen pixels.
struct TScreen {
    QImage scaled, widget;
    int zoom;
    explicit TScreen(int z) : scaled(1200, 800, QImage::Format_RGB32), widget(1200, 800, QImage::Format_RGB32), zoom(z) {
        scaled.fill(0);
        widget.fill(0);
    }
    void Present(const TBitmap32& stage, const TCellRect& cells) {
        const QRect picture(32 * cells.Left, 32 * cells.Top, 32 * cells.Width, 32 * cells.Height);
        const QRect shown(picture.left() * zoom, picture.top() * zoom, picture.width() * zoom, picture.height() * zoom);
        TImageView::ScaleRect(scaled, shown.left(), shown.top(), stage, picture, zoom);
        QPainter p(&widget);
        p.drawImage(shown, scaled, shown);
    }
};
