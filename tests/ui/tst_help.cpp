// A newcomer's help: the key reference read off the commands, the guide's window, the start page, the
// Problems panel and the themes.
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "app/KeyReference.h"
#include "app/StartPage.h"
#include "app/frm_EditorMain.h"
#include "dialogs/frm_About.h"
#include "dialogs/frm_Help.h"
#include "dialogs/frm_KeyboardLayouts.h"
#include "model/block_area.h"
#include "model/problems.h"
#include "ui/ui_support.h"

namespace fs = std::filesystem;

namespace {

struct Editor : TOpenEditor {
    TScriptedPrompter prompt;
    explicit Editor(const std::function<void(TProgramFolder&)>& prepare = nullptr) { Open(prepare, true); }
};

// A program folder whose settings leave the Problems panel to show itself.
void FreshProblems(TProgramFolder& f) {
    f.dir.Write("options.ini", std::string("[General]\nDataFile=game.ini\nBackup=0\nAutoCheck=0\n"));
}

const QString GuideSource = QB_SOURCE_DIR "/docs/guide";

// Collects the URLs handed to the desktop for a scheme.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

template <class W>
W* Newest() {
    W* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(top); w && w->isVisible()) found = w;
    return found;
}

}  // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- the key reference

    void keyReferenceListsEveryCommandWithAShortcut() {
        Editor e;
        const std::vector<TKeyRow> rows = KeyRows(*e.w);
        const QString text = KeyReferenceText(rows, MouseRows());
        const QString markdown = KeyReferenceMarkdown(rows, MouseRows());
        int seen = 0;
        for (QAction* a : e.w->findChildren<QAction*>()) {
            if (a->shortcuts().isEmpty() || !a->isVisible()) continue;
            const QString keys = a->shortcuts().first().toString(QKeySequence::NativeText);
            const bool listed = std::any_of(rows.begin(), rows.end(), [&](const TKeyRow& r) { return r.Keys.startsWith(keys); });
            QVERIFY2(listed, qPrintable(a->objectName() + " (" + keys + ") is not in the key reference"));
            QVERIFY2(text.contains(keys), qPrintable(keys));
            QVERIFY2(markdown.contains("| " + keys), qPrintable(keys));
            ++seen;
        }
        QVERIFY(seen > 40);
        // Commands whose texts change with what they would do are listed by their names.
        auto row = [&](const QString& keys) {
            for (const TKeyRow& r : rows)
                if (r.Keys == keys) return r;
            return TKeyRow{};
        };
        QCOMPARE(row("Ctrl+Z").Command, QString("Undo"));
        QCOMPARE(row("Ctrl+Z").Group, QString("Edit"));
        QCOMPARE(row("Ctrl+Y or Ctrl+Shift+Z").Command, QString("Redo"));
        QCOMPARE(row("F12").Command, QString("Launch Associated Emulator"));
        QCOMPARE(row("Ctrl+0").Command, QString("Zoom 2x"));
        QCOMPARE(row("Ctrl+-").Group, QString("View"));  // only a key reaches it: filed under its menu
        QCOMPARE(row("Esc").Group, QString("Edit"));
        QCOMPARE(row("F1").Command, QString("User Guide"));
        QCOMPARE(row("Shift+Page Up").Group, QString("Moving around"));
        QVERIFY(text.contains("Ctrl+Right click"));
        QVERIFY(text.contains("Deletes the enemy"));

        // A command added later shows up without anything else being edited.
        QMenu* tools = e.w->menuBar()->findChild<QMenu*>("mnuTools");
        QAction* added = tools->addAction("Frobnicate Blocks");
        added->setShortcut(QKeySequence("Ctrl+Alt+K"));
        const std::vector<TKeyRow> after = KeyRows(*e.w);
        QCOMPARE(after.size(), rows.size() + 1);
        QVERIFY(KeyReferenceText(after, MouseRows()).contains(QRegularExpression("Ctrl\\+Alt\\+K +Frobnicate Blocks")));
        // A hidden command is not offered.
        added->setVisible(false);
        QCOMPARE(KeyRows(*e.w).size(), rows.size());
    }

    void keyboardLayoutWindowShowsTheReference() {
        Editor e;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TfrmKeyboardLayout*>(QApplication::activeModalWidget());
            if (!d) return;
            seen = true;
            QCOMPARE(d->mmoKeyboardLayout->toPlainText(), KeyReferenceText(KeyRows(*e.w), MouseRows()));
            // Each line whole: no wrapping, and the box is as wide as the longest line.
            const QFontMetrics fm(d->mmoKeyboardLayout->font());
            for (const QString& line : d->mmoKeyboardLayout->toPlainText().split('\n'))
                QVERIFY2(fm.horizontalAdvance(line) < d->mmoKeyboardLayout->viewport()->width(), qPrintable(line));
            d->accept();
        });
        e.w->Actions().actKeyboardLayout->trigger();
        QVERIFY(seen);
    }

    // ---------------------------------------------------------------- the guide's window

    void guideWindowShowsPagesWithPicturesAndLinks() {
        TfrmHelp help(GuideSource, nullptr);
        help.show();
        QVERIFY(help.GuideFound());
        QCOMPARE(help.CurrentPage(), QString("index.md"));
        // Contents in the start page's order.
        QCOMPARE(help.Pages().mid(0, 3), (QStringList{"index.md", "getting-started.md", "painting.md"}));
        QCOMPARE(help.lstPages->item(1)->text(), QString("Getting started"));
        // A picture the page names is loaded from the pictures folder.
        help.ShowPage("getting-started.md");
        const QVariant picture = help.txtPage->loadResource(QTextDocument::ImageResource, QUrl("pictures/start.png"));
        QVERIFY(!picture.value<QImage>().isNull() || !QImage::fromData(picture.toByteArray()).isNull());
        QCOMPARE(help.lstPages->currentItem()->data(Qt::UserRole).toString(), QString("getting-started.md"));

        // Back and forward.
        help.ShowPage("saving.md");
        QVERIFY(help.txtPage->toPlainText().contains("Hand out BPS"));
        QVERIFY(help.cmdBack->isEnabled());
        help.cmdBack->click();
        QCOMPARE(help.CurrentPage(), QString("getting-started.md"));
        QCOMPARE(help.lstPages->currentItem()->data(Qt::UserRole).toString(), QString("getting-started.md"));
        QVERIFY(help.cmdForward->isEnabled());
        help.cmdForward->click();
        QCOMPARE(help.CurrentPage(), QString("saving.md"));
        help.cmdHome->click();
        QCOMPARE(help.CurrentPage(), QString("index.md"));

        // A link inside a page, as a click on it follows it.
        help.txtPage->setSource(help.txtPage->source().resolved(QUrl("objects.md")));
        QCOMPARE(help.CurrentPage(), QString("objects.md"));
        QCOMPARE(help.lstPages->currentItem()->data(Qt::UserRole).toString(), QString("objects.md"));
        QVERIFY(help.txtPage->toPlainText().contains("The enemy budget"));  // rendered as Markdown: no '#' left
        QVERIFY(!help.txtPage->toPlainText().contains("## The enemy budget"));
    }

    void guideSearchFiltersThePagesAndFindsInThem() {
        TfrmHelp help(GuideSource, nullptr);
        help.show();
        QTest::keyClicks(help.txtSearch, "stamp");
        const QStringList pages = help.PagesMatching("stamp");
        QVERIFY(pages.contains("painting.md"));
        QVERIFY(!pages.contains("level-settings.md"));
        QCOMPARE(help.lstPages->count(), pages.size());
        QCOMPARE(help.lblFound->text(), QString("%1 of %2 pages").arg(pages.size()).arg(help.Pages().size()));
        // Enter goes to the first page that has it and selects it there; again, the next place.
        QTest::keyClick(help.txtSearch, Qt::Key_Return);
        QCOMPARE(help.CurrentPage(), pages.first());
        QCOMPARE(help.txtPage->textCursor().selectedText().toLower(), QString("stamp"));
        // Again and again: every place on every page that has it, then round to the first.
        const QString firstPage = help.CurrentPage();
        const int first = help.txtPage->textCursor().position();
        QStringList visited{firstPage};
        int places = 1;
        for (;; ++places) {
            QTest::keyClick(help.txtSearch, Qt::Key_Return);
            QCOMPARE(help.txtPage->textCursor().selectedText().toLower(), QString("stamp"));
            if (help.CurrentPage() == firstPage && help.txtPage->textCursor().position() == first) break;
            if (!visited.contains(help.CurrentPage())) visited << help.CurrentPage();
            QVERIFY(places < 200);
        }
        QCOMPARE(visited, pages);
        QVERIFY(places > pages.size());  // painting.md has it more than once
        // All words must be there; nothing matches nonsense.
        help.txtSearch->setText("stamp zzyzx");
        QCOMPARE(help.lstPages->count(), 0);
        QCOMPARE(help.lblFound->text(), QString("Not found"));
        help.txtSearch->clear();
        QCOMPARE(help.lstPages->count(), help.Pages().size());
    }

    void guideGeneratedPageAndMissingGuide() {
        TfrmHelp help(GuideSource, nullptr);
        help.SetGeneratedPage("keys.md", "# Keys and mouse\n\n| Keys | What it does |\n| --- | --- |\n| Ctrl+Alt+K | Frobnicate |\n");
        help.ShowPage("keys.md");
        QVERIFY(help.txtPage->toPlainText().contains("Frobnicate"));
        QVERIFY(help.PagesMatching("Frobnicate").contains("keys.md"));

        TTempDir empty;
        TfrmHelp missing(QString::fromStdString(empty.Path()), nullptr);
        QVERIFY(!missing.GuideFound());
        QVERIFY(missing.txtPage->toPlainText().contains("The user guide is not installed"));
        QVERIFY(missing.txtPage->toPlainText().contains(QString::fromStdString(empty.Path())));
    }

    void f1AndTheHomepageOpenTheGuideWithTheLiveKeys() {
        Editor e([](TProgramFolder& f) { fs::copy(GuideSource.toStdString(), f.dir.File("guide"), fs::copy_options::recursive); });
        QApplication::setActiveWindow(e.w.get());
        QVERIFY(QTest::qWaitForWindowActive(e.w.get()));
        QTest::keyClick(e.w.get(), Qt::Key_F1);
        TfrmHelp* help = e.w->findChild<TfrmHelp*>();
        QVERIFY(help && help->isVisible());
        QCOMPARE(help->CurrentPage(), QString("index.md"));
        QCOMPARE(help->txtPage->Generated.at("keys.md"), KeyReferenceMarkdown(KeyRows(*e.w), MouseRows()));
        help->ShowPage("keys.md");
        help->close();

        // No homepage of its own: Help's item opens the guide's start page too, and About's link names it.
        QVERIFY(e.w->Settings().HomepageURL().empty());
        e.w->Actions().mnuVisitHomepage->trigger();
        QVERIFY(help->isVisible());
        QCOMPARE(help->CurrentPage(), QString("index.md"));
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
            if (!about) return;
            seen = true;
            QCOMPARE(about->lblHomepage->text(), QString("Quillborn User Guide"));
            QVERIFY(about->lblHomepage->toolTip().endsWith("/guide/index.md"));
            about->accept();
        });
        e.w->Actions().actAbout->trigger();
        QVERIFY(seen);

        // A real address, when the settings name one, goes to the desktop.
        TUrlCatcher catcher;
        QDesktopServices::setUrlHandler("https", &catcher, "Open");
        e.w->Settings().SetHomepageURL("https://example.net/quillborn");
        e.w->Actions().mnuVisitHomepage->trigger();
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.net/quillborn")});
    }

    // ---------------------------------------------------------------- the start page

    void startPageOffersTheWayIn() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        folder.dir.Write("options.ini", "[General]\nDataFile=game.ini\nBackup=0\nAutoCheck=0\nProblemsShown=1\n[Recent]\nRecentFile0=" +
                                            folder.dir.File("game.nes") + "\nRecentData0=game.ini\n");
        TfrmEditorMain w(folder.Folder());
        w.show();
        QApplication::processEvents();
        TStartPage* page = w.View().StartPage;
        QVERIFY(page->isVisible());
        const QList<QCommandLinkButton*> buttons = page->Buttons();
        QStringList titles;
        for (auto* b : buttons) titles << b->text();
        QCOMPARE(titles, (QStringList{"Open ROM...", "Open the demo ROM", "Read the guide", "game.nes"}));
        QVERIFY(!buttons[1]->isEnabled());  // no demo ROM in this folder
        QVERIFY(buttons[3]->description().startsWith("with game.ini\n"));
        // Every entry is within the page: nothing cut at the right.
        for (auto* b : buttons) QVERIFY(b->geometry().right() <= page->viewport()->width());

        // The keyboard starts on the last ROM; Down skips the missing demo, Enter opens.
        QCOMPARE(page->focusProxy(), buttons[3]);
        buttons[0]->setFocus();
        QTest::keyClick(buttons[0], Qt::Key_Down);
        QVERIFY(buttons[2]->hasFocus());
        QTest::keyClick(buttons[2], Qt::Key_Down);
        QVERIFY(buttons[3]->hasFocus());
        QTest::keyClick(buttons[3], Qt::Key_Return);
        QVERIFY(w.Model());
        QCOMPARE(w.Settings().RecentDataFile(0), std::string("game.ini"));
        QVERIFY(!page->isVisible());
        // Closing the ROM brings the page back.
        QVERIFY(w.CloseROM(false));
        QVERIFY(page->isVisible());
    }

    void startPageOpensAnInstalledDemoAsTheUsersCopy() {
        TScriptedPrompter prompt;
        TProgramFolder folder;
        TfrmEditorMain w(folder.Folder());
        // A read-only demo as an installed program has it: the page opens a copy the user can save.
        TAppPaths& paths = const_cast<TAppPaths&>(w.Paths());
        paths.DemoROM = folder.dir.File("shared-demo.nes");
        paths.DemoCopy = folder.dir.File("user/demo.nes");
        fs::create_directories(folder.dir.File("user"));
        fs::copy_file(folder.dir.File("game.nes"), paths.DemoROM);
        fs::permissions(paths.DemoROM, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        w.OpenDemo();
        QVERIFY(w.Model());
        QCOMPARE(QString::fromStdString(w.Model()->ROMFileName()), QString::fromStdString(paths.DemoCopy));
        QVERIFY(fs::status(paths.DemoCopy).permissions() & fs::perms::owner_write);
    }

    // ---------------------------------------------------------------- the Problems panel

    void problemsPanelShowsItselfListsTheFaultsAndGoesToEach() {
        Editor e(FreshProblems);
        QTRY_VERIFY(e.w->Problems().Panel() && e.w->Problems().Panel()->isVisible());
        QVERIFY(e.w->Actions().actProblems->isChecked());
        QVERIFY(e.w->Settings().ProblemsShown());
        TProblemsPanel* panel = e.w->Problems().Panel();
        const std::vector<TFinding>& findings = panel->Findings();
        QVERIFY(FaultCount(findings) > 0);
        QCOMPARE(panel->lstProblems->topLevelItemCount(), static_cast<int>(findings.size()));
        // The window grew by the panel: the views keep their size.
        QCOMPARE(e.w->imgScreen->size(), QSize(512, 384));
        // Each fault with a place: a double-click goes there.
        int visited = 0;
        for (int i = 0; i < panel->lstProblems->topLevelItemCount(); ++i) {
            const TFinding& f = findings[static_cast<size_t>(i)];
            if (f.Kind != TFindingKind::Fault || f.Level < 0) continue;
            e.w->HandlePageKey(Qt::Key_PageUp, Qt::NoModifier);  // somewhere else first
            QTreeWidgetItem* item = panel->lstProblems->topLevelItem(i);
            emit panel->lstProblems->itemActivated(item, 0);
            QCOMPARE(e.doc().LevelIndex(), f.Level);
            if (f.Stage >= 0) QCOMPARE(e.doc().StageIndex(), f.Stage);
            if (f.Screen >= 0) QCOMPARE(e.doc().Screen(), f.Screen);
            ++visited;
        }
        QVERIFY(visited > 0);
        // Not again for the next ROM with faults: the user decides from now on.
        e.w->Actions().actProblems->trigger();
        QVERIFY(!panel->isVisible());
        QVERIFY(!e.w->Settings().ProblemsPanel());
        e.w->OpenROM(e.folder.Rom(), e.folder.DataFile(), false);
        QTest::qWait(50);
        QVERIFY(!panel->isVisible());
    }

    void problemsPanelGoesToABlockPastThePicker() {
        Editor e;
        const int last = LastPickerBlock(e.rom(), 0, 0);
        e.rom().SetBlock({0, 0, 2}, 5, 4, static_cast<uint8_t>(last + 1));
        e.w->Problems().SetVisible(true);
        TProblemsPanel* panel = e.w->Problems().Panel();
        int row = -1;
        for (size_t i = 0; i < panel->Findings().size(); ++i)
            if (panel->Findings()[i].Block == last + 1) row = static_cast<int>(i);
        QVERIFY(row >= 0);
        QCOMPARE(panel->lstProblems->topLevelItem(row)->text(0), QString("Level 1, stage 1, screen 2"));
        emit panel->lstProblems->itemActivated(panel->lstProblems->topLevelItem(row), 0);
        QCOMPARE(e.doc().Screen(), 2);
        QCOMPARE(int(e.w->State.LeftBlock), last + 1);
        // The cell is outlined in the view: its border pixels are the outline's colour.
        const QImage view = e.w->imgScreen->grab().toImage();
        const int zoom = e.w->Zoom();
        const QRgb edge = view.pixel(zoom * (32 * 5) + 1, zoom * (32 * 4) + zoom * 16) & 0xFFFFFF;
        QCOMPARE(edge, QColor(0x40, 0xE0, 0xFF).rgb() & 0xFFFFFF);
    }

    void problemsPanelGoesToAStackedEnemy() {
        Editor e;
        TEnemyList& enemies = *e.rom().Stage(0, 0).Enemies;
        const TEnemy first = enemies.Items(0);
        enemies.Emplace(first.X(), first.Y(), first.Flags, first.Screen);
        const int index = enemies.Count() - 1;
        e.w->Problems().SetVisible(true);
        TProblemsPanel* panel = e.w->Problems().Panel();
        int row = -1;
        for (size_t i = 0; i < panel->Findings().size(); ++i)
            if (panel->Findings()[i].Enemy == index) row = static_cast<int>(i);
        QVERIFY(row >= 0);
        e.w->View().ShowPlace({0, 0, first.Screen == 0 ? 1 : 0});
        emit panel->lstProblems->itemActivated(panel->lstProblems->topLevelItem(row), 0);
        QCOMPARE(e.doc().Screen(), int(first.Screen));
        // The enemy is outlined: two pixels left of its marker, the outline's colour.
        const QImage view = e.w->imgScreen->grab().toImage();
        const int zoom = e.w->Zoom();
        const QRgb edge = view.pixel(zoom * (first.X() - 2) + 1, zoom * (first.Y() + 8)) & 0xFFFFFF;
        QCOMPARE(edge, QColor(0x40, 0xE0, 0xFF).rgb() & 0xFFFFFF);
    }

    void problemsFollowEditsAndUndoOnceTheUserPauses() {
        // An enemy region with room for two more enemies: the third is a fault.
        Editor e([](TProgramFolder& f) {
            TROMData probe(f.Rom().toStdString(), f.DataFile().toStdString(), f.dir.Path());
            probe.LoadObjects();
            TTestGame& g = f.game;
            char end[16];
            std::snprintf(end, sizeof end, "%llX", static_cast<long long>(probe.StartEnemyData + probe.PackedEnemySize() + 6));
            g.ini.WriteString("EnemyData", "EndEnemyData", end);
            f.dir.Write("Data/game.ini", g.ini.ToText());
        });
        TProblemsPart& problems = e.w->Problems();
        problems.SetVisible(true);
        const int before = FaultCount(problems.Findings());
        QLabel* budget = e.w->View().lblEnemies;
        const int used = e.rom().EnemyCount();
        QCOMPARE(budget->text(), QString("Enemies %1/100").arg(used));

        const int updates = problems.Updates();
        for (int i = 0; i < 3; ++i) e.w->Edits().AddNewEnemy();
        QCOMPARE(budget->text(), QString("Enemies %1/100").arg(used + 3));  // at once
        QCOMPARE(problems.Updates(), updates);                              // the list waits for a pause
        QTRY_COMPARE(problems.Updates(), updates + 1);
        QCOMPARE(FaultCount(problems.Findings()), before + 1);
        const QString text = problems.Panel()->lstProblems->findItems("more than the enemy region holds", Qt::MatchContains, 1).size() == 1
                                 ? QString("found")
                                 : QString("missing");
        QCOMPARE(text, QString("found"));

        e.w->UndoStack().undo();
        QCOMPARE(budget->text(), QString("Enemies %1/100").arg(used + 2));
        QTRY_COMPARE(FaultCount(problems.Findings()), before);
        e.w->UndoStack().redo();
        QTRY_COMPARE(FaultCount(problems.Findings()), before + 1);

        // Painting a stroke does not work the list out move by move.
        const int strokeStart = problems.Updates();
        Press(e.w->imgScreen, Qt::LeftButton, 10, 10);
        for (int x = 10; x < 500; x += 8) Move(e.w->imgScreen, Qt::LeftButton, x, 10);
        Release(e.w->imgScreen, Qt::LeftButton, 500, 10);
        QCOMPARE(problems.Updates(), strokeStart);
        QTRY_COMPARE(problems.Updates(), strokeStart + 1);
    }

    // ---------------------------------------------------------------- themes

    void themesChangeTheWindowsNotThePictures() {
        Editor e;
        const QImage view = e.w->imgScreen->Image(), picker = e.w->imgTiles->Image();
        const QColor systemWindow = QApplication::palette().color(QPalette::Window);
        e.w->Actions().mnuTheme[2]->trigger();
        QCOMPARE(e.w->Settings().Theme(), std::string("Dark"));
        QVERIFY(e.w->Actions().mnuTheme[2]->isChecked());
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() < 80);
        QVERIFY(QApplication::palette().color(QPalette::WindowText).lightness() > 180);
        QCOMPARE(QApplication::style()->name().toLower(), QString("fusion"));
        // The map, the markers, the gridlines and the picker's Left and Middle frames are drawn alike.
        e.w->RedrawView();
        QCOMPARE(e.w->imgScreen->Image(), view);
        QCOMPARE(e.w->imgTiles->Image(), picker);
        e.w->Actions().mnuTheme[1]->trigger();
        QVERIFY(QApplication::palette().color(QPalette::Window).lightness() > 180);
        e.w->Actions().mnuTheme[0]->trigger();
        QCOMPARE(QApplication::palette().color(QPalette::Window), systemWindow);
        QCOMPARE(e.w->Settings().Theme(), std::string("System"));
        // Kept for the next start.
        e.w->Actions().mnuTheme[2]->trigger();
        QVERIFY(e.w->Settings().SaveSettings());
        TEditorConfig again(e.w->Paths());
        QCOMPARE(again.Theme(), std::string("Dark"));
        e.w->SetTheme("System");
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
