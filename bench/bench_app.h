#pragma once
// The one application the benchmarks' widgets and documents need, made on first use.

#include <QApplication>

// Without a screen, on the offscreen platform. Nothing runs its events: the benchmarks call straight
// into what they measure.
inline void NeedApplication() {
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "quillborn-bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}
