#pragma once
// What the window shows while no ROM is open: open a ROM, open the demo ROM, the recent files with
// the data files they opened with, and the guide. Every entry is a button, so Tab, the arrow keys,
// Enter and Space reach them all. The entries are read when the page is first shown, not before.

#include <QScrollArea>

class QVBoxLayout;
class QCommandLinkButton;
class TEditorConfig;

class TStartPage : public QScrollArea {
    Q_OBJECT
public:
    TStartPage(const TEditorConfig& settings, QString demoROM, QWidget* parent);
    // Reads the recent files and the demo ROM again; done on the next show when hidden.
    void Refresh();
    // The page's buttons in order, for the keyboard and the tests.
    QList<QCommandLinkButton*> Buttons() const;

signals:
    void openROM();
    void openDemo();
    void openRecent(int slot);
    void readGuide();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Build();
    QCommandLinkButton* Add(const QString& title, const QString& description, const char* name);

    const TEditorConfig& settings_;
    QString demoROM_;
    QWidget* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    bool stale_ = true;
};
