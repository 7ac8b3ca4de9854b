// Quillborn: the editor's entry point.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

#include <cstring>

#include "app/Application.h"
#include "app/frm_EditorMain.h"
#include "files/paths.h"
#include "widgets/Prompt.h"

namespace {

const char* const Usage =
    "usage: quillborn [ROM] [--screenshot OUT.png [--world] [--zoom N]]\n"
    "       quillborn --help | --version\n"
    "\n"
    "Opens the editor, with ROM opened when one is named. --screenshot opens ROM as the command line\n"
    "does, saves a picture of the window (with --world, the world map of the first level that has\n"
    "one; --zoom N, the views at 1x to 4x) and exits; it needs no screen (QT_QPA_PLATFORM=offscreen).\n";

// With --screenshot nobody is there to answer: messages go to standard error, questions are declined.
class TConsolePrompter : public TPrompter {
public:
    TAnswer Ask(QWidget*, TPromptKind, const QString&, const QString& text, TButtons buttons) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return buttons == TButtons::Ok ? TAnswer::Ok : buttons == TButtons::YesNo ? TAnswer::No : TAnswer::Cancel;
    }
    std::optional<QString> Input(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
};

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
    QString screenshot;
    bool world = false;
    int zoom = 0;
    for (int i = 0; i < args.size();) {
        if (args[i] == "--screenshot" && i + 1 < args.size()) {
            screenshot = args[i + 1];
            args.remove(i, 2);
        } else if (args[i] == "--zoom" && i + 1 < args.size()) {
            zoom = args[i + 1].toInt();
            if (zoom < 1 || zoom > 4) {
                std::fprintf(stderr, "error: --zoom takes 1, 2, 3 or 4\n");
                return 1;
            }
            args.remove(i, 2);
        } else if (args[i] == "--world") {
            world = true;
            args.remove(i);
        } else {
            ++i;
        }
    }

    TConsolePrompter console;
    if (!screenshot.isEmpty()) TPrompter::Install(&console);
    TfrmEditorMain window(QCoreApplication::applicationDirPath());
    if (zoom != 0) window.SetZoom(zoom);
    window.show();
    // Exactly one argument naming an existing file opens it as a ROM.
    // A folder or a FIFO named here is refused by the open routine, with the reason.
    if (args.size() == 1 && QFileInfo::exists(args[0])) {
        try {
            window.OpenROM(args[0], QString::fromStdString(window.Settings().DataFilePath()), window.Settings().AutoCheck());
        } catch (const std::exception& e) {
            if (screenshot.isEmpty()) TPrompter::Current().Error(&window, QString::fromStdString(e.what()));
            else std::fprintf(stderr, "error: %s\n", e.what());
        }
    }
    if (!screenshot.isEmpty()) {
        if (!window.Model()) {
            std::fprintf(stderr, "error: the ROM could not be opened\n");
            return 2;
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
        QApplication::processEvents();
        if (!window.grab().save(screenshot)) {
            std::fprintf(stderr, "error: cannot write %s\n", screenshot.toLocal8Bit().constData());
            return 2;
        }
        return 0;
    }
    return app.exec();
}
