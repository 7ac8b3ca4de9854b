#include "widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

TImageView::TImageView(QWidget* parent, int scale) : QWidget(parent), scale_(scale) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageView::SetScale(int scale) {
    scale_ = scale;
    if (!image_.isNull()) ScaleInto(scaled_, image_, scale_);
    update();
}

void TImageView::SetGrid(bool show, QColor colour, int cell) {
    grid_ = show;
    gridColour_ = colour;
    gridCell_ = cell;
    update();
}

void TImageView::ScaleInto(QImage& out, const QImage& in, int scale) {
    const int w = in.width() * scale, h = in.height() * scale;
    if (out.width() != w || out.height() != h || out.format() != QImage::Format_RGB32) out = QImage(w, h, QImage::Format_RGB32);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < in.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* first = reinterpret_cast<QRgb*>(out.scanLine(y * scale));
        if (scale == 1) {
            std::memcpy(first, src, rowBytes);
            continue;
        }
        QRgb* d = first;
        for (int x = 0; x < in.width(); ++x)
            for (int k = 0; k < scale; ++k) *d++ = src[x];
        for (int k = 1; k < scale; ++k) std::memcpy(out.scanLine(y * scale + k), first, rowBytes);
    }
}

void TImageView::SetBitmap(const TBitmap32& bitmap) {
    if (image_.width() != bitmap.Width() || image_.height() != bitmap.Height())
        image_ = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image_.scanLine(y), bitmap.Row(y), static_cast<size_t>(bitmap.Width()) * 4);
    ScaleInto(scaled_, image_, scale_);
    labels_.clear();
    update();
}

void TImageView::SetLabels(std::vector<Label> labels, const QFont& font) {
    labels_ = std::move(labels);
    labelFont_ = font;
    update();
}

void TImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (image_.isNull()) return;
    p.drawImage(0, 0, scaled_);
    if (grid_) {
        p.setPen(gridColour_);
        const int step = gridCell_ * scale_;
        for (int x = step; x < scaled_.width(); x += step) p.drawLine(x, 0, x, scaled_.height() - 1);
        for (int y = step; y < scaled_.height(); y += step) p.drawLine(0, y, scaled_.width() - 1, y);
    }
    if (!labels_.empty()) {
        QFont font = labelFont_;
        font.setPixelSize(std::max(1, labelFont_.pixelSize() * scale_));
        p.setFont(font);
        const QFontMetrics fm(font);
        for (const auto& l : labels_) {
            p.setPen(QColor(l.Colour));
            p.drawText(l.X * scale_, l.Y * scale_ + fm.ascent(), l.Text);
        }
    }
}

TViewMouse TImageView::FromEvent(QMouseEvent* e) const {
    TViewMouse m;
    m.Button = e->button();
    m.Buttons = e->buttons();
    m.Modifiers = e->modifiers();
    const QPoint pos = e->position().toPoint();
    m.X = pos.x();
    m.Y = pos.y();
    return m;
}

void TImageView::mousePressEvent(QMouseEvent* e) { emit MouseDown(FromEvent(e)); }
void TImageView::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(FromEvent(e)); }
void TImageView::mouseReleaseEvent(QMouseEvent* e) { emit MouseUp(FromEvent(e)); }
