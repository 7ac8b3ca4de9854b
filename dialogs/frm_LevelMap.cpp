/*
 * Draws the given stage's map into a bitmap with 16 px per screen and shows it in a view with 32
 * px per screen, with a status label underneath. Moving the mouse over the view puts the room byte
 * of the screen under the pointer into that label. The stage is held by reference, so it must
 * outlive the dialog.
 */
#include "dialogs/frm_LevelMap.h"

#include <QLabel>
#include <QVBoxLayout>

#include "model/classes_romdata.h"
#include "render/Renderer.h"

namespace {
constexpr int StatusHeight = 19;
}

TfrmLevelMap::TfrmLevelMap(const TSideScrLevel& stage, QWidget* parent) : QDialog(parent), stage_(stage) {
    setObjectName("frmLevelMap");
    setWindowTitle("Level Map");
    const TSideScrLevel& s = stage;
    const int w = s.Width() * 32, h = s.Height() * 32;
    imgLevelMap = new TImageView(this, 2);
    imgLevelMap->setObjectName("imgLevelMap");
    // A stage with zero width or height still gets a view and label at least one pixel wide.
    imgLevelMap->setGeometry(0, 0, std::max(w, 1), std::max(h, 1));
    StatusPanel = new QLabel("Room ID: None", this);
    StatusPanel->setObjectName("StatusBar");
    StatusPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanel->setGeometry(0, h, std::max(w, 1), StatusHeight);
    setFixedSize(std::max(w, 1), h + StatusHeight);

    // The picture is half the view's size in each direction, and the view is made with 2.
    TBitmap32 picture(s.Width() * 16, s.Height() * 16);
    TRenderer::DrawLevelMap(stage, picture);
    imgLevelMap->SetBitmap(picture);
    connect(imgLevelMap, &TImageView::MouseMove, this, &TfrmLevelMap::imgLevelMapMouseMove);
}

void TfrmLevelMap::imgLevelMapMouseMove(const TViewMouse& m) {
    const TSideScrLevel& s = stage_;
    // For example, a pointer at X = 70, Y = 40 gives column 2, row 1, and the room read is
    // GetRoom(1 * Width + 2), in row-major order.
    const int col = m.X / 32, row = m.Y / 32;
    // The sign tests come first because integer division truncates toward zero, so X = -10 would
    // otherwise give column 0.
    if (m.X >= 0 && m.Y >= 0 && col <= s.Width() - 1 && row <= s.Height() - 1)
        StatusPanel->setText("Room ID: " + QString::fromStdString(HexByte(s.GetRoom(row * s.Width() + col))));
    else
        StatusPanel->setText("Room ID: None");
}
