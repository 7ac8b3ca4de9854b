#pragma once
// For timing the start-up from outside: the program quits once its window has been painted the first
// time. The editor and the bare Qt window it is measured against use the same rule.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

class TQuitWhenDrawn : public QObject {
public:
    explicit TQuitWhenDrawn(QWidget& window) : window_(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The first paint of any part of the window; the quit waits for the rest of that pass.
        if (!done_ && e->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == &window_) {
            done_ = true;
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return false;
    }

private:
    QWidget& window_;
    bool done_ = false;
};
