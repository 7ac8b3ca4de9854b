#pragma once
// The palette editor: chooses the stage's palette number with a live preview in the main window and
// sets entries 1-3 of the four background sub-palettes from the 64 NES colours.

#include <QDialog>
#include <functional>

#include "widgets/ImageView.h"
#include "model/classes_romdata.h"

class QComboBox;
class QLabel;
class QPushButton;

class TfrmPaletteEditor : public QDialog {
    Q_OBJECT
public:
    // The stage at `at` starts with its own palette; preview shows the main window in the colours chosen.
    TfrmPaletteEditor(const TROMData& model, const TScreenRef& at, std::function<void(const TPaletteBuffer&)> preview, QWidget* parent);

    static constexpr int PaletteCount = StagePaletteCount;

    bool PaletteChanged = false;
    uint8_t CurrentColour = 0;
    int ColourFrameX = 0;
    int ColourFrameY = 0;
    // The chosen palette number, or -1 while no item is selected (a stage whose number is above $16).
    int PaletteNumber() const;
    // The colours as chosen and edited, for the caller to write on OK.
    const TPaletteBuffer& Colours() const { return colours_; }

    void FormShow();
    void DrawNESColours();
    void DrawSubPalettes();
    void cbPaletteIndexChange();
    void imgBGPal1MouseUp(int tag, const TViewMouse& m);
    void imgNESColoursMouseDown(const TViewMouse& m);
    void imgNESColoursMouseMove(const TViewMouse& m);

    TImageView* imgNESColours;
    QLabel* lblCurrentPalette;
    QComboBox* cbPaletteIndex;
    TImageView* imgBGPal[4];
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static int ColourAt(int x, int y);
    void ShowColourLabel(int colour);

    const TROMData& model_;
    uint8_t stagePalette_;
    TPaletteBuffer colours_;
    std::function<void(const TPaletteBuffer&)> preview_;
};

// The main window's work after the dialog returns: on OK the stage takes the chosen palette number and
// its colours as one undo step; otherwise a previewed palette gives way to the stage's own again.
