/*
 * Tool window showing the 128x128 pattern sheet of the current stage's background page, or of the
 * world map's page, with the chosen tile framed in red. The chosen tile is published through
 * tileChosen: 0 on each non-spontaneous show, the clicked tile on a left click, and -1 on close. A
 * middle or shift-left click chooses the tile and opens the modal tile editor; its result is
 * written as one undo step. A right click cycles the sub-palette kept in settings. SetZoom sizes
 * the window, and PlaceBeside is pure geometry for the caller to position it.
 */
#include "dialogs/frm_TSAEditor.h"

#include <algorithm>

#include <QCloseEvent>
#include <QShowEvent>

#include "dialogs/frm_TileEditor.h"
#include "model/IniFile.h"
#include "render/Renderer.h"
#include "widgets/Prompt.h"

TfrmTSA::TfrmTSA(TDocument& document, TEditorConfig& settings, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      document_(document), settings_(settings) {
    setObjectName("frmTSA");
    setWindowTitle("TSA Editor");
    // Closing destroys the window, so whoever keeps a pointer to it must drop it on close.
    setAttribute(Qt::WA_DeleteOnClose);

    imgTSA = new TImageView(this, 2);
    imgTSA->setObjectName("imgTSA");
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar->addWidget(StatusPanels[i]);
    }
    // StatusPanels must exist before this call, because SetZoom measures their font.
    SetZoom(2);

    connect(imgTSA, &TImageView::MouseMove, this, &TfrmTSA::imgTSAMouseMove);
    connect(imgTSA, &TImageView::MouseUp, this, &TfrmTSA::imgTSAMouseUp);
}

void TfrmTSA::SetZoom(int zoom) {
    zoom_ = zoom;
    const int sheet = 128 * zoom;
    // At the smallest zoom the sheet is narrower than the status bar's texts: the window is not.
    const QFontMetrics fm(StatusPanels[0]->font());
    // under is at least 50 pixels wide, and selected is wide enough for the widest possible tile
    // text.
    const int selected = fm.horizontalAdvance("Selected: WW") + 12, under = std::max(50, fm.horizontalAdvance("WW") + 12);
    // For example, at zoom 1 the sheet is 128. With selected 90 and under 50, the window is
    // max(128, 152) = 152 wide.
    const int width = std::max(sheet, selected + under + 12);
    setFixedSize(width, sheet + 19);
    imgTSA->SetScale(zoom);
    imgTSA->setGeometry(0, 0, sheet, sheet);
    StatusBar->setGeometry(0, sheet, width, 19);
    // The classic 139 and 50 pixels, narrower where the sheet is.
    StatusPanels[1]->setFixedWidth(under);
    // At zoom 2 the width is 256, so the first panel gets min(139, 194) = 139, or selected if that
    // is wider.
    StatusPanels[0]->setFixedWidth(std::max(selected, std::min(139, width - under - 12)));
}

TfrmTSA::TPlacement TfrmTSA::PlaceBeside(const QRect& mainFrame, const QSize& frameSize, const QRect& screen) {
    const QPoint main = mainFrame.topLeft();
    const QPoint right(mainFrame.right() + 1, mainFrame.top());
    // An empty screen rectangle gives no bounds, so the window goes right. Otherwise right is used
    // when its last column stays inside the screen.
    if (screen.isEmpty() || right.x() + frameSize.width() - 1 <= screen.right()) return {right, main};
    const QPoint left(mainFrame.left() - frameSize.width(), mainFrame.top());
    if (left.x() >= screen.left()) return {left, main};
    // Both fit side by side when the main window moves to the screen's left edge.
    if (mainFrame.width() + frameSize.width() <= screen.width())
        return {{screen.left() + mainFrame.width(), mainFrame.top()}, {screen.left(), mainFrame.top()}};
    // Below or above it, where the screen has the height.
    const int x = std::clamp(mainFrame.left(), screen.left(), screen.right() + 1 - frameSize.width());
    if (mainFrame.bottom() + frameSize.height() <= screen.bottom()) return {{x, mainFrame.bottom() + 1}, main};
    if (mainFrame.top() - frameSize.height() >= screen.top()) return {{x, mainFrame.top() - frameSize.height()}, main};
    // Last vertical try: the main window moves to the screen's top and the tool goes directly
    // under it.
    if (mainFrame.height() + frameSize.height() <= screen.height())
        return {{x, screen.top() + mainFrame.height()}, {mainFrame.left(), screen.top()}};
    // Nothing fits, so the tool covers part of the main window at the screen's right edge.
    return {{screen.right() + 1 - frameSize.width(), mainFrame.top()}, main};
}

void TfrmTSA::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Coming back from minimised is no new opening: the chosen tile stays.
    if (!e->spontaneous()) FormShow();
}

void TfrmTSA::closeEvent(QCloseEvent* e) {
    FormClose();
    // Accepting lets the close go ahead, after the picker has been told -1.
    e->accept();
}

void TfrmTSA::FormShow() {
    DrawSheet();
    tile_ = 0;
    // Each opening hands tile 0 to the picker.
    emit tileChosen(tile_);
}

void TfrmTSA::FormClose() {
    tile_ = -1;
    emit tileChosen(tile_);
}

void TfrmTSA::DrawSheet() {
    TBitmap32 sheet(128, 128);
    const TROMData& model = document_.Model();
    // world_ picks the world palette and the world pattern page instead of the stage's.
    if (world_) {
        const TLevel& level = document_.CurrentLevel();
        TRenderer::DrawPatternPage(model, sheet, model.ReadPalette(level.WorldPaletteNumber()), settings_.LastPalTilEd(), 0,
                                   level.WorldPatternPage());
    } else {
        TRenderer::DrawPatternPage(model, sheet, model.StagePalette(document_.LevelIndex(), document_.StageIndex()),
                                   settings_.LastPalTilEd(), 0, document_.CurrentStage().GetBGPatternTable());
    }
    // The 8x8 frame is drawn at the chosen tile's origin in sheet pixels, before any zoom.
    sheet.FrameRect(FrameX, FrameY, FrameX + 8, FrameY + 8, clRed32);
    imgTSA->SetBitmap(sheet);
}

void TfrmTSA::ChooseTile(int x, int y) {
    // For example, at zoom 2 each tile spans 16 view pixels. The point (50, 20) gives column 3,
    // row 1, tile 19 ($13), and a frame at (24, 8).
    const int column = x / (8 * zoom_), row = y / (8 * zoom_);
    FrameX = 8 * column;
    FrameY = 8 * row;
    tile_ = 16 * row + column;
    emit tileChosen(tile_);
}

void TfrmTSA::imgTSAMouseMove(const TViewMouse& m) {
    // While a button is held the view keeps reporting beyond its edges; those points name no tile.
    if (m.X < 0 || m.X >= 128 * zoom_ || m.Y < 0 || m.Y >= 128 * zoom_) return;
    StatusPanels[0]->setText("Selected: " + QString::fromStdString(HexByte(tile_)));
    // The tile under the pointer uses the same arithmetic as ChooseTile.
    StatusPanels[1]->setText(QString::fromStdString(HexByte((m.Y / (8 * zoom_)) * 16 + m.X / (8 * zoom_))));
}

void TfrmTSA::imgTSAMouseUp(const TViewMouse& m) {
    // A press released outside the sheet is a cancelled click.
    if (m.X < 0 || m.X >= 128 * zoom_ || m.Y < 0 || m.Y >= 128 * zoom_) return;
    const bool shift = m.Modifiers & Qt::ShiftModifier;
    if (m.Button == Qt::MiddleButton || (m.Button == Qt::LeftButton && shift)) {
        ChooseTile(m.X, m.Y);
        // The sheet is redrawn before the modal editor opens, so the new red frame shows while
        // editing.
        DrawSheet();
        EditTile();
    } else if (m.Button == Qt::LeftButton) {
        ChooseTile(m.X, m.Y);
    } else if (m.Button == Qt::RightButton) {
        TEditorConfig& s = settings_;
        // The sub-palette cycles through 0 to 3, so 3 wraps to 0.
        s.SetLastPalTilEd(static_cast<uint8_t>((s.LastPalTilEd() + 1) % 4));
    }
    // The sheet is redrawn in every case, which also shows the new sub-palette after a right
    // click.
    DrawSheet();
}

void TfrmTSA::EditTile() {
    if (tile_ < 0) return;
    const int page = document_.CurrentStage().GetBGPatternTable();
    // The tile edited always lies on the current stage's background page and is shown in the stage
    // palette.
    Tfrm16x16TileEditor editor(document_.Model(), page, document_.Model().StagePalette(document_.LevelIndex(), document_.StageIndex()),
                               settings_, this, parentWidget());
    editor.TileNumber = tile_;
    // The tile editor's OK writes the tile; storing the page makes it one undo step.
    if (editor.exec() != QDialog::Accepted) return;
    TROMData& model = document_.Model();
    // The undo step is opened only after OK, so Cancel records nothing.
    TEditTransaction edit = document_.Edit("Edit Tile", int(TChange::Graphics));
    if (!model.WriteTile(page, tile_, editor.Grid)) {
        // The page lies past the ROM's pattern pages: nothing was written.
        TPrompter::Current().Message(this, "Pattern page $" + QString::fromStdString(HexByte(page)) +
                                               " lies past the pattern pages of this ROM, so the tile cannot be written.");
    }
    edit.Commit();
    DrawSheet();
}
