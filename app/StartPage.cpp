/*
 * Builds the start page's contents lazily and again whenever they may be out of date. Refresh only
 * marks the page stale and rebuilds at once when visible, and showEvent rebuilds a stale page.
 * Build throws away the whole contents widget and makes new buttons through Add. Add installs the
 * page as each button's event filter, so eventFilter sees their Enter and arrow keys. Build also
 * picks the entry Enter should open and makes it the focus proxy.
 */
#include "app/StartPage.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "settings/classes_configuration.h"
#include "widgets/UiCommon.h"

TStartPage::TStartPage(const TEditorConfig& settings, QString demoROM, QWidget* parent)
    : QScrollArea(parent), settings_(settings), demoROM_(std::move(demoROM)) {
    setObjectName("StartPage");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The entry the keyboard is on is framed in the theme's highlight, whatever the style draws.
    setStyleSheet("QCommandLinkButton:focus { border: 2px solid palette(highlight); border-radius: 4px; }");
}

void TStartPage::Refresh() {
    stale_ = true;
    if (isVisible()) Build();
}

void TStartPage::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    if (stale_) Build();
}

// Each button is parented to the current contents widget, so the next Build deletes it with that
// widget.
QCommandLinkButton* TStartPage::Add(const QString& title, const QString& description, const char* name) {
    auto* b = new QCommandLinkButton(title, description, page_);
    b->setObjectName(name);
    b->installEventFilter(this);
    column_->addWidget(b);
    return b;
}

void TStartPage::Build() {
    stale_ = false;
    // Checked before the old contents are deleted, so a rebuild while a button had the keyboard
    // can give focus back to the new preferred entry.
    const bool hadFocus = page_ && page_->isAncestorOf(QApplication::focusWidget());
    delete page_;
    page_ = new QWidget;
    page_->setObjectName("StartPageContents");
    column_ = new QVBoxLayout(page_);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(2);
    auto* title = new QLabel("<b>Quillborn</b>, a level editor for Teenage Mutant Ninja Turtles (NES)", page_);
    title->setObjectName("lblStartTitle");
    title->setWordWrap(true);
    column_->addWidget(title);
    column_->addSpacing(6);

    connect(Add("Open ROM...", "A ROM of the game and the data file that says where its tables are", "cmdStartOpen"), &QPushButton::clicked,
            this, &TStartPage::openROM);
    // The demo entry is enabled only when the path names an existing file; otherwise it stays
    // listed, disabled, with a note.
    const bool demo = QFileInfo(demoROM_).isFile();
    QCommandLinkButton* d = Add("Open the demo ROM", demo ? "A small game made for trying Quillborn out: " + QFileInfo(demoROM_).fileName()
                                                          : "Not installed with this copy of Quillborn",
                                "cmdStartDemo");
    d->setEnabled(demo);
    connect(d, &QPushButton::clicked, this, &TStartPage::openDemo);
    connect(Add("Read the guide", "Getting started, painting, objects, tiles, saving and patches (F1)", "cmdStartGuide"), &QPushButton::clicked, this,
            &TStartPage::readGuide);

    bool header = false;
    // Slots with no path are skipped, and the header goes in just before the first filled slot, so
    // with no recent files there is no header.
    for (int slot = 0; slot < TEditorConfig::RecentSlots; ++slot) {
        const QString path = Q(settings_.RecentFile(slot));
        if (path.isEmpty()) continue;
        if (!header) {
            column_->addSpacing(8);
            auto* recent = new QLabel("<b>Recent files</b>", page_);
            recent->setObjectName("lblStartRecent");
            column_->addWidget(recent);
            header = true;
        }
        const QString data = Q(settings_.RecentDataFile(slot));
        const QString where = QFileInfo(path).absolutePath();
        // The description starts with a "with" line naming the data file only when one was
        // recorded, then shows the file's folder.
        QCommandLinkButton* b = Add(QFileInfo(path).fileName(), (data.isEmpty() ? QString() : "with " + data + "\n") + where,
                                    QString("cmdStartRecent%1").arg(slot).toLatin1().constData());
        b->setToolTip(path);
        connect(b, &QPushButton::clicked, this, [this, slot] { emit openRecent(slot); });
    }
    column_->addStretch();
    setWidget(page_);
    // Enter opens at once what a user most likely wants: the last ROM, else the demo, else the open dialog.
    auto entry = [this](const QString& name) -> QCommandLinkButton* {
        // The first enabled match in child order wins, so among recent files the lowest filled
        // slot is preferred.
        for (QCommandLinkButton* b : Buttons())
            if (b->isEnabled() && b->objectName().startsWith(name)) return b;
        return nullptr;
    };
    QCommandLinkButton* preferred = entry("cmdStartRecent");
    if (!preferred) preferred = entry("cmdStartDemo");
    if (!preferred) preferred = entry("cmdStartOpen");
    setFocusProxy(preferred);
    // The open-ROM entry is never disabled here, so preferred is always found. Focus moves only if
    // the page had it or nothing in the application has it, so a rebuild does not take focus from
    // another widget.
    if (hadFocus || hasFocus() || !QApplication::focusWidget()) preferred->setFocus();
}

QList<QCommandLinkButton*> TStartPage::Buttons() const { return page_ ? page_->findChildren<QCommandLinkButton*>() : QList<QCommandLinkButton*>(); }

bool TStartPage::eventFilter(QObject* watched, QEvent* e) {
    // Enter opens, as Space does; Up and Down move between the entries.
    if (e->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QCommandLinkButton*>(watched);
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
        if (button && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            QList<QCommandLinkButton*> all;
            for (QCommandLinkButton* b : Buttons())
                if (b->isEnabled()) all << b;
            // The index is taken among enabled buttons only, so arrows skip a disabled demo entry.
            const int i = static_cast<int>(all.indexOf(button));
            // Down stops at the last entry and Up at the first; neither wraps.
            const int next = key == Qt::Key_Down ? std::min(i + 1, static_cast<int>(all.size()) - 1) : std::max(i - 1, 0);
            all[next]->setFocus(Qt::TabFocusReason);
            // Scrolls the page when the newly focused entry lies outside the visible part.
            ensureWidgetVisible(all[next]);
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, e);
}
