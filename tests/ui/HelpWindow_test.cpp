// The help window over the shipped documents: the contents from their
// headings, back and forward, the search through all three, and the Help
// menu's commands opening their document in it.
#include "UiFixture.h"

#include "HelpWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

namespace {

// The preprocessor supplies the source folder as a string literal, which joins with "/help", so
// the documents are read from the source tree and not from an installation.
const QString HelpFolder = QStringLiteral(TESSAL_SOURCE_DIR "/help");

// The fragment is set only when one is given: QUrl tells an empty fragment from none, and the
// result is compared with the browser's source.
QUrl helpUrl(const QString& name, const QString& fragment = QString())
{
    QUrl url = QUrl::fromLocalFile(HelpFolder + QLatin1Char('/') + name);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

// Searches below the top level too, where the chapters and sections are. Gives the first match, or
// null when there is none, since value(0) of an empty list is a default value.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

} // namespace

// Each test opens the help window through a menu action of a fresh main window, then works on its
// tree, browser and search list. The expected headings and fragments are those of the documents in
// the help folder, so changing a heading there can fail a test here.
class HelpWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

    // The path is set before the command runs, so that the window finds the documents in the
    // source tree. The window returned belongs to the main window and goes with the fixture.
    HelpWindow* openHelp(QAction* command)
    {
        f->mainWindow().installPath = HelpFolder;
        command->trigger();
        return f->mainWindow().helpWindow();
    }

private Q_SLOTS:
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        // Copied first, because the dialogs go with the fixture; checked last, because a failing
        // check returns at once.
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void theHelpMenuOpensEachDocumentInOneWindow()
    {
        MainWindow& form = f->mainWindow();
        HelpWindow* help = openHelp(form.manualAction());
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("Tessal.html")));
        // Two more commands with the window already open: the same pointer must come back, showing
        // the document of the last command.
        form.tutorialAction()->trigger();
        form.keyCommandsAction()->trigger();
        QCOMPARE(form.helpWindow(), help);
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("T48Keys.html")));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Tessal48")));
        QVERIFY(f->dialogs().messages.isEmpty());
    }

    void contentsFromTheHeadings()
    {
        HelpWindow* help = openHelp(f->mainWindow().manualAction());
        QTreeWidget* tree = help->contentsTree();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QStringList titles;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            titles.append(tree->topLevelItem(i)->text(0));
        QCOMPARE(titles, (QStringList{QStringLiteral("Tessal T&C \u2014 Manual"), QStringLiteral("Tessal T&C \u2014 Tutorial"),
                                      QStringLiteral("Tessal48 Key Commands on the HP48GX")}));
        // Chapters under their document, sections under their chapter, and
        // every heading leads somewhere.
        QTreeWidgetItem* send = findItem(tree, QStringLiteral("4. Sending files to the calculator"));
        QVERIFY(send);
        QCOMPARE(send->parent(), tree->topLevelItem(0));
        QTreeWidgetItem* fld = findItem(tree, QStringLiteral("Field files (.FLD)"));
        QVERIFY(fld);
        QCOMPARE(fld->parent()->text(0), QStringLiteral("1. The four kinds of file"));
        // Level 1 is left out: a document's title may open the page from its top, while a deeper
        // heading needs a fragment to be reached.
        for (const HelpWindow::Section& section : help->sections())
            if (section.level > 1)
                QVERIFY2(section.url.hasFragment(), qPrintable(section.heading));
    }

    void contentsBackAndForward()
    {
        HelpWindow* help = openHelp(f->mainWindow().manualAction());
        QTreeWidget* tree = help->contentsTree();
        QVERIFY(!help->backAction()->isEnabled());
        // Emits the tree's own signal in place of a click, so the test does not depend on whether
        // the desktop activates items by one click or two.
        Q_EMIT tree->itemActivated(findItem(tree, QStringLiteral("4. Sending files to the calculator")), 0);
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("Tessal.html"), QStringLiteral("send")));
        Q_EMIT tree->itemActivated(findItem(tree, QStringLiteral("2. Read the field file")), 0);
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("Tutorial.html"), QStringLiteral("read")));

        QVERIFY(help->backAction()->isEnabled());
        // The page before lies in another document, so Back has to restore both the file and the
        // fragment.
        help->backAction()->trigger();
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("Tessal.html"), QStringLiteral("send")));
        // The contents follow the page.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("4. Sending files to the calculator"));
        QVERIFY(help->forwardAction()->isEnabled());
        help->forwardAction()->trigger();
        QCOMPARE(help->browser()->source(), helpUrl(QStringLiteral("Tutorial.html"), QStringLiteral("read")));
    }

    void searchThroughAllDocuments_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected"); // one of the sections found; empty: none
        QTest::newRow("two words, any case") << "USB adapter" << "3. Connecting the cable and choosing the port";
        QTest::newRow("in the tutorial") << "simulated calculator" << "7. Try the transfers without a calculator";
        QTest::newRow("in the key reference") << "library" << "Installing Tessal48";
        // The end of a longer word such as "reported" must not count as a match.
        QTest::newRow("only at the start of a word") << "eported" << "";
        QTest::newRow("nowhere") << "xylophone" << "";
    }
    void searchThroughAllDocuments()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        HelpWindow* help = openHelp(f->mainWindow().manualAction());
        // Reached by its object name. Triggering it must bring the search tab, index 1, to the
        // front before anything is typed.
        help->findChild<QAction*>(QStringLiteral("findAction"))->trigger();
        QCOMPARE(help->sideTabs()->currentIndex(), 1);
        // No Return follows: the results must be there from the typing alone.
        QTest::keyClicks(help->searchEdit(), query);
        QListWidget* results = help->searchResults();
        QVERIFY(results->count() > 0);
        // Finding nothing still fills the list with one line, a message. It is disabled, so it
        // cannot be taken for a section.
        if (expected.isEmpty()) {
            QCOMPARE(results->count(), 1);
            QCOMPARE(results->item(0)->text(), QStringLiteral("No section holds all of these words."));
            QVERIFY(!(results->item(0)->flags() & Qt::ItemIsEnabled));
            return;
        }
        // Under the titles of their documents, which lead nowhere themselves.
        QVERIFY(!(results->item(0)->flags() & Qt::ItemIsEnabled));
        QListWidgetItem* hit = nullptr;
        // The item's text is trimmed, so an indent below the document's title does not matter. The
        // loop ends at the first hit, and hit stays null when the section is missing.
        for (int i = 0; i < results->count() && !hit; ++i)
            if (results->item(i)->text().trimmed() == expected)
                hit = results->item(i);
        QVERIFY2(hit, qPrintable(expected));
        Q_EMIT results->itemActivated(hit);
        // The section opens with the words marked and the first one selected.
        QVERIFY(help->browser()->source().hasFragment());
        // For "USB adapter" this is "USB". Both sides are case-folded below, as the document may
        // write the word in other letters than the query.
        const QString firstWord = query.section(QLatin1Char(' '), 0, 0);
        QCOMPARE(help->browser()->textCursor().selectedText().toCaseFolded(), firstWord.toCaseFolded());
        // One mark for each word at the least: "USB adapter" has one space, so two. More are
        // allowed, as a word may occur several times in the page.
        QVERIFY(help->browser()->extraSelections().size() >= query.count(QLatin1Char(' ')) + 1);
    }
};

QTEST_MAIN(HelpWindowTest)
#include "HelpWindow_test.moc"
