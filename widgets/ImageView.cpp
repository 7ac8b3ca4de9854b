#include "widgets/ImageView.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

TImageView::TImageView(QWidget* parent, int scale) : QWidget(parent), scale_(scale) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageView::SetScale(int scale) {
    scale_ = std::max(1, scale);
    update();
}

void TImageView::SetOrigin(QPoint origin) {
    origin = QPoint(std::max(0, origin.x()), std::max(0, origin.y()));
    if (origin == origin_) return;
    origin_ = origin;
    update();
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
        // An RGB32 image is opaque: a painter copies it into an image with alpha as it is.
        for (int k = 0; k < w; ++k) d[k] |= 0xFF000000u;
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

void TImageView::SetBitmap(const TBitmap32& bitmap) {
    owned_ = bitmap;
    picture_ = &owned_;
    labels_.clear();
    update();
}

void TImageView::ShowPicture(const TBitmap32* picture) {
    picture_ = picture;
    labels_.clear();
    update();
}

void TImageView::PictureChanged(const QRect& pictureRect) {
    if (!picture_) return;
    const QRect part = pictureRect.intersected(ShownPart());
    if (!part.isEmpty()) update(ToScreen(part));
}

QImage TImageView::Image() const {
    if (!picture_ || picture_->Empty()) return QImage();
    return QImage(reinterpret_cast<const uchar*>(picture_->Bits()), picture_->Width(), picture_->Height(), picture_->Stride() * 4,
                  QImage::Format_RGB32)
        .copy();
}

void TImageView::SetLabels(std::vector<Label> labels, const QFont& font) {
    labels_ = std::move(labels);
    labelFont_ = font;
    update();
}

namespace {

// Calls draw with each line's position in the widget from lo to hi, every step pixels from the
// picture's edge (not at the edge itself) and short of limit.
template <class Draw> void Lines(int step, int offset, int limit, int lo, int hi, const Draw& draw) {
    if (step <= 0) return;
    const int first = std::max(offset / step + 1, (std::max(0, lo + offset) + step - 1) / step) * step;
    for (int v = first; v < limit && v - offset <= hi; v += step) draw(v - offset);
}

// QRect's own is not inline; here it runs for every line of every exposed rectangle.
QRect Cut(const QRect& a, const QRect& b) {
    return QRect(QPoint(std::max(a.left(), b.left()), std::max(a.top(), b.top())), QPoint(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom())));
}

constexpr uint32_t Opaque = 0xFF000000u;

// The widened pixels of whole source pixels s[0, whole) stored at column `col` of each of n rows, the
// first at `first` and each `stride` bytes below the last; returns how many were done, the rest left to
// plain code. Palette colours carry alpha 0: made opaque here, as a painter makes them when the window's
// image has alpha. Each source pixel is read once for all the rows it covers, and the stores are as
// wide as the processor has: the window's image is seldom in the cache, and wider stores keep more of
// its lines on their way at once.
using TWiden = int (*)(uchar* first, qsizetype stride, int n, int col, const TColor32* s, int whole, int scale);

// rows.operator()<N>() for n rows: a picture row covers `scale` screen rows, and only 1 to 4 are widened.
template <class F> inline int ForRowCount(int n, const F& rows) {
    switch (n) {
    case 1: return rows.template operator()<1>();
    case 2: return rows.template operator()<2>();
    case 3: return rows.template operator()<3>();
    case 4: return rows.template operator()<4>();
    default: return 0;
    }
}

// N rows at a time. Their addresses are worked out here, never kept in memory: a load of one right
// after it was stored would wait behind every store still on its way to the window's image.
#if defined(__SSE2__)
template <int N> int WidenSse2Rows(uchar* first, qsizetype stride, int col, const TColor32* s, int whole, int scale) {
    uint32_t* d[N];
    for (int r = 0; r < N; ++r) d[r] = reinterpret_cast<uint32_t*>(first + r * stride) + col;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(Opaque));
#define QB_LOAD() _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), alpha)
#define QB_STORE(at, v) \
    for (int r = 0; r < N; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(d[r] + (at)), v)
    int i = 0;
    switch (scale) {
    case 1:
        for (; i + 4 <= whole; i += 4) QB_STORE(i, QB_LOAD());
        break;
    case 2:
        for (; i + 4 <= whole; i += 4) {
            const __m128i v = QB_LOAD(), lo = _mm_unpacklo_epi32(v, v), hi = _mm_unpackhi_epi32(v, v);
            QB_STORE(2 * i, lo);
            QB_STORE(2 * i + 4, hi);
        }
        break;
    case 4:
        for (; i + 4 <= whole; i += 4) {
            const __m128i v = QB_LOAD();
            QB_STORE(4 * i, _mm_shuffle_epi32(v, 0x00));
            QB_STORE(4 * i + 4, _mm_shuffle_epi32(v, 0x55));
            QB_STORE(4 * i + 8, _mm_shuffle_epi32(v, 0xAA));
            QB_STORE(4 * i + 12, _mm_shuffle_epi32(v, 0xFF));
        }
        break;
    default: break;
    }
#undef QB_LOAD
#undef QB_STORE
    return i;
}

int WidenSse2(uchar* first, qsizetype stride, int n, int col, const TColor32* s, int whole, int scale) {
    return ForRowCount(n, [&]<int N>() { return WidenSse2Rows<N>(first, stride, col, s, whole, scale); });
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QB_HAVE_AVX2_PATH 1
template <int N> __attribute__((target("avx2"))) int WidenAvx2Rows(uchar* first, qsizetype stride, int col, const TColor32* s, int whole, int scale) {
    uint32_t* d[N];
    for (int r = 0; r < N; ++r) d[r] = reinterpret_cast<uint32_t*>(first + r * stride) + col;
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(Opaque));
#define QB_LOAD() _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), alpha)
#define QB_STORE(r, at, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(d[r] + (at)), v)
#define QB_SPREAD(v, a, b, c, e, f, g, h, k) _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(a, b, c, e, f, g, h, k))
    int i = 0;
    switch (scale) {
    case 1:
        for (; i + 8 <= whole; i += 8) {
            const __m256i v = QB_LOAD();
            for (int r = 0; r < N; ++r) QB_STORE(r, i, v);
        }
        break;
    case 2:
        for (; i + 8 <= whole; i += 8) {
            const __m256i v = QB_LOAD(), lo = QB_SPREAD(v, 0, 0, 1, 1, 2, 2, 3, 3), hi = QB_SPREAD(v, 4, 4, 5, 5, 6, 6, 7, 7);
            for (int r = 0; r < N; ++r) {
                QB_STORE(r, 2 * i, lo);
                QB_STORE(r, 2 * i + 8, hi);
            }
        }
        break;
    case 4:
        for (; i + 8 <= whole; i += 8) {
            const __m256i v = QB_LOAD(), a = QB_SPREAD(v, 0, 0, 0, 0, 1, 1, 1, 1), b = QB_SPREAD(v, 2, 2, 2, 2, 3, 3, 3, 3),
                          c = QB_SPREAD(v, 4, 4, 4, 4, 5, 5, 5, 5), e = QB_SPREAD(v, 6, 6, 6, 6, 7, 7, 7, 7);
            for (int r = 0; r < N; ++r) {
                QB_STORE(r, 4 * i, a);
                QB_STORE(r, 4 * i + 8, b);
                QB_STORE(r, 4 * i + 16, c);
                QB_STORE(r, 4 * i + 24, e);
            }
        }
        break;
    default: break;
    }
#undef QB_LOAD
#undef QB_STORE
#undef QB_SPREAD
    return i;
}

__attribute__((target("avx2"))) int WidenAvx2(uchar* first, qsizetype stride, int n, int col, const TColor32* s, int whole, int scale) {
    return ForRowCount(n, [&]<int N>() __attribute__((target("avx2"))) { return WidenAvx2Rows<N>(first, stride, col, s, whole, scale); });
}
#endif

// Screen columns [x, x + w) of a picture row scaled by `scale`, into each of n rows from `first` down.
template <TWiden Widen> inline void ScaleRows(uchar* first, qsizetype stride, int n, const TColor32* row, int x, int w, int scale) {
    const TColor32* s = row + x / scale;
    int col = 0;
    auto put = [&](int count, TColor32 c) {
        for (int r = 0; r < n; ++r) std::fill_n(reinterpret_cast<uint32_t*>(first + r * stride) + col, count, c | Opaque);
        col += count;
    };
    if (const int phase = x % scale; phase != 0) {
        put(std::min(scale - phase, w), *s++);
        w -= col;
    }
    const int whole = w / scale;
    const int done = Widen(first, stride, n, col, s, whole, scale);
    col += done * scale;
    for (int i = done; i < whole; ++i) put(scale, s[i]);
    if (const int rest = w - whole * scale; rest > 0) put(rest, s[whole]);
}

// The screen pixels t (widget pixels, all inside the scaled picture) of a picture shown from `origin`
// at `scale`, written at bits (the widget's corner) with rows `stride` bytes apart: each picture row
// once, into every screen row it covers.
struct TScaleJob {
    uchar* Bits;
    qsizetype Stride;
    const TBitmap32* Picture;
    QRect Target;
    QPoint Origin;
    int Scale;
};

template <TWiden Widen> inline void ScaleJob(const TScaleJob& j) {
    const QRect& t = j.Target;
    for (int y = t.top(); y <= t.bottom();) {
        const int source = (y + j.Origin.y()) / j.Scale;
        const int n = std::min(t.bottom(), (source + 1) * j.Scale - 1 - j.Origin.y()) - y + 1;
        ScaleRows<Widen>(j.Bits + y * j.Stride + 4 * static_cast<qsizetype>(t.left()), j.Stride, n, j.Picture->Row(source), t.left() + j.Origin.x(),
                         t.width(), j.Scale);
        y += n;
    }
}

using TScale = void (*)(const TScaleJob&);

// The whole job compiled for each instruction set, so that nothing between its rows is a call.
#if defined(QB_HAVE_AVX2_PATH)
__attribute__((target("avx2"), flatten)) void ScaleAvx2(const TScaleJob& j) { ScaleJob<WidenAvx2>(j); }
#endif
#if defined(__SSE2__)
__attribute__((flatten)) void ScaleSse2(const TScaleJob& j) { ScaleJob<WidenSse2>(j); }
#else
int WidenNone(uchar*, qsizetype, int, int, const TColor32*, int, int) { return 0; }
void ScaleSse2(const TScaleJob& j) { ScaleJob<WidenNone>(j); }
#endif

TScale ChooseScale() {
#if defined(QB_HAVE_AVX2_PATH)
    // QUILLBORN_NO_AVX2 lets the tests run the SSE2 code on a processor that has AVX2.
    if (__builtin_cpu_supports("avx2") && !std::getenv("QUILLBORN_NO_AVX2")) return ScaleAvx2;
#endif
    return ScaleSse2;
}

void ScalePicture(const TScaleJob& j) {
    static const TScale scale = ChooseScale();
    scale(j);
}

void FillRect(uchar* bits, qsizetype stride, const QRect& r, uint32_t colour) {
    if (r.isEmpty()) return;
    uchar* row = bits + r.top() * stride + 4 * static_cast<qsizetype>(r.left());
    if (r.width() == 1) {
        // A gridline down the picture: one pixel a row.
        for (int y = r.top(); y <= r.bottom(); ++y, row += stride) std::memcpy(row, &colour, 4);
        return;
    }
    for (int y = r.top(); y <= r.bottom(); ++y, row += stride) std::fill_n(reinterpret_cast<uint32_t*>(row), r.width(), colour);
}

}  // namespace

template <class Fill> void TImageView::ForEachGridline(const QRect& within, const Fill& fill) const {
    if (!grid_) return;
    const QRect picture = PictureOnScreen();
    const int step = gridCell_ * scale_;
    Lines(step, origin_.x(), PictureSize().width() * scale_, within.left(), within.right(),
          [&](int s) { fill(QRect(s, picture.top(), 1, picture.height())); });
    Lines(step, origin_.y(), std::min(PictureSize().height() * scale_, origin_.y() + height()), within.top(), within.bottom(),
          [&](int s) { fill(QRect(picture.left(), s, picture.width(), 1)); });
}

template <class Vertical, class Horizontal>
void TImageView::ForEachScreenBorder(const QRect& within, const Vertical& vertical, const Horizontal& horizontal) const {
    if (screenWidth_ <= 0 || screenHeight_ <= 0) return;
    // A border at s covers s - 1 as well.
    Lines(screenWidth_ * scale_, origin_.x(), PictureSize().width() * scale_, within.left(), within.right() + 1, vertical);
    Lines(screenHeight_ * scale_, origin_.y(), PictureSize().height() * scale_, within.top(), within.bottom() + 1, horizontal);
}

bool TImageView::Present(QImage& target, QPoint at, const QRegion& exposed) const {
    if ((target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied) || target.devicePixelRatio() != 1.0)
        return false;
    const QBrush& background = palette().window();
    const bool borders = screenWidth_ > 0 && screenHeight_ > 0;
    if (background.style() != Qt::SolidPattern || background.color().alpha() != 255 || (grid_ && gridColour_.alpha() != 255) ||
        (borders && borderColour_.alpha() != 255))
        return false;
    const uint32_t paper = background.color().rgba(), gridColour = gridColour_.rgba(), borderColour = borderColour_.rgba();
    // Widget pixels from here on; the stride and offset are applied only at the writes.
    const QRect bounds = Cut(rect(), QRect(-at, target.size()));
    const qsizetype stride = target.bytesPerLine();
    uchar* bits = target.bits() + at.y() * stride + 4 * static_cast<qsizetype>(at.x());
    const QRect whole = ShownPart().isEmpty() ? QRect() : ToScreen(QRect(QPoint(0, 0), PictureSize()));
    const QRect picture = PictureOnScreen();
    for (const QRect& r : exposed) {
        const QRect e = Cut(r, bounds);
        if (e.isEmpty()) continue;
        const QRect t = Cut(e, whole);
        if (t.isEmpty()) {
            FillRect(bits, stride, e, paper);
            continue;
        }
        // The background only around the picture: above, below, then beside it.
        FillRect(bits, stride, QRect(QPoint(e.left(), e.top()), QPoint(e.right(), t.top() - 1)), paper);
        FillRect(bits, stride, QRect(QPoint(e.left(), t.bottom() + 1), QPoint(e.right(), e.bottom())), paper);
        FillRect(bits, stride, QRect(QPoint(e.left(), t.top()), QPoint(t.left() - 1, t.bottom())), paper);
        FillRect(bits, stride, QRect(QPoint(t.right() + 1, t.top()), QPoint(e.right(), t.bottom())), paper);
        ScalePicture({bits, stride, picture_, t, origin_, scale_});
        auto fill = [&](const QRect& line, uint32_t colour) {
            if (const QRect part = Cut(line, e); !part.isEmpty()) FillRect(bits, stride, part, colour);
        };
        ForEachGridline(e, [&](const QRect& line) { fill(line, gridColour); });
        // What a two-pixel pen with square caps covers of a line from one end to the other: the pixel
        // before the line and before its first end, not past its last.
        ForEachScreenBorder(
            e, [&](int s) { fill(QRect(s - 1, picture.top() - 1, 2, picture.height() + 1), borderColour); },
            [&](int s) { fill(QRect(picture.left() - 1, s - 1, picture.width() + 1, 2), borderColour); });
    }
    return true;
}

bool TImageView::OverlaysMeet(const QRect& exposed) const {
    if (!labels_.empty()) return true;
    // The widest outline pen reaches two pixels past its rectangle.
    return std::any_of(outlines_.begin(), outlines_.end(), [&](const Outline& o) { return ToScreen(o.Rect).adjusted(-2, -2, 2, 2).intersects(exposed); });
}

void TImageView::PaintOverlays(QPainter& p) const {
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

void TImageView::paintEvent(QPaintEvent* e) {
    // Painting for the screen, into the window's own image: written there directly, without a painter
    // to set up and without a scaled copy to blit. Anything else (render(), grab(), a scaled window)
    // goes through the painter below.
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    QBackingStore* store = backingStore();
    if (device && store && device == store->paintDevice() && device->devType() == QInternal::Image && !sharedPainter() &&
        Present(*static_cast<QImage*>(device), -offset, e->region())) {
        if (!ShownPart().isEmpty() && OverlaysMeet(e->rect())) {
            QPainter p(this);
            PaintOverlays(p);
        }
        return;
    }
    QPainter p(this);
    const QRect exposed = e->rect();
    const QRect part = ShownPart();
    if (part.isEmpty()) {
        p.fillRect(exposed, palette().window());
        return;
    }
    const QRect target = exposed.intersected(ToScreen(part));
    // The background only where the picture leaves it: under the picture it would be one more pass over
    // every pixel the picture covers anyway.
    for (const QRect& bare : QRegion(exposed).subtracted(QRegion(target))) p.fillRect(bare, palette().window());
    if (!target.isEmpty()) {
        // The whole picture pixels under what is exposed, scaled, then blitted.
        const QRect pixels(QPoint((target.left() + origin_.x()) / scale_, (target.top() + origin_.y()) / scale_),
                           QPoint((target.right() + origin_.x()) / scale_, (target.bottom() + origin_.y()) / scale_));
        QImage scaled(pixels.size() * scale_, QImage::Format_RGB32);
        ScaleRect(scaled, 0, 0, *picture_, pixels, scale_);
        p.drawImage(target, scaled, target.translated(-ToScreen(pixels).topLeft()));
    }
    ForEachGridline(rect(), [&](const QRect& line) {
        // One pixel wide: filled as rectangles, and only where exposed, which the painter does in a
        // fraction of the time it takes to draw as many lines.
        if (const QRect shown = line.intersected(exposed); !shown.isEmpty()) p.fillRect(shown, gridColour_);
    });
    // Two pixels wide, so a screen's edge stands out from the cells' lines.
    QPen border(borderColour_);
    border.setWidth(2);
    p.setPen(border);
    const QRect picture = PictureOnScreen();
    ForEachScreenBorder(rect(), [&](int s) { p.drawLine(s, picture.top(), s, picture.bottom()); },
                        [&](int s) { p.drawLine(picture.left(), s, picture.right(), s); });
    PaintOverlays(p);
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
