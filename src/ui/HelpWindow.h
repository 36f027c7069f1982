// The program's own help window: the manual, the tutorial and the key
// reference (HTML files of the install folder) in a browser with their
// contents, back and forward, and a search through all three. Help needs no
// web browser and no help viewer of the system.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

class HelpWindow : public QMainWindow {
    Q_OBJECT
public:
    // `documents`: the help files, full paths, in the order the contents
    // list them; files that do not exist are left out.
    explicit HelpWindow(const QStringList& documents, QWidget* parent = nullptr);

    // Shows the document (and the section named by the URL's fragment) and
    // brings the window to the front.
    void showDocument(const QUrl& url);

    // One heading of a document: where it leads and the text under it, up to
    // the next heading.
    struct Section {
        QString document; // the document's title
        QString heading;
        int level = 1;    // 1 for the document's title, 2 and 3 below it
        QUrl url;         // the file, with the heading's anchor as fragment
        QString text;     // the heading and the text under it
    };
    const QList<Section>& sections() const { return sections_; }

    QTextBrowser* browser() const { return browser_; }
    QTreeWidget* contentsTree() const { return contentsTree_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    QListWidget* searchResults() const { return searchResults_; }
    QTabWidget* sideTabs() const { return sideTabs_; }
    QAction* backAction() const { return backAction_; }
    QAction* forwardAction() const { return forwardAction_; }

public Q_SLOTS:
    // Lists the sections that hold every word of the search field at the
    // start of a word of theirs, letters' case ignored, under the titles of
    // their documents.
    void search();

private:
    void readDocument(const QString& path);
    void buildContents();
    void openContentsItem(QTreeWidgetItem* item);
    void openSearchResult(QListWidgetItem* item);
    // Marks the searched words in the page shown; the first one from the
    // top of the view on is selected.
    void markSearchedWords();
    // The contents follow the page shown.
    void selectContentsItem(const QUrl& url);

    QList<Section> sections_;
    // The words of the search whose result is shown.
    QString searchedText_;

    QTabWidget* sideTabs_ = nullptr;
    QTreeWidget* contentsTree_ = nullptr;
    QLineEdit* searchEdit_ = nullptr;
    QListWidget* searchResults_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QAction* backAction_ = nullptr;
    QAction* forwardAction_ = nullptr;
    QAction* homeAction_ = nullptr;
    QAction* findAction_ = nullptr;
};
