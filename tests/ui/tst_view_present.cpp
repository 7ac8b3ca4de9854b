// The picture view writes into the window's own image without a painter; what it writes there must be
// what its painter draws elsewhere (render(), grab()), pixel for pixel: picture, background, gridlines,
// screen borders, outlines and labels, at every scale, scrolled, and for a paint of part of the view.
#include <QBackingStore>
#include <QtTest>

#include "widgets/ImageView.h"

namespace {

// Palette colours carry alpha 0, as the renderer's pictures do; every pixel differs from its neighbours.
TBitmap32 Picture(int w, int h) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Row(y)[x] = static_cast<TColor32>(((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 71) & 0xFF) << 8 | ((x * y + 3 * x) & 0xFF));
    return b;
}

struct TWindow {
    QWidget window;
    TImageView* view;
    TBitmap32 picture = Picture(200, 120);
    explicit TWindow(bool overlays) {
        view = new TImageView(&window, 1);
        view->setGeometry(11, 9, 320, 240);
        window.resize(360, 280);
        view->ShowPicture(&picture);
        view->SetGrid(true, QColor(0x30, 0xC0, 0x50), 16);
        view->SetScreenBorders(64, 48, QColor(0xF0, 0x80, 0x20));
        if (overlays) {
            view->SetOutlines({{QRect(16, 16, 48, 32), QColor(0xFF, 0xFF, 0xFF), false}, {QRect(40, 24, 64, 48), QColor(0xFF, 0xFF, 0x40), true}});
            QFont font;
            font.setPixelSize(9);
            view->SetLabels({{"A1", 10, 60, qRgb(0xFF, 0x20, 0x20)}, {"7F", 150, 90, qRgb(0x20, 0x20, 0xFF)}}, font);
        }
        window.show();
    }
    // The window's own image, where paint events of the screen go.
    QImage& Store() { return *static_cast<QImage*>(window.backingStore()->paintDevice()); }
    QRect InStore() const { return QRect(view->mapTo(&window, QPoint()), view->size()); }
    // What the view's painter draws, into an image that is not the window's: the whole window, so the
    // painter's lines meet the same device edges and dash phases as in the window's own image.
    QImage Painted(QImage::Format format = QImage::Format_RGB32) {
        QImage out(window.size(), format);
        out.fill(Qt::black);
        window.render(&out);
        return out.copy(InStore());
    }
};

// The first pixel that differs inside `where` (image pixels), or an empty string.
QString FirstDifference(const QImage& a, const QImage& b, const QRegion& where) {
    for (const QRect& r : where)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return QString("(%1, %2): %3 against %4").arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QChar('0')).arg(b.pixel(x, y), 8, 16, QChar('0'));
    return {};
}

struct TCase {
    int scale;
    QPoint origin;
};
// Whole and cut pixels at the edges, the picture ending inside the view and past it.
const TCase Cases[] = {{1, {0, 0}}, {1, {37, 21}}, {2, {0, 0}}, {2, {37, 21}}, {3, {0, 0}}, {3, {37, 22}}, {3, {301, 170}}, {4, {62, 33}}};

}  // namespace

class TestViewPresent : public QObject {
    Q_OBJECT
private slots:
    void theWindowShowsWhatThePainterDraws() {
        TWindow w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The window's image is one the view writes into itself; otherwise this would test the painter twice.
        QVERIFY(w.window.backingStore()->paintDevice()->devType() == QInternal::Image);
        QVERIFY(w.Store().format() == QImage::Format_RGB32 || w.Store().format() == QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(w.Store().devicePixelRatio(), 1.0);
        for (const TCase& c : Cases) {
            w.view->SetScale(c.scale);
            w.view->SetOrigin(c.origin);
            w.view->repaint();
            const QImage shown = w.Store().copy(w.InStore()), painted = w.Painted();
            QCOMPARE(shown.size(), painted.size());
            const QString diff = FirstDifference(shown, painted, QRegion(w.view->rect()));
            QVERIFY2(diff.isEmpty(), qPrintable(QString("scale %1, origin (%2, %3): %4").arg(c.scale).arg(c.origin.x()).arg(c.origin.y()).arg(diff)));
        }
    }

    void aPaintOfPartWritesThatPartOnly() {
        TWindow w(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // One rectangle across a screen border, gridlines and an outline, one over the picture's edge, and
        // at 2x from the corner two that end on the last pixels of a screen and start on the next screen's.
        const QRegion part = QRegion(QRect(3, 4, 150, 61)) + QRegion(QRect(170, 100, 97, 123)) + QRegion(QRect(60, 70, 68, 26)) +
                             QRegion(QRect(128, 96, 40, 50));
        const QRgb marker = qRgb(0x12, 0x34, 0x56);
        for (const TCase& c : Cases) {
            w.view->SetScale(c.scale);
            w.view->SetOrigin(c.origin);
            QCoreApplication::processEvents();
            w.Store().fill(marker);
            w.view->repaint(part);
            const QImage shown = w.Store().copy(w.InStore()), painted = w.Painted();
            const QString context = QString("scale %1, origin (%2, %3): ").arg(c.scale).arg(c.origin.x()).arg(c.origin.y());
            const QString inside = FirstDifference(shown, painted, part);
            QVERIFY2(inside.isEmpty(), qPrintable(context + inside));
            QImage untouched(shown.size(), shown.format());
            untouched.fill(marker);
            const QString outside = FirstDifference(shown, untouched, QRegion(w.view->rect()).subtracted(part));
            QVERIFY2(outside.isEmpty(), qPrintable(context + "outside the paint " + outside));
        }
    }

    void presentMatchesThePainterInEitherFormat() {
        // Straight into an image at an offset, as into a window whose view is not at its corner.
        TWindow w(false);
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
            for (const TCase& c : Cases) {
                w.view->SetScale(c.scale);
                w.view->SetOrigin(c.origin);
                const QPoint at(7, 5);
                QImage target(w.view->size() + QSize(20, 12), format);
                target.fill(Qt::black);
                const QRegion exposed = QRegion(QRect(0, 0, 111, 77)) + QRegion(QRect(90, 130, 230, 110)) + QRegion(QRect(128, 96, 40, 30));
                QVERIFY(w.view->Present(target, at, exposed));
                const QImage shown = target.copy(QRect(at, w.view->size()));
                const QString diff = FirstDifference(shown, w.Painted(format), exposed);
                QVERIFY2(diff.isEmpty(), qPrintable(QString("format %1, scale %2, origin (%3, %4): %5")
                                                        .arg(int(format))
                                                        .arg(c.scale)
                                                        .arg(c.origin.x())
                                                        .arg(c.origin.y())
                                                        .arg(diff)));
                // Nothing written outside what was exposed.
                QCOMPARE(target.pixel(at.x() + 200, at.y() + 20), qRgb(0, 0, 0));
                QCOMPARE(target.pixel(0, 0), qRgb(0, 0, 0));
            }
    }

    void theImageOfAPictureWithPaddedRowsIsThePicture() {
        // 1024 pixels: rows a whole number of 4 KiB wide, which the picture keeps further apart.
        const TBitmap32 picture = Picture(1024, 40);
        QVERIFY(picture.Stride() != picture.Width());
        TImageView view;
        view.SetBitmap(picture);
        const QImage image = view.Image();
        QCOMPARE(image.size(), QSize(1024, 40));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 1024; x += 7) QCOMPARE(image.pixel(x, y), picture.Pixel(x, y) | 0xFF000000u);
    }

    void aColourThatIsNotOpaqueIsLeftToThePainter() {
        TWindow w(false);
        w.view->SetGrid(true, QColor(0x30, 0xC0, 0x50, 0x80), 16);
        QImage target(w.view->size(), QImage::Format_RGB32);
        target.fill(Qt::black);
        QVERIFY(!w.view->Present(target, QPoint(0, 0), QRegion(w.view->rect())));
        QCOMPARE(target.pixel(5, 5), qRgb(0, 0, 0));
        QImage other(w.view->size(), QImage::Format_RGB888);
        w.view->SetGrid(true, QColor(0x30, 0xC0, 0x50), 16);
        QVERIFY(!w.view->Present(other, QPoint(0, 0), QRegion(w.view->rect())));
        QVERIFY(w.view->Present(target, QPoint(0, 0), QRegion(w.view->rect())));
    }
};

QTEST_MAIN(TestViewPresent)
#include "tst_view_present.moc"
