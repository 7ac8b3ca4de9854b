// Quillborn: the editor's entry point.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <optional>
#include <cstdio>

#include <cstring>
#include <stdexcept>
#include <QMap>

#include "app/Application.h"
#include "app/KeyReference.h"
#include "app/QuitWhenDrawn.h"
#include "app/RandomEdits.h"
#include "app/frm_EditorMain.h"
#include "dialogs/frm_Help.h"
#include "dialogs/frm_TSAEditor.h"
#include "files/paths.h"
#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

namespace {

// The text --help prints. It lists the options that main and ShowForScreenshot parse below.
const char* const Usage =
    "usage: quillborn [ROM] [--quit-when-drawn] [--screenshot OUT.png [--world] [--zoom N] [--level N] [--stage N] [--screen N]\n"
    "                 [--layout one|whole] [--size WxH] [--mode map|object|select|fill] [--select X,Y,W,H]\n"
    "                 [--enemies on|off] [--theme System|Light|Dark] [--dialog NAME]]\n"
    "       quillborn --key-reference OUT.md\n"
    "       quillborn --help | --version\n"
    "\n"
    "Opens the editor, with ROM opened when one is named. --screenshot opens ROM as the command line\n"
    "does, saves a picture of the window and exits; it needs no screen (QT_QPA_PLATFORM=offscreen).\n"
    "What the picture shows: --world, the world map of the first level that has one; --zoom N, the\n"
    "views at 1x to 4x; --level, --stage (from 1) and --screen (from 0); --layout, one screen or the\n"
    "whole stage (--size, the window's size then); --mode, the editing mode; --select, a rectangle of\n"
    "cells of the stage's grid (columns and rows from 0); --enemies, View > Enemies; --theme, the look.\nWithout a ROM the picture"
    " shows the start page.\n"
    "--dialog NAME pictures a window instead: a command's name (actPaletteEditor, actLevelSettings,\n"
    "actTSAEditor, actKeyboardLayout, ...), enemy (the first enemy's properties), tile (the tile editor),\n"
    "guide or guide:PAGE.md (the user guide), or problems (the main window with the Problems panel).\n"
    "--key-reference writes the guide's page of keys and mouse gestures, read off the commands.\n"
    "--quit-when-drawn quits once the window has been painted, for timing the start-up.\n";

// With --screenshot nobody is there to answer: messages go to standard error, questions are declined.
class TConsolePrompter : public TPrompter {
public:
    TAnswer Ask(QWidget*, TPromptKind, const QString&, const QString& text, TButtons buttons) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // An Ok-only message is answered Ok, a yes/no question No, and any other set of buttons
        // Cancel, so no unattended run agrees to a change.
        return buttons == TButtons::Ok ? TAnswer::Ok : buttons == TButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
    }
    // No text or file name is ever supplied, so any command that asks for one stops.
    std::optional<QString> Input(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
};

// For the crash test, which runs the editor with no one at it: questions are answered from a list
// (yes, no, cancel; then cancel), and every text goes to standard error.
class TAnsweringPrompter : public TPrompter {
public:
    explicit TAnsweringPrompter(const QStringList& answers) : answers_(answers) {}
    TAnswer Ask(QWidget*, TPromptKind, const QString&, const QString& text, TButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", buttons == TButtons::Ok ? "message" : "question", text.toLocal8Bit().constData());
        if (buttons == TButtons::Ok) return TAnswer::Ok;
        // Each question takes the next answer in the list, and the list shrinks as answers are
        // used. When the list is empty or an entry is neither yes nor no, the answer is Cancel.
        // With "yes,no", the first question gets Yes, the second No and the third Cancel.
        const QString a = answers_.isEmpty() ? QString("cancel") : answers_.takeFirst();
        return a == "yes" ? TAnswer::Yes : a == "no" ? TAnswer::No : TAnswer::Cancel;
    }
    std::optional<QString> Input(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }

private:
    QStringList answers_;
};

// The undo history in one line: its steps, where it stands, and a hash of the steps' names in order.
void PrintHistory(const char* what, TDocument& doc) {
    const QUndoStack& stack = doc.UndoStack();
    // Each name's bytes, followed by "|", are folded into the hash by an xor and then a multiply.
    // The same names in another order, or split differently such as "ab","c" against "a","bc",
    // give other values.
    uint32_t hash = 2166136261u;
    for (int i = 0; i < stack.count(); ++i)
        for (const char c : stack.text(i).toStdString() + "|") hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // The clean index is QUndoStack's own, which is -1 when no clean state can be reached.
    std::printf("%s: steps %d index %d clean %d names %08x modified %d\n", what, stack.count(), stack.index(), stack.cleanIndex(), hash,
                doc.Model().Modified() ? 1 : 0);
    // The line is flushed at once, because a crash test that kills the process still has to read
    // it.
    std::fflush(stdout);
}

// The option's value is parsed as an integer and must satisfy low <= n <= high. A missing,
// non-numeric or out-of-range value throws. With 3 levels, for example, "--level 4" throws
// "--level takes a number from 1 to 3".
int Number(const QMap<QString, QString>& shot, const QString& key, int low, int high) {
    bool ok = false;
    const int n = shot.value(key).toInt(&ok);
    if (!ok || n < low || n > high)
        throw std::runtime_error(Std(key) + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
    return n;
}

// Sets the window up as the screenshot options say. Throws for a value that names nothing.
void ShowForScreenshot(TfrmEditorMain& window, const QMap<QString, QString>& shot) {
    // A document must be open; main calls this only when window.Model() is set.
    TDocument& doc = *window.Document();
    TViewPart& view = window.View();
    if (shot.value("--layout") == "whole")
        view.SetWholeStage(true);
    else if (shot.contains("--layout") && shot.value("--layout") != "one")
        throw std::runtime_error("--layout takes one or whole");
    if (shot.contains("--size")) {
        const QStringList wh = shot.value("--size").split('x');
        if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0) throw std::runtime_error("--size takes WIDTHxHEIGHT");
        window.resize(wh[0].toInt(), wh[1].toInt());
    }
    // Level and stage are given from 1 and turned into indices, and each range comes from the
    // choice before it. With "--level 2 --stage 3", level index 1 is checked first, then stage
    // index 2 against that level's stage count. Without --level the current level stays, while
    // stage and screen default to 0.
    const int level = shot.contains("--level") ? Number(shot, "--level", 1, doc.Model().Levels.Count()) - 1 : doc.LevelIndex();
    const int stage = shot.contains("--stage") ? Number(shot, "--stage", 1, doc.Model().Level(level).Stages.Count()) - 1 : 0;
    const int screen = shot.contains("--screen") ? Number(shot, "--screen", 0, doc.Model().Stage(level, stage).ScreenCount() - 1) : 0;
    // The view moves only when the place asked for differs from the one shown.
    if (level != doc.LevelIndex() || stage != doc.StageIndex() || screen != doc.Screen()) view.ShowPlace({level, stage, screen});
    if (shot.contains("--enemies")) {
        const QString on = shot.value("--enemies");
        if (on != "on" && on != "off") throw std::runtime_error("--enemies takes on or off");
        window.Actions().mnuEnemies->setChecked(on == "on");
        view.RedrawView();
    }
    // With no --mode the editor stays in map mode, which needs no call.
    const QString mode = shot.value("--mode", "map");
    if (mode == "object")
        window.Edits().SetObjectEditingMode();
    else if (mode == "select")
        window.Edits().SetSelectMode();
    else if (mode == "fill")
        window.Edits().SetFillMode();
    else if (mode != "map")
        throw std::runtime_error("--mode takes map, object, select or fill");
    if (shot.contains("--select")) {
        const QStringList r = shot.value("--select").split(',');
        if (r.size() != 4) throw std::runtime_error("--select takes X,Y,W,H");
        // Each number passes through QString::toInt, which gives 0 for text that is not a number.
        window.State.Selection = TCellRect{r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()};
        view.ShowSelection();
    }
}

// The window a command opens: a modal dialog is taken from inside its own event loop and closed, a
// modeless one after the command returns.
QWidget* Opened(TfrmEditorMain& window, const std::function<void()>& open, QImage& picture) {
    // A single-shot timer with zero interval fires on the first pass of whichever event loop runs
    // next. If open() starts a modal dialog, it fires inside that dialog's loop, grabs the dialog
    // and closes it so open() can return. The timer lives on this stack frame, so it is stopped
    // after open() in case it never fired.
    QTimer grab;
    grab.setSingleShot(true);
    grab.setInterval(0);
    QObject::connect(&grab, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Pending events, such as layout and painting, are handled before the dialog is
            // grabbed.
            QApplication::processEvents();
            picture = modal->grab().toImage();
            modal->close();
        }
    });
    grab.start();
    open();
    grab.stop();
    // When a modal dialog was pictured, it has already been closed, so the main window is
    // returned. Otherwise the last visible top-level window found, other than the main window and
    // menus, is pictured and returned, or null when there is none.
    if (!picture.isNull()) return &window;
    QApplication::processEvents();
    QWidget* newest = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible() && top->isWindow() && !qobject_cast<QMenu*>(top)) newest = top;
    if (newest) picture = newest->grab().toImage();
    return newest;
}

QImage DialogPicture(TfrmEditorMain& window, const QString& name) {
    QImage picture;
    // "problems" pictures the main window itself, with the Problems panel shown.
    if (name == "problems") {
        window.Problems().SetVisible(true);
        QApplication::processEvents();
        return window.grab().toImage();
    }
    if (name == "guide" || name.startsWith("guide:")) {
        // "guide:PAGE.md" opens PAGE.md, because mid(6) drops the six characters of "guide:"; a
        // bare "guide" opens index.md.
        Opened(window, [&] { window.Dialogs().OpenGuide(name == "guide" ? "index.md" : name.mid(6)); }, picture);
        // The help window is found among the main window's children. If it found no guide files,
        // the run fails instead of saving a picture of an empty guide.
        if (const TfrmHelp* help = window.findChild<TfrmHelp*>(); help && !help->GuideFound())
            throw std::runtime_error("the user guide is not installed: " + window.Paths().Guide + " holds no index.md");
    } else if (name == "enemy") {
        if (!window.Document()) throw std::runtime_error("--dialog enemy needs a ROM");
        const TSideScrLevel& stage = window.Document()->CurrentStage();
        if (!stage.Enemies || stage.Enemies->Count() == 0) throw std::runtime_error("the stage has no enemies");
        // This opens the properties of enemy 0, which is why the check above requires the stage to
        // have at least one enemy.
        Opened(window, [&] { window.Edits().EditEnemyProperties(0); }, picture);
    } else if (name == "tile") {
        if (!window.Document()) throw std::runtime_error("--dialog tile needs a ROM");
        // The TSA editor is opened first as a modeless window, and then its tile editor is the
        // window pictured.
        window.Dialogs().OpenTSAEditor();
        Opened(window, [&] { window.TSAEditor->EditTile(); }, picture);
    } else {
        // Any other name is looked up as an action's object name, such as actPaletteEditor, and a
        // disabled action is refused.
        QAction* command = window.findChild<QAction*>(name);
        if (!command) throw std::runtime_error("--dialog: no command is called " + Std(name));
        if (!command->isEnabled()) throw std::runtime_error("--dialog: " + Std(name) + " is not available now");
        Opened(window, [&] { command->trigger(); }, picture);
    }
    // A command that opened neither a modal dialog nor a new top-level window leaves no picture,
    // and the run fails.
    if (picture.isNull()) throw std::runtime_error("--dialog " + Std(name) + " opened no window");
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillborn %s\n%s\n", QUILLBORN_VERSION, TAppPaths::For(TAppPaths::RunningExecutableFolder()).Describe().c_str());
            return 0;
        }
    }
    TQuillbornApp app(argc, argv);
    QApplication::setApplicationName("Quillborn");
    QGuiApplication::setDesktopFileName("io.github.quillborn.Quillborn");
    QApplication::setWindowIcon(QIcon(":/icons/quillborn.png"));

    // Our own flags; what remains is the command line of the editor.
    QStringList args = app.arguments().mid(1);
    QString screenshot, keyReference;
    bool world = false, quitWhenDrawn = false;
    int zoom = 0;
    // What a screenshot shows: each option's value, or empty.
    QMap<QString, QString> shot;
    const QStringList shotOptions = {"--level", "--stage", "--screen", "--layout", "--size", "--mode", "--select", "--theme", "--dialog", "--enemies"};
    // Each recognised option is removed together with its value, so i stays put and the next
    // argument moves into its place. An option at the very end with no value after it stays in
    // args. For example, "rom.nes --level 2 --world" leaves only rom.nes.
    for (int i = 0; i < args.size();) {
        if (shotOptions.contains(args[i]) && i + 1 < args.size()) {
            shot[args[i]] = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == "--zoom" && i + 1 < args.size()) {
            zoom = args[i + 1].toInt();
            if (zoom < 1 || zoom > 4) {
                std::fprintf(stderr, "error: --zoom takes 1, 2, 3 or 4\n");
                return 1;
            }
            args.remove(i, 2);
        } else if (args[i] == "--key-reference" && i + 1 < args.size()) {
            keyReference = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == "--quit-when-drawn") {
            quitWhenDrawn = true;
            args.remove(i);
        } else if (args[i] == "--world") {
            world = true;
            args.remove(i);
        } else {
            ++i;
        }
    }

    // Hidden options of the crash test: --test-edits SEED N makes N random edits through the document
    // and then waits to be killed; --test-answers yes,no,... answers the questions; --test-undo-all
    // undoes every step; --test-save saves and closes the window.
    QStringList answers;
    int edits = 0;
    uint32_t seed = 0;
    bool testSave = false, testUndoAll = false, testing = false;
    // The hidden test options are removed in a second pass over what the first pass left.
    for (int i = 0; i < args.size();) {
        if (args[i] == "--test-edits" && i + 2 < args.size()) {
            seed = args[i + 1].toUInt();
            edits = args[i + 2].toInt();
            args.remove(i, 3);
        } else if (args[i] == "--test-answers" && i + 1 < args.size()) {
            answers = args[i + 1].split(',', Qt::SkipEmptyParts);
            args.remove(i, 2);
        } else if (args[i] == "--test-save" || args[i] == "--test-undo-all") {
            (args[i] == "--test-save" ? testSave : testUndoAll) = true;
            args.remove(i);
        } else {
            ++i;
            continue;
        }
        // Reached only after a test option was removed; other arguments skip it through the
        // continue above.
        testing = true;
    }

    TConsolePrompter console;
    TAnsweringPrompter answering(answers);
    if (!screenshot.isEmpty() || !keyReference.isEmpty()) TPrompter::Install(&console);
    if (testing) TPrompter::Install(&answering);
    // The window derives all its paths from the executable's folder.
    TfrmEditorMain window(QCoreApplication::applicationDirPath());
    std::optional<TQuitWhenDrawn> quit;
    if (quitWhenDrawn) quit.emplace(window);
    // The key reference is read off the window's actions, so the window is built but never shown,
    // and the program exits without opening any ROM.
    if (!keyReference.isEmpty()) {
        QFile out(keyReference);
        // A failure to open, write or flush the file gives exit code 2.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(KeyReferenceMarkdown(KeyRows(window), MouseRows()).toUtf8()) < 0 || !out.flush()) {
            std::fprintf(stderr, "error: cannot write %s\n", keyReference.toLocal8Bit().constData());
            return 2;
        }
        return 0;
    }
    // A zoom from the command line replaces the one the constructor restored from the settings.
    if (zoom != 0) window.SetZoom(zoom);
    window.show();
    // Exactly one argument naming an existing file opens it as a ROM.
    // A folder or a FIFO named here is refused by the open routine, with the reason.
    if (args.size() == 1 && QFileInfo::exists(args[0])) {
        try {
            window.OpenROM(args[0], QString::fromStdString(window.Settings().DataFilePath()), window.Settings().AutoCheck());
        } catch (const std::exception& e) {
            // In a screenshot run nobody sees a message box, so the reason goes to standard error.
            // The run then stops at the ROM check further down.
            if (screenshot.isEmpty()) TPrompter::Current().Error(&window, QString::fromStdString(e.what()));
            else std::fprintf(stderr, "error: %s\n", e.what());
        }
    }
    // A test run needs an open document and prints the undo history after each phase. Only
    // --test-save exits here; otherwise the editor runs on until it is killed.
    if (testing) {
        if (!window.Document()) {
            std::fprintf(stderr, "error: the ROM could not be opened\n");
            return 2;
        }
        TDocument& doc = *window.Document();
        PrintHistory("opened", doc);
        if (edits > 0) {
            MakeRandomEdits(doc, seed, edits);
            PrintHistory("edited", doc);
        }
        if (testUndoAll) {
            while (doc.UndoStack().canUndo()) doc.UndoStack().undo();
            PrintHistory("undone", doc);
        }
        if (testSave) {
            // Saving goes through the window's command, so the same checks and questions as in the
            // editor apply, answered by the list.
            window.SaveROMCommand();
            PrintHistory("saved", *window.Document());
            window.close();
            return 0;
        }
    }
    if (!screenshot.isEmpty()) {
        // A ROM was named but did not open. Carrying on would save a picture of the start page and
        // hide the failure.
        if (!window.Model() && !args.isEmpty()) {
            std::fprintf(stderr, "error: the ROM could not be opened\n");
            return 2;
        }
        if (shot.contains("--theme")) {
            const QString theme = shot.value("--theme");
            if (theme != "System" && theme != "Light" && theme != "Dark") {
                std::fprintf(stderr, "error: --theme takes System, Light or Dark\n");
                return 1;
            }
            window.SetTheme(theme);
        }
        try {
            // Only with a ROM open; the start page has no places, modes or selections to set.
            if (window.Model()) ShowForScreenshot(window, shot);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
        if (world) {
            // The world map of the first level that has one, as Shift+Page Down on its first stage shows it.
            TROMData& rom = *window.Model();
            for (int l = 0; l < rom.Levels.Count(); ++l)
                if (rom.Levels[l].HasWorldMap()) {
                    while (window.Document()->LevelIndex() != l) window.HandlePageKey(Qt::Key_PageUp, Qt::NoModifier);
                    window.HandlePageKey(Qt::Key_PageDown, Qt::ShiftModifier);
                    break;
                }
        }
        // Pending layout and painting are handled so the grab shows the final state.
        QApplication::processEvents();
        QImage picture;
        try {
            picture = shot.contains("--dialog") ? DialogPicture(window, shot.value("--dialog")) : window.grab().toImage();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "error: %s\n", e.what());
            return 1;
        }
        // QImage::save picks the format from the file's suffix. Exit codes follow the returns
        // above: 1 for a bad option value, 2 for a file that cannot be opened or written.
        if (!picture.save(screenshot)) {
            std::fprintf(stderr, "error: cannot write %s\n", screenshot.toLocal8Bit().constData());
            return 2;
        }
        return 0;
    }
    // Without --screenshot, --key-reference or --test-save, the editor runs its event loop until
    // the window closes.
    return app.exec();
}
