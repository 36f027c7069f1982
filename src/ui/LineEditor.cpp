/*
 * Holds a text as a vector of lines without their breaks and lets the user edit, select, drag and
 * print it; a line is laid out afresh each time it is painted or measured. Keys, input methods,
 * pastes and drops end in replace(), which swaps a range through replaceRange(), records an Edit
 * for undo, then runs textEdited() and caretChanged(). Undo and redo replay those records through
 * takeStep(), while setLines() starts with an empty history. The code relies on there being at
 * least one line, and on the undo index being up to date before textEdited() compares it with the
 * clean index.
 */
#include "LineEditor.h"

#include "LineEditorAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Space between the viewport's edge and the text.
constexpr int Margin = 4;
// Also taken off the usable width when the view scrolls to the caret, so a caret at the end of the
// longest line still has room.
constexpr int CaretWidth = 1;
// Shared by the screen layout and print(), each multiplying it by the width of a space in its own
// font.
constexpr int TabStopSpaces = 8;

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// 0 spaces, 1 word characters, 2 anything else: a word move skips a run
// of one class.
int charClass(QChar c)
{
    // Tabs count as spaces here too. Each half of a surrogate pair falls into the last class, so a
    // word move takes such a pair together with the punctuation beside it.
    if (c.isSpace())
        return 0;
    return isWordChar(c) ? 1 : 2;
}

// The text a key types, or nothing for a key that types nothing. Keys with
// Ctrl, Alt or Meta are commands and menu keys, except Ctrl+Alt, which is
// how Windows reports AltGr.
QString typedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return QString();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+A gives nothing, while Ctrl+Alt+Q on a German layout gives the @ it types. Without this
    // exception the characters behind AltGr could not be entered on Windows.
    const bool altGr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
    if (!altGr && (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    // Backspace, Escape and Tab carry control characters as their text, which are not printable
    // and are turned away here. A high surrogate is not printable by itself either, so it is let
    // through for characters outside the basic plane.
    const QChar first = text.at(0);
    if (!first.isHighSurrogate() && !first.isPrint())
        return QString();
    return text;
}

// One row of the table that both isEditorKey() and keyPressEvent() search. The keys are Qt's
// standard ones, so the platform's own bindings decide which real keys match.
struct KeyMove {
    QKeySequence::StandardKey key;
    LineEditor::Move move;
    // Passed to moveCaret() as keepAnchor: true leaves the anchor in place, so the selection grows
    // or shrinks with the caret.
    bool select;
};
// The keys that move the caret, with Shift or without.
const KeyMove KeyMoves[] = {
    {QKeySequence::MoveToNextChar, LineEditor::Move::Right, false},
    {QKeySequence::MoveToPreviousChar, LineEditor::Move::Left, false},
    {QKeySequence::MoveToNextWord, LineEditor::Move::WordRight, false},
    {QKeySequence::MoveToPreviousWord, LineEditor::Move::WordLeft, false},
    {QKeySequence::MoveToNextLine, LineEditor::Move::Down, false},
    {QKeySequence::MoveToPreviousLine, LineEditor::Move::Up, false},
    {QKeySequence::MoveToNextPage, LineEditor::Move::PageDown, false},
    {QKeySequence::MoveToPreviousPage, LineEditor::Move::PageUp, false},
    {QKeySequence::MoveToStartOfLine, LineEditor::Move::LineStart, false},
    {QKeySequence::MoveToEndOfLine, LineEditor::Move::LineEnd, false},
    {QKeySequence::MoveToStartOfDocument, LineEditor::Move::Start, false},
    {QKeySequence::MoveToEndOfDocument, LineEditor::Move::End, false},
    {QKeySequence::SelectNextChar, LineEditor::Move::Right, true},
    {QKeySequence::SelectPreviousChar, LineEditor::Move::Left, true},
    {QKeySequence::SelectNextWord, LineEditor::Move::WordRight, true},
    {QKeySequence::SelectPreviousWord, LineEditor::Move::WordLeft, true},
    {QKeySequence::SelectNextLine, LineEditor::Move::Down, true},
    {QKeySequence::SelectPreviousLine, LineEditor::Move::Up, true},
    {QKeySequence::SelectNextPage, LineEditor::Move::PageDown, true},
    {QKeySequence::SelectPreviousPage, LineEditor::Move::PageUp, true},
    {QKeySequence::SelectStartOfLine, LineEditor::Move::LineStart, true},
    {QKeySequence::SelectEndOfLine, LineEditor::Move::LineEnd, true},
    {QKeySequence::SelectStartOfDocument, LineEditor::Move::Start, true},
    {QKeySequence::SelectEndOfDocument, LineEditor::Move::End, true},
};

// A key that edits or moves in the text: taken by the editor before the
// window's menu shortcuts see it.
bool isEditorKey(const QKeyEvent* event)
{
    // Has to stay in step with keyPressEvent(): a key handled there but not accepted here goes to
    // a window shortcut first, if one uses the same key.
    static const QKeySequence::StandardKey keys[] = {
        QKeySequence::Copy,
        QKeySequence::Cut,
        QKeySequence::Paste,
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::SelectAll,
        QKeySequence::Delete,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord,
    };
    for (QKeySequence::StandardKey key : keys)
        if (event->matches(key))
            return true;
    for (const KeyMove& entry : KeyMoves)
        if (event->matches(entry.key))
            return true;
    // Shift and the keypad flag are ignored, so Shift+Backspace and the keypad's Enter count. None
    // of the keys below carries printable text, so the typedText() test at the end would miss
    // them.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Insert:
            return true;
        default:
            break;
        }
    }
    return !typedText(event).isEmpty();
}

} // namespace

LineEditor::LineEditor(QWidget* parent) : QAbstractScrollArea(parent)
{
    installLineEditorAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute Qt sends the widget no input method events, and composed text could
    // not be entered.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Drops arrive at the viewport, in its coordinates, like the mouse.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() draws text, selection and caret but no background, so it relies on Qt filling
    // the viewport with the Base colour first.
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    // The vertical bar counts lines, not pixels: its value is the index of the first line shown.
    verticalScrollBar()->setSingleStep(1);
    updateScrollBars();
}

LineEditor::~LineEditor() = default;

// ---------------------------------------------------------------- the text

void LineEditor::setLines(std::vector<QString> lines)
{
    // Walks all the lines once to find the longest. A caller that already knows the length, as
    // ReadEditorLines() reports it, can use the other overload and save the pass.
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    setLines(std::move(lines), longest);
}

// Replaces the text and forgets the undo history, so the new text counts as unmodified.
// longestLine should be the length of the longest line: if it is too small, the horizontal range
// stays too narrow until a wider line is painted or the caret gets there. History and caret are
// reset before textEdited() sends its signals, so slots see a consistent state.
void LineEditor::setLines(std::vector<QString> lines, qsizetype longestLine)
{
    if (lines.empty())
        lines.emplace_back();
    lines_ = std::move(lines);
    longestLine_ = longestLine;
    widestSeen_ = 0;
    undo_.clear();
    undoIndex_ = 0;
    cleanIndex_ = 0;
    caret_ = anchor_ = Position{};
    // Minus one means that no x is remembered for vertical moves; the next one takes it from the
    // caret.
    desiredX_ = -1;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    textEdited();
    caretChanged(false);
}

std::vector<QString> LineEditor::documentLines() const
{
    // Works on a copy. A text held as "a", "b" and an empty line gives "a" and "b"; one that is a
    // single empty line gives an empty list.
    std::vector<QString> lines = lines_;
    if (lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

QString LineEditor::plainText() const { return joinPieces(lines_); }

// Swaps the whole text as one step that can be undone, unlike setLines(). The old lines move into
// the record instead of being copied, and edit.inserted stays empty because lines_ itself holds
// the new text; takeStep() fills it when the step is undone.
void LineEditor::replaceAll(std::vector<QString> lines)
{
    if (lines.empty())
        lines.emplace_back();
    for (const QString& line : lines)
        longestLine_ = std::max(longestLine_, line.size());
    Edit edit;
    edit.start = Position{};
    edit.caretBefore = caret_;
    edit.anchorBefore = anchor_;
    edit.caretAfter = Position{};
    edit.wholeText = true;
    edit.removed = std::exchange(lines_, std::move(lines));
    record(std::move(edit), false);
    caret_ = anchor_ = Position{};
    textEdited();
    // record() was called without typing, so it pushed a step of its own, and the one before
    // undoIndex_ is this edit with the old text in it.
    announceEdit(Position{}, undo_[undoIndex_ - 1].removed, lines_);
    caretChanged(false);
}

// Gives one piece more than there are breaks, hence at least one even for empty text, which
// replaceRange() and endOf() depend on. "a\r\nb\r" becomes "a", "b" and an empty piece: CR LF is
// one break, while a lone CR and the two Unicode separators are breaks too.
std::vector<QString> LineEditor::splitText(const QString& text)
{
    std::vector<QString> pieces;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029)
            continue;
        pieces.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    pieces.push_back(text.mid(start));
    return pieces;
}

// The reverse of splitText(), except that whatever kind of break was there comes back as a line
// feed.
QString LineEditor::joinPieces(const std::vector<QString>& pieces)
{
    qsizetype total = 0;
    for (const QString& piece : pieces)
        total += piece.size() + 1;
    QString out;
    out.reserve(total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out += QLatin1Char('\n');
        out += pieces[i];
    }
    return out;
}

// Expects clamped positions with from not after to. The result has the shape splitText() gives:
// from column 1 of "abc" to column 2 of the next line "defg" it is "bc" and "de", so joining the
// pieces restores the text.
std::vector<QString> LineEditor::textBetween(Position from, Position to) const
{
    std::vector<QString> pieces;
    if (from.line == to.line) {
        pieces.push_back(lineText(from.line).mid(from.column, to.column - from.column));
        return pieces;
    }
    pieces.reserve(static_cast<std::size_t>(to.line - from.line + 1));
    pieces.push_back(lineText(from.line).mid(from.column));
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        pieces.push_back(lineText(line));
    pieces.push_back(lineText(to.line).left(to.column));
    return pieces;
}

LineEditor::Position LineEditor::endOf(Position start, const std::vector<QString>& pieces)
{
    if (pieces.size() == 1)
        return Position{start.line, start.column + pieces.front().size()};
    return Position{start.line + static_cast<qsizetype>(pieces.size()) - 1, pieces.back().size()};
}

// Puts pieces in place of the text between from and to and returns what was there, in the same
// form, so the result can be handed back to undo the change. Needs from not after to, both inside
// the text, and at least one piece. It touches neither the caret nor the history; its callers do
// that.
std::vector<QString> LineEditor::replaceRange(Position from, Position to, std::vector<QString> pieces, Position& end)
{
    // Worked out before the pieces are joined to the rest of their lines below, which would make
    // the last one longer than the inserted text.
    end = endOf(from, pieces);
    for (const QString& piece : pieces)
        longestLine_ = std::max(longestLine_, piece.size());

    const auto first = static_cast<std::size_t>(from.line);
    const auto last = static_cast<std::size_t>(to.line);
    std::vector<QString> removed;
    if (first == last && pieces.size() == 1) {
        // Typing and deleting within one line: edited in place.
        QString& line = lines_[first];
        removed.push_back(line.mid(from.column, to.column - from.column));
        line.replace(from.column, to.column - from.column, pieces.front());
        // longestLine_ grows with edits but is not lowered by deletions: finding the new longest
        // line would mean a walk through all of them. It stays an upper bound, which is enough for
        // the scroll range.
        longestLine_ = std::max(longestLine_, line.size());
        return removed;
    }

    if (first == last) {
        removed.push_back(lines_[first].mid(from.column, to.column - from.column));
    } else {
        // The lines between the first and the last are moved out, not copied, since their places
        // are overwritten or erased below. The first and last are still needed for head and tail,
        // so only parts of them are copied.
        removed.reserve(last - first + 1);
        removed.push_back(lines_[first].mid(from.column));
        for (std::size_t line = first + 1; line < last; ++line)
            removed.push_back(std::move(lines_[line]));
        removed.push_back(lines_[last].left(to.column));
    }
    const QString head = lines_[first].left(from.column);
    const QString tail = lines_[last].mid(to.column);
    // With a single piece, front and back are the same string, which then gets both head and tail:
    // this is how deleting a break joins two lines.
    pieces.front().prepend(head);
    pieces.back().append(tail);
    longestLine_ = std::max({longestLine_, pieces.front().size(), pieces.back().size()});

    // Lines first..last give way to the pieces.
    const std::size_t replaced = last - first + 1;
    // As many lines as possible are overwritten where they stand, so the lines after them shift at
    // most once. Replacing three lines, "abcd", "efgh" and "ijkl", from column 2 to column 1 by
    // "X" and "Y" writes "abX" and "Yjkl" over the first two and erases the third.
    const std::size_t common = std::min(replaced, pieces.size());
    std::move(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(common),
              lines_.begin() + static_cast<std::ptrdiff_t>(first));
    const auto after = lines_.begin() + static_cast<std::ptrdiff_t>(first + common);
    if (pieces.size() > replaced)
        lines_.insert(after, std::make_move_iterator(pieces.begin() + static_cast<std::ptrdiff_t>(common)),
                      std::make_move_iterator(pieces.end()));
    else if (replaced > pieces.size())
        lines_.erase(after, after + static_cast<std::ptrdiff_t>(replaced - common));
    return removed;
}

// ---------------------------------------------------------------- editing

void LineEditor::replace(Position from, Position to, const QString& text, bool typing)
{
    // The common path of edits to a range. The caret and anchor are noted before the text changes
    // so that undo can restore the selection too. from must not lie after to.
    Edit edit;
    edit.start = from;
    edit.caretBefore = caret_;
    edit.anchorBefore = anchor_;
    edit.inserted = splitText(text);
    // Typing within one line (inserting, or overwriting in overwrite mode)
    // can join the typing before it.
    edit.typing = typing && edit.inserted.size() == 1 && from.line == to.line;
    Position end;
    edit.removed = replaceRange(from, to, edit.inserted, end);
    edit.caretAfter = end;
    // The pieces are copied only when an accessibility client is listening, because record() takes
    // the edit away and may merge it into an earlier step.
    const bool listening = QAccessible::isActive();
    std::vector<QString> removed, inserted;
    if (listening) {
        removed = edit.removed;
        inserted = edit.inserted;
    }
    // Recorded before textEdited(), whose check of the modified state compares the undo index with
    // the clean one.
    record(std::move(edit), typing);
    caret_ = anchor_ = end;
    textEdited();
    if (listening)
        announceEdit(from, removed, inserted);
    caretChanged(false);
}

// Without a selection both edges are the caret, so this is a plain insertion. It is not marked as
// typing, so it forms an undo step of its own.
void LineEditor::insertText(const QString& text) { replace(selectionEdge(true), selectionEdge(false), text, false); }

void LineEditor::typeText(const QString& text)
{
    // Typing over a selection replaces it, as one step of its own.
    if (hasSelection()) {
        replace(selectionEdge(true), selectionEdge(false), text, false);
        return;
    }
    Position to = caret_;
    if (overwriteMode_) {
        // One character of the line for each one typed; a line break is
        // never overwritten, so at the line's end the rest is added.
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is one typed character and so takes one character of the line, not
            // two.
            if (text.at(i).isLowSurrogate())
                continue;
            if (to.column >= lineText(to.line).size())
                break;
            // moved() steps over a surrogate pair as a whole. Typing "xyz" at column 3 of "abcde"
            // stops at column 5 after two steps, and the line becomes "abcxyz".
            to = moved(to, Move::Right);
        }
    }
    replace(caret_, to, text, true);
}

void LineEditor::setOverwriteMode(bool overwrite)
{
    if (overwrite == overwriteMode_)
        return;
    overwriteMode_ = overwrite;
    viewport()->update();
    Q_EMIT overwriteModeChanged(overwrite);
}

// Moves the selected text to a position given in the text as it is before the move. A target
// inside the selection or at either edge changes nothing. The moved text is selected afterwards.
void LineEditor::moveSelection(Position to)
{
    to = clamp(to);
    const Position start = selectionEdge(true);
    const Position end = selectionEdge(false);
    if (!hasSelection() || (!(to < start) && !(end < to)))
        return;
    // One replacement over the selection and the text it moves across, so
    // that one Undo puts everything back.
    const QString moving = selectedText();
    if (to < start) {
        replace(to, end, moving + textBetweenPositions(to, start), false);
        anchor_ = to;
        caret_ = endOf(to, splitText(moving));
    } else {
        // Moving "bc" in "abcdef" to column 5 replaces "bcde" by "debc", giving "adebcf". The
        // anchor lands after "de" at column 3 and the caret at column 5, so "bc" is selected
        // again.
        const QString between = textBetweenPositions(end, to);
        replace(start, to, between + moving, false);
        anchor_ = endOf(start, splitText(between));
        caret_ = endOf(anchor_, splitText(moving));
    }
    // replace() has already reported a caret without a selection, so the view and listeners need
    // to hear of the selection set after it.
    caretChanged(false);
}

void LineEditor::deleteSelection()
{
    if (hasSelection())
        replace(selectionEdge(true), selectionEdge(false), QString(), false);
}

// Deletes from the caret to where the move would take it, so the delete keys follow the same word
// and surrogate rules as the arrow keys. At either end of the text the move goes nowhere and no
// empty step is recorded.
void LineEditor::deleteTo(Move move)
{
    if (hasSelection()) {
        deleteSelection();
        return;
    }
    const Position other = moved(caret_, move);
    if (other == caret_)
        return;
    replace(std::min(caret_, other), std::max(caret_, other), QString(), false);
}

void LineEditor::record(Edit edit, bool typing)
{
    // A new edit drops what could have been redone.
    if (undoIndex_ < undo_.size()) {
        // If the saved state was among the dropped steps, no number of undos can reach it again,
        // so the clean index becomes -1. With a save at 5 and an undo back to 3, a new edit makes
        // the text modified until it is saved again.
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(undoIndex_), undo_.end());
        if (cleanIndex_ > static_cast<std::ptrdiff_t>(undoIndex_))
            cleanIndex_ = -1;
    }
    // Characters typed one after the other are one step, as long as the
    // step does not reach back past the point the text was saved at.
    if (typing && edit.typing && undoIndex_ > 0 && cleanIndex_ != static_cast<std::ptrdiff_t>(undoIndex_)) {
        // Only the place counts: typing joins if it starts where the previous typing ended, even
        // if the caret went elsewhere and came back in between.
        Edit& previous = undo_.back();
        if (previous.typing && endOf(previous.start, previous.inserted) == edit.start) {
            // What an overwrite took follows what was taken before it.
            previous.inserted.back() += edit.inserted.front();
            // Overwriting "xy" by "ab" one key at a time leaves one step with "ab" inserted and
            // "xy" removed. For plain insertion the removed piece is empty and this adds nothing.
            previous.removed.back() += edit.removed.front();
            previous.caretAfter = edit.caretAfter;
            return;
        }
    }
    undo_.push_back(std::move(edit));
    undoIndex_ = undo_.size();
}

void LineEditor::undo()
{
    // The index moves before the step is taken, so that textEdited() already compares the new
    // place in the history with the clean one.
    if (isUndoAvailable())
        takeStep(undo_[--undoIndex_], true);
}

void LineEditor::redo()
{
    if (isRedoAvailable())
        takeStep(undo_[undoIndex_++], false);
}

// Plays one edit backwards or forwards: the text now at edit.start is gone, and restored takes its
// place. Both pieces stay in the edit so that it can be played the other way again.
void LineEditor::takeStep(Edit& edit, bool back)
{
    std::vector<QString>& gone = back ? edit.inserted : edit.removed;
    std::vector<QString>& restored = back ? edit.removed : edit.inserted;
    if (edit.wholeText) {
        // A whole-text step holds only the text that is not showing, and the two change places on
        // each undo or redo. The moved-from vector is cleared to put it in a known state.
        // longestLine_ needs no update, as it was not lowered when these lines left.
        gone = std::exchange(lines_, std::move(restored));
        restored.clear();
    } else {
        Position end;
        replaceRange(edit.start, endOf(edit.start, gone), restored, end);
    }
    if (back) {
        caret_ = clamp(edit.caretBefore);
        anchor_ = clamp(edit.anchorBefore);
    } else {
        caret_ = anchor_ = clamp(edit.caretAfter);
    }
    textEdited();
    announceEdit(edit.start, gone, edit.wholeText ? lines_ : restored);
    caretChanged(false);
}

// Counts steps, not characters: undoing back to the saved step makes the text unmodified, while
// typing a character and deleting it again does not.
bool LineEditor::isModified() const { return cleanIndex_ != static_cast<std::ptrdiff_t>(undoIndex_); }

void LineEditor::setModified(bool modified)
{
    // Steps are never at -1, so that value stays modified through undo and redo until the text is
    // marked clean or set anew.
    cleanIndex_ = modified ? -1 : static_cast<std::ptrdiff_t>(undoIndex_);
    noteModification();
}

void LineEditor::noteModification()
{
    // Signals only a change of state, so listeners are not called for each keystroke in a text
    // that is already modified.
    const bool modified = isModified();
    if (modified != lastModified_) {
        lastModified_ = modified;
        Q_EMIT modificationChanged(modified);
    }
}

// To be called after lines_ and the history have changed. The offset table is dropped first,
// because a slot on textChanged may ask for offsets and would otherwise get those of the old text.
void LineEditor::textEdited()
{
    lineOffsetsValid_ = false;
    updateScrollBars();
    viewport()->update();
    Q_EMIT textChanged();
    noteModification();
}

void LineEditor::cut()
{
    if (!hasSelection())
        return;
    // Before the deletion, which leaves no selection to copy.
    copy();
    deleteSelection();
}

void LineEditor::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LineEditor::paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        insertText(text);
}

// ---------------------------------------------------------------- caret

LineEditor::Position LineEditor::clamp(Position position) const
{
    // The line first, since the column's range depends on which line it is.
    position.line = std::clamp<qsizetype>(position.line, 0, lineCount() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, lineText(position.line).size());
    return position;
}

LineEditor::Position LineEditor::selectionEdge(bool start) const
{
    // The caret may stand on either side of the anchor, depending on which way the user selected.
    return start ? std::min(caret_, anchor_) : std::max(caret_, anchor_);
}

QString LineEditor::selectedText() const
{
    if (!hasSelection())
        return QString();
    return joinPieces(textBetween(selectionEdge(true), selectionEdge(false)));
}

QString LineEditor::textBetweenPositions(Position from, Position to) const
{
    // Takes the positions in either order and outside the text, unlike textBetween(), which needs
    // them clamped and sorted.
    from = clamp(from);
    to = clamp(to);
    if (to < from)
        std::swap(from, to);
    return joinPieces(textBetween(from, to));
}

qsizetype LineEditor::offsetOf(Position position) const
{
    position = clamp(position);
    if (!lineOffsetsValid_) {
        lineOffsets_.resize(lines_.size());
        qsizetype offset = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            lineOffsets_[i] = offset;
            offset += lines_[i].size() + 1;
        }
        lineOffsetsValid_ = true;
    }
    return lineOffsets_[static_cast<std::size_t>(position.line)] + position.column;
}

LineEditor::Position LineEditor::positionAtOffset(qsizetype offset) const
{
    offsetOf(Position{}); // builds the table
    const auto after = std::upper_bound(lineOffsets_.begin(), lineOffsets_.end(), std::max<qsizetype>(offset, 0));
    const auto line = static_cast<qsizetype>(after - lineOffsets_.begin()) - 1;
    return clamp(Position{line, offset - lineOffsets_[static_cast<std::size_t>(line)]});
}

void LineEditor::setCaret(Position position, bool keepAnchor)
{
    caret_ = clamp(position);
    if (!keepAnchor)
        anchor_ = caret_;
    caretChanged(false);
}

void LineEditor::selectAll()
{
    // The caret goes to the far end, so a long text scrolls to its end.
    anchor_ = Position{};
    caret_ = Position{lineCount() - 1, lines_.back().size()};
    caretChanged(false);
}

// Where a move from a valid position leads, without moving anything; moveCaret(), deleteTo(),
// typeText() and caretRect() share it. A move that cannot be made returns the position it was
// given.
LineEditor::Position LineEditor::moved(Position from, Move move) const
{
    const QString& line = lineText(from.line);
    switch (move) {
    case Move::Start: return Position{};
    case Move::End: return Position{lineCount() - 1, lines_.back().size()};
    case Move::LineStart: return Position{from.line, 0};
    case Move::LineEnd: return Position{from.line, line.size()};
    case Move::Left:
        if (from.column == 0)
            return from.line == 0 ? from : Position{from.line - 1, lineText(from.line - 1).size()};
        // A character outside the basic plane is two code units: never
        // stop between them.
        if (from.column >= 2 && line.at(from.column - 1).isLowSurrogate() && line.at(from.column - 2).isHighSurrogate())
            return Position{from.line, from.column - 2};
        return Position{from.line, from.column - 1};
    case Move::Right:
        if (from.column >= line.size())
            return from.line + 1 >= lineCount() ? from : Position{from.line + 1, 0};
        if (from.column + 1 < line.size() && line.at(from.column).isHighSurrogate() &&
            line.at(from.column + 1).isLowSurrogate())
            return Position{from.line, from.column + 2};
        return Position{from.line, from.column + 1};
    case Move::WordLeft: {
        if (from.column == 0)
            return moved(from, Move::Left);
        // Skips spaces and then one run of a class: in "foo, bar" the stops going left from the
        // end are 5, 3 and 0. At the start of a line the move goes to the end of the line above
        // instead.
        qsizetype column = from.column;
        while (column > 0 && line.at(column - 1).isSpace())
            --column;
        if (column > 0) {
            const int kind = charClass(line.at(column - 1));
            while (column > 0 && charClass(line.at(column - 1)) == kind)
                --column;
        }
        return Position{from.line, column};
    }
    case Move::WordRight: {
        if (from.column >= line.size())
            return moved(from, Move::Right);
        qsizetype column = from.column;
        // The other way round from the move left: first the run, then the spaces after it, so
        // "foo, bar" is walked from 0 to 3, then 5, then 8.
        const int kind = charClass(line.at(column));
        if (kind != 0)
            while (column < line.size() && charClass(line.at(column)) == kind)
                ++column;
        while (column < line.size() && line.at(column).isSpace())
            ++column;
        return Position{from.line, column};
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype page = visibleLineCount();
        qsizetype target = from.line;
        switch (move) {
        case Move::Up: target -= 1; break;
        case Move::Down: target += 1; break;
        case Move::PageUp: target -= page; break;
        default: target += page; break;
        }
        // Up on the first line and Down on the last stay put, while a page move that would
        // overshoot goes to the very start or end of the text.
        if (target < 0)
            return move == Move::PageUp ? Position{} : from;
        if (target >= lineCount())
            return move == Move::PageDown ? Position{lineCount() - 1, lines_.back().size()} : from;
        // An x in pixels rather than a column, so the caret keeps its place on screen in a
        // proportional font or among tabs.
        const int x = desiredX_ >= 0 ? desiredX_ : columnX(from.line, from.column);
        return Position{target, columnAt(target, x)};
    }
    }
    return from;
}

void LineEditor::moveCaret(Move move, bool keepAnchor)
{
    const bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    // Fixed at the first of a run of vertical moves: passing through a short line does not pull
    // the caret left for the longer lines after it.
    if (vertical && desiredX_ < 0)
        desiredX_ = columnX(caret_.line, caret_.column);
    Position target;
    if (!keepAnchor && hasSelection() && (move == Move::Left || move == Move::Right))
        target = selectionEdge(move == Move::Left); // a selection collapses to the side moved to
    else
        target = moved(caret_, move);
    if (move == Move::PageUp || move == Move::PageDown) {
        // The view turns the page with the caret.
        QScrollBar* bar = verticalScrollBar();
        // Scrolls by as many lines as the caret moves, which keeps it in the same row of the
        // window except near the ends, where the bar stops first.
        bar->setValue(bar->value() + static_cast<int>(target.line - caret_.line));
    }
    // Held over caretChanged(), which emits caretMoved(): a slot that sets the caret would clear
    // the remembered x.
    const int keptX = desiredX_;
    caret_ = target;
    if (!keepAnchor)
        anchor_ = caret_;
    caretChanged(vertical);
    if (vertical)
        desiredX_ = keptX;
}

// What follows each change of caret or anchor: callers set both first, as the accessibility events
// and caretMoved() report them as they stand. Unless told to keep it, the x for vertical moves is
// forgotten.
void LineEditor::caretChanged(bool keepDesiredX)
{
    if (!keepDesiredX)
        desiredX_ = -1;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    announceCaret();
    Q_EMIT caretMoved();
}

void LineEditor::ensureCaretVisible()
{
    QScrollBar* vbar = verticalScrollBar();
    const int visible = visibleLineCount();
    const qsizetype first = vbar->value();
    if (caret_.line < first)
        vbar->setValue(static_cast<int>(caret_.line));
    else if (caret_.line >= first + visible)
        vbar->setValue(static_cast<int>(caret_.line - visible + 1));

    const int x = columnX(caret_.line, caret_.column);
    // The range has to be widened before scrolling, since a scroll bar cuts its value to its range
    // and the estimate from character counts can fall short of the caret.
    widestSeen_ = std::max(widestSeen_, x);
    updateScrollBars();
    QScrollBar* hbar = horizontalScrollBar();
    // When it does scroll sideways, a quarter of the width is left beyond the caret, so that
    // typing on does not scroll at each character. With a width of 400 and the caret at 1000 the
    // bar goes to 700.
    const int width = std::max(1, viewport()->width() - 2 * Margin - CaretWidth);
    if (x < hbar->value())
        hbar->setValue(std::max(0, x - width / 4));
    else if (x > hbar->value() + width)
        hbar->setValue(x - width + width / 4);
}

void LineEditor::selectWordAt(Position position)
{
    const QString& line = lineText(position.line);
    qsizetype start = position.column;
    qsizetype end = position.column;
    // The run of one kind of character under the point (or just before it
    // at the end of a line).
    const qsizetype probe = start < line.size() ? start : start - 1;
    // On an empty line there is no character to look at, and the caret is just placed there
    // without a selection.
    if (probe >= 0) {
        const int kind = charClass(line.at(probe));
        start = end = probe;
        while (start > 0 && charClass(line.at(start - 1)) == kind)
            --start;
        while (end < line.size() && charClass(line.at(end)) == kind)
            ++end;
    }
    anchor_ = Position{position.line, start};
    caret_ = Position{position.line, end};
    caretChanged(false);
}

// ---------------------------------------------------------------- geometry

int LineEditor::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// Counts full rows only, so a line cut off at the bottom does not count as visible, but gives at
// least one for a tiny window.
int LineEditor::visibleLineCount() const { return std::max(1, (viewport()->height() - Margin) / lineHeight()); }

qsizetype LineEditor::firstVisibleLine() const { return verticalScrollBar()->value(); }

// Lays the line out as a single unwrapped row, for measuring as well as painting, so that caret
// and text agree. Text being composed is put in at the caret in the layout alone; lines_ does not
// hold it.
void LineEditor::layoutLine(QTextLayout& layout, qsizetype line, bool withPreedit) const
{
    layout.setText(lineText(line));
    if (withPreedit && line == caret_.line && !preedit_.isEmpty())
        layout.setPreeditArea(static_cast<int>(caret_.column), preedit_);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStopSpaces * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // Far wider than the text needs, as the row is not meant to be limited by a width.
    if (textLine.isValid())
        textLine.setLineWidth(1e7);
    layout.endLayout();
}

int LineEditor::columnX(qsizetype line, qsizetype column) const
{
    // Column 0 needs no layout. For other columns the whole line is laid out on each call, which
    // costs time on a very long line.
    if (column == 0)
        return 0;
    QTextLayout layout;
    layoutLine(layout, line);
    return static_cast<int>(std::lround(layout.lineAt(0).cursorToX(static_cast<int>(column))));
}

qsizetype LineEditor::columnAt(qsizetype line, int x) const
{
    if (x <= 0 || lineText(line).isEmpty())
        return 0;
    QTextLayout layout;
    layoutLine(layout, line);
    // Gives the gap between characters nearest to x, so a click on the right half of a letter
    // lands after it; beyond the text it is the line's end.
    return layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

// In viewport coordinates; for a position scrolled out of view the rectangle lies outside the
// viewport.
QRect LineEditor::positionRect(Position position) const
{
    position = clamp(position);
    const int x = Margin - horizontalScrollBar()->value() + columnX(position.line, position.column);
    const int y = Margin + static_cast<int>(position.line - firstVisibleLine()) * lineHeight();
    return QRect(x, y, CaretWidth, lineHeight());
}

QRect LineEditor::caretRect() const
{
    QRect rect = positionRect(caret_);
    if (!preedit_.isEmpty()) {
        // Within the text being composed, where its own cursor is.
        QTextLayout layout;
        layoutLine(layout, caret_.line, true);
        // Positions in this layout count the composed text as well, so its cursor is added to the
        // caret's column.
        const qreal x = layout.lineAt(0).cursorToX(static_cast<int>(caret_.column) + preeditCursor_);
        rect.moveLeft(Margin - horizontalScrollBar()->value() + static_cast<int>(std::lround(x)));
    } else if (overwriteMode_) {
        // A block over the character that the next one typed replaces.
        const QString& line = lineText(caret_.line);
        // The width up to the next character, so a tab gets a block as wide as its gap. At the
        // line's end a space's width stands in for a character.
        const int width = caret_.column < line.size()
                              ? columnX(caret_.line, moved(caret_, Move::Right).column) - columnX(caret_.line, caret_.column)
                              : fontMetrics().horizontalAdvance(QLatin1Char(' '));
        rect.setWidth(std::max(CaretWidth, width));
    }
    return rect;
}

LineEditor::Position LineEditor::positionAt(QPoint point) const
{
    // Rounds down, not towards zero, so a point above the first row names the line before it: with
    // rows of 20, y = -6 gives -0.5 and so row -1. That lets a selection dragged over the top edge
    // scroll the text.
    const double row = std::floor(double(point.y() - Margin) / lineHeight());
    const qsizetype line =
        std::clamp<qsizetype>(firstVisibleLine() + static_cast<qsizetype>(row), 0, lineCount() - 1);
    return Position{line, columnAt(line, point.x() - Margin + horizontalScrollBar()->value())};
}

void LineEditor::updateScrollBars()
{
    const int visible = visibleLineCount();
    QScrollBar* vbar = verticalScrollBar();
    // The last value leaves the end of the text at the bottom of the window: 100 lines with 30
    // visible give a range of 0 to 70.
    const qsizetype lastFirst = std::max<qsizetype>(0, lineCount() - visible);
    vbar->setRange(0, static_cast<int>(std::min<qsizetype>(lastFirst, INT_MAX)));
    vbar->setPageStep(visible);

    // The longest line by its length in an average character, widened to
    // any line seen wider: measuring every line of a large file would cost
    // more than opening it.
    const int charWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
    // The length is capped before it is multiplied, so the product and the margins added to it
    // stay within an int. A tab counts as one character here though it can be drawn much wider;
    // widestSeen_ makes up for that.
    const qsizetype estimate = std::min<qsizetype>(longestLine_, INT_MAX / 4 / charWidth) * charWidth;
    const int content = std::max(static_cast<int>(estimate), widestSeen_) + 2 * Margin + CaretWidth;
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, std::max(0, content - viewport()->width()));
    hbar->setPageStep(std::max(1, viewport()->width()));
    hbar->setSingleStep(charWidth);
}

// ---------------------------------------------------------------- painting

void LineEditor::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const int rowHeight = lineHeight();
    const qsizetype first = firstVisibleLine();
    const QRect area = event->rect();
    // Only the rows touched by the area to repaint are laid out, so a blinking caret costs one
    // line and the length of the text does not matter.
    const qsizetype from = first + std::max(0, (area.top() - Margin) / rowHeight);
    const qsizetype to = std::min(lineCount() - 1, first + std::max(0, (area.bottom() - Margin) / rowHeight));
    const int left = Margin - horizontalScrollBar()->value();
    const Position selStart = selectionEdge(true);
    const Position selEnd = selectionEdge(false);
    const bool selection = hasSelection();

    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    // A selected line break shows as a bar the width of a space, without which a selected empty
    // line would look unselected.
    const int breakWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));

    int widest = widestSeen_;
    for (qsizetype line = from; line <= to; ++line) {
        QTextLayout layout;
        const bool composing = line == caret_.line && !preedit_.isEmpty();
        layoutLine(layout, line, composing);
        const int y = Margin + static_cast<int>(line - first) * rowHeight;
        const QTextLine textLine = layout.lineAt(0);
        QList<QTextLayout::FormatRange> ranges;
        if (composing)
            ranges = preeditFormats_;
        if (selection && line >= selStart.line && line <= selEnd.line) {
            const qsizetype a = line == selStart.line ? selStart.column : 0;
            // On lines before the last selected one the selection runs to the line's end.
            const qsizetype b = line == selEnd.line ? selEnd.column : lineText(line).size();
            if (b > a)
                ranges.append(QTextLayout::FormatRange{static_cast<int>(a), static_cast<int>(b - a), selected});
            if (line < selEnd.line && textLine.isValid()) // the line break is selected too
                painter.fillRect(QRect(left + static_cast<int>(textLine.naturalTextWidth()), y, breakWidth, rowHeight),
                                 colours.brush(QPalette::Highlight));
        }
        layout.draw(&painter, QPointF(left, y), ranges);
        if (textLine.isValid())
            widest = std::max(widest, static_cast<int>(std::ceil(textLine.naturalTextWidth())));
    }

    // Drawn after the text, as the translucent overwrite block has to lie over its character.
    if (hasFocus() && caretShown_ && caret_.line >= from && caret_.line <= to) {
        QColor caretColour = colours.color(QPalette::Text);
        // The overwrite block lets the character under it show through.
        if (overwriteMode_ && preedit_.isEmpty())
            caretColour.setAlpha(110);
        painter.fillRect(caretRect(), caretColour);
    }
    if (dropCaretShown_ && dropCaret_.line >= from && dropCaret_.line <= to)
        painter.fillRect(positionRect(dropCaret_).adjusted(0, 0, 1, 0), colours.color(QPalette::Text));

    // Only a line wider than those seen so far changes the bars, so repeated painting of the same
    // lines leaves them alone.
    if (widest > widestSeen_) {
        widestSeen_ = widest;
        updateScrollBars();
    }
}

void LineEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The deltas are in the bars' units, which are lines for the vertical one, so they cannot be used
// as pixels. The whole viewport is repainted from the bars' new values.
void LineEditor::scrollContentsBy(int, int) { viewport()->update(); }

void LineEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths seen in the old font say nothing about the new one.
        widestSeen_ = 0;
        updateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// Shows the caret at once and starts the interval anew, so it stays visible while it moves or the
// user types. The system's flash time covers one on and one off phase, hence the half; with zero
// or less the caret stays on without blinking.
void LineEditor::restartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void LineEditor::timerEvent(QTimerEvent* event)
{
    // The base class may have timers of its own, so other ids are passed on.
    if (event->timerId() != blinkTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    viewport()->update(caretRect());
}

void LineEditor::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
}

void LineEditor::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blinkTimer_.stop();
    // paintEvent() draws the caret only with focus, so this repaint is what takes it away.
    viewport()->update();
}

// ---------------------------------------------------------------- input

bool LineEditor::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isEditorKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary press here instead of
        // triggering a shortcut that uses it.
        event->accept();
        return true;
    }
    // Tab types a tab character here instead of moving the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Caught before the base class, whose event() would use Tab for focus before
        // keyPressEvent() saw it. With Shift or another modifier it still goes there.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LineEditor::keyPressEvent(QKeyEvent* event)
{
    // The first match wins, and moves are looked up before anything that edits. In the chain
    // below, Enter uses insertText(), so a break is an undo step of its own and overwrites
    // nothing, while Tab is typed like a character. Tab needs its own branch because typedText()
    // refuses control characters.
    for (const KeyMove& entry : KeyMoves) {
        if (event->matches(entry.key)) {
            moveCaret(entry.move, entry.select);
            return;
        }
    }

    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (event->key() == Qt::Key_Insert && !(event->modifiers() & ~Qt::KeypadModifier))
        setOverwriteMode(!overwriteMode_);
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::Delete))
        deleteTo(Move::Right);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        deleteTo(Move::WordRight);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        deleteTo(Move::WordLeft);
    else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        deleteTo(Move::Left);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        insertText(QStringLiteral("\n"));
    else if (event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier))
        typeText(QStringLiteral("\t"));
    else if (const QString typed = typedText(event); !typed.isEmpty())
        typeText(typed);
    else {
        // Not a key of the editor: the base class decides whether to take it, and the accept()
        // below is skipped.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LineEditor::inputMethodEvent(QInputMethodEvent* event)
{
    const QString& commit = event->commitString();
    const bool composing = !event->preeditString().isEmpty();
    // Composing over a selection replaces it, as typing would.
    if (hasSelection() && (composing || event->replacementLength() > 0))
        deleteSelection();
    if (event->replacementLength() > 0 || (event->replacementStart() != 0 && !commit.isEmpty())) {
        // The input method takes back text around the caret (a correction).
        const qsizetype length = lineText(caret_.line).size();
        // Offsets count from the caret and are kept within its line. With the caret at 5, a start
        // of -3 and a length of 3 select columns 2 to 5, and the committed text then replaces them
        // as typing over a selection does.
        const qsizetype start = std::clamp<qsizetype>(caret_.column + event->replacementStart(), 0, length);
        const qsizetype end = std::clamp<qsizetype>(start + event->replacementLength(), start, length);
        anchor_ = Position{caret_.line, start};
        caret_ = Position{caret_.line, end};
        if (commit.isEmpty())
            deleteSelection();
    }
    if (!commit.isEmpty())
        typeText(commit);

    // Set after the commit, so that the caret already stands where the new composition belongs.
    // The composed text is kept apart from lines_, so it reaches neither the history nor a save
    // until it is committed.
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditFormats_.clear();
    const int at = static_cast<int>(caret_.column);
    bool formatted = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = std::clamp(attribute.start, 0, static_cast<int>(preedit_.size()));
        } else if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            if (format.isValid() && attribute.length > 0) {
                // The input method counts from the start of its own text, while the layout counts
                // from the start of the line, hence the caret's column is added.
                preeditFormats_.append(QTextLayout::FormatRange{at + attribute.start, attribute.length, format});
                formatted = true;
            }
        }
    }
    // Text still being composed is underlined where the input method says
    // nothing of its look.
    if (composing && !formatted) {
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        preeditFormats_.append(QTextLayout::FormatRange{at, static_cast<int>(preedit_.size()), underline});
    }
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    event->accept();
}

QVariant LineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled: return true;
    // caretRect() is in viewport coordinates, but Qt expects those of the widget.
    case Qt::ImCursorRectangle: return caretRect().translated(viewport()->pos());
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return static_cast<int>(caret_.column);
    // The surrounding text is the caret's line alone, so an anchor on another line has no position
    // in it; the caret's column is given instead, as if nothing were selected there.
    case Qt::ImAnchorPosition: return static_cast<int>(anchor_.line == caret_.line ? anchor_.column : caret_.column);
    case Qt::ImSurroundingText: return lineText(caret_.line);
    case Qt::ImCurrentSelection: return selectedText();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void LineEditor::mousePressEvent(QMouseEvent* event)
{
    if (!preedit_.isEmpty()) {
        // A click ends the composition where it is.
        QGuiApplication::inputMethod()->commit();
        preedit_.clear();
        preeditFormats_.clear();
    }
    // Looked up after the commit, which may have put text into the line under the pointer.
    const Position at = positionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        // A press on the selected text may be the start of a drag.
        if (hasSelection() && !(event->modifiers() & Qt::ShiftModifier) && !(at < selectionEdge(true)) &&
            at < selectionEdge(false)) {
            // The selection is left as it is until the pointer moves far enough for a drag or the
            // button is released.
            dragPending_ = true;
            dragPressAt_ = event->position().toPoint();
            return;
        }
        selecting_ = true;
        setCaret(at, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton) {
        // The desktop's selection paste.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            if (!text.isEmpty()) {
                // Placing the caret first drops the selection, so the paste goes in at the click
                // and does not replace selected text.
                setCaret(at);
                insertText(text);
            }
        }
    }
}

void LineEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (dragPending_ && (event->buttons() & Qt::LeftButton)) {
        if ((event->position().toPoint() - dragPressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the drag starts, because dragging runs its own event loop and this
            // press must not start another.
            dragPending_ = false;
            dragSelection();
        }
        return;
    }
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        setCaret(positionAt(event->position().toPoint()), true);
}

void LineEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (dragPending_) {
        // A click on the selection, not a drag: the caret goes there.
        dragPending_ = false;
        setCaret(positionAt(event->position().toPoint()));
        return;
    }
    selecting_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // On systems with a selection clipboard, text selected by mouse is ready for a middle-click
    // paste as soon as the button is released.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LineEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        selectWordAt(positionAt(event->position().toPoint()));
}

// Which entries are enabled is settled when the menu is built, so it is meant to be made anew for
// each showing. The editor is its parent and would keep it until its own end unless the caller
// deletes it.
QMenu* LineEditor::createContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(QKeySequence(key));
        action->setEnabled(enabled);
    };
    const bool canPaste = !QGuiApplication::clipboard()->text().isEmpty();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, isUndoAvailable(), [this] { undo(); });
    add(QStringLiteral("&Redo"), QKeySequence::Redo, isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, hasSelection(), [this] { cut(); });
    add(QStringLiteral("&Copy"), QKeySequence::Copy, hasSelection(), [this] { copy(); });
    add(QStringLiteral("&Paste"), QKeySequence::Paste, canPaste, [this] { paste(); });
    add(QStringLiteral("Delete"), QKeySequence::Delete, hasSelection(), [this] { deleteSelection(); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, true, [this] { selectAll(); });
    return menu;
}

void LineEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each right
    // click would leave one behind.
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- drag and drop

namespace {

LineEditor::DragRunner& dragRunner()
{
    // One runner for all editors. While it is empty, dragSelection() runs the real drag.
    static LineEditor::DragRunner runner;
    return runner;
}

} // namespace

void LineEditor::setDragRunner(DragRunner runner) { dragRunner() = std::move(runner); }

void LineEditor::dragSelection()
{
    // Remembered by value, as the caret, the anchor and the text can change while the drag is
    // running.
    const Position start = selectionEdge(true);
    const Position end = selectionEdge(false);
    const QString text = selectedText();
    auto* data = new QMimeData;
    data->setText(text);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    draggingOut_ = true;
    // Set by dropEvent() when the text lands in this editor. moveSelection() has then already
    // moved it, and deleting it afterwards would remove it a second time.
    droppedHere_ = false;
    const Qt::DropAction action =
        dragRunner() ? dragRunner()(*drag) : drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    draggingOut_ = false;
    // Moved into another window or program: the text leaves this one, if
    // it is still where it was dragged from.
    if (action == Qt::MoveAction && !droppedHere_ && textBetweenPositions(start, end) == text) {
        // Selects the dragged range again before deleting it, since the selection may have changed
        // during the drag.
        anchor_ = start;
        caret_ = end;
        deleteSelection();
    }
}

void LineEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void LineEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    // Text dragged within the editor moves unless Ctrl asks for a copy.
    if (draggingOut_ && !(event->modifiers() & Qt::ControlModifier) &&
        (event->possibleActions() & Qt::MoveAction)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    // Move events keep coming during a drag, so the view is repainted only when the drop position
    // changes.
    if (!dropCaretShown_ || at != dropCaret_) {
        dropCaretShown_ = true;
        dropCaret_ = at;
        viewport()->update();
    }
}

void LineEditor::dragLeaveEvent(QDragLeaveEvent*)
{
    dropCaretShown_ = false;
    viewport()->update();
}

void LineEditor::dropEvent(QDropEvent* event)
{
    dropCaretShown_ = false;
    viewport()->update();
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    if (draggingOut_) {
        // This editor's own text: moved, or copied with Ctrl.
        droppedHere_ = true;
        // The same test as in dragMoveEvent(), so the drop does what the pointer showed.
        if (!(event->modifiers() & Qt::ControlModifier) && (event->possibleActions() & Qt::MoveAction)) {
            moveSelection(at);
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
        // A copy dropped onto itself changes nothing.
        if (hasSelection() && !(at < selectionEdge(true)) && !(selectionEdge(false) < at)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
    }
    // Drops the old selection, which insertText() would otherwise replace with the dropped text.
    setCaret(at);
    insertText(event->mimeData()->text());
    // The dropped text stays selected, as a moved selection does.
    anchor_ = at;
    // insertText() left the caret after the dropped text; with the anchor now at its start, the
    // view and listeners have to learn of the selection.
    caretChanged(false);
    if (draggingOut_) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
    setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- accessibility

void LineEditor::announceEdit(Position start, const std::vector<QString>& removed, const std::vector<QString>& inserted)
{
    if (!QAccessible::isActive())
        return;
    // Has to follow textEdited(), so that the offset table is that of the new text. The text
    // before start is not touched by the edit, so the offset holds for the removal as well as the
    // insertion.
    const int offset = static_cast<int>(offsetOf(start));
    const QString gone = joinPieces(removed);
    const QString added = joinPieces(inserted);
    if (!gone.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, offset, gone);
        QAccessible::updateAccessibility(&event);
    }
    if (!added.isEmpty()) {
        QAccessibleTextInsertEvent event(this, offset, added);
        QAccessible::updateAccessibility(&event);
    }
}

void LineEditor::announceCaret()
{
    if (!QAccessible::isActive())
        return;
    if (hasSelection()) {
        // The selection is given from its earlier to its later edge; which end the caret is at is
        // told separately by the cursor position.
        QAccessibleTextSelectionEvent event(this, static_cast<int>(offsetOf(selectionEdge(true))),
                                            static_cast<int>(offsetOf(selectionEdge(false))));
        event.setCursorPosition(static_cast<int>(offsetOf(caret_)));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(this, static_cast<int>(offsetOf(caret_)));
    QAccessible::updateAccessibility(&event);
}

// ---------------------------------------------------------------- printing

bool LineEditor::print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Made for the printer, so its size follows the printer's resolution, not the screen's. The
    // tab stops below are measured with it for the same reason.
    const QFont printFont(font(), &printer);
    painter.setFont(printFont);
    painter.setPen(Qt::black);
    const qreal width = printer.width();
    const qreal height = printer.height();
    QTextOption option;
    // Unlike on screen, long lines are wrapped, as paper cannot be scrolled sideways; a word too
    // long for the page is broken anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(TabStopSpaces * QFontMetricsF(printFont, &printer).horizontalAdvance(QLatin1Char(' ')));

    qreal y = 0;
    for (const QString& text : lines_) {
        QTextLayout layout(text, printFont, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            // Rows are placed one by one, so a wrapped line may continue on the next page. On a
            // page 1000 high, a row of 30 at y = 990 starts a new one. The test for y above 0
            // keeps a row taller than the page from leaving a blank page before it.
            if (y > 0 && y + line.height() > height) {
                if (!printer.newPage())
                    return false;
                y = 0;
            }
            // The row's own position in the layout is set to zero, so y alone says where on the
            // page it is drawn.
            line.setPosition(QPointF(0, 0));
            line.draw(&painter, QPointF(0, y));
            y += line.height();
        }
    }
    return painter.end();
}
