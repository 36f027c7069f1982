// The coordinate window's Tools menu: the three sorts and their point
// picker, the inverse form, the translation and rotation dialog with its
// checks, the send pre-check, and that a tool's result is one undo step.
#include "CoordinateWindowFixture.h"

#include "ClosestSortDialog.h"
#include "InverseForm.h"
#include "LatinText.h"
#include "TransformDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <vector>

// Drives a coordinate window through its menu actions and checks the text, selection, messages and
// undo state they leave. Each test function, and each of its data rows, gets a fresh fixture from
// init(), and cleanup() fails the row if a dialog came up that it had not scripted. Answers to
// modal dialogs are lambdas registered before the action is triggered; they fill in the dialog and
// copy out what it shows, and the comparisons follow once the trigger returns. Message boxes and
// lists of repeated ids are recorded apart. Tests that get as far as sending put a runner in the
// send dialog's place and remove it at once.
class CoordinateToolsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

    // Message boxes only: the lists of repeated ids are collected in the fixture's
    // duplicatesShown, so a test that expects such a list can still require this one to be empty.
    QStringList shownMessages() const { return f->dialogs().messageTexts(); }

private Q_SLOTS:
    // Qt Test calls this before every data row as well as every plain test, so no window, scripted
    // answer or recorded message passes from one row to the next.
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    // The order matters. The default locale is process-wide and translationChecks() changes it, so
    // it goes back to C first. The list of unexpected dialogs is copied out before the fixture
    // that owns it is destroyed, and the check comes last because a failing QVERIFY2 returns at
    // once, which would leave the fixture standing.
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void toolsMenuHasTheCommands()
    {
        CoordinateWindow* window = f->coordinateWindow({});
        QStringList captions;
        // Separators are actions too, with no caption worth comparing, so they are left out; the
        // comparison below then fixes both the order of the commands and their mnemonics.
        for (QAction* action : window->toolsMenu()->actions())
            if (!action->isSeparator())
                captions.append(action->text());
        QCOMPARE(captions, (QStringList{"&Inverse", "&Translation/Rotation...", "&Sort", "&Plot", "Save Plot &As...",
                                        "Print Pl&ot..."}));
        QStringList sorts;
        for (QAction* action : window->sortMenu()->actions())
            sorts.append(action->text());
        QCOMPARE(sorts, (QStringList{"&Alphabetic", "&Closest to point...", "&Reverse", "&Natural"}));
        // With a coordinate window open the Tools menu stands at the end of the menu bar, so a
        // menu added after it fails here.
        QCOMPARE(f->mainWindow().menuBar()->actions().last()->text(), QStringLiteral("T&ools"));
    }

    // Each row gives the lines before the command, the id typed into the closest sort's picker and
    // the lines afterwards. The expected lines are what the command writes back, not the input
    // reordered: a line comes out with all five fields, so a missing elevation and description
    // appear as two trailing commas.
    void sorts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("pick"); // the closest sort's point
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("duplicates"); // the lists of repeated ids shown

        QTest::newRow("alphabetic drops the empty line")
            << "sortAlphabeticallyAction" << QStringList{"B,1,1,0,x", "", "A,2,2,,y"} << ""
            << QStringList{"A,2,2,,y", "B,1,1,0,x"} << QStringList{};
        QTest::newRow("reverse writes every field")
            << "reverseOrderAction" << QStringList{"1,0,0", "2,0,0", "3,0,0"} << ""
            << QStringList{"3,0,0,,", "2,0,0,,", "1,0,0,,"} << QStringList{};
        // Distances from B: C 2, D 12.21, A 14.14.
        QTest::newRow("closest to B")
            << "sortClosestToPointAction" << QStringList{"A,0,0", "B,10,10", "C,10,12", "D,0,3"} << "B"
            << QStringList{"B,10,10,,", "C,10,12,,", "D,0,3,,", "A,0,0,,"} << QStringList{};
        // A single line has nothing to sort, so only the rewriting shows: 100.50000 becomes 100.5
        // and 5.000 becomes 5, while 200 and the description stay as they are.
        QTest::newRow("numbers are rewritten") << "sortAlphabeticallyAction" << QStringList{"P1,100.50000,200,5.000,x"}
                                               << "" << QStringList{"P1,100.5,200,5,x"} << QStringList{};
        // Sorted as plain text, 10 would come before 2 and P10 before P2. P02 and P2 have the same
        // value, yet P02 comes first although it is the last line of the input: such a tie is
        // settled by the text of the id, not by the order in the window.
        QTest::newRow("natural: digits by their value, then text")
            << "sortNaturallyAction" << QStringList{"P10,0,0", "10,1,1", "P2,2,2", "", "2,3,3", "1,4,4", "P02,5,5"}
            << "" << QStringList{"1,4,4,,", "2,3,3,,", "10,1,1,,", "P02,5,5,,", "P2,2,2,,", "P10,0,0,,"}
            << QStringList{};
        // The line described as "second" stands first in the input and stays first, so neither the
        // description nor the coordinates break a tie between equal ids. The line numbers in the
        // list are those before the sort, when both B7 lines were still above A.
        QTest::newRow("natural keeps repeated ids in their order")
            << "sortNaturallyAction" << QStringList{"B7,0,0,,second", "B7,1,1,,first", "A,2,2"} << ""
            << QStringList{"A,2,2,,", "B7,0,0,,second", "B7,1,1,,first"}
            << QStringList{"Duplicate points!\nB7: lines 1, 2"};
        // Repeated ids are reported but nothing is dropped or refused: both A lines are kept, in
        // the order they had, and the numbers 2 and 3 again refer to the unsorted text.
        QTest::newRow("duplicates warn, then all are sorted")
            << "sortAlphabeticallyAction" << QStringList{"B,1,1", "A,2,2,,first", "A,3,3,,second"} << ""
            << QStringList{"A,2,2,,first", "A,3,3,,second", "B,1,1,,"}
            << QStringList{"Duplicate points!\nA: lines 2, 3"};
        // From B at 4,4 the second A is 1.41 away and the first 5.66, so the two lines change
        // places. Repeated ids are ordered by their own distances here, not kept together in input
        // order.
        QTest::newRow("duplicates warn before the closest sort")
            << "sortClosestToPointAction" << QStringList{"A,0,0", "A,5,5", "B,4,4"} << "B"
            << QStringList{"B,4,4,,", "A,5,5,,", "A,0,0,,"} << QStringList{"Duplicate points!\nA: lines 1, 2"};
    }
    void sorts()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        QFETCH(QString, pick);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, duplicates);
        CoordinateWindow* window = f->coordinateWindow(lines);
        // Registered for every row, though only the closest sort opens this dialog; for the other
        // commands the answer is simply not used. The pick is set as edit text, as if typed, and
        // not chosen from the entries.
        f->answerModal<ClosestSortDialog>([pick](ClosestSortDialog& dialog) {
            dialog.pointBox()->setEditText(pick);
            dialog.okButton()->click();
            return dialog.result();
        });
        window->findChild<QAction*>(command)->trigger();
        QCOMPARE(CoordinateWindowFixture::linesOf(window), expected);
        // Compared for every row, so the rows with an empty list also prove that no warning
        // appeared where no id is repeated.
        QCOMPARE(f->duplicatesShown, duplicates);
        QVERIFY(shownMessages().isEmpty());
    }

    // The inverse, the transformation and the export are in the table beside the sorts: each must
    // refuse a text with an unreadable line in the same way, before any dialog of its own opens
    // and without changing the text.
    void aBadLineStopsEverySort_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("alphabetic") << "sortAlphabeticallyAction";
        QTest::newRow("reverse") << "reverseOrderAction";
        QTest::newRow("natural") << "sortNaturallyAction";
        QTest::newRow("closest") << "sortClosestToPointAction";
        QTest::newRow("inverse") << "inverseAction";
        QTest::newRow("translation") << "transformAction";
        QTest::newRow("export") << "exportCoordinateFileAction";
    }
    void aBadLineStopsEverySort()
    {
        QFETCH(QString, command);
        // The second line has an id and a northing only, hence "no easting" with 2 fields. The
        // lines around it are good, and the first is out of alphabetical order, so a sort that
        // went ahead would show in the comparison with the input.
        const QStringList lines{"B,1,1,0,x", "C,1", "A,2,2"};
        CoordinateWindow* window = f->coordinateWindow(lines);
        // Positions count from 0, so this is the third line. The caret starts away from the bad
        // line; otherwise the selection found later could not be told from one that was never
        // moved.
        window->editor()->setCaret({2, 3});
        // The line is selected before its box shows.
        QString selectedBehindTheBox;
        // Runs at the moment the message is shown, while the command is still under way. Reading
        // the selection only after the trigger would not tell whether the line was marked before
        // or after the box was answered.
        f->dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
            selectedBehindTheBox = window->editor()->selectedText();
        };
        QAction* action = window->findChild<QAction*>(command);
        // An action that is not found under the coordinate window is looked for in the whole main
        // window, so one table can hold commands of both.
        if (!action)
            action = f->mainWindow().findChild<QAction*>(command);
        action->trigger();
        QCOMPARE(shownMessages(), QStringList{"Error at line 2\nno easting: the line has 2 fields"});
        QCOMPARE(CoordinateWindowFixture::linesOf(window), lines);
        QVERIFY(!window->isModified());
        // The good line before the bad one must not stay behind: a failed reading leaves no points
        // in the window's list.
        QVERIFY(window->pointList.empty());
        // No dialog was shown: showModal would have recorded it.
        QCOMPARE(selectedBehindTheBox, QStringLiteral("C,1"));
        QCOMPARE(window->editor()->caret(), (LineEditor::Position{1, 3}));
        // The anchor at column 0 and the caret at column 3 mean that the whole of "C,1" is
        // selected with the caret at its end, so whatever is typed next replaces the line.
        QCOMPARE(window->editor()->anchor(), (LineEditor::Position{1, 0}));
        // isVisibleTo() asks whether the label would show if the window did, so the result does
        // not depend on the window being on screen.
        QVERIFY(window->lineProblemLabel()->isVisibleTo(window));
        QCOMPARE(window->lineProblemLabel()->text(), QStringLiteral("Line 2: no easting: the line has 2 fields"));
        // Mending the line takes the reason away.
        QTest::keyClicks(window->editor(), QStringLiteral("C,1,1"));
        QVERIFY(!window->lineProblemLabel()->isVisibleTo(window));
    }

    // Uses more lines than the view holds at once, so selecting the bad line is not enough: the
    // editor has to scroll to it as well.
    void aBadLineOnTheSecondPageComesIntoView()
    {
        QStringList lines;
        for (int i = 1; i <= 300; ++i)
            lines.append(QStringLiteral("P%1,%1,%1").arg(i));
        lines[249] = QStringLiteral("P250,x,1");
        CoordinateWindow* window = f->coordinateWindow(lines);
        // Brings the plot to the front, so that the command has to switch back to the text before
        // the selection can be seen.
        window->showPlot(true);
        window->sortAlphabeticallyAction()->trigger();
        QCOMPARE(shownMessages(), QStringList{"Error at line 250\nnorthing: \"x\" is not a number"});
        // The text is in front again, the line in view.
        QCOMPARE(window->tabs()->currentIndex(), 0);
        QCOMPARE(window->editor()->selectedText(), QStringLiteral("P250,x,1"));
        const qsizetype first = window->editor()->firstVisibleLine();
        // The first visible line has to lie from 185 to 249, counted from 0: no further down than
        // the bad line, and less than 65 lines above it. The number found is printed on failure,
        // since it depends on the height of the view.
        QVERIFY2(first <= 249 && first + 5 > 249 - 60, qPrintable(QString::number(first)));
        // The range above allows for views of different heights; this settles the matter for the
        // actual one by asking that the caret itself lies inside the visible area.
        QVERIFY(window->editor()->viewport()->rect().contains(window->editor()->caretRect().center()));
    }

    // The send's own check of coordinate lines names a line by its index
    // from 0 after the message; blank lines above it make that index, the
    // line's number and the point's place in the list all differ.
    void aSendCheckOfCoordinateLinesGoesToTheLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a number too large")
            << QStringList{"A,1,2", "", "", "B,1000000000000,2", "C,3,4"}
            << "Number too large for the calculator!\n3" << 4 << "Line 4: Number too large for the calculator!";
        // One character more than the 30 the message allows, so the row sits just beyond the
        // limit.
        const QString longId(31, QLatin1Char('L'));
        // The index is 4, the line is 5, and the point is again only the second. The message
        // breaks its text over two lines, while the label joins them with a space and leaves out
        // the index.
        QTest::newRow("a label too long")
            << QStringList{"", "A,1,2", "", "", longId + ",1,2"}
            << "Point Label greater than\n30 characters!\n4" << 5 << "Line 5: Point Label greater than 30 characters!";
    }
    void aSendCheckOfCoordinateLinesGoesToTheLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, problem);
        CoordinateWindow* window = f->coordinateWindow(lines);
        window->editor()->setCaret({0, 0});
        QString selectedBehindTheBox;
        f->dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
            selectedBehindTheBox = window->editor()->selectedText();
        };
        // Both rows read well as coordinate lines; it is the limits of the send that refuse them.
        // This test installs no send runner, since the refusal has to come before a send dialog is
        // needed.
        QVERIFY(!window->sendToCalculator(false));
        QCOMPARE(shownMessages(), QStringList{message});
        QCOMPARE(selectedBehindTheBox, lines[line - 1]);
        // The line number counts from 1 and the editor from 0, hence the subtraction. The caret
        // belongs at the end of the selected line, so its column equals the length of the line.
        QCOMPARE(window->editor()->caret(), (LineEditor::Position{line - 1, lines[line - 1].size()}));
        QCOMPARE(window->lineProblemLabel()->text(), problem);
        QCOMPARE(CoordinateWindowFixture::linesOf(window), lines);
    }

    void doubleClickOnARepeatedIdGoesToItsLine()
    {
        CoordinateWindow* window = f->coordinateWindow({"A,1,1", "B,2,2", "A,3,3", "C,4,4", "B,5,5", "A,6,6"});
        QStringList selected;
        QStringList rows;
        // Called with the list while the send is waiting on it. What it finds is gathered in the
        // two string lists and compared after the send has returned.
        f->onDuplicates = [&](DuplicatePointsDialog& list) {
            QTableWidget* table = list.lineTable();
            for (int row = 0; row < table->rowCount(); ++row)
                rows.append(table->item(row, 0)->text() + QLatin1Char(' ') + table->item(row, 1)->text());
            list.show();
            // The clicks below need a table that is laid out on screen. If the list never gets
            // there, a text is added that no expected entry matches, so the comparison at the end
            // fails and says why.
            if (!QTest::qWaitForWindowExposed(&list))
                selected.append(QStringLiteral("not shown"));
            // Rows count from 0: row 2 is "A 6" and row 4 is "B 5". One row from each group shows
            // that the row's own line is used and not the first line with that id.
            for (int row : {2, 4}) {
                const QRect cell = table->visualItemRect(table->item(row, 1));
                // visualItemRect() gives viewport coordinates, so the events go to the viewport;
                // sent to the table itself, they would be off by its headers.
                QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
                selected.append(window->editor()->selectedText());
            }
            list.hide();
        };
        // Stands in for the send dialog and reports success, so the result of the send depends
        // only on the checks made before it.
        setSendDialogRunner([](DocumentWindow&, bool) { return true; });
        const bool sent = window->sendToCalculator(false);
        // The runner is set through a free function and is not part of the fixture, so it would
        // outlive this test. It is removed before the first check because a failing QVERIFY
        // returns from the function at once.
        setSendDialogRunner(nullptr);
        QVERIFY(sent);
        QCOMPARE(rows, (QStringList{"A 1", "A 3", "A 6", "B 2", "B 5"}));
        QCOMPARE(selected, (QStringList{"A,6,6", "B,5,5"}));
        // The send leaves the text as it was: the caret stays on the last line chosen.
        QCOMPARE(window->editor()->caret(), (LineEditor::Position{4, 5}));
        // The label gives the reason for the line chosen last, so a repeated id is explained there
        // in the same way as a line that cannot be read.
        QCOMPARE(window->lineProblemLabel()->text(), QStringLiteral("Line 5: Duplicate point id B"));
        QVERIFY(shownMessages().isEmpty());
    }

    void anEmptyWindowShowsNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("alphabetic") << "sortAlphabeticallyAction";
        QTest::newRow("reverse") << "reverseOrderAction";
        QTest::newRow("closest") << "sortClosestToPointAction";
        QTest::newRow("inverse") << "inverseAction";
        QTest::newRow("translation") << "transformAction";
    }
    // No answer is registered for the closest sort, the inverse or the transformation, so a dialog
    // opened for an empty window would count as unexpected and fail the row in cleanup().
    void anEmptyWindowShowsNothing()
    {
        QFETCH(QString, command);
        CoordinateWindow* window = f->coordinateWindow({});
        window->findChild<QAction*>(command)->trigger();
        QVERIFY(shownMessages().isEmpty());
        QVERIFY(CoordinateWindowFixture::linesOf(window).isEmpty());
    }

    void aSortIsOneUndoStepAndMarksTheWindow()
    {
        // The empty line and the missing fields matter here: the sort drops the one and fills in
        // the others, and a single undo has to bring back the text exactly, not merely the old
        // order.
        const QStringList lines{"B,1,1,0,x", "", "A,2,2,,y"};
        CoordinateWindow* window = f->coordinateWindow(lines);
        QVERIFY(!window->isModified());
        window->sortAlphabeticallyAction()->trigger();
        QVERIFY(window->isModified());
        f->mainWindow().undoAction()->trigger();
        QCOMPARE(CoordinateWindowFixture::linesOf(window), lines);
        // The close prompt protects the sorted text.
        window->reverseOrderAction()->trigger();
        // The answer is queued before the window is asked to close. Cancel has to keep the window
        // open, which the count of 1 confirms.
        f->dialogs().answers = {DialogAnswer::Cancel};
        f->mainWindow().closeWindowAction()->trigger();
        QCOMPARE(f->windowCount(), 1);
        QCOMPARE(shownMessages().last(), QStringLiteral("Save changes to NONAME1.CRD?"));
    }

    // A sort hands a window's text over in one piece where each of its lines
    // is a line of the file, and keeps the text of a line it writes back
    // unchanged; where not (a character a file cannot hold, a line break
    // typed inside a line) it reads the lines as the file would have them.
    // Either way the sorted text is the file's.
    void sortsReadTheTextAsTheFileHasIt_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        const QString cr(QChar(0x240D)); // a carriage return inside a line
        // The editor holds the symbol U+240D where the file has a carriage return. The expected
        // text has the real character, since linesOf() gives the lines as the file has them, and
        // the return does not split the line in two.
        QTest::newRow("a carriage return inside a description")
            << QStringList{"B,1,2,,c" + cr + "d", "A,1.50,2,,x"} << QStringList{"A,1.5,2,,x", "B,1,2,,c\rd"};
        // The euro sign has no byte in the file's character set and becomes a question mark, in
        // the sorted text as in a saved file.
        QTest::newRow("a character no byte holds")
            << QStringList{"B,1,2,,x" + QString(QChar(0x20AC)) + "y", "A,1,2,,z"}
            << QStringList{"A,1,2,,z", "B,1,2,,x?y"};
        // U+2028 is a line separator, so the first editor line is two lines of the file. Two lines
        // go in and three come out, with C and B sorted as points of their own.
        QTest::newRow("a line break inside a line")
            << QStringList{"C,5,6" + QString(QChar(0x2028)) + "B,7,8", "A,1,2"}
            << QStringList{"A,1,2,,", "B,7,8,,", "C,5,6,,"};
    }
    void sortsReadTheTextAsTheFileHasIt()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        CoordinateWindow* window = f->coordinateWindow(lines);
        window->sortAlphabeticallyAction()->trigger();
        QCOMPARE(CoordinateWindowFixture::linesOf(window), expected);
        // The editor shows the file's carriage return as its symbol again.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(window->editor()->lineText(i), QString(expected[i]).replace(QChar('\r'), QChar(0x240D)));
        QVERIFY(shownMessages().isEmpty());
    }

    // 60,000 lines (2.4 MB, read in several blocks on several threads) in a
    // mixed order, the ids as P0, P7919, ...; one line changed. Where the
    // changed line holds a character no byte holds, the reading stops there
    // after the blocks before it were worked on, and the file's lines are
    // sorted instead.
    static int longId(int line) { return static_cast<int>((line * 7919LL) % 60000); }
    // With asWritten the numbers are in the form a sort gives them: 1000.500 becomes 1000.5,
    // 2000.250 becomes 2000.25 and 3.000 becomes 3. The same helper thus builds both the input and
    // the expected lines.
    static QString longLine(int id, const QString& description, bool asWritten = false)
    {
        return QStringLiteral("P%1").arg(id) + (asWritten ? QStringLiteral(",1000.5,2000.25,3,")
                                                          : QStringLiteral(",1000.500,2000.250,3.000,")) +
               description;
    }
    // 7919 and 60000 have no common factor, so the remainders run through 0 to 59999 with each
    // value once. No id is repeated, which keeps the list of duplicates out of these tests and
    // leaves one correct order for each sort.
    static QStringList longText()
    {
        QStringList lines;
        for (int line = 0; line < 60000; ++line)
            lines.append(longLine(longId(line), QStringLiteral("IRON PIN")));
        return lines;
    }
    void aLongTextSorts_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("description"); // of the line 50,001
        QTest::addColumn<QString>("written");     // as the file has it
        const QString euro(QChar(0x20AC));
        const QString cr(QChar(0x240D));
        // Three commands times three descriptions give nine rows. The command is streamed as a
        // plain C string, which Qt Test stores as a QString, so it fits the column's type.
        for (const char* command : {"sortAlphabeticallyAction", "reverseOrderAction", "sortNaturallyAction"}) {
            const QByteArray name(command);
            QTest::newRow(name + " bytes") << command << QStringLiteral("FENCE") << QStringLiteral("FENCE");
            QTest::newRow(name + " lone CR") << command << "A" + cr + "B" << QStringLiteral("A\rB");
            QTest::newRow(name + " no byte") << command << "A" + euro + "B" << QStringLiteral("A?B");
        }
    }
    void aLongTextSorts()
    {
        QFETCH(QString, command);
        QFETCH(QString, description);
        QFETCH(QString, written);
        QStringList lines = longText();
        // Index 50000 gives 50000 * 7919 modulo 60000 = 10000, so the changed line is P10000. Its
        // id is kept, as the expected list finds the line again by that id and not by its
        // position.
        const int changed = longId(50000);
        lines[50000] = longLine(changed, description);
        CoordinateWindow* window = f->coordinateWindow(lines);
        window->findChild<QAction*>(command)->trigger();

        std::vector<int> ids;
        for (int line = 0; line < 60000; ++line)
            ids.push_back(longId(line));
        // The expected order is worked out from the ids alone, apart from the window's own
        // sorting. Reverse turns the order of the lines around, natural goes by value, and
        // alphabetic compares the digits as text, which puts 10000 before 7919. All ids share the
        // letter P, so it can be left out of the comparison.
        if (command == QLatin1String("reverseOrderAction"))
            std::reverse(ids.begin(), ids.end());
        else if (command == QLatin1String("sortNaturallyAction"))
            std::sort(ids.begin(), ids.end());
        else
            std::sort(ids.begin(), ids.end(),
                      [](int a, int b) { return QString::number(a) < QString::number(b); });
        QStringList expected;
        for (int id : ids)
            expected.append(longLine(id, id == changed ? written : QStringLiteral("IRON PIN"), true));
        QCOMPARE(CoordinateWindowFixture::linesOf(window), expected);
        // The editor shows the carriage return as its symbol again.
        const qsizetype at = expected.indexOf(longLine(changed, written, true));
        // For the rows without a carriage return the replacement finds nothing, and the line is
        // compared as it stands.
        QCOMPARE(window->editor()->lineText(at), QString(expected[at]).replace(QChar('\r'), QChar(LoneCarriageReturn)));
        QVERIFY(shownMessages().isEmpty());
        QVERIFY(window->isModified());
        f->mainWindow().undoAction()->trigger();
        // Compared through the editor's own text, because linesOf() would give the file's form,
        // with "\r" or "?" in place of the character that was typed. The changed line and the last
        // line stand for the rest.
        QCOMPARE(window->editor()->lineText(50000), lines[50000]);
        QCOMPARE(window->editor()->lineText(59999), lines[59999]);
        // One undo has to take the window all the way back to its unmodified state, not only
        // restore the text.
        QVERIFY(!window->isModified());
    }

    // A bad line far into a long text is named once, by its line, and the
    // caret is put on it, whether a line with a character no byte holds
    // comes before it (the file's lines are read), after it or nowhere.
    void aBadLineFarIntoALongText_data()
    {
        QTest::addColumn<int>("other"); // the line given a character no byte holds; 0: none
        QTest::newRow("none") << 0;
        QTest::newRow("before") << 10;
        QTest::newRow("after") << 59000;
    }
    void aBadLineFarIntoALongText()
    {
        QFETCH(int, other);
        QStringList lines = longText();
        // The table and the message count lines from 1 and the list from 0, hence the subtraction
        // here and in the lines below.
        lines[50000 - 1] = QStringLiteral("P9999,x,1");
        if (other)
            lines[other - 1] += QChar(0x20AC);
        CoordinateWindow* window = f->coordinateWindow(lines);
        QString selectedBehindTheBox;
        f->dialogs().onMessage = [&](const ScriptedDialogs::Shown&) {
            selectedBehindTheBox = window->editor()->selectedText();
        };
        window->sortAlphabeticallyAction()->trigger();
        QCOMPARE(shownMessages(), QStringList{"Error at line 50000\nnorthing: \"x\" is not a number"});
        QCOMPARE(selectedBehindTheBox, QStringLiteral("P9999,x,1"));
        QCOMPARE(window->editor()->caret().line, 50000 - 1);
        QVERIFY(!window->isModified());
        // The first line is P0, which also comes first alphabetically, so its place alone would
        // prove little. Its number does: 1000.500 would have become 1000.5 had the sort written
        // anything.
        QCOMPARE(window->editor()->lineText(0), lines[0]);
    }

    // The ids are chosen to differ in case and include one twice, so the expected entries show
    // that the picker sorts without regard to case and lists a repeated id once for each of its
    // lines.
    void closestSortPicker()
    {
        CoordinateWindow* window = f->coordinateWindow({"b2,0,0", "A1,1,1", "a0,2,2", "B1,3,3", "A1,4,4"});
        QStringList entries;
        QStringList shownTexts;
        QList<bool> accepted;
        f->answerModal<ClosestSortDialog>([&](ClosestSortDialog& dialog) {
            for (int i = 0; i < dialog.pointBox()->count(); ++i)
                entries.append(dialog.pointBox()->itemText(i));
            shownTexts.append(dialog.pointBox()->currentText());
            shownTexts.append(dialog.pointBox()->lineEdit()->placeholderText());
            dialog.okButton()->click(); // nothing chosen yet
            accepted.append(dialog.result() == QDialog::Accepted);
            // What is typed is the id alone. The box's own lookup ignores
            // case; the point list's does not.
            QTest::keyClicks(dialog.pointBox()->lineEdit(), QStringLiteral("B2"));
            // The box keeps "B2" as typed and does not turn it into the entry "b2", so the sort
            // receives an id that no point has exactly.
            shownTexts.append(dialog.pointBox()->currentText());
            dialog.okButton()->click();
            // The first click left the dialog unaccepted because the box was empty; the second is
            // accepted, since the dialog matches "B2" with "b2". Whether the point exists is then
            // settled by the exact lookup in the list.
            accepted.append(dialog.result() == QDialog::Accepted);
            return dialog.result();
        });
        window->sortClosestToPointAction()->trigger();
        QCOMPARE(entries, (QStringList{"a0", "A1", "A1", "B1", "b2"}));
        QCOMPARE(shownTexts, (QStringList{"", "<Select Point>", "B2"}));
        QCOMPARE(accepted, (QList<bool>{false, true}));
        QCOMPARE(f->duplicatesShown, QStringList{"Duplicate points!\nA1: lines 2, 5"});
        QCOMPARE(shownMessages(), QStringList{"Invalid Point ID"});
        // "B2" names no point exactly: nothing changed.
        QVERIFY(!window->isModified());
        QCOMPARE(CoordinateWindowFixture::linesOf(window).first(), QStringLiteral("b2,0,0"));

        // Cancel changes nothing either, and the box is reset on each showing.
        f->answerModal<ClosestSortDialog>([&](ClosestSortDialog& dialog) {
            shownTexts.append(dialog.pointBox()->currentText());
            return int(QDialog::Rejected);
        });
        window->sortClosestToPointAction()->trigger();
        // Empty again, although "B2" was left in the box last time.
        QCOMPARE(shownTexts.last(), QString());
        QVERIFY(!window->isModified());
    }

    void inverse_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("results"); // azimuth, horizontal, vertical
        // From point 1 to 2 both differences are 100, which gives an azimuth of 45, a distance of
        // 141.4214 and 95 - 100 = -5.000 in height. Point 4 lies the other way, so the same
        // distance comes with 225. Point 3 has no elevation, and that blanks the vertical distance
        // alone.
        const QStringList points{"1,1000,1000,100", "2,1100,1100,95", "3,1100,1000", "4,900,900,1"};
        QTest::newRow("north-east with elevations") << points << "1"
                                                    << "2" << QStringList{"45.0000", "141.4214", "-5.000"};
        QTest::newRow("no elevation at the end") << points << "1" << "3" << QStringList{"0.0000", "100.0000", ""};
        QTest::newRow("south-west") << points << "1" << "4" << QStringList{"225.0000", "141.4214", "-99.000"};
        QTest::newRow("unknown start") << points << "9" << "2" << QStringList{"", "", ""};
        // The boxes hold "a", but the results need the exact id, so "A" leaves all three blank
        // even though B is found.
        QTest::newRow("entry matched only ignoring case") << QStringList{"a,0,0", "B,1,1"} << "A" << "B"
                                                          << QStringList{"", "", ""};
    }
    void inverse()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, results);
        CoordinateWindow* window = f->coordinateWindow(lines);
        QStringList shown;
        // The results are read inside the answer, right after the boxes are set: the form works
        // them out as the entries change and has no button to press first. Closing it as rejected
        // loses nothing, since the inverse does not write to the window.
        f->answerModal<InverseForm>([&](InverseForm& form) {
            form.startBox()->setEditText(start);
            form.endBox()->setEditText(end);
            shown = QStringList{form.azimuthLabel()->text(), form.horizontalDistanceLabel()->text(),
                                form.verticalDistanceLabel()->text()};
            return int(QDialog::Rejected);
        });
        window->inverseAction()->trigger();
        QCOMPARE(shown, results);
        QVERIFY(!window->isModified());
    }

    void inverseOfPointsTooFarApartNamesTheLine()
    {
        // Their distance is beyond a double: the form showed "inf".
        CoordinateWindow* window = f->coordinateWindow({"A,1,1", "", "B,1e308,0", "C,-1e308,0", "D,1e308,5"});
        QStringList shown;
        f->answerModal<InverseForm>([&](InverseForm& form) {
            form.startBox()->setEditText(QStringLiteral("B"));
            form.endBox()->setEditText(QStringLiteral("C"));
            shown = QStringList{form.azimuthLabel()->text(), form.horizontalDistanceLabel()->text(),
                                form.verticalDistanceLabel()->text(), form.problemLabel()->text()};
            // isHidden() reads the label's own state, so the answer is the same whether or not the
            // form is on screen.
            shown.append(form.problemLabel()->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
            // Points of reach again: the results are back, the problem gone.
            form.endBox()->setEditText(QStringLiteral("D"));
            shown.append(form.problemLabel()->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"));
            shown.append(form.horizontalDistanceLabel()->text().isEmpty() ? QStringLiteral("empty")
                                                                          : QStringLiteral("a distance"));
            return int(QDialog::Rejected);
        });
        window->inverseAction()->trigger();
        QCOMPARE(shown, (QStringList{"", "", "", "Error at line 4\nValue out of range!", "shown", "hidden",
                                     "a distance"}));
        // The problem belongs in the form beside the results; no message box may appear for it.
        QVERIFY(shownMessages().isEmpty());
    }

    void inverseFollowsTheBoxes()
    {
        CoordinateWindow* window = f->coordinateWindow({"1,1000,1000,100", "2,1100,1100,95"});
        QStringList seen;
        f->answerModal<InverseForm>([&](InverseForm& form) {
            seen.append(QString::number(form.startBox()->count()));
            seen.append(form.azimuthLabel()->text());
            // One box is set by text and the other by index, 1 being the second entry, to show
            // that the results follow both ways of choosing.
            form.startBox()->setEditText(QStringLiteral("1"));
            form.endBox()->setCurrentIndex(1);
            seen.append(form.azimuthLabel()->text());
            QTest::keyClicks(form.startBox()->lineEdit(), QStringLiteral("x")); // "1x"
            // "1x" names no point, so the old results have to go instead of staying beside an
            // entry they no longer belong to. The backspace restores "1", and the distance with
            // it.
            seen.append(form.horizontalDistanceLabel()->text());
            QTest::keyClick(form.startBox()->lineEdit(), Qt::Key_Backspace);
            seen.append(form.horizontalDistanceLabel()->text());
            return int(QDialog::Rejected);
        });
        window->inverseAction()->trigger();
        QCOMPARE(seen, (QStringList{"2", "", "45.0000", "", "141.4214"}));
        // The next showing recomputes from what the boxes still hold.
        f->answerModal<InverseForm>([&](InverseForm& form) {
            // Nothing is set this time. Unlike the closest sort's box, these two keep their
            // entries, and 95 - 100 gives -5.000 straight away.
            seen.append(form.verticalDistanceLabel()->text());
            return int(QDialog::Rejected);
        });
        window->inverseAction()->trigger();
        QCOMPARE(seen.last(), QStringLiteral("-5.000"));
    }

    // Each row is one press of OK: the entries, the messages expected in their order, and whether
    // the dialog closes. The points are P1 and P2, so ids in lower case test whether case matters
    // for each box.
    void translationChecks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("edits"); // north, east, elevation, scale
        QTest::addColumn<QString>("rotation"); // none, angle, azimuth
        QTest::addColumn<QStringList>("rotationEntries"); // angle or azimuth, from, to
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("closes");

        const QStringList blank{"", "", "", ""};
        QTest::newRow("base point in the wrong case") << "p1" << blank << "none" << QStringList{} << "C"
                                                      << QStringList{"Invalid Rotation Point ID"} << false;
        QTest::newRow("base point not picked") << "" << blank << "none" << QStringList{} << "C"
                                               << QStringList{"Invalid Rotation Point ID"} << false;
        QTest::newRow("the same from and to point") << "P1" << blank << "azimuth" << QStringList{"90", "P2", "P2"}
                                                    << "C" << QStringList{"Invalid to Point ID"} << false;
        // A scale of zero is reported, but the checks go on to the rotation points, so two
        // messages come from one press of OK.
        QTest::newRow("scale by zero, then a bad from point")
            << "P1" << QStringList{"", "", "", "0"} << "azimuth" << QStringList{"90", "nope", "P2"} << "C"
            << QStringList{"Scale by zero!?", "Invalid from Point ID"} << false;
        QTest::newRow("a comma where the separator is a point")
            << "P1" << QStringList{"12,5", "", "", ""} << "none" << QStringList{} << "C" << QStringList{"Invalid Field"}
            << false;
        QTest::newRow("a single space is not blank") << "P1" << QStringList{"", " ", "", ""} << "none" << QStringList{}
                                                     << "C" << QStringList{"Invalid Field"} << false;
        // In contrast to the zero scale, a field that is not a number ends the checks: the
        // elevation is refused and the zero scale after it is not mentioned.
        QTest::newRow("a bad field ends the checks")
            << "P1" << QStringList{"", "", "x", "0"} << "none" << QStringList{} << "C" << QStringList{"Invalid Field"}
            << false;
        QTest::newRow("a bad rotation angle") << "P1" << blank << "angle" << QStringList{"1.2.3", "", ""} << "C"
                                              << QStringList{"Invalid Field"} << false;
        QTest::newRow("no azimuth: the points are not looked at")
            << "P1" << blank << "azimuth" << QStringList{"", "nope", "nope"} << "C" << QStringList{} << true;
        // The dialog accepts these two ids without regard to case but not the base point's, as the
        // first row shows. What the transformation then does with them is tested in
        // translationMovesThePoints().
        QTest::newRow("from and to in another case pass the dialog")
            << "P1" << blank << "azimuth" << QStringList{"90", "p1", "p2"} << "C" << QStringList{} << true;
        QTest::newRow("a comma where the separator is a comma")
            << "P1" << QStringList{"12,5", "", "", ""} << "none" << QStringList{} << "de_DE" << QStringList{} << true;
        // In this locale the point separates thousands, so "1.000" could mean one thousand. It is
        // refused and not read either way.
        QTest::newRow("thousands separators are refused")
            << "P1" << QStringList{"1.000", "", "", ""} << "none" << QStringList{} << "de_DE"
            << QStringList{"Invalid Field"} << false;
        QTest::newRow("blanks around a number and an exponent")
            << "P1" << QStringList{" 1.5e2 ", "", "", ""} << "none" << QStringList{} << "C" << QStringList{} << true;
        QTest::newRow("everything blank") << "P1" << blank << "none" << QStringList{} << "C" << QStringList{} << true;
    }
    void translationChecks()
    {
        QFETCH(QString, base);
        QFETCH(QStringList, edits);
        QFETCH(QString, rotation);
        QFETCH(QStringList, rotationEntries);
        QFETCH(QString, locale);
        QFETCH(QStringList, messages);
        QFETCH(bool, closes);
        // Has to be set before the action is triggered, because the dialog reads its numbers by
        // the default locale. cleanup() sets it back even when a check below fails.
        QLocale::setDefault(QLocale(locale));
        CoordinateWindow* window = f->coordinateWindow({"P1,100,200,10", "P2,150,200,12"});
        bool accepted = false;
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            dialog.basePointBox()->setEditText(base);
            dialog.northingEdit()->setText(edits[0]);
            dialog.eastingEdit()->setText(edits[1]);
            dialog.elevationEdit()->setText(edits[2]);
            dialog.scaleEdit()->setText(edits[3]);
            // The buttons are clicked and not merely checked in code, so the dialog reacts as it
            // would to a user and enables the entries that belong to the choice.
            if (rotation == QLatin1String("angle")) {
                dialog.angleRotationButton()->click();
                dialog.rotationAngleEdit()->setText(rotationEntries[0]);
            } else if (rotation == QLatin1String("azimuth")) {
                dialog.azimuthRotationButton()->click();
                dialog.azimuthEdit()->setText(rotationEntries[0]);
                dialog.fromPointBox()->setEditText(rotationEntries[1]);
                dialog.toPointBox()->setEditText(rotationEntries[2]);
            } else {
                dialog.noRotationButton()->click();
            }
            dialog.okButton()->click();
            // When a check fails the click on OK leaves the dialog without an accepted result, and
            // this is how the row sees whether it would have closed.
            accepted = dialog.result() == QDialog::Accepted;
            return dialog.result();
        });
        window->transformAction()->trigger();
        QCOMPARE(shownMessages(), messages);
        QCOMPARE(accepted, closes);
    }

    void translationMovesThePoints_data()
    {
        QTest::addColumn<QStringList>("edits"); // north, east, elevation, scale
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QStringList>("rotationEntries");
        QTest::addColumn<QStringList>("expected");
        const QStringList points{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250"};
        QTest::newRow("blank: written back unchanged in value")
            << QStringList{"", "", "", ""} << "none" << QStringList{}
            << QStringList{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250,,"};
        // The base P1 goes from 100,200,10 to 1000,2000,20, so every point moves by 900, 1800 and
        // 10: P2 arrives at 1050,2000,22. P3 has no elevation, and the shift does not give it one.
        QTest::newRow("new base coordinates shift every point")
            << QStringList{"1000", "2000", "20", ""} << "none" << QStringList{}
            << QStringList{"P1,1000,2000,20,a", "P2,1050,2000,22,b", "P3,1000,2050,,"};
        // Offsets from P1 are doubled: P2 goes from 50 to 100 north of it, and P3 from 50 to 100
        // east. Elevations are not scaled, as P2 keeps 12.
        QTest::newRow("scale about the base") << QStringList{"", "", "", "2"} << "none" << QStringList{}
                                              << QStringList{"P1,100,200,10,a", "P2,200,200,12,b", "P3,100,300,,"};
        // P1 -> P2 runs due north; turned to due east, P2 lies east of P1 and P3 south of it.
        QTest::newRow("azimuth between two points")
            << QStringList{"", "", "", ""} << "azimuth" << QStringList{"90", "P1", "P2"}
            << QStringList{"P1,100,200,10,a", "P2,100,250,12,b", "P3,50,200,,"};
        // A positive angle turns clockwise: P2, 50 north of P1, ends 50 east of it, and P3, 50
        // east, ends 50 south. The result equals the azimuth row, where a line running at 0 is
        // turned to 90.
        QTest::newRow("rotation angle") << QStringList{"", "", "", ""} << "angle" << QStringList{"90"}
                                        << QStringList{"P1,100,200,10,a", "P2,100,250,12,b", "P3,50,200,,"};
        // "p1" passes the dialog but is no exact id, so nothing is written at all. P3 stays
        // without its trailing commas, unlike in the first row, where the unchanged points were
        // still written back.
        QTest::newRow("from and to not exactly in the list: nothing changes")
            << QStringList{"", "", "", ""} << "azimuth" << QStringList{"90", "p1", "P2"} << points;
    }
    void translationMovesThePoints()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, rotation);
        QFETCH(QStringList, rotationEntries);
        QFETCH(QStringList, expected);
        const QStringList points{"P1,100,200,10,a", "P2,150,200,12,b", "P3,100,250"};
        CoordinateWindow* window = f->coordinateWindow(points);
        // Nothing is clicked for the rows with no rotation: each row has a new dialog, which
        // starts with that choice.
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            dialog.basePointBox()->setEditText(QStringLiteral("P1"));
            dialog.northingEdit()->setText(edits[0]);
            dialog.eastingEdit()->setText(edits[1]);
            dialog.elevationEdit()->setText(edits[2]);
            dialog.scaleEdit()->setText(edits[3]);
            if (rotation == QLatin1String("angle")) {
                dialog.angleRotationButton()->click();
                dialog.rotationAngleEdit()->setText(rotationEntries[0]);
            } else if (rotation == QLatin1String("azimuth")) {
                dialog.azimuthRotationButton()->click();
                dialog.azimuthEdit()->setText(rotationEntries[0]);
                dialog.fromPointBox()->setEditText(rotationEntries[1]);
                dialog.toPointBox()->setEditText(rotationEntries[2]);
            }
            dialog.okButton()->click();
            return dialog.result();
        });
        window->transformAction()->trigger();
        QVERIFY(shownMessages().isEmpty());
        QCOMPARE(CoordinateWindowFixture::linesOf(window), expected);
        // The row whose expected lines equal the input must not touch the window, so it has to
        // stay unmodified. Every other row has to be undone in one step, back to the very text of
        // the input.
        if (expected != points) {
            QVERIFY(window->isModified());
            window->undoEdit();
            QCOMPARE(CoordinateWindowFixture::linesOf(window), points);
        } else {
            QVERIFY(!window->isModified());
        }
    }

    void translationBeyondTheRangeOfANumberChangesNothing()
    {
        // A scale of 1e308 wrote "inf" into the window, which its own check
        // then refused.
        const QStringList points{"P1,100,200,10,a", "", "P2,150,200,12,b", "P3,100,250"};
        CoordinateWindow* window = f->coordinateWindow(points);
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            dialog.basePointBox()->setEditText(QStringLiteral("P1"));
            dialog.northingEdit()->clear();
            dialog.eastingEdit()->clear();
            dialog.elevationEdit()->clear();
            dialog.scaleEdit()->setText(QStringLiteral("1e308"));
            dialog.noRotationButton()->click();
            dialog.okButton()->click();
            return dialog.result();
        });
        window->transformAction()->trigger();
        QCOMPARE(shownMessages(), QStringList{"Error at line 3\nValue out of range!"});
        // The window must be left as it was, empty line included: the range is checked before any
        // of the text is replaced.
        QCOMPARE(CoordinateWindowFixture::linesOf(window), points);
        QVERIFY(!window->isModified());
    }

    void translationDialogKeepsItsState()
    {
        CoordinateWindow* window = f->coordinateWindow({"P1,100,200,10", "P2,150,200,12"});
        // Used only to compare addresses: the second showing has to bring up the same dialog
        // object, which is what lets its entries last from one showing to the next.
        TransformDialog* seen = nullptr;
        QList<bool> enabled;
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            seen = &dialog;
            // Created with No Rotation and the rotation entries off.
            enabled = {dialog.noRotationButton()->isChecked(), dialog.fromPointBox()->isEnabled(),
                       dialog.azimuthEdit()->isEnabled(), dialog.rotationAngleEdit()->isEnabled()};
            dialog.angleRotationButton()->click();
            dialog.rotationAngleEdit()->setText(QStringLiteral("10"));
            dialog.basePointBox()->setEditText(QStringLiteral("P2"));
            // The dialog is left by rejecting it, so what the next showing finds was kept without
            // OK ever being pressed.
            return int(QDialog::Rejected);
        });
        window->transformAction()->trigger();
        QCOMPARE(enabled, (QList<bool>{true, false, false, false}));
        QStringList texts;
        bool same = false;
        f->answerModal<TransformDialog>([&](TransformDialog& dialog) {
            same = &dialog == seen;
            enabled = {dialog.angleRotationButton()->isChecked(), dialog.fromPointBox()->isEnabled(),
                       dialog.azimuthEdit()->isEnabled(), dialog.rotationAngleEdit()->isEnabled()};
            texts = QStringList{dialog.rotationAngleEdit()->text(), dialog.basePointBox()->currentText(),
                                dialog.fromPointBox()->currentText(), dialog.toPointBox()->currentText()};
            // Switching the choice has to swap the entries at once: both point boxes and the
            // azimuth come on and the rotation angle goes off.
            dialog.azimuthRotationButton()->click();
            enabled += {dialog.fromPointBox()->isEnabled(), dialog.toPointBox()->isEnabled(),
                        dialog.azimuthEdit()->isEnabled(), dialog.rotationAngleEdit()->isEnabled()};
            return int(QDialog::Rejected);
        });
        window->transformAction()->trigger();
        // Checked before the texts, because entries that survive in a different dialog would mean
        // something else.
        QVERIFY(same);
        // Only the three point boxes are reset.
        QCOMPARE(texts, (QStringList{"10", "", "", ""}));
        QCOMPARE(enabled, (QList<bool>{true, false, false, true, true, true, true, false}));
    }

    void sendChecksThePointsFirst_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("selected"); // the line selected afterwards
        // A repeated id does not stop a send; it is listed, the send goes on and no line is
        // selected. A line that cannot be read stops it and is left selected.
        QTest::newRow("duplicates only warn")
            << QStringList{"A,1,1", "A,2,2"} << QStringList{"Duplicate points!\nA: lines 1, 2"} << true << "";
        QTest::newRow("a bad line stops the send")
            << QStringList{"A,1,1", "B"} << QStringList{"Error at line 2\nno northing: the line has 1 field"} << false
            << "B";
    }
    void sendChecksThePointsFirst()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, messages);
        QFETCH(bool, sent);
        QFETCH(QString, selected);
        CoordinateWindow* window = f->coordinateWindow(lines);
        int runs = 0;
        // Counts its calls, since the return value of the send alone would not show that the
        // dialog was reached exactly once, or not at all after a bad line.
        setSendDialogRunner([&runs](DocumentWindow&, bool) {
            ++runs;
            return true;
        });
        const bool result = window->sendToCalculator(false);
        setSendDialogRunner(nullptr);
        // Repeated ids and errors are recorded in different lists. Joined, they let one column
        // hold either, and also show that the other kind did not appear.
        QCOMPARE(f->duplicatesShown + shownMessages(), messages);
        QCOMPARE(result, sent);
        QCOMPARE(runs, sent ? 1 : 0);
        // Holds after both outcomes: the points read for the check are not kept once the send
        // returns.
        QVERIFY(window->pointList.empty());
        QCOMPARE(window->editor()->selectedText(), selected);
    }

    // The document check of a send names field lines the same way.
    void aFieldWindowsSendCheckSelectsItsBadLine()
    {
        DocumentWindow* window = f->trigger(f->mainWindow().newFieldFileAction());
        // The line starting with QQ is the fourth, between lines of the kinds used around it, so a
        // check that stopped early or ran on past it would name another number.
        window->setText(QStringLiteral("Tessal 1.05\nOC,1,,2,,,5\nS,6,120.1530\nQQ,what\nS,7,10\n"));
        // The runner would report success, so a failed send can only come from the check before
        // it.
        setSendDialogRunner([](DocumentWindow&, bool) { return true; });
        const bool sent = window->sendToCalculator(false);
        setSendDialogRunner(nullptr);
        QVERIFY(!sent);
        // Has to come before the message is read by index: with none recorded, the access below
        // would be out of range. Only the start of the message is compared, as the line it names
        // is what matters here.
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY2(shownMessages()[0].startsWith(QStringLiteral("Error at line 4")), qPrintable(shownMessages()[0]));
        QCOMPARE(window->editor()->selectedText(), QStringLiteral("QQ,what"));
    }
};

// Widgets need a QApplication, which this macro creates before running the tests. As the class
// with Q_OBJECT is defined in this .cpp and not in a header, its generated moc code is included
// below, where the class is already known.
QTEST_MAIN(CoordinateToolsTest)
#include "CoordinateTools_test.moc"
