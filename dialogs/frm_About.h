#pragma once
// The about box: what Quillborn is, thanks, and what it is built with.

#include <QDialog>
#include <functional>

class QLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // layout: which layout the program runs in and where its settings are (TAppPaths::Describe).
    explicit TfrmAbout(QWidget* parent, const QString& layout = QString());
    QLabel* lblHomepage;
    // What the link opens: caption, hint (an address or a file) and the action; by default it does nothing.
    void SetHomepage(const QString& caption, const QString& hint, std::function<void()> open);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> openHomepage_;
};
