/*
 * Builds a fixed-size about dialog with three read-only text tabs, a clickable caption and an OK
 * button. The constructor installs the dialog as the caption's event filter, so eventFilter gives
 * the link its behaviour: an underline on hover and, on release, the action that SetHomepage
 * stored. Until SetHomepage is called, the caption keeps its default text and a click is swallowed
 * without effect.
 */
#include "dialogs/frm_About.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "widgets/Prompt.h"
#include "widgets/UiCommon.h"

namespace {
// Each tab is a read-only plain text box in the system's fixed-width font with wrapping off, so
// the hand-made line breaks and indents of the texts stay exactly as written. The box is parented
// to the widget passed in.
QWidget* Page(QWidget* parent, const QString& text) {
    auto* box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->setPlainText(text);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}
}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent, const QString& whereSettingsAre) : QDialog(parent) {
    setObjectName("frmAbout");
    setWindowTitle(QString("About ") + ApplicationTitle);
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    pages->setObjectName("pgcAbout");
    pages->setDocumentMode(true);  // flat, button-like tabs
    pages->addTab(Page(pages,
                       "Quillborn is a level editor for the NES game\n"
                       "Teenage Mutant Ninja Turtles.\n\n"
                       "Paint map blocks, move enemies, rebuild blocks\n"
                       "from tiles, repaint tiles, edit palettes, solidity\n"
                       "and per-stage settings, and hand your hack out as\n"
                       "an IPS patch.\n\n"
                       "Written by the Quillborn developers.\n\n"
                       "Disclaimer: Quillborn comes with no warranty.\n"
                       "Keep backups of your ROMs. Quillborn is not\n"
                       "affiliated with the makers of the game, and no\n"
                       "game data comes with it."),
                  "About");
    pages->addTab(Page(pages,
                       "Special thanks:\n"
                       "  everyone who documented the NES and its\n"
                       "  iNES file format, and the ROM-hacking\n"
                       "  community that keeps old games alive.\n\n"
                       "Greetings:\n"
                       "  to every hacker who ever drew a level\n"
                       "  one block at a time."),
                  "Special Thanks/Greetings");
    // %1 takes the program's version macro and %2 Qt's version string, both fixed when the program
    // is built.
    QString info = QString("Quillborn %1\n\n"
                           "Built with:\n"
                           "  Qt %2 (widgets)\n"
                           "  libzip (backups)\n"
                           "  zlib, stb_image\n"
                           "  our own IPS and BPS writers\n\n"
                           "Build tool:\n"
                           "  CMake and GCC, C++20")
                       .arg(QUILLBORN_VERSION, QT_VERSION_STR);
    // The layout's line is long: it names the settings file.
    if (!whereSettingsAre.isEmpty()) info += "\n\nRunning in the " + QString(whereSettingsAre).replace(", settings in ", ";\nsettings in\n  ");
    pages->addTab(Page(pages, info), "Program Information");
    pages->setMinimumSize(470, 260);
    layout->addWidget(pages);

    auto* bottom = new QHBoxLayout;
    lblHomepage = new QLabel("Quillborn Homepage", this);
    lblHomepage->setObjectName("lblHomepage");
    // The theme's link colour, readable on light and dark alike.
    QPalette linkColours = lblHomepage->palette();
    // A label draws its text in the WindowText role, so copying the palette's Link colour into
    // that role is what colours the caption as a link.
    linkColours.setColor(QPalette::WindowText, linkColours.color(QPalette::Link));
    lblHomepage->setPalette(linkColours);
    lblHomepage->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no click signal, so the caption's events are routed through eventFilter
    // below.
    lblHomepage->installEventFilter(this);
    bottom->addWidget(lblHomepage);
    bottom->addStretch();
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("cmdOK");
    ok->setDefault(true);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    // SetFixedSize makes the layout hold the dialog at its size hint, so the window cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* e) {
    // Only the caption is handled here; events for every other watched object go on to QDialog's
    // filter.
    if (watched == lblHomepage) {
        QFont f = lblHomepage->font();
        switch (e->type()) {
        // Underlining a copy of the caption's current font keeps its family and size unchanged.
        case QEvent::Enter: f.setUnderline(true); lblHomepage->setFont(f); break;
        case QEvent::Leave: f.setUnderline(false); lblHomepage->setFont(f); break;
        case QEvent::MouseButtonRelease:
            if (openHomepage_) {
                // A modal box would keep the guide's window from taking input.
                accept();
                openHomepage_();
            }
            // The release is consumed whether or not an action is set, so a click on an unset link
            // has no further effect.
            return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// May be called at any time after construction; each call replaces the caption, the tooltip and
// the action.
void TfrmAbout::SetHomepage(const QString& caption, const QString& hint, std::function<void()> open) {
    lblHomepage->setText(caption);
    lblHomepage->setToolTip(hint);
    openHomepage_ = std::move(open);
}
