/*
 * Builds the palette editor at fixed pixel positions and keeps its working palette in colours_,
 * which starts as the stage's own palette and is what the caller reads back. Picking a number in
 * the list replaces colours_ with that palette from the ROM and runs the preview callback. A press
 * on the 64-colour grid sets CurrentColour and moves the red frame, and a release over a
 * sub-palette strip writes CurrentColour into colours_ only. FormShow, run on each show the
 * program asks for, clears PaletteChanged and redraws both images.
 */
#include "dialogs/frm_PaletteEditor.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "widgets/Prompt.h"
#include "widgets/DialogParts.h"
#include "model/IniFile.h"

namespace {
// Each cell is 17 pixels with a 1-pixel gap after it; ColourAt and the frame position set in
// imgNESColoursMouseDown both rely on this spacing.
constexpr int GridCell = 18;  // one colour's band in the grid, gap included
// Four swatches of this width make each 100-pixel strip, and imgBGPal1MouseUp divides the
// pointer's x by it to find the entry.
constexpr int SwatchCell = 25;

}  // namespace

TfrmPaletteEditor::TfrmPaletteEditor(const TROMData& model, const TScreenRef& at, std::function<void(const TPaletteBuffer&)> preview,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model), stagePalette_(model.Stage(at).GetPaletteIndex()), colours_(model.ReadPalette(stagePalette_)),
      preview_(std::move(preview)) {
    setObjectName("frmPaletteEditor");
    setWindowTitle("Palette Editor");
    setFixedSize(425, 207);

    imgNESColours = new TImageView(this, 1);
    imgNESColours->setObjectName("imgNESColours");
    imgNESColours->setGeometry(80, 8, 286, 73);
    imgNESColours->installEventFilter(this);
    NewLabel(this, "lbl000F", "00 - 0F", 368, 9);
    NewLabel(this, "lbl101F", "10 - 1F", 368, 27);
    NewLabel(this, "lbl202F", "20 - 2F", 368, 45);
    NewLabel(this, "lbl303F", "30 - 3F", 368, 63);
    lblCurrentPalette = NewLabel(this, "lblCurrentPalette", "Palette Colour Under Mouse: $00", 80, 88);
    lblCurrentPalette->setMinimumWidth(220);
    cbPaletteIndex = new QComboBox(this);
    cbPaletteIndex->setObjectName("cbPaletteIndex");
    cbPaletteIndex->setGeometry(88, 112, 89, cbPaletteIndex->sizeHint().height());
    QLabel* index = NewLabel(this, "lblPaletteIndex", "Palette Index:", 8, 112);
    index->setFixedHeight(cbPaletteIndex->height());
    index->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A wider platform font pushes the list right instead of under its label.
    cbPaletteIndex->move(std::max(88, index->x() + index->width() + 4), 112);
    // Item n holds palette number n, so the combo's current index is the palette number itself.
    for (int n = 0; n < PaletteCount; ++n) cbPaletteIndex->addItem(HexText(n));

    const int left[4] = {8, 112, 216, 320};
    for (int k = 0; k < 4; ++k) {
        imgBGPal[k] = new TImageView(this, 1);
        imgBGPal[k]->setObjectName(QString("imgBGPal%1").arg(k + 1));
        imgBGPal[k]->setGeometry(left[k], 144, 100, 25);
        imgBGPal[k]->setProperty("Tag", k);
        // k is copied into the lambda so each strip reports its own sub-palette number.
        connect(imgBGPal[k], &TImageView::MouseUp, this, [this, k](const TViewMouse& m) { imgBGPal1MouseUp(k, m); });
    }

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(262, 176, 75, 25);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton("&Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setGeometry(342, 176, 75, 25);

    connect(cbPaletteIndex, &QComboBox::currentIndexChanged, this, &TfrmPaletteEditor::cbPaletteIndexChange);
    connect(imgNESColours, &TImageView::MouseDown, this, &TfrmPaletteEditor::imgNESColoursMouseDown);
    connect(imgNESColours, &TImageView::MouseMove, this, &TfrmPaletteEditor::imgNESColoursMouseMove);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPaletteEditor::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // they must not clear PaletteChanged or reset the selection.
    if (!e->spontaneous()) FormShow();
}

int TfrmPaletteEditor::PaletteNumber() const { return cbPaletteIndex->currentIndex(); }

void TfrmPaletteEditor::FormShow() {
    PaletteChanged = false;
    DrawNESColours();
    {
        // Showing the stage's own number is no change of palette.
        const QSignalBlocker quiet(cbPaletteIndex);
        const int number = stagePalette_;
        // A stage number at or above PaletteCount has no item, so the list shows no selection
        // until the user picks one.
        cbPaletteIndex->setCurrentIndex(number < PaletteCount ? number : -1);
    }
    DrawSubPalettes();
}

void TfrmPaletteEditor::DrawNESColours() {
    // 16 columns and 4 rows at GridCell spacing plus the left border line; the cell in row i,
    // column j holds NES colour 16*i + j, so row 2, column 3 is $23.
    TBitmap32 bmp(287, 74);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 16; ++j)
            bmp.FillRect(GridCell * j, GridCell * i + 1, GridCell * j + 17, GridCell * i + 18, model_.GetColor(16 * i + j));
    bmp.VertLine(0, 0, 73, clBlack32);
    // The frame starts one pixel left of the cell to cover the gap on both sides, except in column
    // 0 where that would leave the bitmap. For $23 it runs from (53, 36) to (72, 55).
    if (ColourFrameX == 0)
        bmp.FrameRect(0, ColourFrameY, 18, ColourFrameY + 19, clRed32);
    else
        bmp.FrameRect(ColourFrameX - 1, ColourFrameY, ColourFrameX + 18, ColourFrameY + 19, clRed32);
    imgNESColours->SetBitmap(bmp);
}

void TfrmPaletteEditor::DrawSubPalettes() {
    for (int k = 0; k < 4; ++k) {
        TBitmap32 bmp(4 * SwatchCell, SwatchCell);
        QStringList hint;
        for (int e = 0; e < 4; ++e) {
            // Read from colours_, so the strips show edits not yet in the ROM.
            const uint8_t colour = TROMData::PaletteEntry(colours_, k, e);
            bmp.FillRect(SwatchCell * e, 0, SwatchCell * e + SwatchCell, SwatchCell, model_.GetColor(colour));
            hint << HexText(colour);
        }
        imgBGPal[k]->SetBitmap(bmp);
        // The tooltip lists the four entries, as in "$0F $21 $11 $01".
        imgBGPal[k]->setToolTip("$" + hint.join(" $"));
    }
}

void TfrmPaletteEditor::cbPaletteIndexChange() {
    const int number = PaletteNumber();
    if (number < 0) return;
    PaletteChanged = true;
    // Loading a palette discards every entry edit made to colours_ so far.
    colours_ = model_.ReadPalette(static_cast<uint8_t>(number));
    if (preview_) preview_(colours_);
    DrawSubPalettes();
}

void TfrmPaletteEditor::imgBGPal1MouseUp(int tag, const TViewMouse& m) {
    // A press released beyond the swatch names no entry.
    if (m.X < 0 || m.X >= 4 * SwatchCell || m.Y < 0 || m.Y >= SwatchCell) return;
    PaletteChanged = true;
    // An x of 60 gives entry 2.
    const int entry = m.X / SwatchCell;
    if (entry == 0) {
        TPrompter::Current().Message(this, "This palette entry is not editable.");
        return;
    }
    // Only colours_ changes, and the preview callback is not run for entry edits.
    TROMData::SetPaletteEntry(colours_, tag, entry, CurrentColour);
    DrawSubPalettes();
}

int TfrmPaletteEditor::ColourAt(int x, int y) {
    // Outside the 286 by 73 grid no colour is under the pointer.
    if (x < 0 || y < 0 || x >= 286 || y >= 73) return -1;
    // Each colour owns its cell and the one-pixel gap beside and above it.
    const int column = std::min(x / GridCell, 15), row = std::min(y / GridCell, 3);
    return 16 * row + column;
}

void TfrmPaletteEditor::ShowColourLabel(int colour) { lblCurrentPalette->setText("Palette Colour Under Mouse: $" + HexText(colour)); }

void TfrmPaletteEditor::imgNESColoursMouseDown(const TViewMouse& m) {
    const int colour = ColourAt(m.X, m.Y);
    if (colour < 0) return;
    CurrentColour = static_cast<uint8_t>(colour);
    // Colour $23 puts the frame at x 54, y 36, the top-left of its cell.
    ColourFrameX = GridCell * (colour % 16);
    ColourFrameY = GridCell * (colour / 16);
    DrawNESColours();
    ShowColourLabel(colour);
}

void TfrmPaletteEditor::imgNESColoursMouseMove(const TViewMouse& m) {
    const int colour = ColourAt(m.X, m.Y);
    // Moving only updates the label; CurrentColour changes on a press.
    if (colour >= 0) ShowColourLabel(colour);
}

bool TfrmPaletteEditor::eventFilter(QObject* watched, QEvent* e) {
    // Away from the grid the label names the colour a swatch click writes.
    if (watched == imgNESColours && e->type() == QEvent::Leave) ShowColourLabel(CurrentColour);
    return QDialog::eventFilter(watched, e);
}
