// Every label, button and list entry of every window shows whole, and no box or label lies over its
// neighbour, at the smallest zoom and at the usual one.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTextDocument>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "app/frm_EditorMain.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_BackupManagement.h"
#include "dialogs/frm_DebugROMViewer.h"
#include "dialogs/frm_Distribution.h"
#include "dialogs/frm_EnemyProperties.h"
#include "dialogs/frm_FileProperties.h"
#include "dialogs/frm_GoToLevel.h"
#include "app/KeyReference.h"
#include "dialogs/frm_KeyboardLayouts.h"
#include "dialogs/frm_LevelMap.h"
#include "dialogs/frm_LevelSettings.h"
#include "dialogs/frm_OpenDialog.h"
#include "dialogs/frm_PaletteEditor.h"
#include "dialogs/frm_Preferences.h"
#include "dialogs/frm_ReplaceBlock.h"
#include "dialogs/frm_SolidityEditor.h"
#include "dialogs/frm_SpecialObjProperties.h"
#include "dialogs/frm_TSAEditor.h"
#include "dialogs/frm_TileEditor.h"
#include "ui/ui_support.h"

namespace {

// Gives the label used in every finding: the object name when one is set, otherwise the class
// name, so an unnamed widget is still reported by its kind.
QString Name(const QWidget* w) { return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName(); }

// What shows of a widget's text: mnemonics' ampersands are not drawn.
QString Shown(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

// A widget counts only when it is visible relative to the window and has a nonzero size. Qt hides
// the pages of a tab widget that are not current, so their children fail isVisibleTo, and each
// pass measures only the page in front.
bool ShownOnScreen(const QWidget* w, const QWidget* root) { return w->isVisibleTo(root) && w->width() > 0 && w->height() > 0; }

// Every text of the window and its children that does not show whole, and every two neighbours that meet.
QStringList Cut(QWidget* root) {
    // Each entry is one finding in plain words. The caller adds the dialog's name to it, and an
    // empty list means the window passes.
    QStringList out;
    // findChildren searches the whole tree, so widgets inside group boxes, frames and tab pages
    // are all measured. Both passes below use the same list.
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!ShownOnScreen(w, root)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull() || Qt::mightBeRichText(l->text())) continue;
            // An elided text is made to fit on purpose: it keeps the whole in its tooltip.
            if (l->text().contains(QChar(0x2026)) && !l->toolTip().isEmpty()) continue;
            // Only a label with a buddy turns "&" into a mnemonic. A label without one draws the
            // ampersand, so its text is measured as written.
            const QString text = l->buddy() ? Shown(l->text()) : l->text();
            // Each line of a multi-line label is measured on its own against the contents rect,
            // which leaves out the frame and margins.
            for (const QString& line : text.split('\n'))
                if (l->fontMetrics().horizontalAdvance(line) > l->contentsRect().width())
                    out << Name(w) + ": '" + line + "' needs " + QString::number(l->fontMetrics().horizontalAdvance(line)) + ", has " +
                               QString::number(l->contentsRect().width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Skips a button with no text, which shows an icon only, and a button that is a child
            // of a combo box.
            if (b->text().isEmpty() || qobject_cast<QComboBox*>(b->parentWidget())) continue;
            // An icon-only tool button draws no text, so whatever text it holds is never measured.
            if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
            // A push button's text with a little room; a box's or a round button's mark and text whole.
            const bool push = !qobject_cast<QCheckBox*>(b) && !qobject_cast<QRadioButton*>(b);
            // Takes the widest line of the shown text, with mnemonic ampersands removed.
            int widest = 0;
            for (const QString& line : Shown(b->text()).split('\n')) widest = std::max(widest, b->fontMetrics().horizontalAdvance(line));
            // A push button needs its text plus 8 pixels, so a 60-pixel text needs 68. A check box
            // or round button uses its size hint, which also holds the mark and the gap before the
            // text.
            const int need = push ? widest + 8 : b->sizeHint().width();
            // One pixel of slack allows for rounding: a need of 68 passes at width 67 and fails at
            // 66.
            if (need > b->width() + 1)
                out << Name(w) + ": '" + Shown(b->text()) + "' needs " + QString::number(need) + ", has " + QString::number(b->width());
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // A horizontal scroll bar shows only when some entry is wider than the view, so it is
            // reported on its own.
            if (list->horizontalScrollBar()->isVisible()) out << Name(w) + ": a scroll bar across";
            const int room = list->viewport()->width();
            for (int i = 0; i < list->count(); ++i) {
                // Six pixels allow for the item's padding: a 100-pixel entry needs 106 pixels of
                // viewport width.
                const int need = list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 6;
                if (need > room) out << Name(w) + ": '" + list->item(i)->text() + "' needs " + QString::number(need) + ", has " + QString::number(room);
            }
        }
    }
    // Boxes, buttons and labels that share a parent do not lie over each other.
    for (QWidget* a : all)
        for (QWidget* b : all) {
            // Comparing the pointers checks each pair once and never a widget with itself. Only
            // siblings are compared, because pos() is in the parent's coordinates.
            if (a >= b || a->parentWidget() != b->parentWidget() || !ShownOnScreen(a, root) || !ShownOnScreen(b, root)) continue;
            // Only check boxes, round buttons and labels take part. Push buttons and other widgets
            // are never tested for overlap.
            auto checkable = [](QWidget* w) { return qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QLabel*>(w); };
            if (!checkable(a) || !checkable(b)) continue;
            // Each rectangle is the widget's size cut down to its size hint, so empty space that a
            // layout adds does not count. A label 200 wide whose hint is 80 covers only 80 pixels
            // from its left edge.
            const QRect ra = QRect(a->pos(), a->sizeHint().boundedTo(a->size())), rb = QRect(b->pos(), b->sizeHint().boundedTo(b->size()));
            if (ra.intersects(rb)) out << Name(a) + " meets " + Name(b);
        }
    return out;
}

// The program's own name lists, whose long names ("$13 - Bomb Dropper") are what must fit.
struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    Editor() {
        // Before the folder opens, the repository's three name lists are copied over whatever
        // lists the folder already holds, so the windows show the real long names.
        Open([](TProgramFolder& f) {
            for (const char* list : {"enemy.dat", "specobj.dat", "tiletypes.dat"})
                std::filesystem::copy_file(std::string(QB_SOURCE_DIR) + "/Data/" + list, f.dir.File(std::string("Data/") + list),
                                           std::filesystem::copy_options::overwrite_existing);
        });
    }
};

}  // namespace

// One data-driven slot opens every window at each zoom and fails once with all the findings
// together.
class TestFits : public QObject {
    Q_OBJECT
private slots:
    // Each row runs the whole check once: at zoom 1 and at zoom 2.
    void everyWindowShowsItsTextsWhole_data() {
        QTest::addColumn<int>("zoom");
        QTest::newRow("1x") << 1;
        QTest::newRow("2x") << 2;
    }
    void everyWindowShowsItsTextsWhole() {
        QFETCH(int, zoom);
        Editor e;
        // The zoom applies only to the main window. The dialogs below are measured at their own
        // size.
        e.w->SetZoom(zoom);
        // The longest texts each panel shows.
        e.w->SetObjectEditingMode();
        // Lets pending layout and resize events run, so widths are final before they are measured.
        QApplication::processEvents();
        QStringList cut = Cut(e.w.get());
        // From the first stage, Shift+PageDown goes to the world map, whose status texts differ.
        // Shift+PageUp then returns to the stage.
        e.w->HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier);  // the world map's status
        cut << Cut(e.w.get());
        e.w->HandlePageKey(Qt::Key_PageUp, Qt::ShiftModifier);
        // Opens the TSA tool window. A mouse move at (5, 5) fills its status panels, so their
        // texts are measured as well.
        e.w->Actions().actTSAEditor->trigger();
        QApplication::processEvents();
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        e.w->TSAEditor->imgTSA->MouseMove({Qt::NoButton, {}, {}, 5, 5});
        cut << Cut(e.w->TSAEditor.data());

        // The dialogs, each as it opens (they do not follow the zoom).
        TROMData& rom = e.rom();
        TEditorConfig& s = e.w->Settings();
        QWidget* parent = e.w.get();
        // Each entry builds its dialog only when the loop reaches it. Only one dialog exists at a
        // time, and it is destroyed at the end of its pass.
        const std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
            {"level settings", [&] { return std::make_unique<TfrmLevelSettings>(rom, e.place(), parent); }},
            {"palette editor", [&] { return std::make_unique<TfrmPaletteEditor>(rom, e.place(), [](const TPaletteBuffer&) {}, parent); }},
            {"solidity editor", [&] { return std::make_unique<TfrmSolidityEditor>(rom, e.place(), s, parent); }},
            {"tile editor", [&] { return std::make_unique<Tfrm16x16TileEditor>(rom, 0x0D, rom.StagePalette(0, 0), s, parent); }},
            {"enemy properties", [&] { return std::make_unique<TfrmEnemyProperties>(rom, e.place(), 0, 0, parent); }},
            {"special object properties", [&] { return std::make_unique<TfrmSpecialObjProperties>(rom, e.place(), 0, parent); }},
            {"go to stage", [&] { return std::make_unique<TfrmGoToLevel>(rom, e.place(), parent); }},
            {"level map", [&] { return std::make_unique<TfrmLevelMap>(e.doc().CurrentStage(), parent); }},
            {"open", [&] { return std::make_unique<TfrmOpenDialog>(s, e.folder.Folder(), parent); }},
            {"preferences", [&] { return std::make_unique<TfrmPreferences>(s, e.folder.Folder(), true, parent); }},
            {"backups", [&] { return std::make_unique<TfrmBackupManagement>(e.folder.Folder(), parent); }},
            {"distribution", [&] { return std::make_unique<TfrmDistribution>(e.doc(), s, e.folder.Folder(), parent); }},
            {"file properties", [&] { return std::make_unique<TfrmFileProperties>(e.doc(), parent); }},
            {"debug viewer", [&] { return std::make_unique<TfrmDebugROMViewer>(rom, parent); }},
            {"about", [&] { return std::make_unique<TfrmAbout>(parent, "portable layout, settings in " + e.folder.Folder() + "/options.ini"); }},
            {"keyboard", [&] { return std::make_unique<TfrmKeyboardLayout>(KeyReferenceText(KeyRows(*e.w), MouseRows()), parent); }},
            {"replace block", [&] { return std::make_unique<TfrmReplaceBlock>(0x1A, 0x07, true, parent); }},
        };
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QWidget> d = make();
            // Showing the dialog and running the queued events gives the layouts their real sizes.
            // A dialog that was never shown fails the visibility check in Cut.
            d->show();
            QApplication::processEvents();
            // Every page of a tabbed dialog.
            QList<QTabWidget*> tabs = d->findChildren<QTabWidget*>();
            if (tabs.isEmpty()) {
                for (const QString& c : Cut(d.get())) cut << name + ": " + c;
            } else {
                // Every page of every tab widget is made current in turn. Each pass measures the
                // whole dialog again, so widgets outside the tabs are reported once per page.
                for (QTabWidget* t : tabs)
                    for (int i = 0; i < t->count(); ++i) {
                        t->setCurrentIndex(i);
                        QApplication::processEvents();
                        for (const QString& c : Cut(d.get())) cut << name + ": " + c;
                    }
            }
            // Hides the dialog before the unique_ptr deletes it at the end of the pass.
            d->hide();
        }
        // The same fault found on several pages, at the world map and on the stage, is listed
        // once.
        cut.removeDuplicates();
        // The failure message lists every finding, one per line.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
    }
};

QTEST_MAIN(TestFits)
#include "tst_fits.moc"
