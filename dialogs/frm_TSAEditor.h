#pragma once
// The TSA editor: a small tool window beside the main window that shows the 256 background tiles,
// chooses the tile that the picker puts into blocks, and opens the tile editor.

#include <QLabel>
#include <QStatusBar>
#include <QWidget>

#include "document/Document.h"
#include "settings/classes_configuration.h"
#include "widgets/ImageView.h"

class TfrmTSA : public QWidget {
    Q_OBJECT
public:
    // parent: the main window, which the tile editor opens centred on.
    TfrmTSA(TDocument& document, TEditorConfig& settings, QWidget* parent);

    // The sheet in sub-palette LastPalTilEd: the world map's tiles while world is set.
    void SetWorld(bool world) { world_ = world; }
    // The sheet at zoom screen pixels per picture pixel, as the main window's views.
    void SetZoom(int zoom);
    void DrawSheet();
    void FormShow();
    void FormClose();
    void imgTSAMouseMove(const TViewMouse& m);
    void imgTSAMouseUp(const TViewMouse& m);
    // Opens the tile editor on the chosen tile; its OK stores the page as one undo step.
    void EditTile();
    int Tile() const { return tile_; }
    // Where the window's frame goes so that it covers neither the main window's view nor its picker:
    // right of the main window's frame, top edges level, or left of it; when the screen has no room on
    // either side, the main window moves across (within the screen) to make room; failing that, below
    // or above it; only a screen too small for both takes it to the screen's right edge.
    struct TPlacement {
        QPoint Tool;  // the TSA editor's frame
        QPoint Main;  // the main window's frame, moved or not
        bool operator==(const TPlacement&) const = default;
    };
    static TPlacement PlaceBeside(const QRect& mainFrame, const QSize& frameSize, const QRect& screen);

    int FrameX = 0;
    int FrameY = 0;

    TImageView* imgTSA;
    QStatusBar* StatusBar;
    QLabel* StatusPanels[2];

signals:
    // The tile the picker puts into blocks; -1 when the window closes.
    void tileChosen(int tile);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ChooseTile(int x, int y);

    TDocument& document_;
    TEditorConfig& settings_;
    bool world_ = false;
    int zoom_ = 2;
    int tile_ = -1;
};
