#include "widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TImageView::TImageView(QWidget* parent, int scale) : QWidget(parent), scale_(scale) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageView::SetScale(int scale) {
    scale_ = std::max(1, scale);
    Rescale();
}

void TImageView::SetOrigin(QPoint origin) {
    origin = QPoint(std::max(0, origin.x()), std::max(0, origin.y()));
    if (origin == origin_) return;
    origin_ = origin;
    Rescale();
}

void TImageView::SetGrid(bool show, QColor colour, int cell) {
    grid_ = show;
    gridColour_ = colour;
    gridCell_ = cell;
    update();
}

void TImageView::SetScreenBorders(int screenWidth, int screenHeight, QColor borderColour) {
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    borderColour_ = borderColour;
    update();
}

void TImageView::SetOutlines(std::vector<Outline> outlines) {
    if (outlines == outlines_) return;
    // Only where outlines were or will be needs painting again.
    QRect dirty;
    for (const auto& o : outlines_) dirty |= ToScreen(o.Rect).adjusted(-2, -2, 2, 2);
    outlines_ = std::move(outlines);
    for (const auto& o : outlines_) dirty |= ToScreen(o.Rect).adjusted(-2, -2, 2, 2);
    update(dirty);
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

void TImageView::ScaleRect(QImage& out, int x, int y, const TBitmap32& picture, const QRect& r, int scale) {
    // Cut to the picture and to out, so the caller may pass any rectangle.
    QRect s = r.intersected(QRect(0, 0, picture.Width(), picture.Height()));
    if (s.isEmpty()) return;
    int dx0 = x + (s.left() - r.left()) * scale, dy0 = y + (s.top() - r.top()) * scale;
    if (dx0 < 0 || dy0 < 0 || dx0 >= out.width() || dy0 >= out.height()) return;
    const int w = std::min(s.width() * scale, out.width() - dx0);
    const int rows = std::min(s.height(), (out.height() - dy0 + scale - 1) / scale);
    // The image's memory once: scanLine() would check for sharing on every row.
    uchar* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    for (int row = 0; row < rows; ++row) {
        const int dy = dy0 + row * scale;
        const TColor32* src = picture.Row(s.top() + row) + s.left();
        auto* d = reinterpret_cast<uint32_t*>(bits + dy * stride) + dx0;
        // Whole source pixels first, in loops the compiler widens with vector stores.
        const int whole = w / scale;
        switch (scale) {
        case 1: std::memcpy(d, src, rowBytes); break;
        case 2: {
            int i = 0;
#if defined(__SSE2__)
            for (; i + 4 <= whole; i += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_unpacklo_epi32(v, v));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i + 4), _mm_unpackhi_epi32(v, v));
            }
#endif
            for (; i < whole; ++i) d[2 * i] = d[2 * i + 1] = src[i];
            break;
        }
        case 4: {
            int i = 0;
#if defined(__SSE2__)
            for (; i < whole; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_set1_epi32(static_cast<int>(src[i])));
#endif
            for (; i < whole; ++i) d[4 * i] = d[4 * i + 1] = d[4 * i + 2] = d[4 * i + 3] = src[i];
            break;
        }
        default:
            for (int i = 0; i < whole; ++i)
                for (int k = 0; k < scale; ++k) d[scale * i + k] = src[i];
        }
        for (int k = whole * scale; k < w; ++k) d[k] = src[k / scale];
        const uchar* first = reinterpret_cast<const uchar*>(d);
        for (int k = 1; k < scale && dy + k < out.height(); ++k) std::memcpy(bits + (dy + k) * stride + 4 * static_cast<size_t>(dx0), first, rowBytes);
    }
}

QRect TImageView::ShownPart() const {
    if (!picture_) return {};
    const int x0 = origin_.x() / scale_, y0 = origin_.y() / scale_;
    const int x1 = std::min(picture_->Width(), (origin_.x() + width() + scale_ - 1) / scale_);
    const int y1 = std::min(picture_->Height(), (origin_.y() + height() + scale_ - 1) / scale_);
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect TImageView::ToScreen(const QRect& r) const {
    return QRect(r.left() * scale_ - origin_.x(), r.top() * scale_ - origin_.y(), r.width() * scale_, r.height() * scale_);
}

void TImageView::Rescale() {
    scaledPart_ = ShownPart();
    if (scaledPart_.isEmpty()) {
        scaled_ = QImage();
    } else {
        const QSize size = scaledPart_.size() * scale_;
        if (scaled_.size() != size || scaled_.format() != QImage::Format_RGB32) scaled_ = QImage(size, QImage::Format_RGB32);
        ScaleRect(scaled_, 0, 0, *picture_, scaledPart_, scale_);
    }
    update();
}

void TImageView::resizeEvent(QResizeEvent*) {
    // A larger view shows pixels that were not scaled yet; a smaller one need not scale what it hides.
    if (ShownPart() != scaledPart_) Rescale();
}

void TImageView::SetBitmap(const TBitmap32& bitmap) {
    owned_ = bitmap;
    picture_ = &owned_;
    labels_.clear();
    Rescale();
}

void TImageView::ShowPicture(const TBitmap32* picture) {
    picture_ = picture;
    labels_.clear();
    Rescale();
}

void TImageView::PictureChanged(const QRect& pictureRect) {
    if (!picture_) return;
    const QRect part = pictureRect.intersected(scaledPart_);
    if (part.isEmpty()) return;
    ScaleRect(scaled_, (part.left() - scaledPart_.left()) * scale_, (part.top() - scaledPart_.top()) * scale_, *picture_, part, scale_);
    update(ToScreen(part));
}

QImage TImageView::Image() const {
    if (!picture_ || picture_->Empty()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(picture_->Bits()), picture_->Width(), picture_->Height(), picture_->Width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

void TImageView::SetLabels(std::vector<Label> labels, const QFont& font) {
    labels_ = std::move(labels);
    labelFont_ = font;
    update();
}

void TImageView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect exposed = e->rect();
    if (scaled_.isNull()) {
        p.fillRect(exposed, palette().window());
        return;
    }
    const QPoint at(scaledPart_.left() * scale_ - origin_.x(), scaledPart_.top() * scale_ - origin_.y());
    const QRect target = exposed.intersected(QRect(at, scaled_.size()));
    // The background only where the picture leaves it: under the picture it would be one more pass over
    // every pixel the picture covers anyway.
    for (const QRect& bare : QRegion(exposed).subtracted(QRegion(target))) p.fillRect(bare, palette().window());
    if (!target.isEmpty()) p.drawImage(target, scaled_, target.translated(-at));
    const QRect picture = ToScreen(QRect(QPoint(0, 0), PictureSize())).intersected(rect());
    // Calls draw with each line's position in the widget, every step picture pixels from the picture's edge.
    auto lines = [&](int step, int offset, int limit, const auto& draw) {
        if (step <= 0) return;
        for (int v = (offset / step + 1) * step; v < limit; v += step) draw(v - offset);
    };
    if (grid_) {
        // One pixel wide: filled as rectangles, and only where exposed, which the painter does in a
        // fraction of the time it takes to draw as many lines.
        auto fill = [&](const QRect& line) {
            if (const QRect shown = line.intersected(exposed); !shown.isEmpty()) p.fillRect(shown, gridColour_);
        };
        const int step = gridCell_ * scale_;
        lines(step, origin_.x(), PictureSize().width() * scale_, [&](int s) { fill(QRect(s, picture.top(), 1, picture.height())); });
        lines(step, origin_.y(), std::min(PictureSize().height() * scale_, origin_.y() + height()),
              [&](int s) { fill(QRect(picture.left(), s, picture.width(), 1)); });
    }
    if (screenWidth_ > 0 && screenHeight_ > 0) {
        // Two pixels wide, so a screen's edge stands out from the cells' lines.
        QPen border(borderColour_);
        border.setWidth(2);
        p.setPen(border);
        lines(screenWidth_ * scale_, origin_.x(), PictureSize().width() * scale_,
              [&](int s) { p.drawLine(s, picture.top(), s, picture.bottom()); });
        lines(screenHeight_ * scale_, origin_.y(), PictureSize().height() * scale_,
              [&](int s) { p.drawLine(picture.left(), s, picture.right(), s); });
    }
    p.setBrush(Qt::NoBrush);
    for (const Outline& o : outlines_) {
        // A dark band under a bright line: readable over any colour of the picture.
        const QRect r = ToScreen(o.Rect).adjusted(1, 1, -2, -2);
        QPen under(QColor(0, 0, 0));
        under.setWidth(3);
        p.setPen(under);
        p.drawRect(r);
        QPen pen(o.Colour);
        if (o.Dashed) pen.setStyle(Qt::DashLine);
        p.setPen(pen);
        p.drawRect(r);
    }
    if (!labels_.empty()) {
        QFont font = labelFont_;
        font.setPixelSize(std::max(1, labelFont_.pixelSize() * scale_));
        p.setFont(font);
        const QFontMetrics fm(font);
        for (const auto& l : labels_) {
            p.setPen(QColor(l.Colour));
            p.drawText(l.X * scale_ - origin_.x(), l.Y * scale_ - origin_.y() + fm.ascent(), l.Text);
        }
    }
}

TViewMouse TImageView::FromEvent(QMouseEvent* e) const {
    TViewMouse m;
    m.Button = e->button();
    m.Buttons = e->buttons();
    m.Modifiers = e->modifiers();
    const QPoint pos = e->position().toPoint();
    m.X = pos.x() + origin_.x();
    m.Y = pos.y() + origin_.y();
    return m;
}

void TImageView::mousePressEvent(QMouseEvent* e) { emit MouseDown(FromEvent(e)); }
void TImageView::mouseMoveEvent(QMouseEvent* e) { emit MouseMove(FromEvent(e)); }
void TImageView::mouseReleaseEvent(QMouseEvent* e) { emit MouseUp(FromEvent(e)); }

void TImageView::wheelEvent(QWheelEvent* e) {
    emit Wheel(e->angleDelta(), e->modifiers());
    e->accept();
}

void TImageView::leaveEvent(QEvent* e) {
    emit Left();
    QWidget::leaveEvent(e);
}
