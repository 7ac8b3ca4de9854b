#include "app/DiskWatch.h"

#include <QFileInfo>

namespace {
// Long enough for a tool's write and rename to both have happened.
constexpr int SettleMs = 300;
}  // namespace

TDiskWatch::TDiskWatch(QObject* parent) : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, &TDiskWatch::changed);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &TDiskWatch::Touched);
    // A rename over the file ends the watch of the old file; the folder sees the new one come.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TDiskWatch::Touched);
}

void TDiskWatch::Watch(const QStringList& files) {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    settle_.stop();
    files_ = files;
    Rearm();
}

void TDiskWatch::Rearm() {
    for (const QString& file : files_) {
        const QFileInfo info(file);
        if (info.exists() && !watcher_.files().contains(file)) watcher_.addPath(file);
        const QString folder = info.absolutePath();
        if (QFileInfo(folder).isDir() && !watcher_.directories().contains(folder)) watcher_.addPath(folder);
    }
}

void TDiskWatch::Touched() {
    Rearm();
    settle_.start();
}
