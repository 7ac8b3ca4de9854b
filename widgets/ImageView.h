#pragma once
// A picture shown at an integer scale, without smoothing, that reports mouse presses, moves, releases
// and the wheel in picture-relative screen pixels. The view shows the part of the picture from its
// origin on (top-left aligned when the origin is 0) and scales only what a paint exposes, straight from
// the picture into the window, so a picture far larger than the screen costs what is shown and a change
// of a few cells costs those cells. Labels, grid and outlines are drawn over it at screen resolution,
// so they stay sharp and one pixel thin.

#include <QImage>
#include <QWidget>
#include <vector>

#include "rom/Bitmap32.h"

class QPainter;

struct TViewMouse {
    Qt::MouseButton Button = Qt::NoButton;  // the button that changed (press, release)
    Qt::MouseButtons Buttons;               // the buttons held
    Qt::KeyboardModifiers Modifiers;
    int X = 0;  // screen pixels from the picture's top-left corner (the origin included)
    int Y = 0;
};

class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr, int scale = 1);
    void SetScale(int scale);
    int Scale() const { return scale_; }
    // Copies the picture; palette colours carry alpha 0, so it is shown without alpha.
    void SetBitmap(const TBitmap32& bitmap);
    // Shows a picture the caller keeps alive and draws into; after drawing, the caller names the
    // rectangle it changed (picture pixels) with PictureChanged, or calls ShowPicture again.
    void ShowPicture(const TBitmap32* picture);
    void PictureChanged(const QRect& pictureRect);
    // A copy of the whole picture.
    QImage Image() const;
    QSize PictureSize() const { return picture_ ? QSize(picture_->Width(), picture_->Height()) : QSize(); }
    // The screen pixel of the scaled picture at the view's top-left corner.
    void SetOrigin(QPoint origin);
    QPoint Origin() const { return origin_; }

    // Lines every `cell` picture pixels (not at 0), one screen pixel wide; with screenWidth and
    // screenHeight, lines at the borders of screens in borderColour as well.
    void SetGrid(bool show, QColor colour, int cell = 32);
    void SetScreenBorders(int screenWidth, int screenHeight, QColor borderColour);
    // Rectangles outlined over the picture (picture pixels).
    struct Outline {
        QRect Rect;
        QColor Colour;
        bool Dashed = false;
        bool operator==(const Outline&) const = default;
    };
    void SetOutlines(std::vector<Outline> outlines);
    const std::vector<Outline>& Outlines() const { return outlines_; }
    // Text drawn over the picture at picture coordinates (the picker's labels), in a font of
    // font.pixelSize() picture pixels drawn at screen resolution.
    struct Label {
        QString Text;
        int X, Y;
        QRgb Colour;
    };
    void SetLabels(std::vector<Label> labels, const QFont& font);

    // The first `rows` rows of in (all when negative) scaled by a whole number into out (nearest
    // neighbour): each row widened once, then copied.
    static void ScaleInto(QImage& out, const QImage& in, int scale, int rows = -1);
    // The rectangle r of picture (picture pixels) scaled into out with its corner at (x, y), opaque.
    static void ScaleRect(QImage& out, int x, int y, const TBitmap32& picture, const QRect& r, int scale);

    // The exposed part of the view (widget pixels) written straight into target, an RGB32 or premultiplied
    // ARGB32 image at device pixel ratio 1, with the view's top-left corner at `at` of target: the
    // background, the picture scaled, the gridlines and screen borders, pixel for pixel what the view's
    // painter draws of them. Outlines and labels are left out. False, with nothing written, when the
    // target or a colour (not a single opaque one) needs a painter.
    bool Present(QImage& target, QPoint at, const QRegion& exposed) const;

signals:
    void MouseDown(const TViewMouse& m);
    void MouseMove(const TViewMouse& m);
    void MouseUp(const TViewMouse& m);
    // The wheel turned: angle in eighths of a degree (Qt's angleDelta), with the keys held.
    void Wheel(QPoint angle, Qt::KeyboardModifiers modifiers);
    void Left();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    TViewMouse FromEvent(QMouseEvent* e) const;
    // The picture pixels the view shows now.
    QRect ShownPart() const;
    QRect ToScreen(const QRect& pictureRect) const;
    // Calls fill with the rectangle of each gridline that crosses `within` (widget pixels, not cut to it).
    template <class Fill> void ForEachGridline(const QRect& within, const Fill& fill) const;
    // Calls vertical and horizontal with the position of each screen border that reaches into `within`.
    template <class Vertical, class Horizontal>
    void ForEachScreenBorder(const QRect& within, const Vertical& vertical, const Horizontal& horizontal) const;
    // The part of the whole picture inside the view (widget pixels).
    QRect PictureOnScreen() const { return ToScreen(QRect(QPoint(0, 0), PictureSize())).intersected(rect()); }
    bool OverlaysMeet(const QRect& exposed) const;
    void PaintOverlays(QPainter& p) const;

    int scale_;
    TBitmap32 owned_;
    const TBitmap32* picture_ = nullptr;
    QPoint origin_;
    bool grid_ = false;
    QColor gridColour_;
    int gridCell_ = 32;
    int screenWidth_ = 0, screenHeight_ = 0;
    QColor borderColour_;
    std::vector<Outline> outlines_;
    std::vector<Label> labels_;
    QFont labelFont_;
};
