// The views at 1x to 4x: the menu and keys, the window's size, and every gesture measured in picture pixels.
#include <QAction>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QtTest>

#include "app/ViewLayout.h"
#include "app/frm_EditorMain.h"
#include "dialogs/frm_TSAEditor.h"
#include "ui/ui_support.h"

namespace {

// Fixture for these tests. The base builds the program folder first, then the scripted prompter
// member is built, and only then does the constructor body call Open(). So the window's prompts
// are answered from its first question.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    Editor() { Open(); }
};

}  // namespace

class TestZoom : public QObject {
    Q_OBJECT
private slots:
    // At 2x, the default, each widget must keep a fixed rectangle in the normal and the tall
    // layout. The tall one makes the views 128 pixels higher and moves the bottom scroll bar down
    // by 128.
    void atTwoTimesEveryWidgetIsWhereItAlwaysWas() {
        Editor e;
        QCOMPARE(e.w->Zoom(), 2);
        struct Place {
            QWidget* widget;
            QRect normal, tall;
        };
        const Place places[] = {
            {e.w->imgScreen, {0, 28, 512, 384}, {0, 28, 512, 512}},
            {e.w->scrLevelV, {512, 28, 17, 384}, {512, 28, 17, 512}},
            {e.w->scrLevel, {0, 413, 512, 17}, {0, 541, 512, 17}},
            {e.w->imgTiles, {536, 28, 64, 384}, {536, 28, 64, 512}},
            {e.w->scrTiles, {600, 28, 17, 384}, {600, 28, 17, 512}},
            {e.w->tlbToolbar, {0, 0, 621, 25}, {0, 0, 621, 25}},
        };
        // Widget rectangles are in their parent's coordinates, so the menu bar's hinted height
        // only shows in the window's size.
        const int menu = e.w->menuBar()->sizeHint().height();
        for (const Place& p : places) QCOMPARE(p.widget->geometry(), p.normal);
        QCOMPARE(e.w->size(), QSize(621, menu + 454));
        e.w->TallLayout();
        for (const Place& p : places) QCOMPARE(p.widget->geometry(), p.tall);
        QCOMPARE(e.w->size(), QSize(621, menu + 581));
    }

    // The second item, 2x, starts checked. One zoom-out reaches 1x, the lowest, where zoom-out is
    // disabled.
    void theMenuTheKeysAndTheSetting() {
        Editor e;
        const TActions& a = e.w->Actions();
        QStringList items;
        for (QAction* z : a.mnuZoom) items << z->text();
        QCOMPARE(items, QStringList({"1x", "2x", "3x", "4x"}));
        QVERIFY(a.mnuZoom[1]->isChecked());
        QCOMPARE(a.mnuZoom[1]->shortcut(), QKeySequence("Ctrl+0"));
        QVERIFY(a.actZoomIn->shortcuts().contains(QKeySequence("Ctrl+=")));
        QVERIFY(a.actZoomIn->shortcuts().contains(QKeySequence("Ctrl++")));
        QCOMPARE(a.actZoomOut->shortcut(), QKeySequence("Ctrl+-"));
        a.actZoomOut->trigger();
        QCOMPARE(e.w->Zoom(), 1);
        QVERIFY(a.mnuZoom[0]->isChecked());
        QVERIFY(!a.actZoomOut->isEnabled());
        a.mnuZoom[1]->trigger();
        QCOMPARE(e.w->Zoom(), 2);
        // A zoom whose window would not fit the screen is not offered.
        for (int z = 1; z <= 4; ++z) {
            const QSize need = e.w->WindowSizeAt(z), room = e.w->screen()->availableGeometry().size();
            // 2x is offered even on a screen too small for it. Any other zoom is offered only if
            // WindowSizeAt(z) fits the screen's available area in both width and height.
            QCOMPARE(a.mnuZoom[z - 1]->isEnabled(), z == 2 || (need.width() <= room.width() && need.height() <= room.height()));
        }
        // The choice outlives the window.
        e.w->SetZoom(1);
        // The setting is saved into the fixture folder's options. A second window on the same
        // folder must start at 1x, with its screen view scaled to match.
        QVERIFY(e.w->Settings().SaveSettings());
        TfrmEditorMain again(e.folder.Folder());
        QCOMPARE(again.Zoom(), 1);
        QCOMPARE(again.imgScreen->Scale(), 1);
    }

    // Each zoom gets a new editor, so edits from one zoom never carry into the next. Every gesture
    // is given in picture pixels times z, so it hits the same picture point at every scale.
    void everyZoomPaintsDragsAndShowsAsMeasured() {
        for (int z = 1; z <= 4; ++z) {
            Editor e;
            e.w->SetZoom(z);
            const TViewLayout l = e.w->View().LayoutAt(z, false);
            QCOMPARE(e.w->imgScreen->geometry(), l.Screen);
            QCOMPARE(e.w->imgTiles->geometry(), l.Picker);
            QCOMPARE(e.w->size(), QSize(l.ClientWidth, e.w->menuBar()->sizeHint().height() + l.ClientHeight));
            // The picture fills the view, none of it left to the background.
            QVERIFY(QRect(QPoint(0, 0), e.w->imgScreen->PictureSize() * z).contains(QRect(QPoint(0, 0), l.Screen.size())));

            // A click in cell (5, 3) paints that cell.
            e.w->State.LeftBlock = static_cast<uint8_t>(e.rom().GetBlock(e.place(), 5, 3) ^ 0x11);
            // The left and upper neighbours are kept so the checks below can show that the click
            // painted one cell only.
            const uint8_t left = e.rom().GetBlock(e.place(), 4, 3), above = e.rom().GetBlock(e.place(), 5, 2);
            // Cells are 32 picture pixels. At z = 3, cell (5, 3) runs from x 480 to 575, so its
            // last column is 3 × 191 = 573 and its first row is 3 × 96 = 288. A wrong division at
            // the cell's right edge would paint cell (6, 3).
            const QPoint cell(z * (5 * 32 + 31), z * (3 * 32));  // the cell's last column, first row
            Press(e.w->imgScreen, Qt::LeftButton, cell.x(), cell.y());
            Release(e.w->imgScreen, Qt::LeftButton, cell.x(), cell.y());
            QCOMPARE(e.rom().GetBlock(e.place(), 5, 3), e.w->State.LeftBlock);
            QCOMPARE(e.rom().GetBlock(e.place(), 4, 3), left);
            QCOMPARE(e.rom().GetBlock(e.place(), 5, 2), above);

            // The picker's third cell chooses the third block shown.
            Press(e.w->imgTiles, Qt::MiddleButton, z * 10, z * (2 * 32 + 5));
            // y = z × 69 falls in the picker's row 2. So the block chosen must be the scroll bar's
            // value plus 2.
            QCOMPARE(int(e.w->State.MiddleBlock), e.w->scrTiles->value() + 2);

            // An enemy dragged to picture point (0x67, 0x45) lands snapped at (0x60, 0x44).
            e.w->SetObjectEditingMode();
            e.w->Actions().mnuEnemies->setChecked(true);
            const TEnemy& enemy = e.doc().CurrentStage().Enemies->Items(0);
            // Pressing 3 picture pixels inside the enemy's top-left corner grabs it. The move and
            // release then carry it to picture point (0x67, 0x45) at this zoom.
            Press(e.w->imgScreen, Qt::LeftButton, z * (enemy.X() + 3), z * (enemy.Y() + 3));
            Move(e.w->imgScreen, Qt::LeftButton, z * 0x67, z * 0x45);
            Release(e.w->imgScreen, Qt::LeftButton, z * 0x67, z * 0x45);
            QCOMPARE(int(e.doc().CurrentStage().Enemies->Items(0).X()), 0x60);
            QCOMPARE(int(e.doc().CurrentStage().Enemies->Items(0).Y()), 0x44);

            // The TSA editor's sheet follows the zoom.
            e.w->Actions().actTSAEditor->trigger();
            // The TSA sheet is 128 picture pixels square, so at zoom z the widget is 128·z on each
            // side.
            QCOMPARE(e.w->TSAEditor->imgTSA->size(), QSize(128 * z, 128 * z));
            QCOMPARE(e.w->TSAEditor->imgTSA->Scale(), z);
        }
    }

    // Gridlines must be one screen pixel wide, not z. Column 32·z, the first column of cell 1,
    // must be magenta. Its neighbours must show the picture pixel beneath them, at x / z. At z =
    // 3, x 96 is magenta, while x 95 shows picture pixel 31 and x 97 shows picture pixel 32.
    void gridlinesAreOneScreenPixelAtEveryZoom() {
        Editor e;
        e.w->Settings().SetGridlineColour(0xFFFF00FFu);
        e.w->Settings().SetShowGridlines(true);
        for (int z = 1; z <= 4; ++z) {
            e.w->SetZoom(z);
            e.w->RedrawView();
            const QImage shown = e.w->imgScreen->grab().toImage(), picture = e.w->imgScreen->Image();
            const QRgb magenta = qRgb(0xFF, 0x00, 0xFF);
            for (int y : {5 * z, 70 * z + 1, 150 * z}) {
                // The mask compares colour only and ignores the alpha byte.
                QCOMPARE(shown.pixel(32 * z, y) & 0xFFFFFF, magenta & 0xFFFFFF);
                QCOMPARE(shown.pixel(32 * z - 1, y), picture.pixel((32 * z - 1) / z, y / z));
                QCOMPARE(shown.pixel(32 * z + 1, y), picture.pixel((32 * z + 1) / z, y / z));
            }
        }
    }
};

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
