/*
 * Implements the guide window. LoadPages reads every Markdown file of the folder into memory and
 * orders them by the start page's links. FillList filters that order by the search words. ShowPage
 * drives the browser, whose sourceChanged signal keeps the list selection in step with links
 * followed in the text. THelpBrowser serves generated pages from memory and narrows wide pictures
 * to the page width. Without index.md nothing is loaded and only a notice is shown.
 */
#include "dialogs/frm_Help.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::MarkdownResource || type == QTextDocument::HtmlResource) {
        // The lookup uses the bare file name, so a generated page replaces a file of that name
        // wherever the link points.
        const auto found = Generated.find(QFileInfo(name.path()).fileName());
        if (found != Generated.end()) return found->second;
    }
    const QVariant loaded = QTextBrowser::loadResource(type, name);
    if (type == QTextDocument::ImageResource) {
        // A picture wider than the page is shown at the page's width, so the text never scrolls sideways.
        QImage picture = loaded.userType() == QMetaType::QImage ? loaded.value<QImage>() : QImage::fromData(loaded.toByteArray());
        // The room is the viewport minus both margins, the scrollbar and 8 px. With a 760 px
        // viewport, a margin of 4 and a 16 px scrollbar, 760-8-16-8 = 728, so a 1000 px picture is
        // scaled to 728. Pictures are left alone when the room is 200 px or less.
        const int room = viewport()->width() - 2 * static_cast<int>(document()->documentMargin()) - verticalScrollBar()->sizeHint().width() - 8;
        if (!picture.isNull() && room > 200 && picture.width() > room) return picture.scaledToWidth(room, Qt::SmoothTransformation);
    }
    return loaded;
}

TfrmHelp::TfrmHelp(const QString& guideFolder, QWidget* parent) : QWidget(parent, Qt::Window), folder_(guideFolder) {
    setObjectName("frmHelp");
    setWindowTitle("Quillborn User Guide");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto tool = [&](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    cmdBack = tool("cmdBack", QStyle::SP_ArrowBack, "Back (Alt+Left)");
    cmdForward = tool("cmdForward", QStyle::SP_ArrowForward, "Forward (Alt+Right)");
    cmdHome = tool("cmdHome", QStyle::SP_DirHomeIcon, "The guide's start page");
    cmdBack->setShortcut(QKeySequence::Back);
    cmdForward->setShortcut(QKeySequence::Forward);
    // Both start disabled; the browser's backwardAvailable and forwardAvailable signals enable
    // them once there is history.
    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);
    bar->addSpacing(12);
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName("txtSearch");
    txtSearch->setPlaceholderText("Search the guide (Enter finds the next)");
    txtSearch->setClearButtonEnabled(true);
    bar->addWidget(txtSearch, 1);
    lblFound = new QLabel(this);
    lblFound->setObjectName("lblFound");
    bar->addWidget(lblFound);
    layout->addLayout(bar);

    auto* split = new QSplitter(this);
    lstPages = new QListWidget(split);
    lstPages->setObjectName("lstPages");
    txtPage = new THelpBrowser(split);
    txtPage->setObjectName("txtPage");
    txtPage->setOpenExternalLinks(true);
    split->addWidget(lstPages);
    split->addWidget(txtPage);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 760});
    layout->addWidget(split, 1);
    resize(1000, 720);

    connect(cmdBack, &QToolButton::clicked, txtPage, &QTextBrowser::backward);
    connect(cmdForward, &QToolButton::clicked, txtPage, &QTextBrowser::forward);
    connect(cmdHome, &QToolButton::clicked, this, [this] { ShowPage(StartPage); });
    connect(txtPage, &QTextBrowser::backwardAvailable, cmdBack, &QWidget::setEnabled);
    connect(txtPage, &QTextBrowser::forwardAvailable, cmdForward, &QWidget::setEnabled);
    connect(txtPage, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // The contents list follows the page, also when a link inside the text was followed.
        const QString page = QFileInfo(url.path()).fileName();
        for (int i = 0; i < lstPages->count(); ++i)
            if (lstPages->item(i)->data(Qt::UserRole).toString() == page) {
                // Blocking stops currentItemChanged from firing, which would otherwise navigate
                // again and rerun the search.
                const QSignalBlocker quiet(lstPages);
                lstPages->setCurrentRow(i);
            }
    });
    connect(lstPages, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (!item) return;
        const QString page = item->data(Qt::UserRole).toString();
        if (page != CurrentPage()) ShowPage(page);
        // While a search is typed, picking a page jumps to the next match of the first word.
        if (!txtSearch->text().trimmed().isEmpty()) FindNext();
    });
    connect(txtSearch, &QLineEdit::textChanged, this, [this] { FillList(); });
    connect(txtSearch, &QLineEdit::returnPressed, this, &TfrmHelp::FindNext);

    // The order matters: LoadPages sets found_ and pages_, FillList needs pages_, and ShowPage
    // does nothing until found_ is set.
    LoadPages();
    FillList();
    if (found_) {
        // Lets relative links and pictures inside the pages resolve against the guide folder.
        txtPage->setSearchPaths({folder_});
        ShowPage(StartPage);
    } else {
        txtPage->setMarkdown("# The user guide is not installed\n\nQuillborn looked for it in `" + folder_ +
                             "` and found no `index.md` there. Reinstalling the program puts it back.");
    }
}

void TfrmHelp::LoadPages() {
    const QDir dir(folder_);
    // The guide counts as present only if index.md exists; otherwise no file is read.
    found_ = QFileInfo(dir.filePath(StartPage)).isFile();
    if (!found_) return;
    for (const QString& name : dir.entryList({"*.md"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // Files that fail to open are skipped, stay out of text_ and so never appear in the list.
        if (f.open(QIODevice::ReadOnly)) text_[name] = QString::fromUtf8(f.readAll());
    }
    // The start page's links give the order; pages it does not link come after, by name.
    pages_ = {StartPage};
    // Captures the target of "](name.md)" or "](name.md#anchor)": "[Saving](saving.md#backups)"
    // gives "saving.md". A target is kept only if it matches a loaded file name, so links into
    // subfolders are not added here.
    static const QRegularExpression link(R"(\]\(([^)#\s]+\.md)(#[^)]*)?\))");
    for (auto m = link.globalMatch(text_[StartPage]); m.hasNext();) {
        const QString page = m.next().captured(1);
        if (text_.count(page) && !pages_.contains(page)) pages_ << page;
    }
    // std::map iterates its keys in sorted order, which puts the unlinked pages in name order.
    for (const auto& [name, text] : text_)
        if (!pages_.contains(name)) pages_ << name;
}

void TfrmHelp::SetGeneratedPage(const QString& fileName, const QString& markdown) {
    txtPage->Generated[fileName] = markdown;
    text_[fileName] = markdown;
    // Without a guide, pages_ stays empty, so a generated page is stored but not listed.
    if (found_ && !pages_.contains(fileName)) pages_ << fileName;
    FillList();
    // Reloading makes the page already on screen pick up its new text.
    if (CurrentPage() == fileName) txtPage->reload();
}

QString TfrmHelp::PageText(const QString& fileName) const {
    const auto found = text_.find(fileName);
    return found == text_.end() ? QString() : found->second;
}

QString TfrmHelp::Title(const QString& fileName) const {
    // The first heading, without its marks.
    for (const QString& line : PageText(fileName).split('\n'))
        if (line.startsWith("# ")) return line.mid(2).trimmed();
    return fileName;
}

QStringList TfrmHelp::PagesMatching(const QString& query) const {
    // An empty query gives no words, and all_of over no words is true, so every page matches.
    const QStringList words = query.simplified().split(' ', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& page : pages_) {
        const QString text = PageText(page);
        if (std::all_of(words.begin(), words.end(), [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); })) out << page;
    }
    return out;
}

void TfrmHelp::FillList() {
    const QSignalBlocker quiet(lstPages);
    lstPages->clear();
    const QStringList shown = PagesMatching(txtSearch->text());
    for (const QString& page : shown) {
        auto* item = new QListWidgetItem(Title(page), lstPages);
        item->setData(Qt::UserRole, page);
        // Keeps the selection on the shown page; signals are blocked, so this does not navigate.
        if (page == CurrentPage()) lstPages->setCurrentItem(item);
    }
    const bool searching = !txtSearch->text().trimmed().isEmpty();
    // For example, 3 matches out of 12 pages reads "3 of 12 pages".
    lblFound->setText(!searching ? QString() : shown.isEmpty() ? QString("Not found") : QString("%1 of %2 pages").arg(shown.size()).arg(pages_.size()));
}

void TfrmHelp::FindNext() {
    const QStringList words = txtSearch->text().simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QStringList pages = PagesMatching(txtSearch->text());
    if (pages.isEmpty()) return;
    // The first word, from where the last find stopped; past the page's last, on the next page that has
    // every word, round to the first.
    if (pages.contains(CurrentPage()) && txtPage->find(words.first())) return;
    // here is -1 when the current page does not match, so (−1+1) % n opens the first matching
    // page. With pages a, b, c and c shown, (2+1) % 3 = 0 wraps to a.
    const int here = static_cast<int>(pages.indexOf(CurrentPage()));
    ShowPage(pages[(here + 1) % pages.size()]);
    // The search restarts from the top of the newly opened page.
    txtPage->moveCursor(QTextCursor::Start);
    txtPage->find(words.first());
}

QString TfrmHelp::CurrentPage() const { return QFileInfo(txtPage->source().path()).fileName(); }

void TfrmHelp::ShowPage(const QString& fileName) {
    if (!found_) return;
    // "saving.md#backups" splits into "saving.md" and "backups"; without a '#' the anchor is
    // empty.
    const QString file = fileName.section('#', 0, 0), anchor = fileName.section('#', 1);
    QUrl url = QUrl::fromLocalFile(QDir(folder_).filePath(file));
    if (!anchor.isEmpty()) url.setFragment(anchor);
    txtPage->setSource(url, QTextDocument::MarkdownResource);
}
