#pragma once
// The about box: what Quillborn is, thanks, and what it is built with.

#include <QDialog>

class QLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // layout: which layout the program runs in and where its settings are (TAppPaths::Describe).
    explicit TfrmAbout(QWidget* parent, const QString& layout = QString());
    QLabel* lblHomepage;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
