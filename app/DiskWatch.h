#pragma once
// Watches the open ROM's file and its data file for changes made by other programs. A file replaced by a
// rename (as git, editors and quillborn-cli import write their files) counts as a change: the watch
// follows the path, not the file that was there. Changes come in bursts (a write, then a rename), so
// they are reported once the files have been quiet for a moment.

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

class TDiskWatch : public QObject {
    Q_OBJECT
public:
    explicit TDiskWatch(QObject* parent = nullptr);
    // Watches these files from now on (none: nothing).
    void Watch(const QStringList& files);
    const QStringList& Files() const { return files_; }

signals:
    // One of the files, or a folder holding one, changed; whether the contents did is the receiver's to
    // find out (the program's own saves come here too).
    void changed();

private:
    void Touched();
    void Rearm();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QStringList files_;
};
