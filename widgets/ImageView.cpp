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
    if (!image_.isNull()) ScaleInto(scaled_, image_, scale_, ShownRows());
    update();
}

void TImageView::SetGrid(bool show, QColor colour, int cell) {
    grid_ = show;
    gridColour_ = colour;
    gridCell_ = cell;
    update();
}

void TImageView::ScaleInto(QImage& out, const QImage& in, int scale, int rows) {
    rows = rows < 0 ? in.height() : std::min(rows, in.height());
    const int w = in.width() * scale, h = rows * scale;
    if (out.width() != w || out.height() != h || out.format() != QImage::Format_RGB32) out = QImage(w, h, QImage::Format_RGB32);
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int y = 0; y < rows; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        uchar* first = out.scanLine(y * scale);
        const int n = in.width();
        // Each pixel widened with whole 64-bit stores, then the row copied: this runs for every frame the
        // view shows. (Storing into every covered row at once is slower: the rows fight for the cache.)
        switch (scale) {
        case 1: std::memcpy(first, src, rowBytes); break;
        case 2:
            for (int x = 0; x < n; ++x) {
                const uint64_t two = src[x] | uint64_t{src[x]} << 32;
                std::memcpy(first + 8 * x, &two, 8);
            }
            break;
        case 4:
            for (int x = 0; x < n; ++x) {
                const uint64_t two = src[x] | uint64_t{src[x]} << 32;
                std::memcpy(first + 16 * x, &two, 8);
                std::memcpy(first + 16 * x + 8, &two, 8);
            }
            break;
        default: {
            auto* d = reinterpret_cast<QRgb*>(first);
            for (int x = 0; x < n; ++x)
                for (int k = 0; k < scale; ++k) *d++ = src[x];
        }
        }
        for (int k = 1; k < scale; ++k) std::memcpy(out.scanLine(y * scale + k), first, rowBytes);
    }
}

int TImageView::ShownRows() const { return (height() + scale_ - 1) / scale_; }

void TImageView::resizeEvent(QResizeEvent*) {
    // A taller view shows rows that were not scaled yet; a shorter one need not scale what it hides.
    if (!image_.isNull() && scaled_.height() != std::min(image_.height(), ShownRows()) * scale_)
        ScaleInto(scaled_, image_, scale_, ShownRows());
}

void TImageView::SetBitmap(const TBitmap32& bitmap) {
    if (image_.width() != bitmap.Width() || image_.height() != bitmap.Height())
        image_ = QImage(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image_.scanLine(y), bitmap.Row(y), static_cast<size_t>(bitmap.Width()) * 4);
    ScaleInto(scaled_, image_, scale_, ShownRows());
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
