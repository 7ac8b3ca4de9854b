/*
 * TStretchView paints its image scaled by separate horizontal and vertical factors, without
 * smoothing. Tfrm16x16TileEditor is a modal dialog that edits one 8x8 tile of a pattern page. On
 * show it reads the tile into Grid and draws it at 20x, beside a four-colour strip of the current
 * sub-palette from settings. The left and right buttons paint the primary and secondary colours,
 * which are picked from the strip; a middle or shift-left click in the strip cycles the
 * sub-palette. OK only accepts, leaving Grid for the caller to write.
 */
#include "dialogs/frm_TileEditor.h"

#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

#include "settings/classes_configuration.h"

void TStretchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background is filled first, so an empty image, or any area past the scaled image, shows
    // the window colour.
    p.fillRect(rect(), palette().window());
    if (Image().isNull()) return;
    p.scale(scaleX_, scaleY_);
    // With smoothing off, each picture pixel stays a sharp block.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(0, 0, Image());
}

namespace {
constexpr int TileScale = 20;
constexpr int TileViewSize = 8 * TileScale;  // 160
constexpr int StripCell = 25;
}  // namespace

Tfrm16x16TileEditor::Tfrm16x16TileEditor(const TROMData& model, int page, const TPaletteBuffer& colours, TEditorConfig& settings,
                                         QWidget* parent, QWidget* centreOn)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model), page_(page), colours_(colours), settings_(settings), centreOn_(centreOn) {
    setObjectName("frm16x16TileEditor");
    setWindowTitle("8x8 Tile Editor");
    setFixedSize(280, 205);

    imgTile = new TImageView(this, TileScale);
    imgTile->setObjectName("imgTile");
    imgTile->setGeometry(8, 8, TileViewSize, TileViewSize);
    imgTile->setCursor(Qt::CrossCursor);
    imgAvailPal = new TStretchView(this, 1, 2);
    imgAvailPal->setObjectName("imgAvailPal");
    imgAvailPal->setGeometry(176, 8, 100, 50);

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(120, 176, 75, 25);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(200, 176, 75, 25);

    connect(imgTile, &TImageView::MouseDown, this, &Tfrm16x16TileEditor::imgTileMouseDown);
    connect(imgTile, &TImageView::MouseMove, this, &Tfrm16x16TileEditor::imgTileMouseMove);
    connect(imgAvailPal, &TImageView::MouseUp, this, &Tfrm16x16TileEditor::imgAvailPalMouseUp);
    connect(cmdOK, &QPushButton::clicked, this, &Tfrm16x16TileEditor::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm16x16TileEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    // For example, a main frame centred at (500, 400) puts this 280x205 dialog at (360, 298).
    if (centreOn_) move(centreOn_->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    FormShow();
}

void Tfrm16x16TileEditor::FormShow() {
    // TileNumber must be set before exec, because the tile is read here on showing.
    model_.ReadTile(page_, TileNumber, Grid);
    DrawTileView();
    DrawColourStrip();
}

void Tfrm16x16TileEditor::DrawTileView() {
    TBitmap32 bmp(8, 8);
    const int sub = settings_.LastPalTSA();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) bmp.SetPixel(x, y, model_.GetColor(TROMData::PaletteEntry(colours_, sub, Grid.At(x, y))));
    imgTile->SetBitmap(bmp);
}

void Tfrm16x16TileEditor::DrawColourStrip() {
    TBitmap32 bmp(4 * StripCell, StripCell);
    const int sub = settings_.LastPalTSA();
    for (int k = 0; k < 4; ++k)
        bmp.FillRect(StripCell * k, 0, StripCell * k + StripCell, StripCell, model_.GetColor(TROMData::PaletteEntry(colours_, sub, k)));
    // Cyan after red: when both choose one cell, the secondary frame is the one seen.
    bmp.FrameRect(StripCell * PrimaryColour, 0, StripCell * PrimaryColour + StripCell, StripCell, clRed32);
    bmp.FrameRect(StripCell * SecondaryColour, 0, StripCell * SecondaryColour + StripCell, StripCell, clCyan32);
    imgAvailPal->SetBitmap(bmp);
}

void Tfrm16x16TileEditor::Paint(int x, int y, uint8_t colour) {
    // The outermost left column and top row of the view do not paint.
    if (!(x > 0 && x < TileViewSize && y > 0 && y < TileViewSize)) return;
    // For example, the point (45, 100) paints cell (2, 5). Keeping x and y below 160 keeps both
    // indexes at 7 or less.
    Grid.At(x / TileScale, y / TileScale) = colour;
    DrawTileView();
}

void Tfrm16x16TileEditor::imgTileMouseDown(const TViewMouse& m) {
    if (m.Button == Qt::LeftButton)
        Paint(m.X, m.Y, PrimaryColour);
    else if (m.Button == Qt::RightButton)
        Paint(m.X, m.Y, SecondaryColour);
}

void Tfrm16x16TileEditor::imgTileMouseMove(const TViewMouse& m) {
    // This checks the held-buttons mask rather than the button that changed. When both buttons are
    // held, left wins.
    if (m.Buttons & Qt::LeftButton)
        Paint(m.X, m.Y, PrimaryColour);
    else if (m.Buttons & Qt::RightButton)
        Paint(m.X, m.Y, SecondaryColour);
}

void Tfrm16x16TileEditor::imgAvailPalMouseUp(const TViewMouse& m) {
    // A press that ends outside the strip names no colour.
    if (m.X < 0 || m.X >= 4 * StripCell || m.Y < 0 || m.Y >= imgAvailPal->height()) return;
    const bool shift = m.Modifiers & Qt::ShiftModifier;
    if (m.Button == Qt::MiddleButton || (m.Button == Qt::LeftButton && shift)) {
        // Both the strip and the tile are redrawn, because both draw through the sub-palette.
        settings_.SetLastPalTSA(static_cast<uint8_t>((settings_.LastPalTSA() + 1) % 4));
        DrawColourStrip();
        DrawTileView();
    } else if (m.Button == Qt::LeftButton) {
        // Each strip cell is 25 pixels wide, so x 60 picks colour 2.
        PrimaryColour = static_cast<uint8_t>(m.X / StripCell);
        DrawColourStrip();
    } else if (m.Button == Qt::RightButton) {
        SecondaryColour = static_cast<uint8_t>(m.X / StripCell);
        DrawColourStrip();
    }
}

// OK only closes the dialog with Accepted. Grid keeps the edited pixels for the caller.
void Tfrm16x16TileEditor::cmdOKClick() { accept(); }
