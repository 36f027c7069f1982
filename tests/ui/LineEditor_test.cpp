// The document windows' plain-text editor: the text as lines, editing by
// call and by key, undo and the modified flag, the clipboard, the mouse and
// the geometry behind it, keeping the caret in view in a long text, and
// printing.
#include "LineEditor.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

using Pos = LineEditor::Position;
// Needed to carry positions in the columns of the data tables, which hold their values as
// QVariant.
Q_DECLARE_METATYPE(LineEditor::Position)

QDebug operator<<(QDebug debug, const LineEditor::Position& p)
{
    // Puts the stream's settings back on return, so that nospace() does not run the caller's
    // further output together.
    QDebugStateSaver saver(debug);
    debug.nospace() << p.line << ':' << p.column;
    return debug;
}

namespace {

// V and L convert between the editor's vectors and the string lists of the tables, which are easy
// to write as literals and print well when a comparison fails.
std::vector<QString> V(const QStringList& lines) { return {lines.begin(), lines.end()}; }
QStringList L(const std::vector<QString>& lines) { return QStringList(lines.begin(), lines.end()); }

// Reads the first argument of each recorded emission as a bool. Comparing the whole list checks
// the order and the number of the signals as well as the last state, so one signal too many fails
// a test just as a missing one does.
QList<bool> values(const QSignalSpy& spy)
{
    QList<bool> values;
    for (const QList<QVariant>& arguments : spy)
        values.append(arguments.at(0).toBool());
    return values;
}

// Key strokes for a table row. (The list's own assignment would share its
// events, so rows are built in one expression.)
class Keys {
public:
    // Adds a press and a release for each of the given times. It returns the object itself, so
    // that a row can chain its strokes: press(Key_Right, shift, 2).type("X") selects two
    // characters and types over them.
    Keys& press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            list_.addKeyClick(key, modifiers);
        return *this;
    }
    Keys& character(char c, Qt::KeyboardModifiers modifiers) { list_.addKeyClick(c, modifiers); return *this; }
    Keys& type(const QString& text) { list_.addKeyClicks(text); return *this; }
    // A reference into the object, which in a table row is a temporary. It lives to the end of the
    // row's expression, and the row takes its own copy of the list before that.
    const QTestEventList& list() const { return list_; }

private:
    QTestEventList list_;
};

std::vector<QString> numbered(int count, const QString& prefix = QStringLiteral("line "))
{
    std::vector<QString> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(prefix + QString::number(i));
    return lines;
}

// The pages of a PDF written by Qt: one page object each ("/Pages" is the
// page tree, not a page).
int pdfPages(const QString& path)
{
    QFile file(path);
    // -1 cannot be mistaken for a page count, so a test that expects pages fails when the file is
    // missing.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 gives each byte a character, so the binary parts of the file cannot upset the
    // conversion.
    const QString text = QString::fromLatin1(file.readAll());
    // The \b is what keeps "/Pages" out: between the "e" and the "s" there is no word boundary.
    // The space between the two names is optional.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    int pages = 0;
    // Each step of the loop takes one match from the iterator; what the match holds does not
    // matter, only that there is one.
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++pages;
    return pages;
}

} // namespace

// Tests one editor, shown in a real window, from outside: the text goes in by setLines, calls, key
// events or mouse events change it, and the lines, caret, anchor, signals and history are compared
// afterwards. Most tests come in pairs, a table of rows and the slot of the same name that plays
// one row. init() and cleanup() run around each row, so no row sees the text or the history of
// another.
class LineEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<LineEditor> editor;

    // Mouse events go to the viewport, and positionRect(), positionAt() and caretRect() use its
    // coordinates, so a point taken from a rectangle can be clicked without conversion.
    QWidget* View() const { return editor->viewport(); }
    // One press and release of the left button at a point of the viewport. With Shift the
    // selection is extended from its anchor; without it the click drops the selection.
    void itemClicked(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(View(), Qt::LeftButton, modifiers, at);
    }
    void DoubleClick(QPoint at)
    {
        // As a mouse sends it: a click, then the second press arrives as a
        // double click, then its release.
        QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(View(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The whole caret must lie inside the viewport; one cut off at an edge does not count as in
    // view.
    bool CaretInView() const { return View()->rect().contains(editor->caretRect()); }
    // Replaces the editor's text and prints it to a file. Gives the number of pages, or -1 both
    // when printing fails and when the file cannot be read, so callers need to check nothing but
    // the count.
    int printToPdf(const std::vector<QString>& lines, const QString& path)
    {
        editor->setLines(lines);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (!editor->print(printer))
            return -1;
        return pdfPages(path);
    }

private Q_SLOTS:
    // The fixed size decides how many lines and columns are in view, which the scrolling tests
    // rely on. Waiting until the window is exposed matters because sizes and scroll ranges are not
    // settled before.
    void init()
    {
        editor = std::make_unique<LineEditor>();
        editor->resize(400, 300);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor.get()));
    }
    void cleanup() { editor.reset(); }

    // ---- the text

    void linesInAndOut_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("editorLines");
        QTest::addColumn<QStringList>("document");
        QTest::addColumn<QString>("plain");

        // The editor has at least one line, so the caret has a place even in an empty document.
        // The document's lines leave that empty line out again.
        QTest::newRow("no lines give one empty line") << QStringList{} << QStringList{""} << QStringList{} << "";
        QTest::newRow("one empty line is an empty document")
            << QStringList{""} << QStringList{""} << QStringList{} << "";
        QTest::newRow("last line without a line break")
            << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"a", "b"} << "a\nb";
        QTest::newRow("the empty line after the last break is dropped")
            << QStringList{"a", "b", ""} << QStringList{"a", "b", ""} << QStringList{"a", "b"} << "a\nb\n";
        // "a\nb\n\n" ends in two breaks and so has two empty lines after "b". Only the last stands
        // for the end of the text; the other is a line of the document.
        QTest::newRow("only one empty line is dropped")
            << QStringList{"a", "b", "", ""} << QStringList{"a", "b", "", ""} << QStringList{"a", "b", ""}
            << "a\nb\n\n";
        QTest::newRow("empty lines inside are kept")
            << QStringList{"", "a", "", "b", ""} << QStringList{"", "a", "", "b", ""} << QStringList{"", "a", "", "b"}
            << "\na\n\nb\n";
        // A tab, a degree sign, an umlaut and the spaces at both ends must come back untouched,
        // since nothing here may trim or convert.
        QTest::newRow("characters kept as they are")
            << QStringList{"N,1\t2,\u00b0 \u00e4", "  x  "} << QStringList{"N,1\t2,\u00b0 \u00e4", "  x  "}
            << QStringList{"N,1\t2,\u00b0 \u00e4", "  x  "} << "N,1\t2,\u00b0 \u00e4\n  x  ";
    }
    void linesInAndOut()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, editorLines);
        QFETCH(QStringList, document);
        QFETCH(QString, plain);

        editor->setLines(V(lines));
        QCOMPARE(L(editor->editorLines()), editorLines);
        // The count and the text of the last line are asked for separately, because they are calls
        // of their own beside editorLines() and must agree with it.
        QCOMPARE(editor->lineCount(), editorLines.size());
        QCOMPARE(editor->lineText(editor->lineCount() - 1), editorLines.last());
        QCOMPARE(L(editor->documentLines()), document);
        QCOMPARE(editor->plainText(), plain);
    }

    void setLinesStartsAfresh()
    {
        // A state with everything to forget: undo and redo steps, a
        // selection, a modified text.
        editor->replaceAll(V({"abc", "def"}));
        // After the replacement, two characters are typed and undone. That leaves one step to
        // undo, the replacement, and one to redo, the typing, so both directions have something to
        // lose.
        editor->setCaret({1, 3});
        QTest::keyClicks(editor.get(), "xy");
        editor->undo();
        editor->setCaret({0, 1});
        editor->setCaret({1, 2}, true);
        QVERIFY(editor->isUndoAvailable());
        QVERIFY(editor->isRedoAvailable());
        QVERIFY(editor->isModified());
        QVERIFY(editor->hasSelection());

        // Installed only now, so that it records what setLines() emits and not the changes that
        // led up to it.
        QSignalSpy modification(editor.get(), &LineEditor::modificationChanged);
        editor->setLines(V({"new", "text"}));
        QCOMPARE(L(editor->editorLines()), (QStringList{"new", "text"}));
        QCOMPARE(editor->caret(), (Pos{0, 0}));
        QCOMPARE(editor->anchor(), (Pos{0, 0}));
        QVERIFY(!editor->isUndoAvailable());
        QVERIFY(!editor->isRedoAvailable());
        QVERIFY(!editor->isModified());
        // The window's "modified" mark must learn that the text is clean now.
        QCOMPARE(values(modification), QList<bool>{false});

        // With the history gone both calls must do nothing; a step left over would bring back
        // "abc" or "xy".
        editor->undo();
        editor->redo();
        QCOMPARE(L(editor->editorLines()), (QStringList{"new", "text"}));
    }

    void setCaretClampsIntoText_data()
    {
        QTest::addColumn<Pos>("asked");
        QTest::addColumn<Pos>("expected");
        QTest::newRow("column past the line end") << Pos{1, 9} << Pos{1, 2};
        QTest::newRow("negative column") << Pos{1, -4} << Pos{1, 0};
        QTest::newRow("past the text end") << Pos{7, 99} << Pos{2, 4};
        QTest::newRow("before the text start") << Pos{-3, -3} << Pos{0, 0};
    }
    void setCaretClampsIntoText()
    {
        QFETCH(Pos, asked);
        QFETCH(Pos, expected);
        editor->setLines(V({"abc", "de", "fghi"}));
        editor->setCaret(asked);
        QCOMPARE(editor->caret(), expected);
        // Without its second argument setCaret() moves the anchor along, so no selection is left.
        QCOMPARE(editor->anchor(), expected);
    }

    // ---- editing by call

    void insertText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Pos>("anchor");
        QTest::addColumn<Pos>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<Pos>("caretAfter");

        const QStringList three{"one", "two", "three"};
        QTest::newRow("middle of a line") << QStringList{"abcd"} << Pos{0, 2} << Pos{0, 2} << "XY"
                                          << QStringList{"abXYcd"} << Pos{0, 4};
        QTest::newRow("end of the text") << QStringList{"ab", "c"} << Pos{1, 1} << Pos{1, 1} << "Z"
                                         << QStringList{"ab", "cZ"} << Pos{1, 2};
        QTest::newRow("replaces a selection in a line") << QStringList{"hello world"} << Pos{0, 0} << Pos{0, 5}
                                                         << "bye" << QStringList{"bye world"} << Pos{0, 3};
        // What remains is "o" before the selection and "ree" behind it, so with the new text the
        // three lines become "oXree" and the caret stands behind the X, at column 2.
        QTest::newRow("replaces a selection over lines")
            << three << Pos{0, 1} << Pos{2, 2} << "X" << QStringList{"oXree"} << Pos{0, 2};
        // The same two ends the other way round must give the same result: the replacement goes by
        // the order in the text, not by which end is the anchor.
        QTest::newRow("a selection made backwards")
            << three << Pos{2, 2} << Pos{0, 1} << "X" << QStringList{"oXree"} << Pos{0, 2};
        QTest::newRow("empty text deletes the selection")
            << QStringList{"abcd"} << Pos{0, 1} << Pos{0, 3} << "" << QStringList{"ad"} << Pos{0, 1};
        QTest::newRow("LF starts a line") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\ny"
                                          << QStringList{"ax", "yb"} << Pos{1, 1};
        // The pair counts as one break. Taken as two it would leave an empty line between "ax" and
        // "yb", and splitting at the LF alone would leave a CR at the end of "ax".
        QTest::newRow("CR LF starts one line, no CR kept")
            << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\r\ny" << QStringList{"ax", "yb"} << Pos{1, 1};
        QTest::newRow("line separator U+2028") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\u2028y"
                                               << QStringList{"ax", "yb"} << Pos{1, 1};
        QTest::newRow("paragraph separator U+2029") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\u2029y"
                                                    << QStringList{"ax", "yb"} << Pos{1, 1};
        // An LF and then a CR LF make two breaks, so "ab" becomes "a", an empty line and "b", with
        // the caret in front of the "b".
        QTest::newRow("breaks only") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "\n\r\n"
                                     << QStringList{"a", "", "b"} << Pos{2, 0};
        QTest::newRow("a final break") << QStringList{"ab"} << Pos{0, 2} << Pos{0, 2} << "x\n"
                                       << QStringList{"abx", ""} << Pos{1, 0};
        QTest::newRow("several lines over a selection")
            << three << Pos{1, 0} << Pos{1, 3} << "A\nB\r\nC" << QStringList{"one", "A", "B", "C", "three"}
            << Pos{3, 1};
    }
    void insertText()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, anchor);
        QFETCH(Pos, caret);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(Pos, caretAfter);

        editor->setLines(V(lines));
        editor->setCaret(anchor);
        editor->setCaret(caret, true);
        // Set up after the text and the selection, so that only signals of the insertion are
        // counted.
        QSignalSpy changed(editor.get(), &LineEditor::textChanged);
        editor->insertText(text);
        QCOMPARE(L(editor->editorLines()), expected);
        QCOMPARE(editor->caret(), caretAfter);
        QVERIFY(!editor->hasSelection());
        QVERIFY(changed.count() > 0);
        QVERIFY(editor->isModified());

        // A single Undo has to bring back the selected text that was replaced as well as take out
        // the new text, and it leads back to the unmodified state that setLines() set.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), lines);
        QVERIFY(!editor->isModified());
        editor->redo();
        QCOMPARE(L(editor->editorLines()), expected);
    }

    // ---- keys

    void keys_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Pos>("start");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<Pos>("caret");
        QTest::addColumn<Pos>("anchor");
        QTest::addColumn<QString>("selected");

        const QStringList ab{"ab"};
        const QStringList abcd{"abcd"};
        const QStringList twoLines{"ab", "cd"};
        const QStringList three{"one", "two", "three"};
        const QStringList shortMiddle{"abcdef", "ab", "abcdef"};
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

        // Editing.
        QTest::newRow("typing inserts at the caret")
            << ab << Pos{0, 1} << Keys().type("xyz").list() << QStringList{"axyzb"} << Pos{0, 4} << Pos{0, 4} << "";
        // Shift+Right twice selects "bc"; the X takes its place, which leaves "aXd".
        QTest::newRow("typing replaces the selection")
            << abcd << Pos{0, 1} << Keys().press(Qt::Key_Right, shift, 2).type("X").list() << QStringList{"aXd"}
            << Pos{0, 2} << Pos{0, 2} << "";
        // Keys of the number pad carry a modifier of their own, which must not be treated like
        // Ctrl and swallow the character.
        QTest::newRow("keypad digits and point type")
            << ab << Pos{0, 2} << Keys().character('5', Qt::KeypadModifier).character('.', Qt::KeypadModifier).list()
            << QStringList{"ab5."} << Pos{0, 4} << Pos{0, 4} << "";
        QTest::newRow("a Ctrl shortcut types nothing")
            << ab << Pos{0, 1} << Keys().character('b', ctrl).list() << ab << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Return splits the line")
            << abcd << Pos{0, 2} << Keys().press(Qt::Key_Return).list() << QStringList{"ab", "cd"} << Pos{1, 0}
            << Pos{1, 0} << "";
        QTest::newRow("keypad Enter splits the line")
            << abcd << Pos{0, 2} << Keys().press(Qt::Key_Enter, Qt::KeypadModifier).list() << QStringList{"ab", "cd"}
            << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Tab inserts a tab character")
            << ab << Pos{0, 1} << Keys().press(Qt::Key_Tab).list() << QStringList{"a\tb"} << Pos{0, 2} << Pos{0, 2}
            << "";
        QTest::newRow("Backspace deletes before the caret")
            << QStringList{"abc"} << Pos{0, 2} << Keys().press(Qt::Key_Backspace).list() << QStringList{"ac"}
            << Pos{0, 1} << Pos{0, 1} << "";
        // The caret stays at the seam: column 2, where "ab" ended before "cd" was joined to it.
        QTest::newRow("Backspace at a line start joins the line above")
            << twoLines << Pos{1, 0} << Keys().press(Qt::Key_Backspace).list() << QStringList{"abcd"} << Pos{0, 2}
            << Pos{0, 2} << "";
        QTest::newRow("Backspace at the text start does nothing")
            << twoLines << Pos{0, 0} << Keys().press(Qt::Key_Backspace).list() << twoLines << Pos{0, 0} << Pos{0, 0}
            << "";
        QTest::newRow("Delete deletes after the caret")
            << QStringList{"abc"} << Pos{0, 1} << Keys().press(Qt::Key_Delete).list() << QStringList{"ac"}
            << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Delete at a line end joins the next line")
            << twoLines << Pos{0, 2} << Keys().press(Qt::Key_Delete).list() << QStringList{"abcd"} << Pos{0, 2}
            << Pos{0, 2} << "";
        QTest::newRow("Delete at the text end does nothing")
            << QStringList{"ab", ""} << Pos{1, 0} << Keys().press(Qt::Key_Delete).list() << QStringList{"ab", ""}
            << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Backspace removes a selection over lines")
            << three << Pos{0, 1} << Keys().press(Qt::Key_End, ctrl | shift).press(Qt::Key_Backspace).list()
            << QStringList{"o"} << Pos{0, 1} << Pos{0, 1} << "";
        // The caret travels from 2:2 to the start while the anchor stays, which selects
        // "one\ntwo\nth" backwards. What is left is "ree", the rest of "three".
        QTest::newRow("Delete removes a selection made backwards")
            << three << Pos{2, 2} << Keys().press(Qt::Key_Home, ctrl | shift).press(Qt::Key_Delete).list()
            << QStringList{"ree"} << Pos{0, 0} << Pos{0, 0} << "";

        // Moving.
        QTest::newRow("Left at a line start goes to the line above")
            << twoLines << Pos{1, 0} << Keys().press(Qt::Key_Left).list() << twoLines << Pos{0, 2} << Pos{0, 2} << "";
        QTest::newRow("Right at a line end goes to the next line")
            << twoLines << Pos{0, 2} << Keys().press(Qt::Key_Right).list() << twoLines << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Left at the text start stays")
            << twoLines << Pos{0, 0} << Keys().press(Qt::Key_Left).list() << twoLines << Pos{0, 0} << Pos{0, 0} << "";
        QTest::newRow("End") << three << Pos{2, 1} << Keys().press(Qt::Key_End).list() << three << Pos{2, 5}
                             << Pos{2, 5} << "";
        QTest::newRow("Home") << three << Pos{2, 3} << Keys().press(Qt::Key_Home).list() << three << Pos{2, 0}
                              << Pos{2, 0} << "";
        QTest::newRow("Ctrl+End goes to the text end")
            << three << Pos{1, 1} << Keys().press(Qt::Key_End, ctrl).list() << three << Pos{2, 5} << Pos{2, 5} << "";
        QTest::newRow("Ctrl+Home goes to the text start")
            << three << Pos{2, 3} << Keys().press(Qt::Key_Home, ctrl).list() << three << Pos{0, 0} << Pos{0, 0}
            << "";
        QTest::newRow("Down keeps the column")
            << QStringList{"abcdef", "abcdef"} << Pos{0, 4} << Keys().press(Qt::Key_Down).list()
            << QStringList{"abcdef", "abcdef"} << Pos{1, 4} << Pos{1, 4} << "";
        // "ab" has no column 5, so the caret stands at its end, column 2.
        QTest::newRow("Down stops at the end of a shorter line")
            << shortMiddle << Pos{0, 5} << Keys().press(Qt::Key_Down).list() << shortMiddle << Pos{1, 2} << Pos{1, 2}
            << "";
        // The column wanted is remembered across the short line: 5, then 2 in "ab", then 5 again.
        // A caret that took its new column from where it stands would arrive at 2.
        QTest::newRow("Down comes back to the column on a longer line")
            << shortMiddle << Pos{0, 5} << Keys().press(Qt::Key_Down, Qt::NoModifier, 2).list() << shortMiddle
            << Pos{2, 5} << Pos{2, 5} << "";
        QTest::newRow("Up comes back to the column on a longer line")
            << shortMiddle << Pos{2, 5} << Keys().press(Qt::Key_Up, Qt::NoModifier, 2).list() << shortMiddle
            << Pos{0, 5} << Pos{0, 5} << "";

        // Selecting.
        QTest::newRow("Shift+Right selects") << abcd << Pos{0, 1} << Keys().press(Qt::Key_Right, shift, 2).list()
                                             << abcd << Pos{0, 3} << Pos{0, 1} << "bc";
        QTest::newRow("Shift+Left selects backwards") << abcd << Pos{0, 3} << Keys().press(Qt::Key_Left, shift).list()
                                                      << abcd << Pos{0, 2} << Pos{0, 3} << "c";
        // The first step takes the "b" and the second the line break, which counts as one
        // character and appears in the selected text as "\n".
        QTest::newRow("Shift+Right over a line break")
            << twoLines << Pos{0, 1} << Keys().press(Qt::Key_Right, shift, 2).list() << twoLines << Pos{1, 0}
            << Pos{0, 1} << "b\n";
        QTest::newRow("Shift+End selects to the line end")
            << QStringList{"abcd", "ef"} << Pos{0, 1} << Keys().press(Qt::Key_End, shift).list()
            << QStringList{"abcd", "ef"} << Pos{0, 4} << Pos{0, 1} << "bcd";
        // From column 2 to column 2 of the next line: "cdef", the break and "ab", six characters
        // and a break.
        QTest::newRow("Shift+Down selects a line's worth")
            << QStringList{"abcdef", "abcdef"} << Pos{0, 2} << Keys().press(Qt::Key_Down, shift).list()
            << QStringList{"abcdef", "abcdef"} << Pos{1, 2} << Pos{0, 2} << "cdef\nab";
        QTest::newRow("Shift+Ctrl+End selects to the text end")
            << three << Pos{0, 1} << Keys().press(Qt::Key_End, ctrl | shift).list() << three << Pos{2, 5} << Pos{0, 1}
            << "ne\ntwo\nthree";
        // Both typed characters go with one Undo, and the caret returns to where the typing began.
        QTest::newRow("Ctrl+Z undoes") << ab << Pos{0, 1} << Keys().type("xy").press(Qt::Key_Z, ctrl).list() << ab
                                       << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Ctrl+Shift+Z redoes")
            << ab << Pos{0, 1} << Keys().type("xy").press(Qt::Key_Z, ctrl).press(Qt::Key_Z, ctrl | shift).list()
            << QStringList{"axyb"} << Pos{0, 3} << Pos{0, 3} << "";
        // The anchor goes to the start and the caret to the end, so Shift with a moving key
        // afterwards would change the selection at its end.
        QTest::newRow("Ctrl+A selects all") << three << Pos{1, 1} << Keys().press(Qt::Key_A, ctrl).list() << three
                                            << Pos{2, 5} << Pos{0, 0} << "one\ntwo\nthree";
    }
    // The strokes are sent to the editor itself, one after the other. Text, caret, anchor and
    // selected text are all compared, as a key that moves the caret properly can still leave the
    // wrong end of the selection behind.
    void keys()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, start);
        QFETCH(QTestEventList, events);
        QFETCH(QStringList, expected);
        QFETCH(Pos, caret);
        QFETCH(Pos, anchor);
        QFETCH(QString, selected);

        editor->setLines(V(lines));
        editor->setCaret(start);
        events.simulate(editor.get());
        QCOMPARE(L(editor->editorLines()), expected);
        QCOMPARE(editor->caret(), caret);
        QCOMPARE(editor->anchor(), anchor);
        QCOMPARE(editor->selectedText(), selected);
    }

    void typingLatinCharacters()
    {
        // Keyboards give degree signs and umlauts directly, and composed
        // characters (dead keys) through the input method.
        editor->setLines(V({"N"}));
        editor->setCaret({0, 1});
        // The character is passed along as the event's text, because the key code alone does not
        // say what a keyboard layout types. Shift is held here as on a layout that needs it, and
        // must not keep the character out.
        QTest::sendKeyEvent(QTest::Click, editor.get(), Qt::Key_degree, QStringLiteral("\u00b0"), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Click, editor.get(), Qt::Key_Adiaeresis, QStringLiteral("\u00e4"), Qt::NoModifier);
        QInputMethodEvent composed;
        // A commit string with no composition before it, as a dead key and a letter give it. It
        // goes in at the caret like a typed character, so after four characters the caret is at
        // column 4.
        composed.setCommitString(QStringLiteral("\u00ea"));
        QApplication::sendEvent(editor.get(), &composed);
        QCOMPARE(editor->lineText(0), QStringLiteral("N\u00b0\u00e4\u00ea"));
        QCOMPARE(editor->caret(), (Pos{0, 4}));
    }

    void overwriteMode_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Pos>("start");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<Pos>("caret");

        // The X goes over the "b" and the Y over the "c"; the "d" behind the caret is untouched.
        QTest::newRow("Insert, then typing replaces what follows")
            << QStringList{"abcd"} << Pos{0, 1} << Keys().press(Qt::Key_Insert).type("XY").list()
            << QStringList{"aXYd"} << Pos{0, 3};
        // Only the "b" can be typed over. Y and Z find the end of the line and are added there,
        // and "cd" stays a line of its own.
        QTest::newRow("never the line break: the rest is added")
            << QStringList{"ab", "cd"} << Pos{0, 1} << Keys().press(Qt::Key_Insert).type("XYZ").list()
            << QStringList{"aXYZ", "cd"} << Pos{0, 4};
        // The X takes the place of "bc" and nothing more. Deleting the selection and then typing
        // over the next character would lose the "d" as well.
        QTest::newRow("a selection is replaced as a whole")
            << QStringList{"abcd"} << Pos{0, 1}
            << Keys().press(Qt::Key_Insert).press(Qt::Key_Right, Qt::ShiftModifier, 2).type("X").list()
            << QStringList{"aXd"} << Pos{0, 2};
        QTest::newRow("Insert again inserts") << QStringList{"ab"} << Pos{0, 1}
                                             << Keys().press(Qt::Key_Insert).press(Qt::Key_Insert).type("X").list()
                                             << QStringList{"aXb"} << Pos{0, 2};
    }
    void overwriteMode()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, start);
        QFETCH(QTestEventList, events);
        QFETCH(QStringList, expected);
        QFETCH(Pos, caret);
        // A row may start from a new editor that inserts: init() makes one for each, so the Insert
        // key of the row before has no effect here.
        editor->setLines(V(lines));
        editor->setCaret(start);
        events.simulate(editor.get());
        QCOMPARE(L(editor->editorLines()), expected);
        QCOMPARE(editor->caret(), caret);
        // What was typed over comes back with one Undo.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), lines);
    }

    void overwriteCaretIsABlock()
    {
        editor->setLines(V({"WWW"}));
        editor->setCaret({0, 1});
        QSignalSpy switched(editor.get(), &LineEditor::overwriteModeChanged);
        // While inserting, the caret is a line one pixel wide; the block below is told from it by
        // its width.
        QCOMPARE(editor->caretRect().width(), 1);
        QTest::keyClick(editor.get(), Qt::Key_Insert);
        QVERIFY(editor->overwriteMode());
        QCOMPARE(values(switched), QList<bool>{true});
        // The block covers the character the caret stands on. Its width is measured as the
        // distance between the places before and behind that character, so it holds for whatever
        // font is in use.
        QCOMPARE(editor->caretRect().width(), editor->positionRect({0, 2}).left() - editor->positionRect({0, 1}).left());
        // Shift+Insert pastes; it does not switch back.
        QGuiApplication::clipboard()->setText(QStringLiteral("p"));
        QTest::keyClick(editor.get(), Qt::Key_Insert, Qt::ShiftModifier);
        QVERIFY(editor->overwriteMode());
        // The pasted "p" is inserted and not written over a "W": all three are still there
        // although overwriting is on.
        QCOMPARE(editor->lineText(0), QStringLiteral("WpWW"));
    }

    // ---- an input method's composition

    void composedTextIsShownAtTheCaret()
    {
        editor->setLines(V({"ab"}));
        editor->setCaret({0, 2});
        editor->setFocus();
        const QRect caretBefore = editor->caretRect();
        // A picture of the view before composing, to be compared with the one taken while "ni" is
        // shown.
        const QImage empty = View()->grab().toImage();

        // The attribute puts the input method's cursor at 2, behind both letters; its length of 1
        // says that the cursor is to be seen.
        QInputMethodEvent composing(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1, QVariant()}});
        QApplication::sendEvent(editor.get(), &composing);
        QCOMPARE(editor->preeditText(), QStringLiteral("ni"));
        // Not part of the text yet.
        QCOMPARE(L(editor->editorLines()), QStringList{"ab"});
        QVERIFY(!editor->isModified());
        // The caret stands after it, and the input method is told so.
        const int width = editor->fontMetrics().horizontalAdvance(QStringLiteral("ni"));
        // One pixel of difference is allowed for, since the width of a text may be rounded
        // differently when it is laid out.
        QVERIFY2(qAbs(editor->caretRect().left() - (caretBefore.left() + width)) <= 1,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(editor->caretRect().left()).arg(caretBefore.left()).arg(width)));
        // Asked as a QWidget, which is the interface an input method uses; the call is virtual and
        // still reaches the editor. The answer is in the editor's coordinates, so the caret's
        // rectangle is moved by the place of the viewport first.
        QCOMPARE(static_cast<QWidget*>(editor.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                 editor->caretRect().translated(View()->pos()).left());
        // It is drawn where the caret was.
        const QImage shown = View()->grab().toImage();
        // Leaves out two pixels on the left, where the old caret stood, and ends before the new
        // one, so that a caret that is drawn or has gone does not pass for composed text.
        const QRect area(caretBefore.left() + 2, caretBefore.top(), width - 2, caretBefore.height());
        bool drawn = false;
        // One pixel that differs is enough, and both loops stop there. No particular shape is
        // asked for, as it depends on the font.
        for (int y = area.top(); y <= area.bottom() && !drawn; ++y)
            for (int x = area.left(); x <= area.right() && !drawn; ++x)
                drawn = shown.pixel(x, y) != empty.pixel(x, y);
        QVERIFY(drawn);

        // Committed, it becomes text; nothing is left composing.
        QInputMethodEvent commit;
        // The commit brings a character other than the composed letters. It must replace "ni" and
        // not follow it: one character is added to "ab", so the caret is at column 3.
        commit.setCommitString(QStringLiteral("\u4f60"));
        QApplication::sendEvent(editor.get(), &commit);
        QCOMPARE(L(editor->editorLines()), QStringList{"ab\u4f60"});
        QVERIFY(editor->preeditText().isEmpty());
        QCOMPARE(editor->caret(), (Pos{0, 3}));
    }

    void aCancelledCompositionLeavesNoTrace()
    {
        editor->setLines(V({"abc"}));
        editor->setCaret({0, 1});
        editor->setCaret({0, 2}, true);
        // No cursor attribute is given this time; the composition has to work without one.
        QInputMethodEvent composing(QStringLiteral("x"), {});
        QApplication::sendEvent(editor.get(), &composing);
        // Composing over a selection replaces it, as typing would.
        QCOMPARE(L(editor->editorLines()), QStringList{"ac"});
        // An empty composition without a commit string is how an input method gives up. The
        // composed "x" disappears, but the "b" that was selected stays deleted, and the caret is
        // where it was.
        QInputMethodEvent cancelled(QString(), {});
        QApplication::sendEvent(editor.get(), &cancelled);
        QVERIFY(editor->preeditText().isEmpty());
        QCOMPARE(L(editor->editorLines()), QStringList{"ac"});
        QCOMPARE(editor->caret(), (Pos{0, 1}));
    }

    void pageDownAndUpMoveByAPage()
    {
        editor->setLines(numbered(100));
        editor->setCaret({0, 2});
        // The distance between the tops of two lines, which includes any spacing between them,
        // where the height of one rectangle might not.
        const int lineHeight = editor->positionRect({1, 0}).top() - editor->positionRect({0, 0}).top();
        QVERIFY(lineHeight > 0);
        // The division drops a line that is cut off at the bottom, so this counts whole lines.
        const int inView = View()->height() / lineHeight;
        QVERIFY(inView >= 3);

        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        const qsizetype page = editor->caret().line;
        // A little room on both sides, as a page may keep a line or two in view for reading on, or
        // count the line that is cut off.
        QVERIFY2(page >= inView - 2 && page <= inView + 1,
                 qPrintable(QStringLiteral("moved %1 lines, %2 in view").arg(page).arg(inView)));
        QCOMPARE(editor->caret().column, 2);
        QVERIFY(editor->firstVisibleLine() > 0);
        QVERIFY(CaretInView());

        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->caret(), (Pos{2 * page, 2}));
        QTest::keyClick(editor.get(), Qt::Key_PageUp);
        QCOMPARE(editor->caret(), (Pos{page, 2}));
        QVERIFY(CaretInView());

        // With Shift the anchor stays where the caret was, so one page is selected.
        QTest::keyClick(editor.get(), Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(editor->caret(), (Pos{2 * page, 2}));
        QCOMPARE(editor->anchor(), (Pos{page, 2}));

        // The view turns the page with the caret: the caret keeps its row.
        const qsizetype inRow3 = editor->firstVisibleLine() + 3;
        editor->setCaret({inRow3, 2});
        const int row = editor->caretRect().top();
        QVERIFY(row > 0);
        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->caret(), (Pos{inRow3 + page, 2}));
        QCOMPARE(editor->caretRect().top(), row);

        // Pages beyond the end of the 100 lines stop at the last one, index 99.
        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->caret().line, 99);
        QVERIFY(CaretInView());
        // Scrolling back must go all the way to the first line and not stop as soon as the caret
        // can be seen.
        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(editor->firstVisibleLine(), 0);
    }

    void keyMovesKeepCaretInView_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<Pos>("caret");

        // 400 letters are far wider than the window of 400 pixels, so the view has to scroll
        // sideways.
        QTest::newRow("End of a long line") << 1 << 400 << Keys().press(Qt::Key_End).list() << Pos{0, 400};
        // Starts from an empty line, so the line becomes wider than the view while it is being
        // typed, and the view must follow the edits.
        QTest::newRow("typing past the right edge")
            << 1 << 0 << Keys().type(QString(120, QLatin1Char('m'))).list() << Pos{0, 120};
        QTest::newRow("Ctrl+End of a long text")
            << 500 << 8 << Keys().press(Qt::Key_End, Qt::ControlModifier).list() << Pos{499, 8};
        QTest::newRow("Down past the bottom")
            << 500 << 8 << Keys().press(Qt::Key_Down, Qt::NoModifier, 40).list() << Pos{40, 0};
        QTest::newRow("Ctrl+Home back from the end")
            << 500 << 8
            << Keys().press(Qt::Key_End, Qt::ControlModifier).press(Qt::Key_Home, Qt::ControlModifier).list()
            << Pos{0, 0};
        // Goes out to the right first, as otherwise the view would never have left the left edge.
        QTest::newRow("Home back from the right") << 1 << 400
                                                   << Keys().press(Qt::Key_End).press(Qt::Key_Home).list() << Pos{0, 0};
    }
    // setLines() leaves the caret at the start, from where the strokes set out. The editor has to
    // scroll by itself: ensureCaretVisible() is not called here.
    void keyMovesKeepCaretInView()
    {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        QFETCH(QTestEventList, events);
        QFETCH(Pos, caret);

        std::vector<QString> lines(static_cast<std::size_t>(lineCount), QString(lineLength, QLatin1Char('w')));
        editor->setLines(lines);
        events.simulate(editor.get());
        QCOMPARE(editor->caret(), caret);
        // The message gives the caret's place and the size of the view, which differ with the
        // fonts of a machine.
        QVERIFY2(CaretInView(), qPrintable(QStringLiteral("caret at %1,%2 in a view of %3x%4")
                                               .arg(editor->caretRect().x())
                                               .arg(editor->caretRect().y())
                                               .arg(View()->width())
                                               .arg(View()->height())));
    }

    // ---- signals

    void signalsOfMovesAndEdits_data()
    {
        QTest::addColumn<Pos>("start");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("edits");

        QTest::newRow("Right") << Pos{0, 0} << Keys().press(Qt::Key_Right).list() << true << false;
        QTest::newRow("Down") << Pos{0, 0} << Keys().press(Qt::Key_Down).list() << true << false;
        QTest::newRow("Shift+End") << Pos{0, 0} << Keys().press(Qt::Key_End, Qt::ShiftModifier).list() << true
                                   << false;
        QTest::newRow("Ctrl+End") << Pos{0, 0} << Keys().press(Qt::Key_End, Qt::ControlModifier).list() << true
                                  << false;
        QTest::newRow("Ctrl+A") << Pos{0, 0} << Keys().press(Qt::Key_A, Qt::ControlModifier).list() << true << false;
        // Selects first, so that there is something to copy. The move comes from Shift+End, and
        // the copy must not count as an edit.
        QTest::newRow("Ctrl+C") << Pos{0, 0}
                                << Keys().press(Qt::Key_End, Qt::ShiftModifier).press(Qt::Key_C, Qt::ControlModifier)
                                       .list()
                                << true << false;
        QTest::newRow("typing") << Pos{0, 1} << Keys().type("xyz").list() << true << true;
        QTest::newRow("Return") << Pos{0, 1} << Keys().press(Qt::Key_Return).list() << true << true;
        QTest::newRow("Backspace") << Pos{1, 0} << Keys().press(Qt::Key_Backspace).list() << true << true;
        // The caret stays where it is, but an edit still tells.
        QTest::newRow("Delete") << Pos{0, 0} << Keys().press(Qt::Key_Delete).list() << true << true;
        // With nothing in front of the caret the key must leave no trace: no text signal and no
        // modified flag, or a window would ask to save an unchanged text.
        QTest::newRow("Backspace at the text start") << Pos{0, 0} << Keys().press(Qt::Key_Backspace).list() << false
                                                     << false;
        QTest::newRow("Delete at the text end") << Pos{1, 2} << Keys().press(Qt::Key_Delete).list() << false << false;
    }
    void signalsOfMovesAndEdits()
    {
        QFETCH(Pos, start);
        QFETCH(QTestEventList, events);
        QFETCH(bool, moves);
        QFETCH(bool, edits);

        editor->setLines(V({"ab", "cd"}));
        editor->setCaret(start);
        // The spies come after setLines() and setCaret(), whose own signals would otherwise be
        // counted with those of the keys.
        QSignalSpy caretMoved(editor.get(), &LineEditor::caretMoved);
        QSignalSpy textChanged(editor.get(), &LineEditor::textChanged);
        QSignalSpy modification(editor.get(), &LineEditor::modificationChanged);
        events.simulate(editor.get());
        if (moves)
            QVERIFY(caretMoved.count() > 0);
        QCOMPARE(textChanged.count() > 0, edits);
        QCOMPARE(editor->isModified(), edits);
        // The flag is told when it changes and not with each edit: typing "xyz" gives a single
        // true, and a row without an edit gives nothing at all.
        QCOMPARE(values(modification), edits ? QList<bool>{true} : QList<bool>{});
    }

    // ---- undo, redo and the modified flag

    void undoSteps_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Pos>("start");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<QString>("after");
        // The text after each Undo, the last one the text as it was.
        QTest::addColumn<QStringList>("undone");
        // Where the caret was before the first edit.
        QTest::addColumn<Pos>("caretUndone");

        const QStringList ab{"ab"};
        const QStringList three{"one", "two", "three"};
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

        QTest::newRow("typed characters are one step")
            << ab << Pos{0, 2} << QString() << Keys().type("xyz").list() << "abxyz" << QStringList{"ab"} << Pos{0, 2};
        // Moving the caret ends the run of typing. The first Undo takes back the "q" alone and
        // leaves "abxy", the second takes "xy".
        QTest::newRow("typing elsewhere is a new step")
            << ab << Pos{0, 2} << QString() << Keys().type("xy").press(Qt::Key_Left).type("q").list() << "abxqy"
            << QStringList{"abxy", "ab"} << Pos{0, 2};
        // The paste follows the typing at the same place and must still not be merged with it.
        QTest::newRow("a paste is a step of its own")
            << ab << Pos{0, 2} << "P" << Keys().type("xy").press(Qt::Key_V, ctrl).list() << "abxyP"
            << QStringList{"abxy", "ab"} << Pos{0, 2};
        QTest::newRow("Return splitting a line") << ab << Pos{0, 1} << QString() << Keys().press(Qt::Key_Return).list()
                                                 << "a\nb" << QStringList{"ab"} << Pos{0, 1};
        QTest::newRow("Backspace joining lines")
            << QStringList{"ab", "cd"} << Pos{1, 0} << QString() << Keys().press(Qt::Key_Backspace).list() << "abcd"
            << QStringList{"ab\ncd"} << Pos{1, 0};
        QTest::newRow("Delete joining lines")
            << QStringList{"ab", "cd"} << Pos{0, 2} << QString() << Keys().press(Qt::Key_Delete).list() << "abcd"
            << QStringList{"ab\ncd"} << Pos{0, 2};
        // The caret comes back to 2:5, the end of the selection that was cut, and not to the start
        // of the row, because the selecting came before the edit.
        QTest::newRow("a cut over lines")
            << three << Pos{0, 1} << QString()
            << Keys().press(Qt::Key_End, ctrl | Qt::ShiftModifier).press(Qt::Key_X, ctrl).list() << "o"
            << QStringList{"one\ntwo\nthree"} << Pos{2, 5};
        // Selected from 2:2 back to the start, so the caret before the edit was at 0:0. One Undo
        // removes the X and restores all three lines.
        QTest::newRow("typing over a selection of lines")
            << three << Pos{2, 2} << QString()
            << Keys().press(Qt::Key_Home, ctrl | Qt::ShiftModifier).type("X").list() << "Xree"
            << QStringList{"one\ntwo\nthree"} << Pos{0, 0};
        // The "A" goes behind the "t" and the rest, "wo", behind the "C". However many lines it
        // brings, the paste is undone at once.
        QTest::newRow("a multi-line paste")
            << three << Pos{1, 1} << "A\r\nB\nC" << Keys().press(Qt::Key_V, ctrl).list() << "one\ntA\nB\nCwo\nthree"
            << QStringList{"one\ntwo\nthree"} << Pos{1, 1};
    }
    // Walks the whole history both ways: all steps back to the text as it was, then all forward to
    // the text after the keys, with the availability of Undo and Redo checked at both ends.
    void undoSteps()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, start);
        QFETCH(QString, clipboard);
        QFETCH(QTestEventList, events);
        QFETCH(QString, after);
        QFETCH(QStringList, undone);
        QFETCH(Pos, caretUndone);

        // A null string, as the rows without a paste have it, leaves the clipboard alone.
        if (!clipboard.isNull())
            QGuiApplication::clipboard()->setText(clipboard);
        editor->setLines(V(lines));
        editor->setCaret(start);
        events.simulate(editor.get());
        QCOMPARE(editor->plainText(), after);
        // Remembered to check that the last Redo puts the caret back where the keys had left it.
        const Pos caretAfter = editor->caret();

        for (const QString& text : undone) {
            QVERIFY(editor->isUndoAvailable());
            editor->undo();
            QCOMPARE(editor->plainText(), text);
        }
        QVERIFY(!editor->isUndoAvailable());
        QCOMPARE(L(editor->editorLines()), lines);
        QCOMPARE(editor->caret(), caretUndone);
        QVERIFY(!editor->isModified());
        // One Undo too many must change nothing.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), lines);

        // Redo passes the same texts in reverse. The last entry is the text we stand on, so it
        // starts with the one before: for "abxy", "ab" the first Redo gives "abxy". With a single
        // entry the loop does not run, and the Redo below leads straight to the final text. The
        // index has to be signed, as it goes down to -1.
        for (qsizetype i = undone.size() - 2; i >= 0; --i) {
            editor->redo();
            QCOMPARE(editor->plainText(), undone.at(i));
        }
        QVERIFY(editor->isRedoAvailable());
        editor->redo();
        QCOMPARE(editor->plainText(), after);
        QCOMPARE(editor->caret(), caretAfter);
        QVERIFY(!editor->isRedoAvailable());
        QVERIFY(editor->isModified());
    }

    void undoToTheSavedTextIsUnmodified()
    {
        editor->setLines(V({"ab"}));
        editor->setCaret({0, 2});
        QSignalSpy modification(editor.get(), &LineEditor::modificationChanged);

        QTest::keyClicks(editor.get(), "x");
        QVERIFY(editor->isModified());
        QTest::keyClicks(editor.get(), "y");
        // The second character finds the text modified already, so no further signal comes.
        QCOMPARE(values(modification), QList<bool>{true});
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("ab"));
        QVERIFY(!editor->isModified());
        // Undo leads back to the unmodified text, and the window has to hear of it to take its
        // mark away.
        QCOMPARE(values(modification), (QList<bool>{true, false}));
        editor->redo();
        QVERIFY(editor->isModified());
        QCOMPARE(values(modification), (QList<bool>{true, false, true}));
    }

    void typingAfterSavingIsANewStep()
    {
        // Undo right after a save goes back to the saved text, not past it.
        editor->setLines(V({""}));
        QTest::keyClicks(editor.get(), "ab");
        // Stands for a save. It also has to end the run of typing: were the "c" merged with "ab"
        // into one step, a single Undo would empty the text.
        editor->setModified(false);
        QTest::keyClicks(editor.get(), "c");
        QVERIFY(editor->isModified());
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("ab"));
        QVERIFY(!editor->isModified());
        editor->undo();
        QCOMPARE(editor->plainText(), QString());
        // Going back beyond the save makes the text differ from what was saved, so it counts as
        // modified again.
        QVERIFY(editor->isModified());
    }

    void savedInTheMiddleOfTheHistory()
    {
        editor->setLines(V({"ab"}));
        editor->setCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        // Moves the caret so that "x" and "y" become two steps; the save below then comes after
        // the second.
        QTest::keyClick(editor.get(), Qt::Key_Left);
        QTest::keyClicks(editor.get(), "y");
        QCOMPARE(editor->plainText(), QStringLiteral("abyx"));
        QSignalSpy modification(editor.get(), &LineEditor::modificationChanged);
        editor->setModified(false); // saved here
        QCOMPARE(values(modification), QList<bool>{false});

        // Both directions away from the saved state count as changes: one step back is modified,
        // and forward again is not.
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("abx"));
        QVERIFY(editor->isModified());
        editor->redo();
        QVERIFY(!editor->isModified());
        QCOMPARE(values(modification), (QList<bool>{false, true, false}));

        // Going back and editing afresh loses the saved text from the history:
        // no later step may count as clean, even one at the same depth.
        editor->undo();
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("ab"));
        QVERIFY(editor->isModified());
        editor->setCaret({0, 2});
        // Again two steps, so the text is as deep in the history as it was when saved, with "abwz"
        // in place of "abyx". Comparing depths alone would call it saved.
        QTest::keyClicks(editor.get(), "z");
        QTest::keyClick(editor.get(), Qt::Key_Left);
        QTest::keyClicks(editor.get(), "w");
        QCOMPARE(editor->plainText(), QStringLiteral("abwz"));
        QVERIFY(editor->isModified());
        // One step deep now, a place that was not saved either.
        editor->undo();
        QVERIFY(editor->isModified());
    }

    void setModifiedTrueSurvivesUndo()
    {
        // A converted document that was never saved stays modified whatever
        // is undone.
        editor->setLines(V({"ab"}));
        // Set without any edit, so the text is modified at the very bottom of its history. The
        // Undo below returns to that state and must not clear the flag.
        editor->setModified(true);
        QVERIFY(editor->isModified());
        editor->setCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("ab"));
        QVERIFY(editor->isModified());
    }

    void newEditDropsTheRedo()
    {
        editor->setLines(V({"ab"}));
        editor->setCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        editor->undo();
        QVERIFY(editor->isRedoAvailable());
        // An edit after an Undo starts a new branch: the "x" cannot be had again, and the Redo
        // below does nothing.
        QTest::keyClicks(editor.get(), "y");
        QVERIFY(!editor->isRedoAvailable());
        editor->redo();
        QCOMPARE(editor->plainText(), QStringLiteral("aby"));
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("ab"));
        QVERIFY(!editor->isUndoAvailable());
    }

    void replaceAllIsOneStep()
    {
        const QStringList original{"c 3", "a 1", "", "b 2", ""};
        // The original with an "x" typed into its second line. The sorted text has fewer lines, so
        // the replacement and its undo must also restore their number.
        const QStringList typed{"c 3", "ax 1", "", "b 2", ""};
        const QStringList sorted{"", "ax 1", "b 2", "c 3"};
        editor->setLines(V(original));
        editor->setCaret({1, 1});
        QTest::keyClicks(editor.get(), "x");
        QCOMPARE(L(editor->editorLines()), typed);

        QSignalSpy changed(editor.get(), &LineEditor::textChanged);
        editor->replaceAll(V(sorted));
        QCOMPARE(L(editor->editorLines()), sorted);
        // The old caret has no meaning in the new text, so it goes to the start.
        QCOMPARE(editor->caret(), (Pos{0, 0}));
        QVERIFY(changed.count() > 0);
        QVERIFY(editor->isModified());

        // The typing before is not merged into the replacement.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), typed);
        editor->undo();
        QCOMPARE(L(editor->editorLines()), original);
        QVERIFY(!editor->isModified());
        editor->redo();
        editor->redo();
        QCOMPARE(L(editor->editorLines()), sorted);
        QVERIFY(!editor->isRedoAvailable());

        // Back and forth again, the selection before coming back with the
        // text; an edit after the replacement undoes into the replaced
        // text, and one after its undo drops it for good.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), typed);
        // A selection in "b 2", made before the replacement, to see that its Undo restores anchor
        // and caret and not just the lines.
        editor->setCaret({3, 0});
        editor->setCaret({3, 2}, true);
        editor->replaceAll(V(sorted));
        editor->undo();
        QCOMPARE(L(editor->editorLines()), typed);
        QCOMPARE(editor->anchor(), (Pos{3, 0}));
        QCOMPARE(editor->caret(), (Pos{3, 2}));
        editor->redo();
        QCOMPARE(L(editor->editorLines()), sorted);
        // Behind "c 3", the last line of the sorted text, so the edit belongs to the new text and
        // lies above the replacement in the history.
        editor->setCaret({3, 3});
        QTest::keyClicks(editor.get(), "y");
        QCOMPARE(editor->lineText(3), QStringLiteral("c 3y"));
        // The first takes out the "y", the second the replacement it was typed into. The two Redos
        // below go the same way forward.
        editor->undo();
        editor->undo();
        QCOMPARE(L(editor->editorLines()), typed);
        editor->redo();
        editor->redo();
        QCOMPARE(editor->lineText(3), QStringLiteral("c 3y"));
        editor->undo();
        editor->undo();
        // Both steps, the replacement and the "y" in it, wait for Redo here. Typing drops them
        // together, and the Undo after it must lead to the typed text and not to the sorted one.
        QTest::keyClicks(editor.get(), "z");
        QVERIFY(!editor->isRedoAvailable());
        editor->undo();
        QCOMPARE(L(editor->editorLines()), typed);
    }

    // ---- the clipboard

    void copyCutPaste()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        const QStringList three{"one", "two", "three"};
        editor->setLines(V(three));
        // Made from the end towards the start. The text comes out in reading order all the same.
        editor->setCaret({2, 2});
        editor->setCaret({0, 1}, true);
        QCOMPARE(editor->selectedText(), QStringLiteral("ne\ntwo\nth"));

        editor->copy();
        QCOMPARE(clipboard->text(), QStringLiteral("ne\ntwo\nth"));
        QCOMPARE(L(editor->editorLines()), three);
        // Copying is no edit, so the text stays unmodified.
        QVERIFY(!editor->isModified());

        editor->cut();
        // "o" and "ree" are left and join into one line, with the caret at the seam.
        QCOMPARE(L(editor->editorLines()), QStringList{"oree"});
        QCOMPARE(editor->caret(), (Pos{0, 1}));
        QVERIFY(!editor->hasSelection());
        QCOMPARE(clipboard->text(), QStringLiteral("ne\ntwo\nth"));

        editor->setCaret({0, 4});
        // Pasted at the end of "oree", so the first piece continues that line and the others
        // become lines of their own. The caret stands behind the last piece, "th".
        editor->paste();
        QCOMPARE(L(editor->editorLines()), (QStringList{"oreene", "two", "th"}));
        QCOMPARE(editor->caret(), (Pos{2, 2}));

        // Text copied from other programs carries CR LF.
        clipboard->setText(QStringLiteral("1\r\n2\r\n"));
        editor->setCaret({0, 0});
        editor->paste();
        // The text ends in a break, so what was behind the caret starts a new line, and the caret
        // is in front of it at 2:0.
        QCOMPARE(L(editor->editorLines()), (QStringList{"1", "2", "oreene", "two", "th"}));
        QCOMPARE(editor->caret(), (Pos{2, 0}));

        // One Undo for each of the two pastes; the third takes back the cut. The copy left nothing
        // in the history.
        editor->undo();
        editor->undo();
        QCOMPARE(L(editor->editorLines()), QStringList{"oree"});
        editor->undo();
        QCOMPARE(L(editor->editorLines()), three);
    }

    // ---- geometry and the mouse

    void positionRoundTrip_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Pos>("position");

        const QStringList text{"hello world", "ab", "tab\there", "", "a much longer line with several words"};
        QTest::newRow("text start") << text << Pos{0, 0};
        QTest::newRow("inside a word") << text << Pos{0, 3};
        QTest::newRow("line end") << text << Pos{1, 2};
        QTest::newRow("before a tab") << text << Pos{2, 3};
        QTest::newRow("after a tab") << text << Pos{2, 4};
        QTest::newRow("empty line") << text << Pos{3, 0};
        QTest::newRow("last line") << text << Pos{4, 20};
        QTest::newRow("scrolled down") << L(numbered(300)) << Pos{250, 3};
        // The line is far wider than the view, for the same check sideways.
        QTest::newRow("scrolled right") << QStringList{QString(30, QLatin1Char('x')), QString(300, QLatin1Char('m'))}
                                        << Pos{1, 290};
    }
    void positionRoundTrip()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, position);

        editor->setLines(V(lines));
        editor->setCaret(position);
        // A place has to be in view before it can be clicked; the geometry below is that of the
        // scrolled view.
        editor->ensureCaretVisible();
        QVERIFY(CaretInView());
        // There and back: the middle of a position's rectangle must lead to the same position,
        // also next to a tab, whose width differs from that of a letter.
        QCOMPARE(editor->positionAt(editor->positionRect(position).center()), position);

        // A click there puts the caret there, coming from a neighbour in view.
        const qsizetype length = editor->lineText(position.line).size();
        // The place before, or for column 0 the place behind. In an empty line there is none, as
        // min(1, 0) is 0, so the click moves nothing and no signal is asked for.
        const Pos neighbour{position.line, position.column > 0 ? position.column - 1 : qMin<qsizetype>(1, length)};
        editor->setCaret(neighbour);
        QSignalSpy caretMoved(editor.get(), &LineEditor::caretMoved);
        QSignalSpy textChanged(editor.get(), &LineEditor::textChanged);
        itemClicked(editor->positionRect(position).center());
        QCOMPARE(editor->caret(), position);
        QVERIFY(!editor->hasSelection());
        if (neighbour != position)
            QVERIFY(caretMoved.count() > 0);
        // A click is no edit, even when it moves the caret.
        QCOMPARE(textChanged.count(), 0);
    }

    void clicksOutsideTheText()
    {
        editor->setLines(V({"hello world", "ab", "xyz"}));
        const int y1 = editor->positionRect({1, 0}).center().y();
        // Beyond the end of "ab" the end of the line is meant, column 2, and left of the view the
        // start.
        QCOMPARE(editor->positionAt(QPoint(View()->width() - 3, y1)), (Pos{1, 2}));
        QCOMPARE(editor->positionAt(QPoint(-20, y1)), (Pos{1, 0}));
        // Below the last line the last line is meant. Only the line is checked, as the column
        // depends on the widths of the letters.
        const Pos belowAll =
            editor->positionAt(QPoint(editor->positionRect({2, 1}).center().x(), View()->height() - 3));
        QCOMPARE(belowAll.line, 2);

        itemClicked(QPoint(View()->width() - 3, y1));
        QCOMPARE(editor->caret(), (Pos{1, 2}));
    }

    void shiftClickExtendsTheSelection()
    {
        editor->setLines(V({"hello world", "ab", "tab\there"}));
        itemClicked(editor->positionRect({2, 4}).center());
        QCOMPARE(editor->caret(), (Pos{2, 4}));
        // The anchor stays at the first click, so the selection runs backwards from 2:4 to 0:3 and
        // takes in the tab.
        itemClicked(editor->positionRect({0, 3}).center(), Qt::ShiftModifier);
        QCOMPARE(editor->caret(), (Pos{0, 3}));
        QCOMPARE(editor->anchor(), (Pos{2, 4}));
        QCOMPARE(editor->selectedText(), QStringLiteral("lo world\nab\ntab\t"));

        // A plain click drops the selection.
        itemClicked(editor->positionRect({1, 1}).center());
        QCOMPARE(editor->caret(), (Pos{1, 1}));
        QVERIFY(!editor->hasSelection());
    }

    void dragSelects()
    {
        editor->setLines(V({"hello world", "ab", "tab\there"}));
        const QPoint from = editor->positionRect({0, 6}).center();
        const QPoint to = editor->positionRect({2, 2}).center();
        QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, from);
        // A stop on the way, as a real drag has it: the selection must follow the last point and
        // not keep the one between.
        QTest::mouseMove(View(), editor->positionRect({1, 1}).center());
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(editor->anchor(), (Pos{0, 6}));
        QCOMPARE(editor->caret(), (Pos{2, 2}));
        QCOMPARE(editor->selectedText(), QStringLiteral("world\nab\nta"));

        // Moving the mouse afterwards, with no button held, selects nothing more.
        QTest::mouseMove(View(), editor->positionRect({1, 0}).center());
        QCOMPARE(editor->caret(), (Pos{2, 2}));
    }

    // Plays the drop of the editor's drag at `to`, with `modifiers` held,
    // as the desktop delivers it; the drag's action is the drop's.
    Qt::DropAction playDrop(const QMimeData* data, QPoint to, Qt::DropActions actions,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The three events come in the order in which Qt delivers them: entering, moving,
        // dropping. All carry the same point, data and modifiers, so the editor can decide at any
        // of them whether it takes the text and whether it copies or moves.
        QDragEnterEvent enter(to, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View(), &enter);
        QDragMoveEvent move(to, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View(), &move);
        QDropEvent drop(to, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View(), &drop);
        // A drop that was not accepted counts as none. Otherwise the action is the one the editor
        // set on the event, and the source of the drag acts on it: after a move it has to remove
        // its text.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    // Puts playDrop() in the place of the desktop's drag, which would wait for a real mouse. The
    // point and the modifiers are captured by value, because the runner is called later, when this
    // function has returned.
    void dropDragAt(QPoint to, Qt::KeyboardModifiers modifiers)
    {
        LineEditor::setDragRunner([this, to, modifiers](QDrag& drag) {
            return playDrop(drag.mimeData(), to, Qt::MoveAction | Qt::CopyAction, modifiers);
        });
    }
    // Drags from one point to another. The runner has to be in place before the mouse moves,
    // because the move starts the drag and the drop is played within it. The release comes after,
    // with the drag over.
    void dragFromTo(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        dropDragAt(to, modifiers);
        QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, from);
        // One pixel more than the distance Qt asks for before a press becomes a drag; with less it
        // would still count as a click.
        QTest::mouseMove(View(), from + QPoint(QApplication::startDragDistance() + 1, 0));
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, to);
        // The runner is set for the class and not for one editor, and it holds this test object,
        // so it must not outlive the drag.
        LineEditor::setDragRunner(nullptr);
    }
    // Between two characters, in the middle of the line's height.
    QPoint placeOf(Pos p) const { return editor->positionRect(p).topLeft() + QPoint(0, editor->positionRect(p).height() / 2); }

    void draggingTheSelection_data()
    {
        QTest::addColumn<Pos>("to");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("selected");

        // "world" of "hello world" / "ab".
        QTest::newRow("moved down") << Pos{1, 1} << false << QStringList{"hello ", "aworldb"} << "world";
        // The target lies before the source in the same line, so inserting there shifts the text
        // that has to be removed by five characters.
        QTest::newRow("moved up and before") << Pos{0, 0} << false << QStringList{"worldhello ", "ab"} << "world";
        QTest::newRow("Ctrl copies") << Pos{1, 2} << true << QStringList{"hello world", "abworld"} << "world";
        // Column 8 lies inside "world". Moving the word there would have to put it into itself, so
        // text and selection stay as they are.
        QTest::newRow("dropped onto itself: nothing moves")
            << Pos{0, 8} << false << QStringList{"hello world", "ab"} << "world";
    }
    void draggingTheSelection()
    {
        QFETCH(Pos, to);
        QFETCH(bool, copy);
        QFETCH(QStringList, expected);
        QFETCH(QString, selected);
        editor->setLines(V({"hello world", "ab"}));
        editor->setCaret({0, 6});
        editor->setCaret({0, 11}, true);
        const QPoint from = editor->positionRect({0, 8}).center();
        // The press is at column 8, inside the selection, as a press outside would start a new
        // one. For the row that drops onto itself the target is the very point of the press.
        dragFromTo(from, to == Pos{0, 8} ? from : placeOf(to), copy ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(L(editor->editorLines()), expected);
        QCOMPARE(editor->selectedText(), selected);
        // One step for Undo.
        editor->undo();
        QCOMPARE(L(editor->editorLines()), (QStringList{"hello world", "ab"}));
    }

    void aClickOnTheSelectionIsNoDrag()
    {
        editor->setLines(V({"hello world"}));
        editor->setCaret({0, 6});
        editor->setCaret({0, 11}, true);
        // Set by the runner, so the test sees whether a drag was started. The runner moves nothing
        // and reports that the drop was ignored.
        bool dragged = false;
        LineEditor::setDragRunner([&](QDrag&) {
            dragged = true;
            return Qt::IgnoreAction;
        });
        itemClicked(editor->positionRect({0, 8}).center());
        // Taken away before the checks, which return on failure: the runner refers to a variable
        // of this function.
        LineEditor::setDragRunner(nullptr);
        QVERIFY(!dragged);
        QVERIFY(!editor->hasSelection());
        // The press inside the selection may have become a drag, so it takes the release to show
        // that it was a click. Then the caret goes to the place clicked.
        QCOMPARE(editor->caret(), (Pos{0, 8}));
    }

    void textDroppedFromElsewhereIsInserted()
    {
        editor->setLines(V({"ab"}));
        QMimeData data;
        data.setText(QStringLiteral("x\r\ny"));
        // No drag of this editor is under way, so the data comes as from another program, with a
        // copy as the only action offered.
        QCOMPARE(playDrop(&data, placeOf({0, 1}), Qt::CopyAction), Qt::CopyAction);
        QCOMPARE(L(editor->editorLines()), (QStringList{"ax", "yb"}));
        // The text dropped is selected afterwards, and its CR LF has become a single line break.
        QCOMPARE(editor->selectedText(), QStringLiteral("x\ny"));

        // Dragged out and moved into another program: gone from here.
        editor->setCaret({0, 0});
        editor->setCaret({0, 2}, true);
        // Reports a move without dropping anything here, as when another program has taken the
        // text. Removing "ax" is then the editor's part; its line stays, empty.
        LineEditor::setDragRunner([](QDrag&) { return Qt::MoveAction; });
        QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, placeOf({0, 1}));
        QTest::mouseMove(View(), placeOf({0, 1}) + QPoint(QApplication::startDragDistance() + 1, 0));
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, placeOf({1, 1}));
        LineEditor::setDragRunner(nullptr);
        QCOMPARE(L(editor->editorLines()), (QStringList{"", "yb"}));
    }

    void doubleClickSelectsAWord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<int>("wordStart");
        QTest::addColumn<QString>("word");

        // Character 8 is the "r" of "world", which starts at column 6. The comma behind the word
        // is not taken along.
        QTest::newRow("second word") << "hello world, again" << 8 << 6 << "world";
        QTest::newRow("first word") << "hello world, again" << 1 << 0 << "hello";
        QTest::newRow("last word") << "hello world, again" << 16 << 13 << "again";
        // Character 4 is the first digit of "PT1001". Letters and digits make one word and the
        // commas end it, so a point's number can be picked out of a line of coordinates.
        QTest::newRow("letters and digits between commas") << "N,PT1001,5000" << 4 << 2 << "PT1001";
    }
    void doubleClickSelectsAWord()
    {
        QFETCH(QString, line);
        QFETCH(int, character);
        QFETCH(int, wordStart);
        QFETCH(QString, word);

        editor->setLines(V({"first line", line}));
        // The middle of the character, not the place between two.
        const QRect before = editor->positionRect({1, character});
        const QRect after = editor->positionRect({1, character + 1});
        // Halfway between the left edges of this character and the next, for a click on the letter
        // itself and not near a boundary, where either side could be meant.
        const QPoint at((before.left() + after.left()) / 2, before.center().y());
        DoubleClick(at);
        QCOMPARE(editor->selectedText(), word);
        const Pos start{1, wordStart};
        const Pos end{1, wordStart + word.size()};
        // Smaller and larger end are compared, so it does not matter at which end of the word the
        // caret stands.
        QCOMPARE(qMin(editor->caret(), editor->anchor()), start);
        QCOMPARE(qMax(editor->caret(), editor->anchor()), end);
        // The double click selects and must leave the text as it is.
        QCOMPARE(editor->lineCount(), 2);
        QCOMPARE(editor->lineText(1), line);
    }

    // ---- screen readers

    void aScreenReaderReadsTheLineAndTheCaret()
    {
        editor->setLines(V({"abc", "de fg", ""}));
        editor->setCaret({1, 3});
        QAccessibleInterface* editorInterface = QAccessible::queryAccessibleInterface(editor.get());
        QVERIFY(editorInterface);
        QCOMPARE(editorInterface->role(), QAccessible::EditableText);
        QVERIFY(editorInterface->state().multiLine && editorInterface->state().editable);
        QAccessibleTextInterface* text = editorInterface->textInterface();
        QVERIFY(text);

        // A screen reader sees one string with a character for each line break: 3 + 1 + 5 + 1 =
        // 10, and the empty last line adds none.
        QCOMPARE(text->characterCount(), 10); // "abc\nde fg\n"
        QCOMPARE(text->text(0, 10), QStringLiteral("abc\nde fg\n"));
        QCOMPARE(text->cursorPosition(), 7);
        // One question to the text interface and its answer. The end is not listed, as it follows
        // from the start and the length of the expected text.
        struct Row {
            const char* why;
            int kind; // 0 at, -1 before, 1 after
            QAccessible::TextBoundaryType boundary;
            int offset;
            QString expected;
            int start;
        };
        const Row rows[] = {
            {"the caret's line", 0, QAccessible::LineBoundary, 7, "de fg", 4},
            {"the line above", -1, QAccessible::LineBoundary, 7, "abc", 0},
            {"the line below", 1, QAccessible::LineBoundary, 1, "de fg", 4},
            {"the word at the caret", 0, QAccessible::WordBoundary, 7, "fg", 7},
            {"the character at the caret", 0, QAccessible::CharBoundary, 7, "f", 7},
            {"the character before it", -1, QAccessible::CharBoundary, 7, " ", 6},
            {"a line break is a character", 0, QAccessible::CharBoundary, 3, "\n", 3},
        };
        for (const Row& row : rows) {
            // -1 is no offset in the text, so a call that leaves them unset fails the check below.
            int start = -1, end = -1;
            const QString got = row.kind == 0    ? text->textAtOffset(row.offset, row.boundary, &start, &end)
                                : row.kind < 0 ? text->textBeforeOffset(row.offset, row.boundary, &start, &end)
                                               : text->textAfterOffset(row.offset, row.boundary, &start, &end);
            QVERIFY2(got == row.expected, row.why);
            QVERIFY2(start == row.start && end == row.start + row.expected.size(), row.why);
        }

        // The reader moves the caret and selects, in offsets.
        text->setCursorPosition(2);
        QCOMPARE(editor->caret(), (Pos{0, 2}));
        // Offsets 1 to 5 are "b", "c", the break and "d"; the end is not included. The 0 is the
        // number of the selection, the only one the editor has.
        text->setSelection(0, 1, 5);
        QCOMPARE(editor->selectedText(), QStringLiteral("bc\nd"));
        int start = 0, end = 0;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        // QPoint serves as a pair here, so that a failure prints both numbers.
        QCOMPARE(QPoint(start, end), QPoint(1, 5));
        // Geometry: the character's place on the screen, and back.
        const QRect second = text->characterRect(1);
        // Screen readers work in screen coordinates, so the editor's rectangle is converted from
        // those of the viewport.
        QCOMPARE(second.topLeft(), View()->mapToGlobal(editor->positionRect({0, 1}).topLeft()));
        // A quarter of the width left of the middle. At the middle itself the places before and
        // behind the character are equally near, and rounding would decide.
        QCOMPARE(text->offsetAtPoint(second.center() - QPoint(second.width() / 4, 0)), 1);
    }

    void aScreenReaderHearsOfCaretMovesAndTyping()
    {
        // Qt passes these events on only while a screen reader's bridge is
        // active: in a desktop session with the accessibility bus (the
        // ui_LineEditor_screen_reader run), never on the offscreen platform.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            (void)QTest::qWaitFor([] { return QAccessible::isActive(); }, 3000);
        if (!QAccessible::isActive())
            QSKIP("no accessibility bridge is active");
        // What is kept of an event: its type, its offset, and for an edit the text. The events
        // themselves cannot be kept, as they are gone once the handler returns.
        struct Heard {
            QAccessible::Event type;
            int position;
            QString text;
        };
        // Static because the update handler is a plain function pointer, and a lambda can only
        // become one if it captures nothing. The list outlives the test for that reason and is
        // emptied first.
        static QList<Heard> heard;
        heard.clear();
        // Keeps three kinds of event and passes over the rest. The handler before is remembered,
        // since there is one for the whole program.
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::TextCaretMoved)
                heard.append({event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), {}});
            else if (event->type() == QAccessible::TextInserted)
                heard.append({event->type(), static_cast<QAccessibleTextInsertEvent*>(event)->changePosition(),
                              static_cast<QAccessibleTextInsertEvent*>(event)->textInserted()});
            else if (event->type() == QAccessible::TextRemoved)
                heard.append({event->type(), static_cast<QAccessibleTextRemoveEvent*>(event)->changePosition(),
                              static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved()});
        });
        editor->setLines(V({"abc", "de"}));
        // Drops what setting the text has reported; the list expected below begins with the
        // caret's move.
        heard.clear();
        editor->setCaret({1, 1});
        QTest::keyClicks(editor.get(), QStringLiteral("x"));
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        // A whole-text replacement (a sort), its undo and its redo.
        editor->replaceAll(V({"z", ""}));
        editor->undo();
        editor->redo();
        // Restored before the comparison, which returns on failure and would leave the handler in
        // place for the tests that follow.
        QAccessible::installUpdateHandler(previous);

        QStringList got;
        // Makes one string of each event, the type in hexadecimal, the offset and the text, so
        // that the whole sequence is compared at once and a failure shows the entry that differs.
        for (const Heard& h : heard)
            got.append(QStringLiteral("%1 %2 %3").arg(int(h.type), 0, 16).arg(h.position).arg(h.text));
        // An edit is reported first and the caret after it. The replacement comes as the removal
        // of the whole old text and the insertion of the new one, both at offset 0, with the caret
        // at 0. Undo reports the same the other way round, with the caret back at 5, and Redo
        // repeats the first.
        const QStringList expected = {
            QStringLiteral("%1 5 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
            QStringLiteral("%1 5 x").arg(int(QAccessible::TextInserted), 0, 16),
            QStringLiteral("%1 6 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
            QStringLiteral("%1 5 x").arg(int(QAccessible::TextRemoved), 0, 16),
            QStringLiteral("%1 5 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
            QStringLiteral("%1 0 abc\nde").arg(int(QAccessible::TextRemoved), 0, 16),
            QStringLiteral("%1 0 z\n").arg(int(QAccessible::TextInserted), 0, 16),
            QStringLiteral("%1 0 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
            QStringLiteral("%1 0 z\n").arg(int(QAccessible::TextRemoved), 0, 16),
            QStringLiteral("%1 0 abc\nde").arg(int(QAccessible::TextInserted), 0, 16),
            QStringLiteral("%1 5 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
            QStringLiteral("%1 0 abc\nde").arg(int(QAccessible::TextRemoved), 0, 16),
            QStringLiteral("%1 0 z\n").arg(int(QAccessible::TextInserted), 0, 16),
            QStringLiteral("%1 0 ").arg(int(QAccessible::TextCaretMoved), 0, 16),
        };
        QCOMPARE(got, expected);
    }

    // ---- a long text

    void longText()
    {
        // Long enough that an operation which went through all lines for each key or each painting
        // would be felt in the time the test takes.
        const int count = 200000;
        const std::vector<QString> lines = numbered(count, QStringLiteral("P"));
        editor->setLines(lines);
        QCOMPARE(editor->lineCount(), count);

        QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(editor->caret(), (Pos{count - 1, lines.back().size()}));
        editor->ensureCaretVisible();
        // Within 100 lines of the end, which leaves room for any number of lines the small window
        // may show.
        QVERIFY(editor->firstVisibleLine() > count - 100);
        QVERIFY(editor->firstVisibleLine() <= count - 1);
        QVERIFY(CaretInView());

        const qsizetype middle = count / 2; // "P100000"
        editor->setCaret({middle, 3});
        editor->ensureCaretVisible();
        QVERIFY(editor->firstVisibleLine() > middle - 100);
        QVERIFY(editor->firstVisibleLine() <= middle);
        QVERIFY(CaretInView());
        QTest::keyClicks(editor.get(), "x");
        // Column 3 of "P100000" is behind "P10", so the "x" comes between that and the four zeros
        // left.
        QCOMPARE(editor->lineText(middle), QStringLiteral("P10x0000"));
        QCOMPARE(editor->lineCount(), count);
        QTest::keyClick(editor.get(), Qt::Key_Return);
        QCOMPARE(editor->lineCount(), count + 1);
        QCOMPARE(editor->lineText(middle), QStringLiteral("P10x"));
        QCOMPARE(editor->lineText(middle + 1), QStringLiteral("0000"));
        QCOMPARE(editor->lineText(middle + 2), QStringLiteral("P100001"));
        // One line more in the middle moves all lines below by one, so the last is now at index
        // count.
        QCOMPARE(editor->lineText(count), lines.back());
        // The first Backspace joins the two halves, the second removes the "x", which then stands
        // before the caret.
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QCOMPARE(editor->lineCount(), count);
        QCOMPARE(editor->lineText(middle), QStringLiteral("P100000"));
        QCOMPARE(editor->lineText(middle + 1), QStringLiteral("P100001"));

        // How many steps the edits made is left open. The bound keeps a history that does not run
        // out from looping for ever, and the check below then fails.
        for (int i = 0; i < 10 && editor->isUndoAvailable(); ++i)
            editor->undo();
        QVERIFY(!editor->isUndoAvailable());
        // Compared directly and not by QCOMPARE on string lists, which would first copy 200000
        // lines twice.
        QVERIFY(editor->editorLines() == lines);
        QVERIFY(!editor->isModified());

        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(editor->firstVisibleLine(), 0);
    }

    // ---- printing

    void printPages_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("severalPages");

        // Even a text of one empty line gives a page.
        QTest::newRow("empty text") << 1 << 0 << false;
        QTest::newRow("a few lines") << 3 << 20 << false;
        QTest::newRow("many lines") << 400 << 20 << true;
        // Wrapped at the page width, not cut off: some 250 printed lines.
        QTest::newRow("one very long line") << 1 << 20000 << true;
    }
    void printPages()
    {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        QFETCH(bool, severalPages);

        // The folder and the file in it go when the test ends, also after a failed check.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        std::vector<QString> lines(static_cast<std::size_t>(lineCount), QString(lineLength, QLatin1Char('8')));
        const int pages = printToPdf(lines, path);
        QVERIFY(QFileInfo(path).size() > 0);
        // The exact number depends on the font and the page size, so for a long text more than one
        // page is all that is asked. A failed print gives -1 and passes neither branch.
        if (severalPages)
            QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
        else
            QCOMPARE(pages, 1);
    }

    void printedPagesGrowWithTheText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The same editor prints both texts, one after the other, so the second must not carry
        // anything over from the first.
        const int single = printToPdf(numbered(400), dir.filePath(QStringLiteral("single.pdf")));
        const int twice = printToPdf(numbered(800), dir.filePath(QStringLiteral("twice.pdf")));
        QVERIFY(single > 1);
        // The last page may be partly filled, hence the difference of one. At 75 lines a page,
        // say, 400 lines take 6 pages and 800 take 11, not 12.
        QVERIFY2(qAbs(twice - 2 * single) <= 1, qPrintable(QStringLiteral("%1 and %2 pages").arg(single).arg(twice)));
    }

    void printToAnUnwritablePlaceFails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        editor->setLines(V({"a", "b"}));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The folder "missing" is not there, so the file cannot be created.
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/out.pdf")));
        QVERIFY(!editor->print(printer));
        // A failed print leaves the text in the editor as it was.
        QCOMPARE(L(editor->editorLines()), (QStringList{"a", "b"}));
    }
};

// Makes the program's main function with a QApplication, which widgets, clipboard and printer
// need. The include after it brings in the code that moc writes for a Q_OBJECT class defined in a
// .cpp file.
QTEST_MAIN(LineEditorTest)
#include "LineEditor_test.moc"
