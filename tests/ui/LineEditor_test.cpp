// The document windows' plain-text editor: the text as lines, editing by
// call and by key, undo and the modified flag, the clipboard, the mouse and
// the geometry behind it, keeping the caret in view in a long text, and
// printing.
#include "LineEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using Pos = TLineEditor::Position;
Q_DECLARE_METATYPE(TLineEditor::Position)

QDebug operator<<(QDebug debug, const TLineEditor::Position& p)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << p.line << ':' << p.column;
    return debug;
}

namespace {

std::vector<QString> V(const QStringList& lines) { return {lines.begin(), lines.end()}; }
QStringList L(const std::vector<QString>& lines) { return QStringList(lines.begin(), lines.end()); }

QList<bool> Values(const QSignalSpy& spy)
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
    Keys& Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            list_.addKeyClick(key, modifiers);
        return *this;
    }
    Keys& Char(char c, Qt::KeyboardModifiers modifiers) { list_.addKeyClick(c, modifiers); return *this; }
    Keys& Type(const QString& text) { list_.addKeyClicks(text); return *this; }
    const QTestEventList& List() const { return list_; }

private:
    QTestEventList list_;
};

std::vector<QString> Numbered(int count, const QString& prefix = QStringLiteral("line "))
{
    std::vector<QString> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(prefix + QString::number(i));
    return lines;
}

// The pages of a PDF written by Qt: one page object each ("/Pages" is the
// page tree, not a page).
int PdfPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(file.readAll());
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    int pages = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++pages;
    return pages;
}

} // namespace

class LineEditorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TLineEditor> editor;

    QWidget* View() const { return editor->viewport(); }
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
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
    bool CaretInView() const { return View()->rect().contains(editor->CaretRect()); }
    int PrintToPdf(const std::vector<QString>& lines, const QString& path)
    {
        editor->SetLines(lines);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (!editor->Print(printer))
            return -1;
        return PdfPages(path);
    }

private Q_SLOTS:
    void init()
    {
        editor = std::make_unique<TLineEditor>();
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

        QTest::newRow("no lines give one empty line") << QStringList{} << QStringList{""} << QStringList{} << "";
        QTest::newRow("one empty line is an empty document")
            << QStringList{""} << QStringList{""} << QStringList{} << "";
        QTest::newRow("last line without a line break")
            << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{"a", "b"} << "a\nb";
        QTest::newRow("the empty line after the last break is dropped")
            << QStringList{"a", "b", ""} << QStringList{"a", "b", ""} << QStringList{"a", "b"} << "a\nb\n";
        QTest::newRow("only one empty line is dropped")
            << QStringList{"a", "b", "", ""} << QStringList{"a", "b", "", ""} << QStringList{"a", "b", ""}
            << "a\nb\n\n";
        QTest::newRow("empty lines inside are kept")
            << QStringList{"", "a", "", "b", ""} << QStringList{"", "a", "", "b", ""} << QStringList{"", "a", "", "b"}
            << "\na\n\nb\n";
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

        editor->SetLines(V(lines));
        QCOMPARE(L(editor->EditorLines()), editorLines);
        QCOMPARE(editor->LineCount(), editorLines.size());
        QCOMPARE(editor->Line(editor->LineCount() - 1), editorLines.last());
        QCOMPARE(L(editor->DocumentLines()), document);
        QCOMPARE(editor->PlainText(), plain);
    }

    void setLinesStartsAfresh()
    {
        // A state with everything to forget: undo and redo steps, a
        // selection, a modified text.
        editor->ReplaceAll(V({"abc", "def"}));
        editor->SetCaret({1, 3});
        QTest::keyClicks(editor.get(), "xy");
        editor->Undo();
        editor->SetCaret({0, 1});
        editor->SetCaret({1, 2}, true);
        QVERIFY(editor->IsUndoAvailable());
        QVERIFY(editor->IsRedoAvailable());
        QVERIFY(editor->IsModified());
        QVERIFY(editor->HasSelection());

        QSignalSpy modification(editor.get(), &TLineEditor::ModificationChanged);
        editor->SetLines(V({"new", "text"}));
        QCOMPARE(L(editor->EditorLines()), (QStringList{"new", "text"}));
        QCOMPARE(editor->Caret(), (Pos{0, 0}));
        QCOMPARE(editor->Anchor(), (Pos{0, 0}));
        QVERIFY(!editor->IsUndoAvailable());
        QVERIFY(!editor->IsRedoAvailable());
        QVERIFY(!editor->IsModified());
        // The window's "modified" mark must learn that the text is clean now.
        QCOMPARE(Values(modification), QList<bool>{false});

        editor->Undo();
        editor->Redo();
        QCOMPARE(L(editor->EditorLines()), (QStringList{"new", "text"}));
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
        editor->SetLines(V({"abc", "de", "fghi"}));
        editor->SetCaret(asked);
        QCOMPARE(editor->Caret(), expected);
        QCOMPARE(editor->Anchor(), expected);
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
        QTest::newRow("replaces a selection over lines")
            << three << Pos{0, 1} << Pos{2, 2} << "X" << QStringList{"oXree"} << Pos{0, 2};
        QTest::newRow("a selection made backwards")
            << three << Pos{2, 2} << Pos{0, 1} << "X" << QStringList{"oXree"} << Pos{0, 2};
        QTest::newRow("empty text deletes the selection")
            << QStringList{"abcd"} << Pos{0, 1} << Pos{0, 3} << "" << QStringList{"ad"} << Pos{0, 1};
        QTest::newRow("LF starts a line") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\ny"
                                          << QStringList{"ax", "yb"} << Pos{1, 1};
        QTest::newRow("CR LF starts one line, no CR kept")
            << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\r\ny" << QStringList{"ax", "yb"} << Pos{1, 1};
        QTest::newRow("line separator U+2028") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\u2028y"
                                               << QStringList{"ax", "yb"} << Pos{1, 1};
        QTest::newRow("paragraph separator U+2029") << QStringList{"ab"} << Pos{0, 1} << Pos{0, 1} << "x\u2029y"
                                                    << QStringList{"ax", "yb"} << Pos{1, 1};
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

        editor->SetLines(V(lines));
        editor->SetCaret(anchor);
        editor->SetCaret(caret, true);
        QSignalSpy changed(editor.get(), &TLineEditor::TextChanged);
        editor->InsertText(text);
        QCOMPARE(L(editor->EditorLines()), expected);
        QCOMPARE(editor->Caret(), caretAfter);
        QVERIFY(!editor->HasSelection());
        QVERIFY(changed.count() > 0);
        QVERIFY(editor->IsModified());

        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), lines);
        QVERIFY(!editor->IsModified());
        editor->Redo();
        QCOMPARE(L(editor->EditorLines()), expected);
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
            << ab << Pos{0, 1} << Keys().Type("xyz").List() << QStringList{"axyzb"} << Pos{0, 4} << Pos{0, 4} << "";
        QTest::newRow("typing replaces the selection")
            << abcd << Pos{0, 1} << Keys().Press(Qt::Key_Right, shift, 2).Type("X").List() << QStringList{"aXd"}
            << Pos{0, 2} << Pos{0, 2} << "";
        QTest::newRow("keypad digits and point type")
            << ab << Pos{0, 2} << Keys().Char('5', Qt::KeypadModifier).Char('.', Qt::KeypadModifier).List()
            << QStringList{"ab5."} << Pos{0, 4} << Pos{0, 4} << "";
        QTest::newRow("a Ctrl shortcut types nothing")
            << ab << Pos{0, 1} << Keys().Char('b', ctrl).List() << ab << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Return splits the line")
            << abcd << Pos{0, 2} << Keys().Press(Qt::Key_Return).List() << QStringList{"ab", "cd"} << Pos{1, 0}
            << Pos{1, 0} << "";
        QTest::newRow("keypad Enter splits the line")
            << abcd << Pos{0, 2} << Keys().Press(Qt::Key_Enter, Qt::KeypadModifier).List() << QStringList{"ab", "cd"}
            << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Tab inserts a tab character")
            << ab << Pos{0, 1} << Keys().Press(Qt::Key_Tab).List() << QStringList{"a\tb"} << Pos{0, 2} << Pos{0, 2}
            << "";
        QTest::newRow("Backspace deletes before the caret")
            << QStringList{"abc"} << Pos{0, 2} << Keys().Press(Qt::Key_Backspace).List() << QStringList{"ac"}
            << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Backspace at a line start joins the line above")
            << twoLines << Pos{1, 0} << Keys().Press(Qt::Key_Backspace).List() << QStringList{"abcd"} << Pos{0, 2}
            << Pos{0, 2} << "";
        QTest::newRow("Backspace at the text start does nothing")
            << twoLines << Pos{0, 0} << Keys().Press(Qt::Key_Backspace).List() << twoLines << Pos{0, 0} << Pos{0, 0}
            << "";
        QTest::newRow("Delete deletes after the caret")
            << QStringList{"abc"} << Pos{0, 1} << Keys().Press(Qt::Key_Delete).List() << QStringList{"ac"}
            << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Delete at a line end joins the next line")
            << twoLines << Pos{0, 2} << Keys().Press(Qt::Key_Delete).List() << QStringList{"abcd"} << Pos{0, 2}
            << Pos{0, 2} << "";
        QTest::newRow("Delete at the text end does nothing")
            << QStringList{"ab", ""} << Pos{1, 0} << Keys().Press(Qt::Key_Delete).List() << QStringList{"ab", ""}
            << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Backspace removes a selection over lines")
            << three << Pos{0, 1} << Keys().Press(Qt::Key_End, ctrl | shift).Press(Qt::Key_Backspace).List()
            << QStringList{"o"} << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Delete removes a selection made backwards")
            << three << Pos{2, 2} << Keys().Press(Qt::Key_Home, ctrl | shift).Press(Qt::Key_Delete).List()
            << QStringList{"ree"} << Pos{0, 0} << Pos{0, 0} << "";

        // Moving.
        QTest::newRow("Left at a line start goes to the line above")
            << twoLines << Pos{1, 0} << Keys().Press(Qt::Key_Left).List() << twoLines << Pos{0, 2} << Pos{0, 2} << "";
        QTest::newRow("Right at a line end goes to the next line")
            << twoLines << Pos{0, 2} << Keys().Press(Qt::Key_Right).List() << twoLines << Pos{1, 0} << Pos{1, 0} << "";
        QTest::newRow("Left at the text start stays")
            << twoLines << Pos{0, 0} << Keys().Press(Qt::Key_Left).List() << twoLines << Pos{0, 0} << Pos{0, 0} << "";
        QTest::newRow("End") << three << Pos{2, 1} << Keys().Press(Qt::Key_End).List() << three << Pos{2, 5}
                             << Pos{2, 5} << "";
        QTest::newRow("Home") << three << Pos{2, 3} << Keys().Press(Qt::Key_Home).List() << three << Pos{2, 0}
                              << Pos{2, 0} << "";
        QTest::newRow("Ctrl+End goes to the text end")
            << three << Pos{1, 1} << Keys().Press(Qt::Key_End, ctrl).List() << three << Pos{2, 5} << Pos{2, 5} << "";
        QTest::newRow("Ctrl+Home goes to the text start")
            << three << Pos{2, 3} << Keys().Press(Qt::Key_Home, ctrl).List() << three << Pos{0, 0} << Pos{0, 0}
            << "";
        QTest::newRow("Down keeps the column")
            << QStringList{"abcdef", "abcdef"} << Pos{0, 4} << Keys().Press(Qt::Key_Down).List()
            << QStringList{"abcdef", "abcdef"} << Pos{1, 4} << Pos{1, 4} << "";
        QTest::newRow("Down stops at the end of a shorter line")
            << shortMiddle << Pos{0, 5} << Keys().Press(Qt::Key_Down).List() << shortMiddle << Pos{1, 2} << Pos{1, 2}
            << "";
        QTest::newRow("Down comes back to the column on a longer line")
            << shortMiddle << Pos{0, 5} << Keys().Press(Qt::Key_Down, Qt::NoModifier, 2).List() << shortMiddle
            << Pos{2, 5} << Pos{2, 5} << "";
        QTest::newRow("Up comes back to the column on a longer line")
            << shortMiddle << Pos{2, 5} << Keys().Press(Qt::Key_Up, Qt::NoModifier, 2).List() << shortMiddle
            << Pos{0, 5} << Pos{0, 5} << "";

        // Selecting.
        QTest::newRow("Shift+Right selects") << abcd << Pos{0, 1} << Keys().Press(Qt::Key_Right, shift, 2).List()
                                             << abcd << Pos{0, 3} << Pos{0, 1} << "bc";
        QTest::newRow("Shift+Left selects backwards") << abcd << Pos{0, 3} << Keys().Press(Qt::Key_Left, shift).List()
                                                      << abcd << Pos{0, 2} << Pos{0, 3} << "c";
        QTest::newRow("Shift+Right over a line break")
            << twoLines << Pos{0, 1} << Keys().Press(Qt::Key_Right, shift, 2).List() << twoLines << Pos{1, 0}
            << Pos{0, 1} << "b\n";
        QTest::newRow("Shift+End selects to the line end")
            << QStringList{"abcd", "ef"} << Pos{0, 1} << Keys().Press(Qt::Key_End, shift).List()
            << QStringList{"abcd", "ef"} << Pos{0, 4} << Pos{0, 1} << "bcd";
        QTest::newRow("Shift+Down selects a line's worth")
            << QStringList{"abcdef", "abcdef"} << Pos{0, 2} << Keys().Press(Qt::Key_Down, shift).List()
            << QStringList{"abcdef", "abcdef"} << Pos{1, 2} << Pos{0, 2} << "cdef\nab";
        QTest::newRow("Shift+Ctrl+End selects to the text end")
            << three << Pos{0, 1} << Keys().Press(Qt::Key_End, ctrl | shift).List() << three << Pos{2, 5} << Pos{0, 1}
            << "ne\ntwo\nthree";
        QTest::newRow("Ctrl+Z undoes") << ab << Pos{0, 1} << Keys().Type("xy").Press(Qt::Key_Z, ctrl).List() << ab
                                       << Pos{0, 1} << Pos{0, 1} << "";
        QTest::newRow("Ctrl+Shift+Z redoes")
            << ab << Pos{0, 1} << Keys().Type("xy").Press(Qt::Key_Z, ctrl).Press(Qt::Key_Z, ctrl | shift).List()
            << QStringList{"axyb"} << Pos{0, 3} << Pos{0, 3} << "";
        QTest::newRow("Ctrl+A selects all") << three << Pos{1, 1} << Keys().Press(Qt::Key_A, ctrl).List() << three
                                            << Pos{2, 5} << Pos{0, 0} << "one\ntwo\nthree";
    }
    void keys()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, start);
        QFETCH(QTestEventList, events);
        QFETCH(QStringList, expected);
        QFETCH(Pos, caret);
        QFETCH(Pos, anchor);
        QFETCH(QString, selected);

        editor->SetLines(V(lines));
        editor->SetCaret(start);
        events.simulate(editor.get());
        QCOMPARE(L(editor->EditorLines()), expected);
        QCOMPARE(editor->Caret(), caret);
        QCOMPARE(editor->Anchor(), anchor);
        QCOMPARE(editor->SelectedText(), selected);
    }

    void typingLatinCharacters()
    {
        // Keyboards give degree signs and umlauts directly, and composed
        // characters (dead keys) through the input method.
        editor->SetLines(V({"N"}));
        editor->SetCaret({0, 1});
        QTest::sendKeyEvent(QTest::Click, editor.get(), Qt::Key_degree, QStringLiteral("\u00b0"), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Click, editor.get(), Qt::Key_Adiaeresis, QStringLiteral("\u00e4"), Qt::NoModifier);
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("\u00ea"));
        QApplication::sendEvent(editor.get(), &composed);
        QCOMPARE(editor->Line(0), QStringLiteral("N\u00b0\u00e4\u00ea"));
        QCOMPARE(editor->Caret(), (Pos{0, 4}));
    }

    void pageDownAndUpMoveByAPage()
    {
        editor->SetLines(Numbered(100));
        editor->SetCaret({0, 2});
        const int lineHeight = editor->PositionRect({1, 0}).top() - editor->PositionRect({0, 0}).top();
        QVERIFY(lineHeight > 0);
        const int inView = View()->height() / lineHeight;
        QVERIFY(inView >= 3);

        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        const qsizetype page = editor->Caret().line;
        QVERIFY2(page >= inView - 2 && page <= inView + 1,
                 qPrintable(QStringLiteral("moved %1 lines, %2 in view").arg(page).arg(inView)));
        QCOMPARE(editor->Caret().column, 2);
        QVERIFY(editor->FirstVisibleLine() > 0);
        QVERIFY(CaretInView());

        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->Caret(), (Pos{2 * page, 2}));
        QTest::keyClick(editor.get(), Qt::Key_PageUp);
        QCOMPARE(editor->Caret(), (Pos{page, 2}));
        QVERIFY(CaretInView());

        QTest::keyClick(editor.get(), Qt::Key_PageDown, Qt::ShiftModifier);
        QCOMPARE(editor->Caret(), (Pos{2 * page, 2}));
        QCOMPARE(editor->Anchor(), (Pos{page, 2}));

        // The view turns the page with the caret: the caret keeps its row.
        const qsizetype inRow3 = editor->FirstVisibleLine() + 3;
        editor->SetCaret({inRow3, 2});
        const int row = editor->CaretRect().top();
        QVERIFY(row > 0);
        QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->Caret(), (Pos{inRow3 + page, 2}));
        QCOMPARE(editor->CaretRect().top(), row);

        for (int i = 0; i < 20; ++i)
            QTest::keyClick(editor.get(), Qt::Key_PageDown);
        QCOMPARE(editor->Caret().line, 99);
        QVERIFY(CaretInView());
        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(editor->FirstVisibleLine(), 0);
    }

    void keyMovesKeepCaretInView_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<QTestEventList>("events");
        QTest::addColumn<Pos>("caret");

        QTest::newRow("End of a long line") << 1 << 400 << Keys().Press(Qt::Key_End).List() << Pos{0, 400};
        QTest::newRow("typing past the right edge")
            << 1 << 0 << Keys().Type(QString(120, QLatin1Char('m'))).List() << Pos{0, 120};
        QTest::newRow("Ctrl+End of a long text")
            << 500 << 8 << Keys().Press(Qt::Key_End, Qt::ControlModifier).List() << Pos{499, 8};
        QTest::newRow("Down past the bottom")
            << 500 << 8 << Keys().Press(Qt::Key_Down, Qt::NoModifier, 40).List() << Pos{40, 0};
        QTest::newRow("Ctrl+Home back from the end")
            << 500 << 8
            << Keys().Press(Qt::Key_End, Qt::ControlModifier).Press(Qt::Key_Home, Qt::ControlModifier).List()
            << Pos{0, 0};
        QTest::newRow("Home back from the right") << 1 << 400
                                                   << Keys().Press(Qt::Key_End).Press(Qt::Key_Home).List() << Pos{0, 0};
    }
    void keyMovesKeepCaretInView()
    {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        QFETCH(QTestEventList, events);
        QFETCH(Pos, caret);

        std::vector<QString> lines(static_cast<std::size_t>(lineCount), QString(lineLength, QLatin1Char('w')));
        editor->SetLines(lines);
        events.simulate(editor.get());
        QCOMPARE(editor->Caret(), caret);
        QVERIFY2(CaretInView(), qPrintable(QStringLiteral("caret at %1,%2 in a view of %3x%4")
                                               .arg(editor->CaretRect().x())
                                               .arg(editor->CaretRect().y())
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

        QTest::newRow("Right") << Pos{0, 0} << Keys().Press(Qt::Key_Right).List() << true << false;
        QTest::newRow("Down") << Pos{0, 0} << Keys().Press(Qt::Key_Down).List() << true << false;
        QTest::newRow("Shift+End") << Pos{0, 0} << Keys().Press(Qt::Key_End, Qt::ShiftModifier).List() << true
                                   << false;
        QTest::newRow("Ctrl+End") << Pos{0, 0} << Keys().Press(Qt::Key_End, Qt::ControlModifier).List() << true
                                  << false;
        QTest::newRow("Ctrl+A") << Pos{0, 0} << Keys().Press(Qt::Key_A, Qt::ControlModifier).List() << true << false;
        QTest::newRow("Ctrl+C") << Pos{0, 0}
                                << Keys().Press(Qt::Key_End, Qt::ShiftModifier).Press(Qt::Key_C, Qt::ControlModifier)
                                       .List()
                                << true << false;
        QTest::newRow("typing") << Pos{0, 1} << Keys().Type("xyz").List() << true << true;
        QTest::newRow("Return") << Pos{0, 1} << Keys().Press(Qt::Key_Return).List() << true << true;
        QTest::newRow("Backspace") << Pos{1, 0} << Keys().Press(Qt::Key_Backspace).List() << true << true;
        // The caret stays where it is, but an edit still tells.
        QTest::newRow("Delete") << Pos{0, 0} << Keys().Press(Qt::Key_Delete).List() << true << true;
        QTest::newRow("Backspace at the text start") << Pos{0, 0} << Keys().Press(Qt::Key_Backspace).List() << false
                                                     << false;
        QTest::newRow("Delete at the text end") << Pos{1, 2} << Keys().Press(Qt::Key_Delete).List() << false << false;
    }
    void signalsOfMovesAndEdits()
    {
        QFETCH(Pos, start);
        QFETCH(QTestEventList, events);
        QFETCH(bool, moves);
        QFETCH(bool, edits);

        editor->SetLines(V({"ab", "cd"}));
        editor->SetCaret(start);
        QSignalSpy caretMoved(editor.get(), &TLineEditor::CaretMoved);
        QSignalSpy textChanged(editor.get(), &TLineEditor::TextChanged);
        QSignalSpy modification(editor.get(), &TLineEditor::ModificationChanged);
        events.simulate(editor.get());
        if (moves)
            QVERIFY(caretMoved.count() > 0);
        QCOMPARE(textChanged.count() > 0, edits);
        QCOMPARE(editor->IsModified(), edits);
        QCOMPARE(Values(modification), edits ? QList<bool>{true} : QList<bool>{});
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
            << ab << Pos{0, 2} << QString() << Keys().Type("xyz").List() << "abxyz" << QStringList{"ab"} << Pos{0, 2};
        QTest::newRow("typing elsewhere is a new step")
            << ab << Pos{0, 2} << QString() << Keys().Type("xy").Press(Qt::Key_Left).Type("q").List() << "abxqy"
            << QStringList{"abxy", "ab"} << Pos{0, 2};
        QTest::newRow("a paste is a step of its own")
            << ab << Pos{0, 2} << "P" << Keys().Type("xy").Press(Qt::Key_V, ctrl).List() << "abxyP"
            << QStringList{"abxy", "ab"} << Pos{0, 2};
        QTest::newRow("Return splitting a line")
            << ab << Pos{0, 1} << QString() << Keys().Press(Qt::Key_Return).List() << "a\nb" << QStringList{"ab"} << Pos{0, 1};
        QTest::newRow("Backspace joining lines")
            << QStringList{"ab", "cd"} << Pos{1, 0} << QString() << Keys().Press(Qt::Key_Backspace).List() << "abcd"
            << QStringList{"ab\ncd"} << Pos{1, 0};
        QTest::newRow("Delete joining lines")
            << QStringList{"ab", "cd"} << Pos{0, 2} << QString() << Keys().Press(Qt::Key_Delete).List() << "abcd"
            << QStringList{"ab\ncd"} << Pos{0, 2};
        QTest::newRow("a cut over lines")
            << three << Pos{0, 1} << QString()
            << Keys().Press(Qt::Key_End, ctrl | Qt::ShiftModifier).Press(Qt::Key_X, ctrl).List() << "o"
            << QStringList{"one\ntwo\nthree"} << Pos{2, 5};
        QTest::newRow("typing over a selection of lines")
            << three << Pos{2, 2} << QString()
            << Keys().Press(Qt::Key_Home, ctrl | Qt::ShiftModifier).Type("X").List() << "Xree"
            << QStringList{"one\ntwo\nthree"} << Pos{0, 0};
        QTest::newRow("a multi-line paste")
            << three << Pos{1, 1} << "A\r\nB\nC" << Keys().Press(Qt::Key_V, ctrl).List() << "one\ntA\nB\nCwo\nthree"
            << QStringList{"one\ntwo\nthree"} << Pos{1, 1};
    }
    void undoSteps()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, start);
        QFETCH(QString, clipboard);
        QFETCH(QTestEventList, events);
        QFETCH(QString, after);
        QFETCH(QStringList, undone);
        QFETCH(Pos, caretUndone);

        if (!clipboard.isNull())
            QGuiApplication::clipboard()->setText(clipboard);
        editor->SetLines(V(lines));
        editor->SetCaret(start);
        events.simulate(editor.get());
        QCOMPARE(editor->PlainText(), after);
        const Pos caretAfter = editor->Caret();

        for (const QString& text : undone) {
            QVERIFY(editor->IsUndoAvailable());
            editor->Undo();
            QCOMPARE(editor->PlainText(), text);
        }
        QVERIFY(!editor->IsUndoAvailable());
        QCOMPARE(L(editor->EditorLines()), lines);
        QCOMPARE(editor->Caret(), caretUndone);
        QVERIFY(!editor->IsModified());
        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), lines);

        for (qsizetype i = undone.size() - 2; i >= 0; --i) {
            editor->Redo();
            QCOMPARE(editor->PlainText(), undone.at(i));
        }
        QVERIFY(editor->IsRedoAvailable());
        editor->Redo();
        QCOMPARE(editor->PlainText(), after);
        QCOMPARE(editor->Caret(), caretAfter);
        QVERIFY(!editor->IsRedoAvailable());
        QVERIFY(editor->IsModified());
    }

    void undoToTheSavedTextIsUnmodified()
    {
        editor->SetLines(V({"ab"}));
        editor->SetCaret({0, 2});
        QSignalSpy modification(editor.get(), &TLineEditor::ModificationChanged);

        QTest::keyClicks(editor.get(), "x");
        QVERIFY(editor->IsModified());
        QTest::keyClicks(editor.get(), "y");
        QCOMPARE(Values(modification), QList<bool>{true});
        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("ab"));
        QVERIFY(!editor->IsModified());
        QCOMPARE(Values(modification), (QList<bool>{true, false}));
        editor->Redo();
        QVERIFY(editor->IsModified());
        QCOMPARE(Values(modification), (QList<bool>{true, false, true}));
    }

    void typingAfterSavingIsANewStep()
    {
        // Undo right after a save goes back to the saved text, not past it.
        editor->SetLines(V({""}));
        QTest::keyClicks(editor.get(), "ab");
        editor->SetModified(false);
        QTest::keyClicks(editor.get(), "c");
        QVERIFY(editor->IsModified());
        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("ab"));
        QVERIFY(!editor->IsModified());
        editor->Undo();
        QCOMPARE(editor->PlainText(), QString());
        QVERIFY(editor->IsModified());
    }

    void savedInTheMiddleOfTheHistory()
    {
        editor->SetLines(V({"ab"}));
        editor->SetCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        QTest::keyClick(editor.get(), Qt::Key_Left);
        QTest::keyClicks(editor.get(), "y");
        QCOMPARE(editor->PlainText(), QStringLiteral("abyx"));
        QSignalSpy modification(editor.get(), &TLineEditor::ModificationChanged);
        editor->SetModified(false); // saved here
        QCOMPARE(Values(modification), QList<bool>{false});

        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("abx"));
        QVERIFY(editor->IsModified());
        editor->Redo();
        QVERIFY(!editor->IsModified());
        QCOMPARE(Values(modification), (QList<bool>{false, true, false}));

        // Going back and editing afresh loses the saved text from the history:
        // no later step may count as clean, even one at the same depth.
        editor->Undo();
        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("ab"));
        QVERIFY(editor->IsModified());
        editor->SetCaret({0, 2});
        QTest::keyClicks(editor.get(), "z");
        QTest::keyClick(editor.get(), Qt::Key_Left);
        QTest::keyClicks(editor.get(), "w");
        QCOMPARE(editor->PlainText(), QStringLiteral("abwz"));
        QVERIFY(editor->IsModified());
        editor->Undo();
        QVERIFY(editor->IsModified());
    }

    void setModifiedTrueSurvivesUndo()
    {
        // A converted document that was never saved stays modified whatever
        // is undone.
        editor->SetLines(V({"ab"}));
        editor->SetModified(true);
        QVERIFY(editor->IsModified());
        editor->SetCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("ab"));
        QVERIFY(editor->IsModified());
    }

    void newEditDropsTheRedo()
    {
        editor->SetLines(V({"ab"}));
        editor->SetCaret({0, 2});
        QTest::keyClicks(editor.get(), "x");
        editor->Undo();
        QVERIFY(editor->IsRedoAvailable());
        QTest::keyClicks(editor.get(), "y");
        QVERIFY(!editor->IsRedoAvailable());
        editor->Redo();
        QCOMPARE(editor->PlainText(), QStringLiteral("aby"));
        editor->Undo();
        QCOMPARE(editor->PlainText(), QStringLiteral("ab"));
        QVERIFY(!editor->IsUndoAvailable());
    }

    void replaceAllIsOneStep()
    {
        const QStringList original{"c 3", "a 1", "", "b 2", ""};
        const QStringList typed{"c 3", "ax 1", "", "b 2", ""};
        const QStringList sorted{"", "ax 1", "b 2", "c 3"};
        editor->SetLines(V(original));
        editor->SetCaret({1, 1});
        QTest::keyClicks(editor.get(), "x");
        QCOMPARE(L(editor->EditorLines()), typed);

        QSignalSpy changed(editor.get(), &TLineEditor::TextChanged);
        editor->ReplaceAll(V(sorted));
        QCOMPARE(L(editor->EditorLines()), sorted);
        QCOMPARE(editor->Caret(), (Pos{0, 0}));
        QVERIFY(changed.count() > 0);
        QVERIFY(editor->IsModified());

        // The typing before is not merged into the replacement.
        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), typed);
        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), original);
        QVERIFY(!editor->IsModified());
        editor->Redo();
        editor->Redo();
        QCOMPARE(L(editor->EditorLines()), sorted);
        QVERIFY(!editor->IsRedoAvailable());
    }

    // ---- the clipboard

    void copyCutPaste()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        const QStringList three{"one", "two", "three"};
        editor->SetLines(V(three));
        editor->SetCaret({2, 2});
        editor->SetCaret({0, 1}, true);
        QCOMPARE(editor->SelectedText(), QStringLiteral("ne\ntwo\nth"));

        editor->Copy();
        QCOMPARE(clipboard->text(), QStringLiteral("ne\ntwo\nth"));
        QCOMPARE(L(editor->EditorLines()), three);
        QVERIFY(!editor->IsModified());

        editor->Cut();
        QCOMPARE(L(editor->EditorLines()), QStringList{"oree"});
        QCOMPARE(editor->Caret(), (Pos{0, 1}));
        QVERIFY(!editor->HasSelection());
        QCOMPARE(clipboard->text(), QStringLiteral("ne\ntwo\nth"));

        editor->SetCaret({0, 4});
        editor->Paste();
        QCOMPARE(L(editor->EditorLines()), (QStringList{"oreene", "two", "th"}));
        QCOMPARE(editor->Caret(), (Pos{2, 2}));

        // Text copied from other programs carries CR LF.
        clipboard->setText(QStringLiteral("1\r\n2\r\n"));
        editor->SetCaret({0, 0});
        editor->Paste();
        QCOMPARE(L(editor->EditorLines()), (QStringList{"1", "2", "oreene", "two", "th"}));
        QCOMPARE(editor->Caret(), (Pos{2, 0}));

        editor->Undo();
        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), QStringList{"oree"});
        editor->Undo();
        QCOMPARE(L(editor->EditorLines()), three);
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
        QTest::newRow("scrolled down") << L(Numbered(300)) << Pos{250, 3};
        QTest::newRow("scrolled right") << QStringList{QString(30, QLatin1Char('x')), QString(300, QLatin1Char('m'))}
                                        << Pos{1, 290};
    }
    void positionRoundTrip()
    {
        QFETCH(QStringList, lines);
        QFETCH(Pos, position);

        editor->SetLines(V(lines));
        editor->SetCaret(position);
        editor->EnsureCaretVisible();
        QVERIFY(CaretInView());
        QCOMPARE(editor->PositionAt(editor->PositionRect(position).center()), position);

        // A click there puts the caret there, coming from a neighbour in view.
        const qsizetype length = editor->Line(position.line).size();
        const Pos neighbour{position.line, position.column > 0 ? position.column - 1 : qMin<qsizetype>(1, length)};
        editor->SetCaret(neighbour);
        QSignalSpy caretMoved(editor.get(), &TLineEditor::CaretMoved);
        QSignalSpy textChanged(editor.get(), &TLineEditor::TextChanged);
        Click(editor->PositionRect(position).center());
        QCOMPARE(editor->Caret(), position);
        QVERIFY(!editor->HasSelection());
        if (neighbour != position)
            QVERIFY(caretMoved.count() > 0);
        QCOMPARE(textChanged.count(), 0);
    }

    void clicksOutsideTheText()
    {
        editor->SetLines(V({"hello world", "ab", "xyz"}));
        const int y1 = editor->PositionRect({1, 0}).center().y();
        QCOMPARE(editor->PositionAt(QPoint(View()->width() - 3, y1)), (Pos{1, 2}));
        QCOMPARE(editor->PositionAt(QPoint(-20, y1)), (Pos{1, 0}));
        const Pos belowAll = editor->PositionAt(QPoint(editor->PositionRect({2, 1}).center().x(), View()->height() - 3));
        QCOMPARE(belowAll.line, 2);

        Click(QPoint(View()->width() - 3, y1));
        QCOMPARE(editor->Caret(), (Pos{1, 2}));
    }

    void shiftClickExtendsTheSelection()
    {
        editor->SetLines(V({"hello world", "ab", "tab\there"}));
        Click(editor->PositionRect({2, 4}).center());
        QCOMPARE(editor->Caret(), (Pos{2, 4}));
        Click(editor->PositionRect({0, 3}).center(), Qt::ShiftModifier);
        QCOMPARE(editor->Caret(), (Pos{0, 3}));
        QCOMPARE(editor->Anchor(), (Pos{2, 4}));
        QCOMPARE(editor->SelectedText(), QStringLiteral("lo world\nab\ntab\t"));

        // A plain click drops the selection.
        Click(editor->PositionRect({1, 1}).center());
        QCOMPARE(editor->Caret(), (Pos{1, 1}));
        QVERIFY(!editor->HasSelection());
    }

    void dragSelects()
    {
        editor->SetLines(V({"hello world", "ab", "tab\there"}));
        const QPoint from = editor->PositionRect({0, 6}).center();
        const QPoint to = editor->PositionRect({2, 2}).center();
        QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(View(), editor->PositionRect({1, 1}).center());
        QTest::mouseMove(View(), to);
        QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, to);
        QCOMPARE(editor->Anchor(), (Pos{0, 6}));
        QCOMPARE(editor->Caret(), (Pos{2, 2}));
        QCOMPARE(editor->SelectedText(), QStringLiteral("world\nab\nta"));

        // Moving the mouse afterwards, with no button held, selects nothing more.
        QTest::mouseMove(View(), editor->PositionRect({1, 0}).center());
        QCOMPARE(editor->Caret(), (Pos{2, 2}));
    }

    void doubleClickSelectsAWord_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("character");
        QTest::addColumn<int>("wordStart");
        QTest::addColumn<QString>("word");

        QTest::newRow("second word") << "hello world, again" << 8 << 6 << "world";
        QTest::newRow("first word") << "hello world, again" << 1 << 0 << "hello";
        QTest::newRow("last word") << "hello world, again" << 16 << 13 << "again";
        QTest::newRow("letters and digits between commas") << "N,PT1001,5000" << 4 << 2 << "PT1001";
    }
    void doubleClickSelectsAWord()
    {
        QFETCH(QString, line);
        QFETCH(int, character);
        QFETCH(int, wordStart);
        QFETCH(QString, word);

        editor->SetLines(V({"first line", line}));
        // The middle of the character, not the place between two.
        const QRect before = editor->PositionRect({1, character});
        const QRect after = editor->PositionRect({1, character + 1});
        const QPoint at((before.left() + after.left()) / 2, before.center().y());
        DoubleClick(at);
        QCOMPARE(editor->SelectedText(), word);
        const Pos start{1, wordStart};
        const Pos end{1, wordStart + word.size()};
        QCOMPARE(qMin(editor->Caret(), editor->Anchor()), start);
        QCOMPARE(qMax(editor->Caret(), editor->Anchor()), end);
        QCOMPARE(editor->LineCount(), 2);
        QCOMPARE(editor->Line(1), line);
    }

    // ---- a long text

    void longText()
    {
        const int count = 200000;
        const std::vector<QString> lines = Numbered(count, QStringLiteral("P"));
        editor->SetLines(lines);
        QCOMPARE(editor->LineCount(), count);

        QTest::keyClick(editor.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(editor->Caret(), (Pos{count - 1, lines.back().size()}));
        editor->EnsureCaretVisible();
        QVERIFY(editor->FirstVisibleLine() > count - 100);
        QVERIFY(editor->FirstVisibleLine() <= count - 1);
        QVERIFY(CaretInView());

        const qsizetype middle = count / 2; // "P100000"
        editor->SetCaret({middle, 3});
        editor->EnsureCaretVisible();
        QVERIFY(editor->FirstVisibleLine() > middle - 100);
        QVERIFY(editor->FirstVisibleLine() <= middle);
        QVERIFY(CaretInView());
        QTest::keyClicks(editor.get(), "x");
        QCOMPARE(editor->Line(middle), QStringLiteral("P10x0000"));
        QCOMPARE(editor->LineCount(), count);
        QTest::keyClick(editor.get(), Qt::Key_Return);
        QCOMPARE(editor->LineCount(), count + 1);
        QCOMPARE(editor->Line(middle), QStringLiteral("P10x"));
        QCOMPARE(editor->Line(middle + 1), QStringLiteral("0000"));
        QCOMPARE(editor->Line(middle + 2), QStringLiteral("P100001"));
        QCOMPARE(editor->Line(count), lines.back());
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QTest::keyClick(editor.get(), Qt::Key_Backspace);
        QCOMPARE(editor->LineCount(), count);
        QCOMPARE(editor->Line(middle), QStringLiteral("P100000"));
        QCOMPARE(editor->Line(middle + 1), QStringLiteral("P100001"));

        for (int i = 0; i < 10 && editor->IsUndoAvailable(); ++i)
            editor->Undo();
        QVERIFY(!editor->IsUndoAvailable());
        QVERIFY(editor->EditorLines() == lines);
        QVERIFY(!editor->IsModified());

        QTest::keyClick(editor.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(editor->FirstVisibleLine(), 0);
    }

    // ---- printing

    void printPages_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("severalPages");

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

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        std::vector<QString> lines(static_cast<std::size_t>(lineCount), QString(lineLength, QLatin1Char('8')));
        const int pages = PrintToPdf(lines, path);
        QVERIFY(QFileInfo(path).size() > 0);
        if (severalPages)
            QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
        else
            QCOMPARE(pages, 1);
    }

    void printedPagesGrowWithTheText()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int single = PrintToPdf(Numbered(400), dir.filePath(QStringLiteral("single.pdf")));
        const int twice = PrintToPdf(Numbered(800), dir.filePath(QStringLiteral("twice.pdf")));
        QVERIFY(single > 1);
        QVERIFY2(qAbs(twice - 2 * single) <= 1, qPrintable(QStringLiteral("%1 and %2 pages").arg(single).arg(twice)));
    }

    void printToAnUnwritablePlaceFails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        editor->SetLines(V({"a", "b"}));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("missing/out.pdf")));
        QVERIFY(!editor->Print(printer));
        QCOMPARE(L(editor->EditorLines()), (QStringList{"a", "b"}));
    }
};

QTEST_MAIN(LineEditorTest)
#include "LineEditor_test.moc"
