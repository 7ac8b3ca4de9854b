#pragma once
// A picture shown at an integer scale, top-left aligned, without smoothing, that reports mouse presses,
// moves and releases in the view's own pixels. Labels and gridlines are drawn over it at screen
// resolution, so they stay sharp and one pixel thin at every scale.

#include <QImage>
#include <QWidget>

#include "rom/Bitmap32.h"

struct TViewMouse {
    Qt::MouseButton Button = Qt::NoButton;  // the button that changed (press, release)
    Qt::MouseButtons Buttons;               // the buttons held
    Qt::KeyboardModifiers Modifiers;
    int X = 0;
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
    const QImage& Image() const { return image_; }
    // The picture as painted: scaled, before labels and gridlines, as far down as the view shows it.
    const QImage& Scaled() const { return scaled_; }
    // Lines every `cell` picture pixels (not at 0), one screen pixel wide.
    void SetGrid(bool show, QColor colour, int cell = 32);
    // Text drawn over the picture at picture coordinates (the picker's labels), in a font of
    // font.pixelSize() picture pixels drawn at screen resolution.
    struct Label {
        QString Text;
        int X, Y;
        QRgb Colour;
    };
    void SetLabels(std::vector<Label> labels, const QFont& font);

signals:
    void MouseDown(const TViewMouse& m);
    void MouseMove(const TViewMouse& m);
    void MouseUp(const TViewMouse& m);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

public:
    // The first `rows` rows of in (all when negative) scaled by a whole number into out (nearest
    // neighbour): each row widened once, then copied.
    static void ScaleInto(QImage& out, const QImage& in, int scale, int rows = -1);

private:
    TViewMouse FromEvent(QMouseEvent* e) const;
    int ShownRows() const;
    int scale_;
    QImage image_, scaled_;
    bool grid_ = false;
    QColor gridColour_;
    int gridCell_ = 32;
    std::vector<Label> labels_;
    QFont labelFont_;
};
