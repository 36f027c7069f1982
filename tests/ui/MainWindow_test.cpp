// The main window's commands: new and open by kind, captions and numbering,
// the close commands and their prompts, settings, the port menu, fonts,
// help, the About box and the Tools menu of coordinate windows.
#include "UiFixture.h"

#include "CoordinateWindow.h"
#include "AboutDialog.h"
#include "HelpWindow.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolBar>
#include <QTextBrowser>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// Drives a real main window through its menu actions, sent events and stored settings, then checks
// the document windows, captions, messages and settings that result. init() gives every test, and
// every row of a data-driven test, its own UiFixture, through which it reaches the window, the
// scripted dialogs and a made-up set of serial ports. Answers have to be queued before the action
// that asks for them, and settings or ports meant for start-up set before the first call of
// mainWindow(). cleanup() then fails the test if the dialogs noted anything unexpected.
// DocumentKind is registered as a metatype here because it travels through a QTest data column.
Q_DECLARE_METATYPE(DocumentKind)

namespace {

// Every menu a user can open: the menu bar and its menus down to the last
// submenu, every other menu the program's windows hold (the Tools menus of
// inactive windows included), and the editors' context menus.
QList<QWidget*> everyMenu(MainWindow& form, std::vector<std::unique_ptr<QMenu>>& made)
{
    // The same menu may enter the list more than once through the passes below. That does no harm,
    // because the caller looks at each menu by itself; a clash would merely be reported twice.
    QList<QWidget*> menus{form.menuBar()};
    for (QMenu* menu : form.findChildren<QMenu*>())
        menus.append(menu);
    // A QMenu is a popup window of its own, so this pass also reaches menus that are not children
    // of the form.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top))
            menus.append(menu);
    for (DocumentWindow* child : form.documentWindows()) {
        // The caller owns a context menu made this way. The menus go into the caller's vector
        // because the returned list holds bare pointers to them: the vector has to live as long as
        // the list is used.
        made.emplace_back(child->editor()->createContextMenu());
        menus.append(made.back().get());
    }
    // Goes by index because the list grows while it is walked; appending can move the elements and
    // would break iterators. Appended submenus are visited in turn, so nesting of any depth is
    // followed, and the contains() check keeps a menu found before from being added here again.
    for (qsizetype i = 0; i < menus.size(); ++i)
        for (QAction* item : menus[i]->actions())
            if (item->menu() && !menus.contains(item->menu()))
                menus.append(item->menu());
    return menus;
}

// "menu: Alt+X for A, B" for each accelerator that two visible items share.
QStringList acceleratorClashes(QWidget* menu)
{
    // Groups the item texts of one menu by accelerator: "T&ools" is filed under "Alt+O". A list
    // with more than one text is a clash. Submenus are not entered, since an accelerator only
    // competes with the items shown beside it.
    QMap<QString, QStringList> byKey;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator() || !item->isVisible())
            continue;
        // A text without an ampersand mnemonic gives an empty sequence. Without the check below,
        // such items would all be filed under one empty key and reported as a clash.
        const QKeySequence key = QKeySequence::mnemonic(item->text());
        if (!key.isEmpty())
            byKey[key.toString()].append(item->text());
    }
    QStringList clashes;
    // Menus without an object name are reported by class name, so that the failure message still
    // says something about where the clash is.
    const QString where = menu->objectName().isEmpty() ? QString::fromLatin1(menu->metaObject()->className())
                                                       : menu->objectName();
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes.append(where + QStringLiteral(": ") + it.key() + QStringLiteral(" for ") +
                           it.value().join(QStringLiteral(", ")));
    return clashes;
}

} // namespace

// QtTest runs each private slot as a test, except init() and cleanup(), which run around every
// test, and slots ending in _data, which supply the rows for the slot of the same name. No state
// is carried in the class between tests apart from the fixture pointer, which is replaced each
// time.
class MainWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiFixture> f;

private Q_SLOTS:
    // Assigning a new fixture builds it before the old one is destroyed. cleanup() therefore
    // empties the pointer first, so that two fixtures never exist side by side.
    void init() { f = std::make_unique<UiFixture>(); }
    void cleanup()
    {
        // Copied before the reset, since the dialogs cannot be reached through an empty pointer.
        // The check comes last because a failing QVERIFY2 returns at once: placed before the
        // reset, it would leave the fixture alive into the next init().
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    // Each row names an action by its object name and gives what the window it opens must show.
    // The captions carry the number 3 because the test opens two other windows first. The last two
    // rows reach the same kind of window through different actions.
    void newDocument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("project") << "newProjectFileAction" << "NONAME3.PRJ (Project File)" << DocumentKind::Project
                                 << "ProjectWindow";
        QTest::newRow("field") << "newFieldFileAction" << "NONAME3.FLD (Field File)" << DocumentKind::Field
                               << "FieldWindow";
        QTest::newRow("coordinate") << "newCoordinateFileAction" << "NONAME3.CRD (Coordinate File)"
                                    << DocumentKind::Coordinate << "CoordinateWindow";
        QTest::newRow("text menu item") << "newTextFileAction" << "NONAME3.TXT (Text File)" << DocumentKind::Text
                                        << "TextWindow";
        QTest::newRow("New action (Ctrl+N, tool bar)") << "newAction" << "NONAME3.TXT (Text File)"
                                                       << DocumentKind::Text << "TextWindow";
    }
    void newDocument()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(DocumentKind, kind);
        QFETCH(QString, className);
        // The number counts the windows open, so two windows make it 3.
        f->trigger(f->mainWindow().newTextFileAction());
        f->trigger(f->mainWindow().newFieldFileAction());
        // The action is looked up by object name, so renaming it in the program breaks its row
        // here. The result is the document window that the command left active.
        DocumentWindow* child = f->trigger(f->mainWindow().findChild<QAction*>(action));
        QVERIFY(child);
        QCOMPARE(f->windowCount(), 3);
        QCOMPARE(child->windowTitle(), caption);
        // The caption up to its first blank is the bare name: "NONAME3.PRJ (Project File)" gives
        // "NONAME3.PRJ". An unsaved window thus has a file name without a folder.
        QCOMPARE(child->fileName, caption.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(child->kind, kind);
        // The kind is only a field; the class name shows that the matching subclass was really
        // created.
        QCOMPARE(QString::fromLatin1(child->metaObject()->className()), className);
        QVERIFY(!child->isModified());
        QCOMPARE(child->caretPositionLabel()->text(), QStringLiteral("1:1"));
    }

    void newProjectHoldsTemplate()
    {
        DocumentWindow* child = f->trigger(f->mainWindow().newProjectFileAction());
        // The whole text is compared, so a line added to the template, dropped from it or moved
        // fails the test. The two file names inside carry no number, unlike the name of the window
        // itself.
        const TextLines expected{"Tessal 1.05", "[Files]",         "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]",
                                 "[Point Index]", "[end]", "[Traverse Labels]", "[end]"};
        QCOMPARE(child->fileLines(), expected);
    }

    // The number is the count of open windows plus one, not a running counter. Two field windows
    // take 1 and 2; closing the active one leaves one window open, so the next gets 1 + 1 = 2.
    void newNumberingFollowsTheWindowCount()
    {
        f->trigger(f->mainWindow().newFieldFileAction());
        f->trigger(f->mainWindow().newFieldFileAction());
        f->trigger(f->mainWindow().closeWindowAction());
        QCOMPARE(f->windowCount(), 1);
        // Names may repeat once a window was closed.
        QCOMPARE(f->trigger(f->mainWindow().newFieldFileAction())->fileName, QStringLiteral("NONAME2.FLD"));
    }

    void newShortcutAndToolBarMakeTextFiles()
    {
        QCOMPARE(f->mainWindow().newAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        // value(0) gives a null pointer for an empty tool bar where operator[] would assert, so a
        // missing button shows up as an ordinary failed comparison.
        QAction* first = f->mainWindow().toolBar()->actions().value(0);
        QCOMPARE(first, f->mainWindow().newAction());
        QCOMPARE(f->trigger(first)->kind, DocumentKind::Text);
    }

    void openByExtension()
    {
        // The four names cover different cases: the extension is matched in either case of letters
        // (.fld), an unknown one (.DAT) counts as text, CRLF and LF line ends are both stripped,
        // and D.PRJ is deliberately never written.
        f->writeFile(QStringLiteral("A.CRD"), "1,100,200,,PIN\r\n");
        f->writeFile(QStringLiteral("B.fld"), "Tessal 1.05\r\nNTE,HELLO\r\n");
        f->writeFile(QStringLiteral("C.DAT"), "plain\n");
        const QStringList names{f->filePath("A.CRD"), f->filePath("B.fld"), f->filePath("C.DAT"),
                                f->filePath("D.PRJ")};
        // One entry of openAnswers is the full result of one dialog. This queues a single answer
        // holding four files, not four answers.
        f->dialogs().openAnswers.append(names);
        f->mainWindow().lastPath = QStringLiteral("/start/here");
        f->mainWindow().openAction()->trigger();

        // The dialog must start in the folder remembered from last time. After the opening,
        // lastPath holds the folder of the chosen files, which is checked at the end.
        QCOMPARE(f->dialogs().openStarts, QStringList{QStringLiteral("/start/here")});
        // Creation order matches the order of the names, whichever window is active or lies on
        // top. The loop below relies on this when it uses one index for windows, names and
        // expectations.
        const QList<QMdiSubWindow*> windows = f->mainWindow().mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 4);
        struct Expected {
            DocumentKind kind;
            const char* suffix;
            TextLines lines;
        };
        const Expected expected[] = {
            {DocumentKind::Coordinate, " (Coordinate File)", {"1,100,200,,PIN"}},
            {DocumentKind::Field, " (Field File)", {"Tessal 1.05", "NTE,HELLO"}},
            {DocumentKind::Text, " (Text File)", {"plain"}},
            // A name that does not exist yet opens as an empty window.
            {DocumentKind::Project, " (Project File)", {}},
        };
        for (int i = 0; i < 4; ++i) {
            auto* child = qobject_cast<DocumentWindow*>(windows[i]);
            QVERIFY(child);
            QCOMPARE(child->kind, expected[i].kind);
            QCOMPARE(child->fileName, names[i]);
            QCOMPARE(child->windowTitle(), QFileInfo(names[i]).fileName() + QLatin1String(expected[i].suffix));
            QCOMPARE(child->fileLines(), expected[i].lines);
            // Filling the editor from a file must not count as a change by the user, or every
            // window just opened would ask to be saved when closed.
            QVERIFY(!child->isModified());
        }
        QCOMPARE(f->mainWindow().lastPath, f->folder());
    }

    void openCancelledChangesNothing()
    {
        // An empty list stands for a cancelled dialog. Neither the windows nor the remembered
        // folder may change then.
        f->dialogs().openAnswers.append(QStringList());
        f->mainWindow().lastPath = QStringLiteral("/kept");
        f->mainWindow().openAction()->trigger();
        QCOMPARE(f->windowCount(), 0);
        QCOMPARE(f->mainWindow().lastPath, QStringLiteral("/kept"));
    }

    // Crosses three ways of opening with four things that cannot be read, which makes twelve rows.
    // Each way must refuse with the same message, so a new route into the program belongs in the
    // list of ways here.
    void openUnreadableFileLeavesNoWindow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        const QString notRegular = QLatin1String(NotRegularFileText);
        for (const char* how : {"open", "drop", "recent"}) {
            // The reason is the system's own text for EISDIR. It is asked for at run time because
            // its wording depends on the platform and the language.
            QTest::addRow("a folder, %s", how) << "folder" << how << QString::fromLocal8Bit(std::strerror(EISDIR));
            // Reading either would never end: the window hung, growing.
            QTest::addRow("/dev/zero, %s", how) << "/dev/zero" << how << notRegular;
            QTest::addRow("a pipe, %s", how) << "fifo" << how << notRegular;
            QTest::addRow("over 2 GiB, %s", how) << "huge" << how << QString::fromLatin1(InputTooLargeText);
        }
    }
    void openUnreadableFileLeavesNoWindow()
    {
        // A window under the name of a file it could not read would write
        // an empty file over it on the next save.
        QFETCH(QString, what);
        QFETCH(QString, how);
        QFETCH(QString, reason);
        // The column holds a keyword for something to be created in the fixture's folder, or else
        // the path itself: "/dev/zero" matches none of the branches and is used as it stands.
        QString path = what;
        if (what == QLatin1String("folder")) {
            path = f->filePath("JOB.FLD");
            QVERIFY(QDir(f->folder()).mkdir(QStringLiteral("JOB.FLD")));
        } else if (what == QLatin1String("fifo")) {
            path = f->filePath("PIPE.CRD");
            // No process has this pipe open for writing, so an ordinary blocking open for reading
            // would wait on it. The program has to look at the type of the file before it opens
            // it.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("huge")) {
            // Sparse: it takes no room on the disk.
            path = f->filePath("HUGE.CRD");
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // One byte over the limit is the smallest size that must be refused. The cast makes
            // the addition a 64-bit one. The file object closes at the end of this branch, before
            // the program is given the path.
            QVERIFY(huge.resize(static_cast<qint64>(MaxInputBytes) + 1));
        }
        // Has to be stored before mainWindow() is called below, since the list of recent files is
        // read when the window is made.
        if (how == QLatin1String("recent"))
            storedSettings().setValue(QStringLiteral("RecentFiles"), QStringList{path});
        MainWindow& form = f->mainWindow();
        if (how == QLatin1String("open")) {
            f->dialogs().openAnswers = {{path}};
            form.openAction()->trigger();
        } else if (how == QLatin1String("drop")) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            // The events keep only a pointer to the mime data, so the data has to outlive them
            // both. The drag enter goes first, as in a real drag.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &enter);
            QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&form, &drop);
        } else {
            // The path is in the list although it cannot be read: entries are not tested at start,
            // only when one is chosen.
            QCOMPARE(form.recentFiles, QStringList{path});
            form.recentFilesMenu()->actions().value(0)->trigger();
        }
        QCOMPARE(f->windowCount(), 0);
        // Exactly one message, so the failure is neither passed over in silence nor reported a
        // second time on the way out.
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Error);
        QCOMPARE(f->dialogs().messages[0].text, QStringLiteral("Cannot open ") + path + QStringLiteral(":\n") + reason);
    }

    void droppedFilesOpenLikeOpen()
    {
        f->writeFile(QStringLiteral("SITE.CRD"), "1,2,3\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(f->filePath("SITE.CRD"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->mainWindow(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&f->mainWindow(), &drop);
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(f->activeWindow()->kind, DocumentKind::Coordinate);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"1,2,3"});

        // Over an editor too: the file opens instead of its name being pasted.
        QWidget* viewport = f->activeWindow()->editor()->viewport();
        QDragEnterEvent enterEditor(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enterEditor);
        QVERIFY(enterEditor.isAccepted());
        QDropEvent onEditor(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &onEditor);
        // The same file is dropped twice and gets a second window: opening a file does not look
        // for a window that already shows it.
        QCOMPARE(f->windowCount(), 2);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"1,2,3"});
    }

    // Three rules decide the height: three quarters of the area, at least 250 pixels, and no more
    // than the area itself. An area 240 pixels high would ask for 180, be raised to 250 and end at
    // 240.
    void windowHeightFollowsTheClientArea()
    {
        MainWindow& form = f->mainWindow();
        form.resize(900, 900);
        // Lets the layout give the MDI area its new size before it is measured; read straight
        // after resize(), the viewport could still have its old height.
        QCoreApplication::processEvents();
        const int tall = form.mdiArea()->viewport()->height();
        QVERIFY(tall > 250);
        // The cast cuts off the fraction, so a height of 801 gives 600 and not 601. The test has
        // to round the same way as the program.
        QCOMPARE(form.openDocumentWindow(QStringLiteral("A.TXT"), DocumentKind::Text)->height(),
                 static_cast<int>(tall * 0.75));
        // A small area: 250 pixels, but never more than the area holds.
        form.resize(900, 280);
        QCoreApplication::processEvents();
        const int low = form.mdiArea()->viewport()->height();
        // Checks the test's own setting: with an area of 250 pixels or more, the case of the small
        // area would not be reached at all.
        QVERIFY2(low < 250, qPrintable(QString::number(low)));
        QCOMPARE(form.openDocumentWindow(QStringLiteral("B.TXT"), DocumentKind::Text)->height(), low);
    }

    void newWindowsCascadeInsideTheArea()
    {
        // A second window once opened at x=1030 of a 1400-pixel area.
        MainWindow& form = f->mainWindow();
        form.resize(1400, 900);
        QCoreApplication::processEvents();
        const QRect area = form.mdiArea()->viewport()->rect();
        QList<QPoint> places;
        for (int i = 0; i < 5; ++i)
            places.append(f->trigger(form.newFieldFileAction())->pos());
        // From the top left, one title bar apart, down and to the right.
        const int step = places[1].x();
        QVERIFY(step >= 15 && step <= 60);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(places[i], QPoint(i * step, i * step));
        // A closed window's place is the next one taken.
        f->activate(qobject_cast<DocumentWindow*>(form.mdiArea()->subWindowList(QMdiArea::CreationOrder)[2]));
        f->trigger(form.closeWindowAction());
        QCOMPARE(f->trigger(form.newTextFileAction())->pos(), QPoint(2 * step, 2 * step));
        // However many there are, and received files alike.
        for (int i = 0; i < 25; ++i) {
            DocumentWindow* child = form.openDocumentWindow(QStringLiteral("R%1.CRD").arg(i), DocumentKind::Coordinate);
            QVERIFY2(area.contains(child->geometry()), qPrintable(child->fileName));
        }
    }

    void cascadeKeepsAUsefulSize()
    {
        // Cascade once shrank every window to about 260 by 270 pixels.
        MainWindow& form = f->mainWindow();
        for (int i = 0; i < 4; ++i)
            f->trigger(form.newCoordinateFileAction());
        // The second of four windows is brought to the front, neither the first nor the last made.
        // A cascade that simply followed the order of creation would therefore put the wrong
        // window on top.
        QMdiSubWindow* front = form.mdiArea()->subWindowList(QMdiArea::CreationOrder)[1];
        f->activate(qobject_cast<DocumentWindow*>(front));
        // When another window is activated, QMdiArea by default passes the maximized state on to
        // it. The cascade thus starts from a maximized window and has to restore it before it can
        // be given a size and a place.
        form.mdiArea()->subWindowList().first()->showMaximized();
        f->activate(qobject_cast<DocumentWindow*>(front));
        form.findChild<QAction*>(QStringLiteral("cascadeAction"))->trigger();

        const QRect area = form.mdiArea()->viewport()->rect();
        // Stacking order runs from back to front: entry 0 is the rearmost window at the top left
        // corner, and the last entry is the one in front, at three steps.
        const QList<QMdiSubWindow*> stacked = form.mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stacked.size(), 4);
        const int step = stacked[1]->x() - stacked[0]->x();
        QVERIFY(step >= 15 && step <= 60);
        for (int i = 0; i < 4; ++i) {
            QMdiSubWindow* w = stacked[i];
            QVERIFY(!w->isMaximized());
            // Multiplying before dividing matters in whole numbers: 1000 * 2 / 3 is 666, while 2 /
            // 3 by itself would be 0.
            QCOMPARE(w->size(), QSize(area.width() * 2 / 3, area.height() * 2 / 3));
            QCOMPARE(w->pos(), QPoint(i * step, i * step));
            QVERIFY(area.contains(w->geometry()));
        }
        // The window in front stays in front and active.
        QCOMPARE(stacked.last(), front);
        QCOMPARE(form.mdiArea()->activeSubWindow(), front);
    }

    void captionsNameTheFileAndItsKind()
    {
        // Captions that began with the whole folder were cut off in tiled
        // windows before the file's name showed.
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessal T&C"));
        f->writeFile(QStringLiteral("SITE1.CRD"), "1,2,3\r\n");
        MainWindow& form = f->mainWindow();
        form.openFiles({f->filePath("SITE1.CRD")});
        DocumentWindow* saved = f->activeWindow();
        QCOMPARE(saved->windowTitle(), QStringLiteral("SITE1.CRD (Coordinate File)"));
        // The full path is kept apart from the caption, so shortening the caption loses nothing. A
        // window that was never saved has an empty path here, which is what its tip goes by in the
        // check below.
        QCOMPARE(saved->windowFilePath(), f->filePath("SITE1.CRD"));
        QCOMPARE(saved->folderTip(), QDir::toNativeSeparators(f->folder()));
        // The opened file counts as the first window, so the new one is number 2.
        DocumentWindow* fresh = f->trigger(form.newFieldFileAction());
        QCOMPARE(fresh->windowTitle(), QStringLiteral("NONAME2.FLD (Field File)"));
        QVERIFY(fresh->windowFilePath().isEmpty());
        QCOMPARE(fresh->folderTip(), QStringLiteral("Not saved yet"));

        // The tooltip over the caption names the folder.
        f->activate(saved);
        QCoreApplication::processEvents();
        // A point on the title bar: the inner widget starts below the caption, so half its y lies
        // in the middle of the bar. With the widget at y = 24 this is 12. A point further down
        // would belong to the document.
        const QPoint onCaption(saved->width() / 3, saved->widget()->y() / 2);
        QHelpEvent help(QEvent::ToolTip, onCaption, saved->mapToGlobal(onCaption));
        QApplication::sendEvent(saved, &help);
        QCOMPARE(QToolTip::text(), QDir::toNativeSeparators(f->folder()));
        // The tip belongs to the application, not to the window, and is put away before the window
        // changes its state.
        QToolTip::hideText();

        // Maximized, the main title names the document, and the program once.
        saved->showMaximized();
        // The main title follows the change of state through events, so they are run before it is
        // read. The same goes for the way back to normal size.
        QCoreApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("SITE1.CRD (Coordinate File) \u2014 Tessal T&C"));
        saved->showNormal();
        QCoreApplication::processEvents();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessal T&C"));
    }

    void closeAllStopsAtCancel()
    {
        // The number follows the count and not the kind, so the three windows are NONAME1.FLD,
        // NONAME2.CRD and NONAME3.TXT, the last one active.
        for (QAction* a : {f->mainWindow().newFieldFileAction(), f->mainWindow().newCoordinateFileAction(),
                           f->mainWindow().newTextFileAction()})
            f->type(f->trigger(a), QStringLiteral("changed"));
        // One answer is enough, because Cancel must end the whole command. The active window is
        // asked first, and the list of messages shows that no other window was asked after it.
        f->dialogs().answers = {DialogAnswer::Cancel};
        f->mainWindow().closeAllAction()->trigger();
        QCOMPARE(f->windowCount(), 3);
        QCOMPARE(f->dialogs().messageTexts(), QStringList{QStringLiteral("Save changes to NONAME3.TXT?")});
    }

    void closeAllAsksEachActiveWindowInTurn()
    {
        for (QAction* a : {f->mainWindow().newFieldFileAction(), f->mainWindow().newCoordinateFileAction(),
                           f->mainWindow().newTextFileAction()})
            f->type(f->trigger(a), QStringLiteral("changed"));
        f->dialogs().answers = {DialogAnswer::No, DialogAnswer::No, DialogAnswer::No};
        f->mainWindow().closeAllAction()->trigger();
        QCOMPARE(f->windowCount(), 0);
        const QStringList asked = f->dialogs().messageTexts();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.first(), QStringLiteral("Save changes to NONAME3.TXT?"));
        // Only the first question has a fixed order. Which window becomes active after a close is
        // up to the MDI area, so the rest are compared as a set. A set hides repeats, which is why
        // the count was checked before. The extra parentheses keep the macro from splitting the
        // braced list at its commas.
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()),
                 (QSet<QString>{QStringLiteral("Save changes to NONAME1.FLD?"),
                                QStringLiteral("Save changes to NONAME2.CRD?"),
                                QStringLiteral("Save changes to NONAME3.TXT?")}));
    }

    void closingTheProgramWithCancelKeepsItRunning()
    {
        f->mainWindow().lastPath = QStringLiteral("/jobs/north");
        f->type(f->trigger(f->mainWindow().newFieldFileAction()), QStringLiteral("OC,1"));
        f->dialogs().answers = {DialogAnswer::Cancel};
        // close() returns false when the close event was refused. The window must then stay
        // visible with its document and text untouched.
        QVERIFY(!f->mainWindow().close());
        QVERIFY(f->mainWindow().isVisible());
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(f->activeWindow()->fileLines(), TextLines{"OC,1"});
        // The settings are written on every close request all the same.
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("LastPath").toString(), QStringLiteral("/jobs/north"));
        // Nothing was stored or chosen in this test, so this is the port picked at start from the
        // fixture's default set.
        QCOMPARE(stored.value("ComPort").toInt(), 1);
    }

    void closingTheProgramAnsweringNoCloses()
    {
        f->type(f->trigger(f->mainWindow().newFieldFileAction()), QStringLiteral("x"));
        f->type(f->trigger(f->mainWindow().newTextFileAction()), QStringLiteral("y"));
        f->dialogs().answers = {DialogAnswer::No, DialogAnswer::No};
        // Each changed document uses up one of the two answers. No is enough to let a window go,
        // and the program closes once all of them have agreed.
        QVERIFY(f->mainWindow().close());
        QCOMPARE(f->windowCount(), 0);
    }

    void settingsRoundTrip()
    {
        {
            // The settings object lives in a block of its own, so its changes are written out when
            // it is destroyed, before the main window is first made and reads them.
            QSettings stored = storedSettings();
            stored.setValue("InstallPath", "/opt/tessal");
            stored.setValue("LastPath", "/data/jobs");
            stored.setValue("ComPort", 2);
            stored.setValue("FontName", "DejaVu Sans Mono");
            stored.setValue("FontSize", 13);
            stored.setValue("FontColor", 0x0000FF); // red in the stored blue-green-red order
            stored.setValue("FontCharset", 0);
        }
        // The stored port 2 is kept only because its device, /dev/ttyS1, is present. COM1 is there
        // as well, so that the test can switch to it later.
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
        MainWindow& form = f->mainWindow();
        QCOMPARE(form.installPath, QStringLiteral("/opt/tessal"));
        QCOMPARE(form.lastPath, QStringLiteral("/data/jobs"));
        QCOMPARE(form.portNumber, quint16(2));
        QVERIFY(form.comAction(2)->isChecked());
        QCOMPARE(form.mainFont.family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(form.mainFont.pointSize(), 13);
        DocumentWindow* child = f->trigger(form.newTextFileAction());
        QCOMPARE(child->editor()->font().family(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(child->editor()->palette().color(QPalette::Text), QColor(255, 0, 0));

        // Changes one value while the program runs, so the stored 1 can only come from the writing
        // at close. The other values must come back as they were read.
        form.comAction(1)->trigger();
        // Taken away while the window exists; were the program to write the path at close, the key
        // would be back afterwards.
        storedSettings().remove("InstallPath");
        QVERIFY(form.close());
        QSettings stored = storedSettings();
        QCOMPARE(stored.value("ComPort").toInt(), 1);
        QCOMPARE(stored.value("LastPath").toString(), QStringLiteral("/data/jobs"));
        QCOMPARE(stored.value("FontName").toString(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(stored.value("FontSize").toInt(), 13);
        QCOMPARE(stored.value("FontColor").toInt(), 0x0000FF);
        QCOMPARE(stored.value("FontCharset").toInt(), 0);
        // The installation owns InstallPath; the program never writes it.
        QVERIFY(!stored.contains("InstallPath"));
    }

    void startWithoutSettings()
    {
        f->ports.present = {QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyS2")};
        MainWindow& form = f->mainWindow();
        QVERIFY(form.lastPath.isEmpty());
        QCOMPARE(form.installPath, defaultInstallPath());
        // Courier New where it is installed, the desktop's fixed-width font
        // elsewhere: a font the font dialog can start on.
        QVERIFY(QFontDatabase::hasFamily(form.mainFont.family()));
        if (QFontDatabase::hasFamily(QStringLiteral("Courier New")))
            QCOMPARE(form.mainFont.family(), QStringLiteral("Courier New"));
        // QFont only tells what was asked for, while QFontInfo tells what the system really uses.
        // The check is on the font the user gets to see.
        QVERIFY(QFontInfo(form.mainFont).fixedPitch());
        QCOMPARE(form.mainFont.pixelSize(), 15);
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessal T&C"));
        // The ports present are ttyS1 and ttyS2, that is COM2 and COM3. With nothing stored, the
        // lowest one present is taken.
        QCOMPARE(form.portNumber, quint16(2));
        QVERIFY(f->dialogs().messages.isEmpty());
        QVERIFY(form.close());
        QSettings stored = storedSettings();
        // The name wanted is stored, not the one in use, so the setting reads Courier New even on
        // a desktop where the fixed-width font stood in for it.
        QCOMPARE(stored.value("FontName").toString(), QStringLiteral("Courier New"));
        // A point is 1/72 inch, so 15 * 72 / 96 = 11.25, stored as the whole number 11.
        QCOMPARE(stored.value("FontSize").toInt(), 11); // 15 pixels at 96 dpi
        QCOMPARE(stored.value("ComPort").toInt(), 2);
    }

    void aMissingFontFallsBackToTheFixedFont()
    {
        {
            QSettings stored = storedSettings();
            stored.setValue("FontName", "No Such Font Anywhere");
            stored.setValue("FontSize", 13);
        }
        MainWindow& form = f->mainWindow();
        // The system font may go by an alias; QFontInfo resolves it to the family actually used,
        // which is what the form is expected to hold.
        const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        QCOMPARE(form.mainFont.family(), fixed);
        QVERIFY(QFontDatabase::hasFamily(fixed));
        // Only the family is replaced. The stored size is still valid for the substitute and is
        // kept.
        QCOMPARE(form.mainFont.pointSize(), 13);
        QCOMPARE(f->trigger(form.newTextFileAction())->editor()->font().family(), fixed);
        // The settings keep the name stored until the user chooses a font.
        QVERIFY(form.close());
        QCOMPARE(storedSettings().value("FontName").toString(), QStringLiteral("No Such Font Anywhere"));
    }

    void documentTextFollowsTheDesktopPalette()
    {
        // Dark themes once showed black text on a dark background.
        const QPalette original = QApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        MainWindow& form = f->mainWindow();
        DocumentWindow* desktop = f->trigger(form.newTextFileAction());
        QCOMPARE(desktop->editor()->palette().color(QPalette::Text), QColor(230, 230, 230));
        QCOMPARE(desktop->editor()->palette().color(QPalette::Base), QColor(30, 30, 30));

        // A colour the user chose still wins, over the dark background.
        form.fontColor = 0x0000FF;
        DocumentWindow* chosen = f->trigger(form.newTextFileAction());
        QCOMPARE(chosen->editor()->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(chosen->editor()->palette().color(QPalette::Base), QColor(30, 30, 30));

        // The theme changes while the program runs.
        QPalette light = original;
        light.setColor(QPalette::Base, QColor(250, 250, 240));
        light.setColor(QPalette::Text, QColor(10, 10, 60));
        QApplication::setPalette(light);
        QCoreApplication::processEvents();
        // The window without a chosen colour takes the new text colour. The other keeps its red
        // text, yet its background still follows the theme: the choice covers the text alone.
        QCOMPARE(desktop->editor()->palette().color(QPalette::Text), QColor(10, 10, 60));
        QCOMPARE(chosen->editor()->palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(chosen->editor()->palette().color(QPalette::Base), QColor(250, 250, 240));
        QApplication::setPalette(original);
    }

    // Together the rows fix the order of choice: a stored device that is present, then a stored
    // COM number that is present, then the lowest COM port present, then another device, and last
    // no port at all with a warning. COMn stands for /dev/ttyS(n-1), so a stored 3 needs
    // /dev/ttyS2.
    void portChoiceAtStart_data()
    {
        QTest::addColumn<QVariant>("storedPort");
        QTest::addColumn<QString>("storedDevice");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("portNumber");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("enabled"); // COM1..COM4 as 1/0
        QTest::addColumn<bool>("warned");

        // A stored 3 needs /dev/ttyS2, but only /dev/ttyS0 is there, so the choice falls to COM1.
        // A fallback of this kind gives no warning.
        QTest::newRow("stored port missing: first existing one") << QVariant(3) << "" << QStringList{"/dev/ttyS0"}
                                                                 << QStringList{} << 1 << "" << "1000" << false;
        QTest::newRow("stored port present") << QVariant(3) << "" << QStringList{"/dev/ttyS0", "/dev/ttyS2"}
                                             << QStringList{} << 3 << "" << "1010" << false;
        QTest::newRow("nothing stored") << QVariant() << "" << QStringList{"/dev/ttyS1", "/dev/ttyS3"}
                                        << QStringList{} << 2 << "" << "0101" << false;
        // 70003 does not fit the 16 bits of the port number. It must count as no valid choice,
        // which leaves COM4, the only port present.
        QTest::newRow("stored number out of range") << QVariant(70003) << "" << QStringList{"/dev/ttyS3"}
                                                    << QStringList{} << 4 << "" << "0001" << false;
        QTest::newRow("no port at all") << QVariant(1) << "" << QStringList{} << QStringList{} << 0 << ""
                                        << "0000" << true;
        // An adapter alone is enough to transfer, so it is chosen and no warning is shown,
        // although all four COM items are disabled.
        QTest::newRow("only an adapter") << QVariant() << "" << QStringList{} << QStringList{"/dev/ttyUSB0"} << 0
                                         << "/dev/ttyUSB0" << "0000" << false;
        // The stored device wins although COM1 is present and another adapter is listed ahead of
        // it. While a device is chosen the port number is 0.
        QTest::newRow("stored adapter present") << QVariant(0) << "/dev/ttyUSB1" << QStringList{"/dev/ttyS0"}
                                                << QStringList{"/dev/ttyUSB0", "/dev/ttyUSB1"} << 0
                                                << "/dev/ttyUSB1" << "1000" << false;
        QTest::newRow("stored adapter unplugged") << QVariant(0) << "/dev/ttyUSB1" << QStringList{"/dev/ttyS0"}
                                                  << QStringList{} << 1 << "" << "1000" << false;
    }
    void portChoiceAtStart()
    {
        QFETCH(QVariant, storedPort);
        QFETCH(QString, storedDevice);
        QFETCH(QStringList, present);
        QFETCH(QStringList, others);
        QFETCH(int, portNumber);
        QFETCH(QString, device);
        QFETCH(QString, enabled);
        QFETCH(bool, warned);
        {
            QSettings stored = storedSettings();
            // An invalid variant means that the key is left out altogether, which is not the same
            // as storing 0: the rows with a stored 0 use it beside a device.
            if (storedPort.isValid())
                stored.setValue("ComPort", storedPort);
            if (!storedDevice.isEmpty())
                stored.setValue("ComDevice", storedDevice);
        }
        // The ports have to be set before the form is made on the line after next, because the
        // choice at start is what is tested.
        f->ports.present = QSet<QString>(present.begin(), present.end());
        for (const QString& o : others)
            f->ports.others.push_back(o.toStdString());
        MainWindow& form = f->mainWindow();

        QCOMPARE(int(form.portNumber), portNumber);
        QCOMPARE(form.portDevice, device);
        const QAction* items[] = {form.comAction(1), form.comAction(2), form.comAction(3), form.comAction(4)};
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(items[n]->isEnabled(), enabled[n] == QLatin1Char('1'));
            // Index n stands for COM n + 1. A COM item is checked only when no device is chosen,
            // and with port number 0 none of them is.
            QCOMPARE(items[n]->isChecked(), device.isEmpty() && portNumber == n + 1);
        }
        QCOMPARE(form.devicePortActions().size(), others.size());
        for (QAction* item : form.devicePortActions())
            QCOMPARE(item->isChecked(), item->text() == device);
        if (warned) {
            QCOMPARE(f->dialogs().messages.size(), 1);
            QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
            QCOMPARE(f->dialogs().messages[0].text, QStringLiteral("No COM ports available."));
        } else {
            QVERIFY(f->dialogs().messages.isEmpty());
        }
        // Each COM port is probed once, as the device a transfer opens.
        for (const char* name : {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"})
            QVERIFY(f->ports.probed.contains(QLatin1String(name)));
        // The name a transfer would open: the device if there is one, else the COM port's file, so
        // that 3 gives /dev/ttyS2, and an empty string if nothing could be chosen.
        QCOMPARE(QString::fromStdString(form.selectedPortDevice()),
                 device.isEmpty() ? (portNumber ? QStringLiteral("/dev/ttyS%1").arg(portNumber - 1) : QString())
                                  : device);
    }

    void comItemsSelectOnePort()
    {
        f->ports.present = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2")};
        MainWindow& form = f->mainWindow();
        form.comAction(3)->trigger();
        QCOMPARE(form.portNumber, quint16(3));
        QVERIFY(form.comAction(3)->isChecked());
        QVERIFY(!form.comAction(1)->isChecked());
        // A disabled item cannot be chosen.
        form.comAction(2)->trigger();
        QCOMPARE(form.portNumber, quint16(3));
        // Nor by the slot, nor a port the menu does not have.
        for (int n : {2, 0, 5}) {
            form.selectPort(n);
            QCOMPARE(form.portNumber, quint16(3));
            QVERIFY(form.comAction(3)->isChecked());
        }
        // Choosing the checked item again keeps it checked.
        form.comAction(3)->trigger();
        QVERIFY(form.comAction(3)->isChecked());
    }

    void rescanFollowsAdaptersComingAndGoing()
    {
        MainWindow& form = f->mainWindow();
        QCOMPARE(form.portNumber, quint16(1));
        // The ports change under a running window. COM1, chosen at start, is gone, so the rescan
        // has to move the choice to the only COM port left, /dev/ttyS3 or COM4.
        f->ports.present = {QStringLiteral("/dev/ttyS3")};
        f->ports.others = {"/dev/serial/by-id/usb-FTDI_cable-if00-port0"};
        form.rescanPortsAction()->trigger();
        QVERIFY(!form.comAction(1)->isEnabled());
        QVERIFY(form.comAction(4)->isEnabled());
        QCOMPARE(form.portNumber, quint16(4));
        QCOMPARE(form.devicePortActions().size(), 1);
        // A COM number and a device exclude each other: choosing the device sets the number to 0
        // and takes the mark off COM4.
        form.devicePortActions()[0]->trigger();
        QCOMPARE(form.portNumber, quint16(0));
        QCOMPARE(form.portDevice, QStringLiteral("/dev/serial/by-id/usb-FTDI_cable-if00-port0"));
        QVERIFY(!form.comAction(4)->isChecked());
        QVERIFY(form.devicePortActions()[0]->isChecked());
    }

    void otherDeviceByPath()
    {
        MainWindow& form = f->mainWindow();
        // Makes the path one that can be opened. The second path queued below is left out of the
        // set, so opening it fails.
        f->ports.present.insert(QStringLiteral("/dev/pts/7"));
        // The answers are used in order by the three calls: a good path, a path that does not
        // open, and nullopt for a cancelled dialog.
        f->dialogs().textAnswers = {QStringLiteral("/dev/pts/7"), QStringLiteral("/dev/nothing"), std::nullopt};
        form.otherDeviceAction()->trigger();
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(form.selectedPortDevice(), std::string("/dev/pts/7"));
        QVERIFY(!form.comAction(1)->isChecked());

        // A path that does not open changes nothing and says why.
        form.otherDeviceAction()->trigger();
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QCOMPARE(f->dialogs().messages.size(), 1);
        QCOMPARE(f->dialogs().messages[0].kind, MessageKind::Warning);
        QVERIFY(f->dialogs().messages[0].text.contains(QStringLiteral("/dev/nothing")));

        form.otherDeviceAction()->trigger(); // cancelled
        QCOMPARE(form.portDevice, QStringLiteral("/dev/pts/7"));
        QVERIFY(form.close());
        // A device typed in by hand is stored like one chosen from the menu, so the next start can
        // look for it again.
        QCOMPARE(storedSettings().value("ComDevice").toString(), QStringLiteral("/dev/pts/7"));
    }

    void fontForAllWindows()
    {
        MainWindow& form = f->mainWindow();
        DocumentWindow* a = f->trigger(form.newFieldFileAction());
        DocumentWindow* b = f->trigger(form.newTextFileAction());
        // Stands in for the font dialog: it fills in the font by reference, and its result tells
        // whether the user accepted.
        f->dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("DejaVu Sans Mono"), 14);
            return true;
        };
        form.fontAction()->trigger();
        // The third window is opened only while this list is built, after the font was chosen. The
        // loop therefore covers both the windows already open and a new one.
        for (DocumentWindow* child : {a, b, f->trigger(form.newCoordinateFileAction())}) {
            QCOMPARE(child->editor()->font().family(), QStringLiteral("DejaVu Sans Mono"));
            QCOMPARE(child->editor()->font().pointSize(), 14);
        }
        // Changes the font and still reports a cancel. The form must go by the result and leave
        // its own font alone, whatever was written into the argument.
        f->dialogs().font = [](QFont& chosen) {
            chosen = QFont(QStringLiteral("Other"), 30);
            return false;
        };
        form.fontAction()->trigger();
        QCOMPARE(form.mainFont.pointSize(), 14);
        QVERIFY(form.close());
        QCOMPARE(storedSettings().value("FontSize").toInt(), 14);
    }

    void helpOpensTheInstalledDocuments()
    {
        f->writeFile(QStringLiteral("Tessal.html"), "<html><body><h1>Manual</h1><p>Text</p></body></html>");
        // Stored before the main window is first asked for, as the folder of the help files is
        // taken from the installation path read at start.
        storedSettings().setValue("InstallPath", f->folder());
        f->mainWindow().manualAction()->trigger();
        // Tutorial.html was not written, so this command fails. The window opened by the first
        // command must go on showing the manual, which the check of the source below confirms.
        f->mainWindow().tutorialAction()->trigger();
        // In the program's own window; a missing document says where it was looked for.
        HelpWindow* help = f->mainWindow().helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->browser()->source(), QUrl::fromLocalFile(f->filePath("Tessal.html")));
        QCOMPARE(f->dialogs().messageTexts(),
                 QStringList{QStringLiteral("The help file ") + f->filePath("Tutorial.html") +
                             QStringLiteral(" was not found. Reinstalling the program puts it back.")});
        // The page has a single heading, and the contents tree shows a single top-level entry for
        // it.
        QCOMPARE(help->contentsTree()->topLevelItemCount(), 1);
    }

    void theShippedHelpIsFoundBesideTheProgram()
    {
        // The build puts the three documents beside the program it runs.
        const QString folder = QStringLiteral(TESSAL_SOURCE_DIR "/help");
        for (const char* name : {"Tessal.html", "Tutorial.html", "T48Keys.html"})
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name)), name);
    }

    void aboutBox()
    {
        QStringList shown;
        // Called in place of running the dialog. The labels are read inside the call, while the
        // dialog surely exists, and collected through the reference in the order title, product,
        // version, comments.
        f->dialogs().modal = [&shown](QDialog& dialog) {
            shown << dialog.windowTitle();
            for (const char* name : {"productNameLabel", "versionLabel", "commentsLabel"})
                shown << dialog.findChild<QLabel*>(QLatin1String(name))->text();
            return int(QDialog::Accepted);
        };
        f->mainWindow().aboutAction()->trigger();
        QCOMPARE(shown, (QStringList{"About", "Tessal T&C", "Version 1.13", "Transfer & Conversion Software"}));
    }

    void toolsMenuFollowsTheActiveWindow()
    {
        MainWindow& form = f->mainWindow();
        // A function and not a stored value, because the last entry of the menu bar changes with
        // the active window and has to be read anew each time.
        auto lastMenuTitle = [&form] { return form.menuBar()->actions().last()->text(); };
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        auto* crd = qobject_cast<CoordinateWindow*>(f->trigger(form.newCoordinateFileAction()));
        QVERIFY(crd);
        // The menu in the bar is the one owned by this very window, not merely one with the same
        // title. It is placed last, after Help.
        QCOMPARE(form.menuBar()->actions().last(), crd->toolsMenu()->menuAction());
        QCOMPARE(lastMenuTitle(), QStringLiteral("T&ools"));
        DocumentWindow* fld = f->trigger(form.newFieldFileAction());
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
        f->activate(crd);
        QCOMPARE(lastMenuTitle(), QStringLiteral("T&ools"));
        // The coordinate window is the active one, so it is the one that closes. The field window
        // becomes active, and the Tools menu must leave the bar along with its owner.
        f->trigger(form.closeWindowAction());
        QCOMPARE(f->activeWindow(), fld);
        QCOMPARE(lastMenuTitle(), QStringLiteral("&Help"));
    }

    void noTwoItemsOfAMenuShareAnAccelerator()
    {
        // Alt+T once opened Tools or Transfer by turns, and "Alt+T, S,
        // Enter" sorted a file instead of sending it.
        MainWindow& form = f->mainWindow();
        f->trigger(form.newFieldFileAction());
        f->trigger(form.newTextFileAction());
        f->trigger(form.newCoordinateFileAction());
        // The entries for the open windows are added when the View menu is about to be shown.
        // Emitting the signal by name fills the menu without putting it on the screen, so those
        // entries are checked too.
        QMetaObject::invokeMethod(form.viewMenu(), "aboutToShow");
        // Keeps the context menus alive while the list below points to them. Being declared first,
        // it is also destroyed after the list.
        std::vector<std::unique_ptr<QMenu>> made;
        const QList<QWidget*> menus = everyMenu(form, made);
        // Guards the test itself: if the Tools menu were not gathered, the search for clashes
        // could pass without ever having looked at it.
        QVERIFY(menus.contains(qobject_cast<CoordinateWindow*>(f->activeWindow())->toolsMenu()));
        QStringList clashes;
        for (QWidget* menu : menus)
            clashes += acceleratorClashes(menu);
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        QCOMPARE(QKeySequence::mnemonic(form.menuBar()->actions().last()->text()),
                 QKeySequence(Qt::ALT | Qt::Key_O));
    }

    void standardKeysReachTheirCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        // Each command's key on this desktop; the tests' platform follows
        // the Windows bindings.
        auto standard = [](QKeySequence::StandardKey key, QKeySequence fallback = {}) {
            const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
            return keys.isEmpty() ? fallback : keys.first();
        };
        QTest::newRow("open") << "openAction" << standard(QKeySequence::Open);
        QTest::newRow("save") << "saveAction" << standard(QKeySequence::Save);
        QTest::newRow("save as") << "saveAsAction"
                                 << standard(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
        QTest::newRow("print") << "printAction" << standard(QKeySequence::Print);
        QTest::newRow("close") << "closeWindowAction" << standard(QKeySequence::Close);
        QTest::newRow("find") << "findAction" << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("find next") << "findNextAction" << QKeySequence(Qt::Key_F3);
        QTest::newRow("find previous") << "findPreviousAction" << QKeySequence(Qt::SHIFT | Qt::Key_F3);
        QTest::newRow("go to line") << "goToLineAction" << QKeySequence(Qt::CTRL | Qt::Key_G);
        QTest::newRow("new") << "newAction" << QKeySequence(Qt::CTRL | Qt::Key_N);
        // Where the platform has no key for Quit there is nothing to press, so the row is left
        // out.
        if (!QKeySequence::keyBindings(QKeySequence::Quit).isEmpty())
            QTest::newRow("quit") << "exitAction" << standard(QKeySequence::Quit);
    }
    void standardKeysReachTheirCommands()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        QVERIFY(!key.isEmpty());
        MainWindow& form = f->mainWindow();
        DocumentWindow* child = f->trigger(form.newFieldFileAction());
        form.activateWindow();
        // Shortcuts are only handled in the active window. Without this wait the key could be sent
        // too early and the test would fail by chance.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        child->editor()->setFocus();
        auto* command = form.findChild<QAction*>(action);
        QVERIFY(command);
        // Counts how often the command runs. The test asks for exactly one, which fails both when
        // the editor swallows the key and when the command is run twice.
        QSignalSpy triggered(command, &QAction::triggered);
        // Typed in the text, where the editor takes its own keys.
        f->dialogs().openAnswers.append(QStringList());
        f->dialogs().saveAnswers.append(QString());
        f->dialogs().printer = [](QPrinter&) { return false; };
        f->dialogs().numberAnswers.append(std::nullopt);
        QTest::keySequence(child->editor(), key);
        QCOMPARE(triggered.size(), 1);
        f->dialogs().openAnswers.clear();
        f->dialogs().saveAnswers.clear();
        f->dialogs().numberAnswers.clear();
        f->dialogs().answers.clear();
    }

    void redoAndSelectAllActOnTheActiveWindow()
    {
        MainWindow& form = f->mainWindow();
        DocumentWindow* child = f->trigger(form.newTextFileAction());
        f->type(child, QStringLiteral("ab"));
        // Both characters typed go in a single undo, and a single redo brings them back.
        form.undoAction()->trigger();
        QCOMPARE(child->editor()->lineText(0), QString());
        form.redoAction()->trigger();
        QCOMPARE(child->editor()->lineText(0), QStringLiteral("ab"));
        form.selectAllAction()->trigger();
        QCOMPARE(child->editor()->selectedText(), QStringLiteral("ab"));
    }

    void noTwoCommandsShareAKey()
    {
        // Qt runs neither of two commands that share a key.
        MainWindow& form = f->mainWindow();
        f->trigger(form.newFieldFileAction());
        f->trigger(form.newCoordinateFileAction());
        QMap<QString, QStringList> byKey;
        // The search goes through everything below the form, so it also finds the actions of
        // document windows that are not active.
        for (QAction* action : form.findChildren<QAction*>()) {
            // An action that no widget or menu holds cannot be reached by its key, so it cannot
            // clash with anything.
            if (action->associatedObjects().isEmpty())
                continue;
            for (const QKeySequence& key : action->shortcuts())
                byKey[key.toString()].append(action->objectName().isEmpty() ? action->text() : action->objectName());
        }
        QStringList clashes;
        for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
            if (it.value().size() > 1)
                clashes.append(it.key() + QStringLiteral(": ") + it.value().join(QStringLiteral(", ")));
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
        // Guards against passing on nothing: had the search found no shortcuts, there would be no
        // clashes either.
        QVERIFY(byKey.size() >= 12);
    }

    void recentFiles()
    {
        MainWindow& form = f->mainWindow();
        // With no files to offer, the submenu is disabled; it is so again after the list is
        // cleared at the end.
        QVERIFY(!form.recentFilesMenu()->menuAction()->isEnabled());
        QStringList paths;
        for (int i = 1; i <= 9; ++i) {
            const QString name = QStringLiteral("JOB%1.CRD").arg(i);
            f->writeFile(name, "1,2,3\r\n");
            // Prepending puts the latest first, the order the program uses: paths[0] is JOB9.CRD,
            // paths[3] is JOB6.CRD and paths[8] is JOB1.CRD, the one that no longer fits among
            // eight.
            paths.prepend(f->filePath(name));
            form.openFiles({f->filePath(name)});
        }
        // The last eight, the latest first; opening one again moves it up.
        QCOMPARE(form.recentFiles, paths.mid(0, 8));
        // JOB6.CRD moves from fourth place to first. The size staying at 8 shows that it was moved
        // and not entered a second time.
        form.openFiles({paths[3]});
        QCOMPARE(form.recentFiles.first(), paths[3]);
        QCOMPARE(form.recentFiles.size(), 8);
        // A save under a new name counts too.
        DocumentWindow* fresh = f->trigger(form.newFieldFileAction());
        f->dialogs().saveAnswers = {f->filePath("NEW.FLD")};
        form.saveAsAction()->trigger();
        QCOMPARE(fresh->fileName, f->filePath("NEW.FLD"));
        QCOMPARE(form.recentFiles.first(), f->filePath("NEW.FLD"));

        QList<QAction*> items;
        // The menu also holds items that are not files, so the entries are picked out by their
        // object name.
        for (QAction* item : form.recentFilesMenu()->actions())
            if (item->objectName() == QStringLiteral("recentFileAction"))
                items.append(item);
        QCOMPARE(items.size(), 8);
        QCOMPARE(items[0]->text(), QStringLiteral("&1 ") + QDir::toNativeSeparators(f->filePath("NEW.FLD")));
        // The text is made for reading, with a digit to press and the separators of the platform.
        // The path to open is kept unaltered in the item's data.
        QCOMPARE(items[0]->data().toString(), f->filePath("NEW.FLD"));
        QVERIFY(form.recentFilesMenu()->menuAction()->isEnabled());

        // Choosing one opens it; one that is gone says so and leaves the list.
        const int before = f->windowCount();
        // NEW.FLD is first and JOB6.CRD second, so this opens paths[3]. Its earlier window is
        // still open, and one more is added.
        items[1]->trigger();
        QCOMPARE(f->windowCount(), before + 1);
        QCOMPARE(f->activeWindow()->fileName, paths[3]);
        QVERIFY(QFile::remove(paths[0]));
        // The file entries come first in the menu and in the order of the list, so a position in
        // one serves for the other. Both are read afresh, since opening JOB6.CRD has just changed
        // the order.
        form.recentFilesMenu()->actions().value(form.recentFiles.indexOf(paths[0]))->trigger();
        QCOMPARE(f->windowCount(), before + 1);
        QCOMPARE(f->dialogs().messages.size(), 1);
        QVERIFY(f->dialogs().messages[0].text.startsWith(QStringLiteral("The file ") +
                                                         QDir::toNativeSeparators(paths[0]) +
                                                         QStringLiteral(" no longer exists")));
        QVERIFY(!form.recentFiles.contains(paths[0]));

        // Kept between runs.
        const QStringList kept = form.recentFiles;
        QVERIFY(form.close());
        QCOMPARE(storedSettings().value("RecentFiles").toStringList(), kept);
        // From here on the reference form is no longer valid. The next call of mainWindow() makes
        // a new window, which reads the list back from the settings.
        f->dropMainWindow();
        QCOMPARE(f->mainWindow().recentFiles, kept);
        f->mainWindow().clearRecentFilesAction()->trigger();
        QVERIFY(f->mainWindow().recentFiles.isEmpty());
        QVERIFY(!f->mainWindow().recentFilesMenu()->menuAction()->isEnabled());
    }

    void menuTextsAndHints_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("statusTip");
        QTest::newRow("open") << "openAction" << "&Open..." << "Open a file";
        QTest::newRow("import") << "importCoordinateFileAction" << "&Coord File" << "Import coodinate file";
        QTest::newRow("export") << "exportCoordinateFileAction" << "&Coord File" << "Export coordinate file";
        QTest::newRow("exit") << "exitAction" << "E&xit" << "Exit application";
        QTest::newRow("cut") << "cutAction" << "Cu&t" << "Cuts the selection and puts it on the Clipboard";
        QTest::newRow("send") << "sendAction" << "&Send" << "Send active file to HP48";
        QTest::newRow("install") << "installAction" << "&Install Tessal48..." << "Install Tessal48 to HP48";
        // The port's number first, then its device and what it is.
        QTest::newRow("com") << "com3Action" << "COM3: /dev/ttyS2" << "Set serial COM port for communication with HP48";
        QTest::newRow("automatic") << "automaticPortAction" << "&Automatic (find the calculator)"
                                   << "Look for the calculator on every free serial port at each transfer";
        QTest::newRow("check") << "checkConnectionAction" << "C&heck connection..."
                               << "Find out whether the calculator answers, on which port, and if not, why";
        QTest::newRow("font") << "fontAction" << "&Font..." << "Set font for all windows";
        QTest::newRow("tile") << "tileVerticallyAction" << "Tile &Vertically" << "Tile Vertically";
        QTest::newRow("new") << "newAction" << "&New" << "Create a new file";
    }
    void menuTextsAndHints()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, statusTip);
        // The items are found by object name, so a row fails here if its action is missing or
        // renamed, before any text is compared.
        auto* action = f->mainWindow().findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->statusTip(), statusTip);
    }

    void menuBarOrder()
    {
        QStringList titles;
        for (QAction* a : f->mainWindow().menuBar()->actions())
            titles << a->text();
        // No coordinate window is open, so there is no Tools menu and Help is the last entry.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Transfer", "&View", "&Help"}));
    }

    void viewMenuListsTheWindows()
    {
        MainWindow& form = f->mainWindow();
        f->trigger(form.newFieldFileAction());
        f->trigger(form.newTextFileAction());
        // The list of windows is filled in when the menu is about to open, so without this signal
        // it could be out of date.
        QMetaObject::invokeMethod(form.viewMenu(), "aboutToShow");
        QStringList listed;
        for (QAction* a : form.viewMenu()->actions())
            if (a->text().startsWith(QLatin1Char('&')) && a->text().at(1).isDigit())
                listed << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(listed, (QStringList{"&1 NONAME1.FLD (Field File)", "&2 NONAME2.TXT (Text File) *"}));
    }

    void commandsWithoutAWindowDoNothing()
    {
        MainWindow& form = f->mainWindow();
        // With no window open there is no document for these commands to act on. Each has to
        // return quietly, without a message and without opening a window or a dialog.
        for (QAction* a : {form.saveAction(), form.saveAllAction(), form.saveAsAction(), form.closeWindowAction(),
                           form.closeAllAction(), form.printAction(), form.undoAction(), form.cutAction(),
                           form.copyAction(), form.pasteAction(), form.redoAction(), form.selectAllAction(),
                           form.findAction(), form.findNextAction(), form.findPreviousAction(),
                           form.goToLineAction()})
            a->trigger();
        QCOMPARE(f->windowCount(), 0);
        QVERIFY(f->dialogs().messages.isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because a class with Q_OBJECT defined in a source file needs its generated code compiled into
// that same file.
QTEST_MAIN(MainWindowTest)
#include "MainWindow_test.moc"
