// The whole-stage view and the area commands, driven in a real main window: select across screens,
// copy to the clipboard in its three forms, paste where a click puts it, fill, stamps, and undo of all.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include "app/frm_EditorMain.h"
#include "render/Renderer.h"
#include "widgets/DialogParts.h"
#include <QPushButton>
#include <QRadioButton>
#include "ui/ui_support.h"

namespace {

struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    explicit Editor(const std::vector<TLevelSpec>& levels = StandardLevels()) : TOpenEditor(levels) {
        Open();
        w->Actions().mnuWholeStage->trigger();
    }
    // The view's pixel at the middle of grid cell (x, y), where the view shows it now.
    QPoint At(int x, int y) const {
        const int z = w->Zoom();
        return QPoint(z * (32 * x + 16), z * (32 * y + 16)) - w->imgScreen->Origin();
    }
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint p = At(x, y);
        Press(w->imgScreen, button, p.x(), p.y());
        Release(w->imgScreen, button, p.x(), p.y());
    }
    void Drag(int x1, int y1, int x2, int y2) {
        const QPoint a = At(x1, y1), b = At(x2, y2);
        Press(w->imgScreen, Qt::LeftButton, a.x(), a.y());
        Move(w->imgScreen, Qt::LeftButton, b.x(), b.y());
        Release(w->imgScreen, Qt::LeftButton, b.x(), b.y());
    }
    uint8_t Grid(int x, int y) { return CellBlock(rom(), place().Level, place().Stage, x, y); }
    // The whole-stage picture's cell (x, y) equals block b of the stage's block pictures.
    bool Shows(int x, int y, uint8_t b) {
        const QImage shown = w->imgScreen->Image();
        const TBitmap32& blocks = doc().Renderer().BlockCache(place().Level, place().Stage);
        for (int r = 0; r < 32; r += 5)
            for (int c = 0; c < 32; c += 5)
                if ((shown.pixel(32 * x + c, 32 * y + r) & 0xFFFFFF) != (blocks.Pixel(32 * b + c, r) & 0xFFFFFF)) return false;
        return true;
    }
};

}  // namespace

class TestAreas : public QObject {
    Q_OBJECT
private slots:
    void wholeStageShowsEveryScreenInAResizableWindow() {
        Editor e;
        QVERIFY(e.w->View().WholeStage());
        QVERIFY(e.w->Actions().mnuWholeStage->isChecked());
        QCOMPARE(e.w->imgScreen->PictureSize(), QSize(3 * 256, 2 * 192));
        QVERIFY(e.w->maximumWidth() > 4000);  // no longer a fixed frame
        // Every screen at its grid place.
        for (int s : {0, 4, 5}) QVERIFY(e.Shows(8 * (s % 3) + 3, 6 * (s / 3) + 2, e.rom().GetBlock({0, 0, s}, 3, 2)));
        // The bars scroll by pixels: the view moves its origin.
        e.w->resize(800, 500);
        QApplication::processEvents();
        QVERIFY(e.w->scrLevel->maximum() > 0);
        e.w->scrLevel->setValue(100);
        QCOMPARE(e.w->imgScreen->Origin(), QPoint(100, 0));
        // The layout and the size are kept.
        e.w->close();
        QVERIFY(e.w->Settings().WholeStage());
        QCOMPARE(e.w->Settings().WindowWidth(), 800);
    }

    void selectCopyPasteUndoInTheWindow() {
        Editor e;
        e.w->Actions().actSelectMode->trigger();
        QCOMPARE(e.w->State.EditMode, TEditMode::Select);
        QCOMPARE(e.w->StatusPanels[0]->text(), QString("Select Mode"));
        // Across the border of screens 0 and 1, and of rows 0 and 1 of screens.
        e.Drag(7, 5, 8, 6);
        QCOMPARE(e.w->State.Selection, std::optional(TCellRect{7, 5, 2, 2}));
        QVERIFY(!e.w->imgScreen->Outlines().empty());
        QVERIFY(e.w->StatusPanels[1]->text().contains("Selection: 2x2"));

        e.w->Actions().actCopy->trigger();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        const QString text = QString("%1 %2\n%3 %4\n")
                                 .arg(HexText(e.Grid(7, 5)), HexText(e.Grid(8, 5)))
                                 .arg(HexText(e.Grid(7, 6)), HexText(e.Grid(8, 6)));
        QCOMPARE(mime->text(), text);
        QCOMPARE(qvariant_cast<QImage>(mime->imageData()).size(), QSize(64, 64));
        QVERIFY(mime->hasFormat("application/x-quillborn-area"));

        const uint8_t copied[4] = {e.Grid(7, 5), e.Grid(8, 5), e.Grid(7, 6), e.Grid(8, 6)};
        e.w->Actions().actPaste->trigger();
        QVERIFY(e.w->State.Floating.has_value());
        QCOMPARE(e.bytes(), e.original);  // nothing written until the click
        const QPoint to = e.At(1, 1);
        Move(e.w->imgScreen, Qt::NoButton, to.x(), to.y());
        QCOMPARE(std::pair(e.w->State.FloatX, e.w->State.FloatY), std::pair(1, 1));
        QVERIFY(e.Shows(1, 1, copied[0]));  // the preview is drawn where it floats
        e.Click(1, 1);
        for (int i = 0; i < 4; ++i) QCOMPARE(e.Grid(1 + i % 2, 1 + i / 2), copied[i]);
        QVERIFY(e.Shows(2, 2, copied[3]));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Paste Blocks"));
        QVERIFY(e.w->windowTitle().endsWith(" *"));

        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
        QVERIFY(e.Shows(1, 1, e.Grid(1, 1)));
        QVERIFY(!e.w->windowTitle().endsWith(" *"));
    }

    void pasteFromTheTextFormAndEscapeCancels() {
        Editor e;
        QApplication::clipboard()->setText("3A 3B 3C\n");
        e.w->Actions().actPaste->trigger();
        QVERIFY(e.w->State.Floating.has_value());
        e.w->Actions().actCancelArea->trigger();
        QVERIFY(!e.w->State.Floating.has_value());
        e.Click(4, 4);  // the map tool again: paints the Left block, not the text
        QCOMPARE(e.Grid(4, 4), e.w->State.LeftBlock);
        e.w->UndoStack().undo();
        QApplication::clipboard()->setText("hello");
        e.w->Actions().actPaste->trigger();
        QVERIFY(!e.w->State.Floating.has_value());
        QCOMPARE(e.w->statusBar()->currentMessage(), QString("The clipboard holds no blocks."));
        QCOMPARE(e.bytes(), e.original);
    }

    void fillAndDeleteAndSelectAll() {
        Editor e;
        e.w->State.LeftBlock = 0x3D;
        e.w->State.MiddleBlock = 0x01;
        e.w->Actions().actSelectMode->trigger();
        e.Drag(0, 0, 3, 1);
        e.w->Actions().actDelete->trigger();  // eight cells of the Middle block
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) QCOMPARE(e.Grid(x, y), uint8_t(0x01));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Delete Blocks"));
        e.w->Actions().actFillMode->trigger();
        e.Click(2, 1);  // within the selection: the eight cells
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) QCOMPARE(e.Grid(x, y), uint8_t(0x3D));
        QVERIFY(e.Shows(3, 1, 0x3D));
        QCOMPARE(e.w->UndoStack().undoText(), QString("Fill"));
        e.w->Actions().actSelectAll->trigger();
        QCOMPARE(e.w->State.Selection, std::optional(TCellRect{0, 0, 24, 12}));
        e.w->UndoStack().undo();
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
    }

    void aStampPaintsAndUndoAllGivesTheFileBack() {
        Editor e;
        e.w->Actions().actSelectMode->trigger();
        e.Drag(0, 0, 1, 0);
        const uint8_t a = e.Grid(0, 0), b = e.Grid(1, 0);
        e.w->Actions().actUseAsStamp->trigger();
        QCOMPARE(e.w->State.EditMode, TEditMode::Map);
        QVERIFY(e.w->State.Stamp.has_value());
        e.Click(10, 8);
        QCOMPARE(e.Grid(10, 8), a);
        QCOMPARE(e.Grid(11, 8), b);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Paint Stamp"));
        // Kept by name, and used again from the Stamps menu's folder.
        e.prompt.inputs = {QString("two/blocks")};
        e.w->Actions().actSaveStamp->trigger();
        QVERIFY(QFile::exists(e.w->Edits().StampFolder() + "/two_blocks.stamp"));
        e.w->State.Stamp.reset();
        e.w->Edits().UseSavedStamp("two_blocks");
        QCOMPARE(e.w->State.Stamp->Blocks, (std::vector<uint8_t>{a, b}));
        while (e.w->UndoStack().canUndo()) e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
    }

    void replaceBlockAcrossTheLevel() {
        Editor e;
        // Block $07 is in room 0 at cell 7 and in room 1 at cell 0 (the fixture's rooms).
        e.w->State.LeftBlock = 0x07;
        e.w->State.MiddleBlock = 0x3E;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = QApplication::activeModalWidget();
            if (!d) return;
            seen = true;
            d->findChild<QRadioButton*>("rdoLevel")->setChecked(true);
            d->findChild<QPushButton*>("cmdOK")->click();
        });
        e.w->Actions().actReplace->trigger();
        QVERIFY(seen);
        QCOMPARE(e.w->UndoStack().undoText(), QString("Replace Block 07 by 3E"));
        QCOMPARE(e.Grid(7, 0), uint8_t(0x3E));
        QCOMPARE(e.Grid(8, 0), uint8_t(0x3E));
        e.w->UndoStack().undo();
        QCOMPARE(e.bytes(), e.original);
    }
};

QTEST_MAIN(TestAreas)
#include "tst_areas.moc"
