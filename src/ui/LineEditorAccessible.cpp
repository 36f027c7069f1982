/*
 * Answers screen readers' questions about a LineEditor through Qt's accessibility classes. A
 * factory, once installed, gives Qt an adapter for an editor on request. The adapter keeps no text
 * or caret of its own: it turns offsets into places with the editor's `positionAtOffset` and back
 * with `offsetOf`, a line break counting as one character. Requests for the text around an offset
 * go through `rangeAt`, which finds a piece's bounds, and `pieceOf`, which reports them and
 * fetches the text.
 */
#include "LineEditorAccessible.h"

#include "LineEditor.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// A screen reader that asks for the whole value of a large file would stop
// the program while the text is joined; beyond this it gets the caret's line
// (the text interface still reads everything, piece by piece).
constexpr qsizetype WholeValueLimit = 1 << 20;

class LineEditorAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LineEditorAccessible(LineEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a bare `void*`, so the cast has to pick the text interface's own base:
        // with two bases its address can differ from `this`.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            if (characterCount() <= WholeValueLimit)
                return editor()->plainText();
            return editor()->lineText(editor()->caret().line);
        }
        QString text = QAccessibleWidget::text(kind);
        // Unnamed, the editor takes the name of the window it shows (the
        // document's caption).
        if (kind == QAccessible::Name && text.isEmpty())
            for (const QWidget* w = editor()->parentWidget(); w && text.isEmpty(); w = w->parentWidget())
                text = w->windowTitle();
        return text;
    }

    // ---- selection
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Both offsets are 0 by now, which is the answer for an unknown index or no selection. The
        // caret may stand before the anchor, hence min and max.
        const LineEditor* e = editor();
        if (selectionIndex != 0 || !e->hasSelection())
            return;
        *startOffset = offset(std::min(e->caret(), e->anchor()));
        *endOffset = offset(std::max(e->caret(), e->anchor()));
    }
    int selectionCount() const override { return editor()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            editor()->setCaret(editor()->caret());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        // The order matters: the first call drops the old selection and puts both ends at the
        // start, the second moves only the caret. With 8 and 3 the anchor stays at 8 and the caret
        // goes to 3, so a backward selection keeps its direction.
        editor()->setCaret(editor()->positionAtOffset(startOffset));
        editor()->setCaret(editor()->positionAtOffset(endOffset), true);
    }

    // ---- caret
    int cursorPosition() const override { return offset(editor()->caret()); }
    void setCursorPosition(int position) override { editor()->setCaret(editor()->positionAtOffset(position)); }

    // ---- text
    QString text(int startOffset, int endOffset) const override
    {
        if (endOffset < startOffset)
            return QString();
        return editor()->textBetweenPositions(editor()->positionAtOffset(startOffset),
                                              editor()->positionAtOffset(endOffset));
    }
    int characterCount() const override
    {
        const LineEditor* e = editor();
        // The offset of the last place is the length: lines "ab" and "cd" give 5, four letters and
        // one break.
        return offset(LineEditor::Position{e->lineCount() - 1, e->lineText(e->lineCount() - 1).size()});
    }

    // Lines, words and characters are found within the line: the whole
    // text is never joined for them. A line is read without its line break.
    QString textAtOffset(int at, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        const Range range = rangeAt(at, type);
        return pieceOf(range, startOffset, endOffset);
    }
    QString textBeforeOffset(int at, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        // The piece before holds the offset just ahead of this one's start. With lines "ab" and
        // "cd", the line at 4 starts at 3; offset 2 is the end of the first line and gives 0 to 2.
        const Range here = rangeAt(at, type);
        if (here.start <= 0)
            return pieceOf(Range{0, 0}, startOffset, endOffset);
        return pieceOf(rangeAt(here.start - 1, type), startOffset, endOffset);
    }
    QString textAfterOffset(int at, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const override
    {
        const Range here = rangeAt(at, type);
        const int total = characterCount();
        // Past the line break that ends a line.
        int next = isLineLike(type) ? here.end + 1 : here.end;
        // With lines "ab" and "cd", the line at 0 ends at 2, so `next` is 3 and gives 3 to 5.
        // After the last line `next` is 6, past the total of 5, and the piece is empty.
        Range after = next <= total ? rangeAt(next, type) : Range{total, total};
        // At a line's end `rangeAt` finds no word and gives an empty range; stepping on crosses
        // the break, and empty lines after it, to the next piece. `next` grows each time, so the
        // loop stops at the total at the latest.
        if (type == QAccessible::WordBoundary)
            while (after.start == after.end && next < total)
                after = rangeAt(++next, type);
        return pieceOf(after, startOffset, endOffset);
    }

    // ---- geometry
    QRect characterRect(int at) const override
    {
        const LineEditor* e = editor();
        const LineEditor::Position p = e->positionAtOffset(at);
        QRect rect = e->positionRect(p);
        const QString& line = e->lineText(p.line);
        // The width is the distance to the next place's left edge; a line's end has no next place
        // and gets a space's width. Right-to-left text can make the distance negative, so at least
        // one pixel is kept.
        const int width = p.column < line.size()
                              ? e->positionRect(LineEditor::Position{p.line, p.column + 1}).left() - rect.left()
                              : e->fontMetrics().horizontalAdvance(QLatin1Char(' '));
        rect.setWidth(std::max(1, width));
        return QRect(e->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const LineEditor* e = editor();
        const QPoint local = e->viewport()->mapFromGlobal(point);
        // `positionAt` gives the nearest place even for a point outside the viewport, so such a
        // point has to be refused first.
        if (!e->viewport()->rect().contains(local))
            return -1;
        return offset(e->positionAt(local));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // Shown as a selection, the way a find shows what it found.
        setSelection(0, startIndex, endIndex);
    }
    QString attributes(int at, int* startOffset, int* endOffset) const override
    {
        // Plain text: one run without attributes.
        (void)at;
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    struct Range {
        int start;
        int end;
    };

    LineEditor* editor() const { return static_cast<LineEditor*>(widget()); }
    int offset(LineEditor::Position position) const { return static_cast<int>(editor()->offsetOf(position)); }

    static bool isLineLike(QAccessible::TextBoundaryType type)
    {
        return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary ||
               type == QAccessible::SentenceBoundary;
    }

    QString pieceOf(Range range, int* startOffset, int* endOffset) const
    {
        *startOffset = range.start;
        *endOffset = range.end;
        return text(range.start, range.end);
    }

    Range rangeAt(int at, QAccessible::TextBoundaryType type) const
    {
        const int total = characterCount();
        at = std::clamp(at, 0, total);
        if (type == QAccessible::NoBoundary)
            return Range{0, total};
        const LineEditor::Position p = editor()->positionAtOffset(at);
        const QString& line = editor()->lineText(p.line);
        // `at` was brought into the text above, so it matches `p` exactly, and taking off the
        // column gives the line's start.
        const int lineStart = at - static_cast<int>(p.column);
        if (isLineLike(type))
            return Range{lineStart, lineStart + static_cast<int>(line.size())};
        if (type == QAccessible::CharBoundary) {
            if (at >= total)
                return Range{total, total};
            // A character outside the basic plane is two code units; at a
            // line's end the character is its line break.
            const bool pair = p.column + 1 < line.size() && line.at(p.column).isHighSurrogate() &&
                              line.at(p.column + 1).isLowSurrogate();
            return Range{at, at + (pair ? 2 : 1)};
        }
        // Words, as the text's own rules divide the line.
        if (p.column >= line.size())
            return Range{at, at};
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, line);
        finder.setPosition(static_cast<int>(p.column));
        // From a boundary `toPreviousBoundary` would land in the piece before, so a column that is
        // one already is kept. In "one two" column 5 goes back to 4, and the next boundary is 7.
        // The space between is a piece of its own.
        qsizetype start = finder.isAtBoundary() ? p.column : finder.toPreviousBoundary();
        if (start < 0)
            start = 0;
        finder.setPosition(static_cast<int>(start));
        qsizetype end = finder.toNextBoundary();
        if (end < 0)
            end = line.size();
        return Range{lineStart + static_cast<int>(start), lineStart + static_cast<int>(end)};
    }
};

QAccessibleInterface* lineEditorInterface(const QString& className, QObject* object)
{
    // Null leaves the object to Qt's other factories. Qt also asks with the names of base classes,
    // so a subclass of the editor can get this adapter too.
    if (className != QLatin1String("LineEditor"))
        return nullptr;
    if (auto* editor = qobject_cast<LineEditor*>(object))
        return new LineEditorAccessible(editor);
    return nullptr;
}

} // namespace

void installLineEditorAccessibility()
{
    // A local static's initialiser runs once, so a second call does not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(lineEditorInterface);
        return true;
    }();
    (void)installed;
}
