// Finding text in a document window: the search itself (forward, backward,
// round the end, the letters' case), the find bar with its keys, and Go to
// Line.
#include "CoordinateWindowFixture.h"

#include "FindBar.h"
#include "PlotView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

using Pos = LineEditor::Position;
// Lets a Position travel through QVariant, which is how the data table below hands its anchor and
// caret columns to QFETCH.
Q_DECLARE_METATYPE(LineEditor::Position)

namespace {

// Turns a list of literals into the vector that setLines takes.
std::vector<QString> V(const QStringList& lines) { return {lines.begin(), lines.end()}; }

// Writes the selection as "anchor-caret", lines and columns counted from 0. Since the anchor comes
// first, "0:0-0:2" is a selection made forwards, and the same text selected backwards would read
// "0:2-0:0". With nothing selected both halves are equal.
QString where(const LineEditor& editor)
{
    return QStringLiteral("%1:%2-%3:%4")
        .arg(editor.anchor().line)
        .arg(editor.anchor().column)
        .arg(editor.caret().line)
        .arg(editor.caret().column);
}

} // namespace

// A new fixture per test function, and per row of a data table, so neither text nor find bar
// settings carry over. The table drives the bare search on an editor of its own; the other tests
// go through the main window's actions and the bar's widgets.
class FindBarTest : public QObject {
    Q_OBJECT
    std::unique_ptr<CoordinateWindowFixture> f;

private Q_SLOTS:
    void init() { f = std::make_unique<CoordinateWindowFixture>(); }
    // The list of unexpected dialogs belongs to the fixture, so it is copied before the fixture
    // goes. The check comes last because QVERIFY2 returns on failure, and the windows must be
    // closed by then.
    void cleanup()
    {
        const QStringList unexpected = f->dialogs().unexpected;
        f.reset();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QStringLiteral("; "))));
    }

    void findInEditor_data()
    {
        QTest::addColumn<Pos>("anchor");
        QTest::addColumn<Pos>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<QString>("selected"); // anchor-caret after the search; empty: not found
        QTest::addColumn<bool>("wrapped");
        // The lines: "CP1,100,200", "cp2,110,210", "NOTE cp1 here", "".
        QTest::newRow("forward from the start") << Pos{0, 0} << Pos{0, 0} << "cp" << true << false << "0:0-0:2" << false;
        QTest::newRow("forward past a selected match")
            << Pos{0, 0} << Pos{0, 2} << "cp" << true << false << "1:0-1:2" << false;
        QTest::newRow("forward, case matched") << Pos{0, 0} << Pos{0, 0} << "cp1" << true << true << "2:5-2:8" << false;
        QTest::newRow("forward round the end") << Pos{2, 6} << Pos{2, 6} << "CP" << true << false << "0:0-0:2" << true;
        // The text starts at column 5, where the selection starts too. The search goes on behind
        // the selection, so it meets this match again by way of the top and reports a wrap.
        QTest::newRow("the only match again, round the end")
            << Pos{2, 5} << Pos{2, 8} << "cp1 here" << true << false << "2:5-2:13" << true;
        QTest::newRow("backward before a selected match")
            << Pos{1, 0} << Pos{1, 2} << "cp" << false << false << "0:0-0:2" << false;
        QTest::newRow("backward within the line") << Pos{2, 13} << Pos{2, 13} << "e" << false << false << "2:12-2:13"
                                                  << false;
        // The match at 0:0 ends at column 2, beyond the caret at column 1, so it does not count as
        // lying before the caret. The last match of the text is taken instead.
        QTest::newRow("backward round the start")
            << Pos{0, 1} << Pos{0, 1} << "cp" << false << false << "2:5-2:7" << true;
        QTest::newRow("backward, a match ending at the caret") << Pos{0, 3} << Pos{0, 3} << "P1" << false << false
                                                               << "0:1-0:3" << false;
        QTest::newRow("nowhere") << Pos{1, 1} << Pos{1, 1} << "xyz" << true << false << "" << false;
        QTest::newRow("not in this case") << Pos{0, 0} << Pos{0, 0} << "Note" << false << true << "" << false;
        // An empty search text counts as not found and leaves the selection alone.
        QTest::newRow("nothing to find") << Pos{0, 0} << Pos{0, 0} << "" << true << false << "" << false;
    }
    void findInEditor()
    {
        QFETCH(Pos, anchor);
        QFETCH(Pos, caret);
        QFETCH(QString, text);
        QFETCH(bool, forward);
        QFETCH(bool, matchCase);
        QFETCH(QString, selected);
        QFETCH(bool, wrapped);
        LineEditor editor;
        editor.setLines(V({"CP1,100,200", "cp2,110,210", "NOTE cp1 here", ""}));
        editor.setCaret(anchor);
        // The second argument keeps the anchor where the call before put it, so the two calls make
        // a selection from anchor to caret, in either direction.
        editor.setCaret(caret, true);
        const QString before = where(editor);
        // Starts as the opposite of what is expected, so the comparison at the end fails unless
        // the search sets it, also when nothing is found.
        bool wentRound = !wrapped;
        // The leading :: picks the free function; without it the name would mean this test slot.
        const bool found = ::findInEditor(editor, text, forward, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive,
                                          wentRound);
        QCOMPARE(found, !selected.isEmpty());
        QCOMPARE(where(editor), found ? selected : before);
        QCOMPARE(wentRound, wrapped);
    }

    void theFindBarWithItsKeys()
    {
        MainWindow& form = f->mainWindow();
        CoordinateWindow* window = f->coordinateWindow({"A1,1,1,0,PIN", "B2,2,2,0,NAIL", "C3,3,3,0,pin"});
        LineEditor* editor = window->editor();
        FindBar* bar = window->findBar();
        QVERIFY(bar->isHidden());
        // The plot in front: finding brings the text back.
        window->showPlot(true);

        // A selection within one line is what Find looks for.
        editor->setCaret(Pos{0, 9});
        editor->setCaret(Pos{0, 12}, true);
        form.findAction()->trigger();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->findEdit()->text(), QStringLiteral("PIN"));

        // The selected "PIN" is passed over and "pin" of the third line found, because case does
        // not count until the box is ticked.
        QTest::keyClick(bar->findEdit(), Qt::Key_Return);
        QCOMPARE(where(*editor), QStringLiteral("2:9-2:12"));
        QCOMPARE(window->tabs()->currentIndex(), 0);
        form.findNextAction()->trigger();
        QCOMPARE(where(*editor), QStringLiteral("0:9-0:12"));
        QCOMPARE(bar->resultLabel()->text(), QStringLiteral("Continued from the top"));
        QTest::keyClick(bar->findEdit(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(where(*editor), QStringLiteral("2:9-2:12"));

        bar->matchCaseBox()->setChecked(true);
        form.findPreviousAction()->trigger();
        QCOMPARE(where(*editor), QStringLiteral("0:9-0:12"));
        bar->previousButton()->click();
        QCOMPARE(where(*editor), QStringLiteral("0:9-0:12")); // the only "PIN"
        bar->matchCaseBox()->setChecked(false);

        // Typed text is looked for as it grows; what is not there says so and
        // leaves the selection.
        bar->findEdit()->clear();
        QTest::keyClicks(bar->findEdit(), QStringLiteral("NA"));
        QCOMPARE(where(*editor), QStringLiteral("1:9-1:11"));
        QTest::keyClicks(bar->findEdit(), QStringLiteral("X"));
        QCOMPARE(bar->resultLabel()->text(), QStringLiteral("Not found"));

        QTest::keyClick(bar->findEdit(), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        // Nothing was typed into the text.
        QVERIFY(!window->isModified());
    }

    void findNextWithNothingToFindOpensTheBar()
    {
        CoordinateWindow* window = f->coordinateWindow({"A1,1,1"});
        // No text has been searched for yet, so the command opens the bar for one, and the caret
        // stays at the start.
        f->mainWindow().findNextAction()->trigger();
        QVERIFY(window->findBar()->isVisible());
        QCOMPARE(window->editor()->caret(), Pos{});
    }

    void goToLine()
    {
        MainWindow& form = f->mainWindow();
        CoordinateWindow* window = f->coordinateWindow({"A,1,1", "B,2,2", "C,3,3", "D,4,4"});
        window->editor()->setCaret(Pos{1, 3});
        window->showPlot(true);
        f->dialogs().numberAnswers = {4, std::nullopt};
        form.goToLineAction()->trigger();
        // Asked from 1 to the last line (the empty one after the last line
        // break included), starting at the caret's line.
        QCOMPARE(f->dialogs().numberRequests.size(), 1);
        QCOMPARE(f->dialogs().numberRequests[0].preset, 2);
        QCOMPARE(f->dialogs().numberRequests[0].minimum, 1);
        QCOMPARE(f->dialogs().numberRequests[0].maximum, 5);
        QCOMPARE(window->editor()->caret(), (Pos{3, 0}));
        QVERIFY(!window->editor()->hasSelection());
        QCOMPARE(window->tabs()->currentIndex(), 0);
        QCOMPARE(window->caretPositionLabel()->text(), QStringLiteral("4:1"));
        // Cancelled: the caret stays.
        form.goToLineAction()->trigger();
        QCOMPARE(window->editor()->caret(), (Pos{3, 0}));
    }
};

QTEST_MAIN(FindBarTest)
#include "FindBar_test.moc"
