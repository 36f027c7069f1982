/*
 * Reads the HTML help files once, in the constructor, and cuts them into sections at their
 * headings; the contents tree and the word search both work from that list. Opening a tree item, a
 * search result or a URL sets the browser's source, and the browser's sourceChanged signal leads
 * back to the tree, where the matching item is selected. A search result also marks its words in
 * the page, which has to come after the change of source because that change clears all marks.
 */
#include "HelpWindow.h"

#include "AppIcon.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tree items and result rows both keep their section's URL under this role.
constexpr int UrlRole = Qt::UserRole;

// The first anchor in a block: the id of a heading.
QString anchorOf(const QTextBlock& block)
{
    // Anchor names are kept in the character format of the text fragments, not in the block's
    // format, so the fragments are walked. The empty result tells readDocument() to leave the URL
    // without a fragment.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QStringList names = it.fragment().charFormat().anchorNames();
        if (!names.isEmpty())
            return names.first();
    }
    return QString();
}

// A word typed is found at the start of a word of the text: "adapt" finds
// "adapter", "port" does not find "reported".
QList<QRegularExpression> patternsOf(const QString& query)
{
    QList<QRegularExpression> patterns;
    // escape() makes typed characters such as "." or "+" stand for themselves. A blank query gives
    // an empty list, which the callers take as nothing to look for. The order typed is kept, and
    // markSearchedWords() scrolls to the first word.
    for (const QString& word : query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        patterns.append(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(word),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::UseUnicodePropertiesOption));
    return patterns;
}

} // namespace

// The order of the steps matters: readDocument() has to fill sections_ before buildContents()
// turns it into tree items, and the widgets must exist before their signals are connected.
HelpWindow::HelpWindow(const QStringList& documents, QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(appIcon());

    for (const QString& path : documents)
        readDocument(path);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("helpBrowser"));
    // Concerns links whose scheme is neither file nor qrc: they go to the system's handler, while
    // links between the help pages are followed in this window.
    browser_->setOpenExternalLinks(true);
    // The pages bring their own light colours; a dark desktop theme must
    // not put them on a dark background.
    QPalette page = browser_->palette();
    page.setColor(QPalette::Base, Qt::white);
    page.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    browser_->setPalette(page);

    contentsTree_ = new QTreeWidget(this);
    contentsTree_->setObjectName(QStringLiteral("contentsTree"));
    contentsTree_->setHeaderHidden(true);
    contentsTree_->setUniformRowHeights(true);
    buildContents();

    auto* searchPage = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    auto* searchLabel = new QLabel(QStringLiteral("Words to look for:"), searchPage);
    searchEdit_ = new QLineEdit(searchPage);
    searchEdit_->setObjectName(QStringLiteral("searchEdit"));
    searchEdit_->setPlaceholderText(QStringLiteral("for example: port adapter"));
    searchEdit_->setClearButtonEnabled(true);
    searchLabel->setBuddy(searchEdit_);
    searchResults_ = new QListWidget(searchPage);
    searchResults_->setObjectName(QStringLiteral("searchResults"));
    searchResults_->setWordWrap(true);
    searchResults_->setSpacing(1);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(searchEdit_);
    searchLayout->addWidget(searchResults_, 1);

    sideTabs_ = new QTabWidget(this);
    sideTabs_->setObjectName(QStringLiteral("sideTabs"));
    sideTabs_->addTab(contentsTree_, QStringLiteral("Contents"));
    sideTabs_->addTab(searchPage, QStringLiteral("Search"));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(sideTabs_);
    splitter->addWidget(browser_);
    // Stretch 0 against 1 gives added width to the page when the window grows, and the side tabs
    // keep theirs.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);

    QStyle* st = style();
    backAction_ = new QAction(st->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"), this);
    backAction_->setObjectName(QStringLiteral("backAction"));
    backAction_->setShortcuts(QKeySequence::Back);
    backAction_->setToolTip(QStringLiteral("Back to the page before (Alt+Left)"));
    // There is no history yet; from here on the browser's backwardAvailable and forwardAvailable
    // signals switch the two actions.
    backAction_->setEnabled(false);
    forwardAction_ = new QAction(st->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"), this);
    forwardAction_->setObjectName(QStringLiteral("forwardAction"));
    forwardAction_->setShortcuts(QKeySequence::Forward);
    forwardAction_->setToolTip(QStringLiteral("Forward again (Alt+Right)"));
    forwardAction_->setEnabled(false);
    homeAction_ = new QAction(st->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"), this);
    homeAction_->setObjectName(QStringLiteral("homeAction"));
    homeAction_->setToolTip(QStringLiteral("The contents of the help"));
    findAction_ = new QAction(QStringLiteral("Search"), this);
    findAction_->setObjectName(QStringLiteral("findAction"));
    findAction_->setShortcuts(QKeySequence::Find);
    findAction_->setToolTip(QStringLiteral("Search all the help (Ctrl+F)"));

    auto* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setObjectName(QStringLiteral("helpToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(backAction_);
    bar->addAction(forwardAction_);
    bar->addAction(homeAction_);
    bar->addSeparator();
    bar->addAction(findAction_);

    connect(backAction_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forwardAction_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, backAction_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardAction_, &QAction::setEnabled);
    connect(homeAction_, &QAction::triggered, this, [this] {
        sideTabs_->setCurrentWidget(contentsTree_);
        contentsTree_->setFocus();
    });
    connect(findAction_, &QAction::triggered, this, [this, searchPage] {
        sideTabs_->setCurrentWidget(searchPage);
        searchEdit_->setFocus();
        searchEdit_->selectAll();
    });
    // Depending on the platform, activation may need a double click or Enter, so clicks are
    // connected too and a single click opens the page everywhere.
    connect(contentsTree_, &QTreeWidget::itemActivated, this, &HelpWindow::openContentsItem);
    connect(contentsTree_, &QTreeWidget::itemClicked, this, &HelpWindow::openContentsItem);
    connect(searchEdit_, &QLineEdit::returnPressed, this, [this] {
        search();
        // Opens the first real result. Title rows and the message for no result have no flags, so
        // the test for an enabled item passes over them.
        for (int i = 0; i < searchResults_->count(); ++i)
            if (QListWidgetItem* item = searchResults_->item(i); item->flags() & Qt::ItemIsEnabled) {
                searchResults_->setCurrentItem(item);
                openSearchResult(item);
                break;
            }
    });
    connect(searchEdit_, &QLineEdit::textChanged, this, &HelpWindow::search);
    connect(searchResults_, &QListWidget::itemActivated, this, &HelpWindow::openSearchResult);
    connect(searchResults_, &QListWidget::itemClicked, this, &HelpWindow::openSearchResult);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::selectContentsItem);

    // Room for the manual's tables beside the contents.
    QSize size(1000, 720);
    // With 1280 by 720 available, nine tenths are 1152 by 648, so the window becomes 1000 by 648
    // and the splitter gets 360 and 640. Without a screen the full size stands.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
    splitter->setSizes({size.width() * 36 / 100, size.width() * 64 / 100});
}

// QTextDocument does the parsing, so headings and paragraphs arrive as a flat run of text blocks.
// A file that cannot be opened adds nothing; one that opens adds at least one section, which makes
// sections_[first] valid at the end.
void HelpWindow::readDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QString title = document.metaInformation(QTextDocument::DocumentTitle);
    if (title.isEmpty())
        title = QFileInfo(path).completeBaseName();

    // The list already holds the sections of the files read before, so a size equal to `first`
    // means that this file has none yet.
    const qsizetype first = sections_.size();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        // Headings of level 4 and deeper are not sections; their text joins the section they stand
        // in.
        if (level >= 1 && level <= 3) {
            Section section;
            section.heading = block.text().simplified();
            // Gives each file exactly one entry of level 1, whatever tags it uses: its first
            // section is 1 and later ones are at least 2. Headings h2, h1, h3 at the start of a
            // file become levels 1, 2, 3.
            section.level = sections_.size() == first ? 1 : std::max(level, 2);
            section.url = url;
            // The level 1 entry keeps the bare file URL and so leads to the top of the page, as
            // does a heading without an anchor.
            if (section.level > 1) {
                const QString anchor = anchorOf(block);
                if (!anchor.isEmpty())
                    section.url.setFragment(anchor);
            }
            section.text = block.text();
            sections_.append(section);
        } else if (sections_.size() > first) {
            // The line break keeps the last word of one block apart from the first word of the
            // next; run together, the second would no longer be found at the start of a word.
            sections_.last().text += QLatin1Char('\n') + block.text();
        } else if (!block.text().isEmpty()) {
            // Text ahead of the first heading gets a section named after the document's title;
            // blocks without text are dropped there.
            Section section{QString(), title, 1, url, block.text()};
            sections_.append(section);
        }
    }
    if (sections_.size() == first)
        sections_.append(Section{QString(), title, 1, url, QString()});
    // Set only after the loop, for all sections of the file at once: search() compares this name
    // to group its results, so it has to be the same in each of them.
    const QString documentTitle = sections_[first].heading;
    for (qsizetype i = first; i < sections_.size(); ++i)
        sections_[i].document = documentTitle;
}

// Rebuilds the nesting from the flat list by remembering the last title and the last chapter. A
// section of level 3 with no chapter before it takes the chapter's place under the title.
void HelpWindow::buildContents()
{
    QTreeWidgetItem* top = nullptr;
    QTreeWidgetItem* chapter = nullptr;
    for (const Section& section : sections_) {
        QTreeWidgetItem* item = nullptr;
        if (section.level == 1 || !top) {
            item = new QTreeWidgetItem(contentsTree_);
            top = item;
            // Without this, a section of level 3 in the next document could land under the last
            // chapter of the document before.
            chapter = nullptr;
        } else if (section.level == 2 || !chapter) {
            item = new QTreeWidgetItem(top);
            chapter = item;
        } else {
            item = new QTreeWidgetItem(chapter);
        }
        item->setText(0, section.heading);
        item->setToolTip(0, section.heading);
        item->setData(0, UrlRole, section.url);
    }
    for (int i = 0; i < contentsTree_->topLevelItemCount(); ++i)
        contentsTree_->topLevelItem(i)->setExpanded(true);
}

void HelpWindow::showDocument(const QUrl& url)
{
    searchedText_.clear();
    // Asking for the page already shown loads it afresh instead of setting the same source again.
    if (browser_->source() == url)
        browser_->reload();
    else
        browser_->setSource(url);
    show();
    // show() does not bring back a minimized window, so that is done before raising and activating
    // it.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void HelpWindow::openContentsItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    searchedText_.clear();
    browser_->setSource(item->data(0, UrlRole).toUrl());
}

void HelpWindow::search()
{
    searchResults_->clear();
    const QList<QRegularExpression> patterns = patternsOf(searchEdit_->text());
    // A blank field leaves the list empty, without the message that nothing was found.
    if (patterns.isEmpty())
        return;
    QString document;
    for (const Section& section : sections_) {
        bool all = true;
        // All words must be in the same section, in any order: "port adapter" also finds a section
        // that names the adapter first. Once a word is missing, && skips the remaining searches.
        for (const QRegularExpression& pattern : patterns)
            all = all && section.text.contains(pattern);
        if (!all)
            continue;
        // The sections found, under the title of their document.
        if (section.document != document) {
            // One title row for each document is enough because sections_ keeps the sections of a
            // file next to each other.
            document = section.document;
            auto* title = new QListWidgetItem(document, searchResults_);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setFlags(Qt::NoItemFlags);
            // A row without flags is drawn in the palette's disabled colour; the explicit colour
            // keeps the title as readable as the results below it.
            title->setData(Qt::ForegroundRole, searchResults_->palette().color(QPalette::Text));
        }
        auto* item = new QListWidgetItem(QStringLiteral("    ") + section.heading, searchResults_);
        item->setData(UrlRole, section.url);
        item->setToolTip(section.document + QStringLiteral(": ") + section.heading);
    }
    if (searchResults_->count() == 0) {
        auto* none = new QListWidgetItem(QStringLiteral("No section holds all of these words."), searchResults_);
        none->setFlags(Qt::NoItemFlags);
    }
}

void HelpWindow::openSearchResult(QListWidgetItem* item)
{
    // Title and message rows carry no URL, so only enabled rows may set the source.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    const QUrl url = item->data(UrlRole).toUrl();
    // sourceChanged is emitted within this call, so selectContentsItem() has already cleared the
    // old marks when the new ones are set below. Marking first would lose them.
    browser_->setSource(url);
    searchedText_ = searchEdit_->text();
    markSearchedWords();
}

void HelpWindow::markSearchedWords()
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* document = browser_->document();
    QTextCharFormat mark;
    mark.setBackground(QColor(0xff, 0xe0, 0x70));
    mark.setForeground(QColor(0x22, 0x22, 0x22));
    const QList<QRegularExpression> patterns = patternsOf(searchedText_);
    // Passing the last match back in makes find() go on behind it until it returns a null cursor.
    // A pattern holds at least one character, so each step moves forward.
    for (const QRegularExpression& pattern : patterns)
        for (QTextCursor found = document->find(pattern); !found.isNull(); found = document->find(pattern, found))
            marks.append({found, mark});
    // Extra selections are painted over the page and leave its text alone. The call replaces the
    // whole set, so an empty list removes the former marks.
    browser_->setExtraSelections(marks);

    // The first word after the top of the section in view.
    if (patterns.isEmpty())
        return;
    // Opening a URL with a fragment scrolls its anchor to the top of the view, so searching from
    // there finds the word in the chosen section and not an earlier mention in the page.
    const QTextCursor top = browser_->cursorForPosition(QPoint(0, 0));
    QTextCursor found = document->find(patterns.first(), top);
    // With no match below the top of the view, the page's first one is taken.
    if (found.isNull())
        found = document->find(patterns.first());
    if (!found.isNull()) {
        browser_->setTextCursor(found);
        browser_->ensureCursorVisible();
    }
}

void HelpWindow::selectContentsItem(const QUrl& url)
{
    // The marks belong to the page a search result showed (set again after
    // this by the search result itself).
    browser_->setExtraSelections({});
    // An exact match, fragment included, wins and ends the loop. Until then the title item of the
    // same file is held as a fallback, for instance for a link to an anchor that is not a heading
    // in the contents. With neither, the tree stays as it is.
    QTreeWidgetItem* best = nullptr;
    for (QTreeWidgetItemIterator it(contentsTree_); *it; ++it) {
        const QUrl itemUrl = (*it)->data(0, UrlRole).toUrl();
        if (itemUrl == url) {
            best = *it;
            break;
        }
        if (!best && !(*it)->parent() && itemUrl.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment))
            best = *it;
    }
    if (!best)
        return;
    // The tree sends no signals while the selection follows the page; they come back when the
    // function returns.
    const QSignalBlocker quiet(contentsTree_);
    contentsTree_->setCurrentItem(best);
    contentsTree_->scrollToItem(best);
}
