#pragma once
// The user guide inside the program: its Markdown pages with their pictures and links, back and
// forward, a contents list and a search over every page. Pages the program writes itself (the key
// reference) are served from memory, so they always match the running program.

#include <QTextBrowser>
#include <QWidget>
#include <map>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    std::map<QString, QString> Generated;  // file name -> Markdown
    QVariant loadResource(int type, const QUrl& name) override;
};

class TfrmHelp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* StartPage = "index.md";

    TfrmHelp(const QString& guideFolder, QWidget* parent);
    // A page the program writes: shown and searched instead of the file of that name.
    void SetGeneratedPage(const QString& fileName, const QString& markdown);
    // Opens a page of the guide by file name ("saving.md", "saving.md#backups").
    void ShowPage(const QString& fileName);
    // The file name of the page shown.
    QString CurrentPage() const;
    // The pages in contents order: the start page, the pages it links to in order, then the rest.
    const QStringList& Pages() const { return pages_; }
    // The pages whose text holds every word of the query (all pages for an empty query).
    QStringList PagesMatching(const QString& query) const;
    bool GuideFound() const { return found_; }

    QToolButton* cmdBack;
    QToolButton* cmdForward;
    QToolButton* cmdHome;
    QLineEdit* txtSearch;
    QLabel* lblFound;
    QListWidget* lstPages;
    THelpBrowser* txtPage;

private:
    void LoadPages();
    QString PageText(const QString& fileName) const;
    QString Title(const QString& fileName) const;
    void FillList();
    void FindNext();

    QString folder_;
    bool found_ = false;
    QStringList pages_;
    std::map<QString, QString> text_;  // file name -> Markdown, for the search and the titles
};
