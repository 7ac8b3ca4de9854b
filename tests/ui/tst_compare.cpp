// Compare mode in a real main window: outlines where the differences are, next and previous in order
// across stages and levels, a patch as the other version, and a comparison that follows edits and undo.
#include <QAction>
#include <QStatusBar>
#include <QtTest>

#include "app/frm_EditorMain.h"
#include "patches/patch.h"
#include "ui/ui_support.h"

namespace {

struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    Editor() { Open(); }
    // A copy of the ROM as opened with some bytes changed, written beside it.
    QString Other(const std::vector<std::pair<TOffset, uint8_t>>& changes, const std::string& name = "other.nes") {
        std::vector<uint8_t> bytes = original;
        for (const auto& [at, v] : changes) bytes[static_cast<size_t>(at)] = v;
        return QString::fromStdString(folder.dir.Write(name, bytes));
    }
    TOffset Cell(int level, int room, int col, int row) const {
        return folder.game.levels[static_cast<size_t>(level)].roomBase + 48 * room + 8 * row + col;
    }
    // The view's outlines in the magenta of differences.
    std::vector<QRect> Marked() {
        std::vector<QRect> out;
        for (const auto& o : w->imgScreen->Outlines())
            if (o.Colour == QColor(0xFF, 0x40, 0xFF)) out.push_back(o.Rect);
        return out;
    }
};

}  // namespace

class TestCompare : public QObject {
    Q_OBJECT
private slots:
    void differencesAreOutlinedAndWalkedInOrder() {
        Editor e;
        // Level 1 stage 1, room 4 (screen 4) cell (2,3); level 2 stage 1, room 1 (screen 1) cell (5,0).
        const QString other = e.Other({{e.Cell(0, 4, 2, 3), 0x3E}, {e.Cell(1, 1, 5, 0), 0x3D}});
        e.w->Compare().CompareWith(other);
        QVERIFY(e.w->Compare().Comparing());
        QVERIFY(e.w->Actions().actNextDifference->isEnabled());
        const TDiffResult& result = *e.w->Compare().Result();
        QCOMPARE(result.Changes.size(), size_t(2));
        QCOMPARE(e.Marked().size(), size_t(0));  // screen 0 shows neither

        e.w->Actions().actNextDifference->trigger();
        QCOMPARE(e.place(), (TScreenRef{0, 0, 4}));
        QCOMPARE(e.Marked(), (std::vector<QRect>{QRect(64, 96, 32, 32)}));
        QVERIFY(e.w->statusBar()->currentMessage().startsWith("Difference 1 of 2: level 1 stage 1: room $04 cell (2,3)"));
        e.w->Actions().actNextDifference->trigger();
        QCOMPARE(e.place(), (TScreenRef{1, 0, 1}));
        QCOMPARE(e.Marked(), (std::vector<QRect>{QRect(160, 0, 32, 32)}));
        QVERIFY(e.w->statusBar()->currentMessage().startsWith("Difference 2 of 2: level 2 stage 1"));
        e.w->Actions().actNextDifference->trigger();  // round again
        QCOMPARE(e.w->Compare().Current(), 0);
        e.w->Actions().actPreviousDifference->trigger();
        QCOMPARE(e.w->Compare().Current(), 1);
        QCOMPARE(e.place(), (TScreenRef{1, 0, 1}));

        // In the whole stage every screen's differences show at once.
        e.w->Actions().mnuWholeStage->trigger();
        e.w->GoToStage(0);
        e.w->HandlePageKey(Qt::Key_PageDown, Qt::NoModifier);  // back to level 1
        QCOMPARE(e.Marked(), (std::vector<QRect>{QRect(256 + 64, 192 + 96, 32, 32)}));

        e.w->Actions().actStopComparing->trigger();
        QVERIFY(!e.w->Compare().Comparing());
        QVERIFY(e.Marked().empty());
        QVERIFY(!e.w->Actions().actNextDifference->isEnabled());
    }

    void theComparisonFollowsEditsAndUndo() {
        Editor e;
        const TOffset at = e.Cell(0, 0, 1, 1);
        e.w->Compare().CompareWith(e.Other({{at, 0x3E}}));
        QCOMPARE(e.w->Compare().Result()->Changes.size(), size_t(1));
        QCOMPARE(e.Marked(), (std::vector<QRect>{QRect(32, 32, 32, 32)}));
        // Painting the other version's block there: no difference left.
        e.w->State.LeftBlock = 0x3E;
        Press(e.w->imgScreen, Qt::LeftButton, 2 * 40, 2 * 40);
        Release(e.w->imgScreen, Qt::LeftButton, 2 * 40, 2 * 40);
        QCOMPARE(e.bytes()[static_cast<size_t>(at)], uint8_t(0x3E));
        QCOMPARE(e.w->Compare().Result()->Changes.size(), size_t(0));
        QVERIFY(e.Marked().empty());
        e.w->UndoStack().undo();
        QCOMPARE(e.w->Compare().Result()->Changes.size(), size_t(1));
        QCOMPARE(e.Marked(), (std::vector<QRect>{QRect(32, 32, 32, 32)}));
    }

    void aPatchIsComparedAsTheROMWithItApplied() {
        Editor e;
        const QString other = e.Other({{e.Cell(0, 0, 0, 0), 0x3A}});
        const std::vector<uint8_t> patch = CreatePatch(TPatchFormat::BPS, e.original, ReadFileBytes(other.toStdString()));
        const QString path = QString::fromStdString(e.folder.dir.Write("hack.bps", patch));
        e.w->Compare().CompareWith(path);
        QVERIFY(e.w->Compare().Comparing());
        QCOMPARE(e.w->Compare().Result()->Changes.size(), size_t(1));
        QCOMPARE(e.w->Compare().Result()->Changes[0].Kind, TDiffKind::Cell);
        // A file that is neither is refused with the reason, and no comparison starts.
        e.w->Compare().StopComparing();
        const QString text = QString::fromStdString(e.folder.dir.Write("notes.txt", std::string("hello")));
        e.w->Compare().CompareWith(text);
        QVERIFY(!e.w->Compare().Comparing());
        QVERIFY(e.prompt.texts.last().startsWith("\"notes.txt\" cannot be compared with this ROM"));
    }
};

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
