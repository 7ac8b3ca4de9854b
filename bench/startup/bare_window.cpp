// The yardstick for the editor's start-up: a Qt window with nothing in it, shown and painted once.
#include <QMainWindow>

#include "app/QuitWhenDrawn.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(620, 470);
    TQuitWhenDrawn quit(window);
    window.show();
    return app.exec();
}
