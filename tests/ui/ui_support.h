#pragma once
// Helpers for the window tests: a prompter that answers from a script, a program folder with its
// own Data folder, and mouse events on the picture views.

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "widgets/ImageView.h"
#include "widgets/Prompt.h"
#include "support/fixtures.h"

class TScriptedPrompter : public TPrompter {
public:
    TScriptedPrompter() { Install(this); }
    ~TScriptedPrompter() override { Install(nullptr); }
    TAnswer Ask(QWidget*, TPromptKind, const QString& caption, const QString& text, TButtons buttons) override;
    std::optional<QString> Input(QWidget*, const QString& caption, const QString& prompt, const QString& value) override;
    std::optional<QString> SaveFileName(QWidget*, const QString& caption, const QString& start, const QString& filter) override;

    std::deque<TAnswer> answers;           // next answers to questions; a message takes Ok
    std::deque<std::optional<QString>> inputs;
    std::deque<std::optional<QString>> saveNames;  // answers to the save dialog; none left: cancelled
    QStringList texts;                     // every text shown, in order
    QStringList captions;
};

// A program folder: Data/ with data.dat naming game.ini, the fixture game's files, and options.ini.
struct TProgramFolder {
    explicit TProgramFolder(const std::vector<TLevelSpec>& levels = StandardLevels(), int totalEnemies = 100);
    TTempDir dir;
    TTestGame game;
    QString Folder() const { return QString::fromStdString(dir.Path()); }
    QString Rom() const { return QString::fromStdString(dir.File("game.nes")); }
    QString DataFile() const { return QString::fromStdString(dir.File("Data/game.ini")); }
};

class TfrmEditorMain;
class TROMData;
class TDocument;
struct TScreenRef;

// A main window with the fixture game open. A test's own fixture derives from it, installs its
// prompter as a member, and calls Open() in its constructor, so every prompt of the window is answered.
struct TOpenEditor {
    explicit TOpenEditor(const std::vector<TLevelSpec>& levels = StandardLevels(), int totalEnemies = 100);
    virtual ~TOpenEditor();
    // prepare may change the program folder's files before the window opens them.
    void Open(const std::function<void(TProgramFolder&)>& prepare = nullptr, bool show = true);
    TROMData& rom();
    TDocument& doc();
    // What the user looks at: level, stage and screen.
    const TScreenRef& place();
    const std::vector<uint8_t>& bytes();
    // Offsets whose bytes differ from the image as opened.
    std::vector<TOffset> Changed();

    TProgramFolder folder;
    std::unique_ptr<TfrmEditorMain> w;
    std::vector<uint8_t> original;  // the image as opened
};

// A picture as the views show it.
QImage ToImage(const TBitmap32& b);

// Mouse gestures on a view, in the view's own pixels.
void Press(TImageView* view, Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Move(TImageView* view, Qt::MouseButtons buttons, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier);
void Release(TImageView* view, Qt::MouseButton button, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Runs a modal window's own event loop, handing the window to 'act' once it is up (the next command's
// window), and closes it if 'act' did not.
template <typename TWindow>
void WhenShown(std::function<void(TWindow&)> act) {
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<TWindow*>(QApplication::activeModalWidget());
        QVERIFY2(w, "the window did not open");
        act(*w);
        if (w->isVisible()) w->reject();
    });
}
