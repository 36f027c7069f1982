#include "LineEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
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
constexpr int CaretWidth = 1;
constexpr int TabStopSpaces = 8;

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// 0 spaces, 1 word characters, 2 anything else: a word move skips a run
// of one class.
int CharClass(QChar c)
{
    if (c.isSpace())
        return 0;
    return IsWordChar(c) ? 1 : 2;
}

// The text a key types, or nothing for a key that types nothing. Keys with
// Ctrl, Alt or Meta are commands and menu keys, except Ctrl+Alt, which is
// how Windows reports AltGr.
QString TypedText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return QString();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool altGr = (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
    if (!altGr && (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QString();
    const QChar first = text.at(0);
    if (!first.isHighSurrogate() && !first.isPrint())
        return QString();
    return text;
}

struct KeyMove {
    QKeySequence::StandardKey key;
    TLineEditor::Move move;
    bool select;
};
// The keys that move the caret, with Shift or without.
const KeyMove KeyMoves[] = {
    {QKeySequence::MoveToNextChar, TLineEditor::Move::Right, false},
    {QKeySequence::MoveToPreviousChar, TLineEditor::Move::Left, false},
    {QKeySequence::MoveToNextWord, TLineEditor::Move::WordRight, false},
    {QKeySequence::MoveToPreviousWord, TLineEditor::Move::WordLeft, false},
    {QKeySequence::MoveToNextLine, TLineEditor::Move::Down, false},
    {QKeySequence::MoveToPreviousLine, TLineEditor::Move::Up, false},
    {QKeySequence::MoveToNextPage, TLineEditor::Move::PageDown, false},
    {QKeySequence::MoveToPreviousPage, TLineEditor::Move::PageUp, false},
    {QKeySequence::MoveToStartOfLine, TLineEditor::Move::LineStart, false},
    {QKeySequence::MoveToEndOfLine, TLineEditor::Move::LineEnd, false},
    {QKeySequence::MoveToStartOfDocument, TLineEditor::Move::Start, false},
    {QKeySequence::MoveToEndOfDocument, TLineEditor::Move::End, false},
    {QKeySequence::SelectNextChar, TLineEditor::Move::Right, true},
    {QKeySequence::SelectPreviousChar, TLineEditor::Move::Left, true},
    {QKeySequence::SelectNextWord, TLineEditor::Move::WordRight, true},
    {QKeySequence::SelectPreviousWord, TLineEditor::Move::WordLeft, true},
    {QKeySequence::SelectNextLine, TLineEditor::Move::Down, true},
    {QKeySequence::SelectPreviousLine, TLineEditor::Move::Up, true},
    {QKeySequence::SelectNextPage, TLineEditor::Move::PageDown, true},
    {QKeySequence::SelectPreviousPage, TLineEditor::Move::PageUp, true},
    {QKeySequence::SelectStartOfLine, TLineEditor::Move::LineStart, true},
    {QKeySequence::SelectEndOfLine, TLineEditor::Move::LineEnd, true},
    {QKeySequence::SelectStartOfDocument, TLineEditor::Move::Start, true},
    {QKeySequence::SelectEndOfDocument, TLineEditor::Move::End, true},
};

// A key that edits or moves in the text: taken by the editor before the
// window's menu shortcuts see it.
bool IsEditorKey(const QKeyEvent* event)
{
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
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            break;
        }
    }
    return !TypedText(event).isEmpty();
}

} // namespace

TLineEditor::TLineEditor(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBars();
}

TLineEditor::~TLineEditor() = default;

// ---------------------------------------------------------------- the text

void TLineEditor::SetLines(std::vector<QString> lines)
{
    if (lines.empty())
        lines.emplace_back();
    lines_ = std::move(lines);
    longestLine_ = 0;
    for (const QString& line : lines_)
        longestLine_ = std::max(longestLine_, line.size());
    widestSeen_ = 0;
    undo_.clear();
    undoIndex_ = 0;
    cleanIndex_ = 0;
    caret_ = anchor_ = Position{};
    desiredX_ = -1;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    TextEdited();
    CaretChanged(false);
}

std::vector<QString> TLineEditor::DocumentLines() const
{
    std::vector<QString> lines = lines_;
    if (lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

QString TLineEditor::PlainText() const { return JoinPieces(lines_); }

void TLineEditor::ReplaceAll(std::vector<QString> lines)
{
    if (lines.empty())
        lines.emplace_back();
    Edit edit;
    edit.start = Position{};
    edit.caretBefore = caret_;
    edit.anchorBefore = anchor_;
    edit.inserted = lines;
    Position end;
    edit.removed = ReplaceRange(Position{}, Position{LineCount() - 1, lines_.back().size()}, std::move(lines), end);
    edit.caretAfter = Position{};
    Record(std::move(edit), false);
    caret_ = anchor_ = Position{};
    TextEdited();
    CaretChanged(false);
}

std::vector<QString> TLineEditor::SplitText(const QString& text)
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

QString TLineEditor::JoinPieces(const std::vector<QString>& pieces)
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

std::vector<QString> TLineEditor::TextBetween(Position from, Position to) const
{
    std::vector<QString> pieces;
    if (from.line == to.line) {
        pieces.push_back(Line(from.line).mid(from.column, to.column - from.column));
        return pieces;
    }
    pieces.reserve(static_cast<std::size_t>(to.line - from.line + 1));
    pieces.push_back(Line(from.line).mid(from.column));
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        pieces.push_back(Line(line));
    pieces.push_back(Line(to.line).left(to.column));
    return pieces;
}

TLineEditor::Position TLineEditor::EndOf(Position start, const std::vector<QString>& pieces)
{
    if (pieces.size() == 1)
        return Position{start.line, start.column + pieces.front().size()};
    return Position{start.line + static_cast<qsizetype>(pieces.size()) - 1, pieces.back().size()};
}

std::vector<QString> TLineEditor::ReplaceRange(Position from, Position to, std::vector<QString> pieces, Position& end)
{
    end = EndOf(from, pieces);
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
        longestLine_ = std::max(longestLine_, line.size());
        return removed;
    }

    if (first == last) {
        removed.push_back(lines_[first].mid(from.column, to.column - from.column));
    } else {
        removed.reserve(last - first + 1);
        removed.push_back(lines_[first].mid(from.column));
        for (std::size_t line = first + 1; line < last; ++line)
            removed.push_back(std::move(lines_[line]));
        removed.push_back(lines_[last].left(to.column));
    }
    const QString head = lines_[first].left(from.column);
    const QString tail = lines_[last].mid(to.column);
    pieces.front().prepend(head);
    pieces.back().append(tail);
    longestLine_ = std::max({longestLine_, pieces.front().size(), pieces.back().size()});

    // Lines first..last give way to the pieces.
    const std::size_t replaced = last - first + 1;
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

void TLineEditor::Replace(Position from, Position to, const QString& text, bool typing)
{
    Edit edit;
    edit.start = from;
    edit.caretBefore = caret_;
    edit.anchorBefore = anchor_;
    edit.inserted = SplitText(text);
    edit.typing = typing && edit.inserted.size() == 1 && from == to;
    Position end;
    edit.removed = ReplaceRange(from, to, edit.inserted, end);
    edit.caretAfter = end;
    Record(std::move(edit), typing);
    caret_ = anchor_ = end;
    TextEdited();
    CaretChanged(false);
}

void TLineEditor::InsertText(const QString& text) { Replace(Selection(true), Selection(false), text, false); }

void TLineEditor::TypeText(const QString& text) { Replace(Selection(true), Selection(false), text, true); }

void TLineEditor::DeleteSelection()
{
    if (HasSelection())
        Replace(Selection(true), Selection(false), QString(), false);
}

void TLineEditor::DeleteTo(Move move)
{
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    const Position other = Moved(caret_, move);
    if (other == caret_)
        return;
    Replace(std::min(caret_, other), std::max(caret_, other), QString(), false);
}

void TLineEditor::Record(Edit edit, bool typing)
{
    // A new edit drops what could have been redone.
    if (undoIndex_ < undo_.size()) {
        undo_.erase(undo_.begin() + static_cast<std::ptrdiff_t>(undoIndex_), undo_.end());
        if (cleanIndex_ > static_cast<std::ptrdiff_t>(undoIndex_))
            cleanIndex_ = -1;
    }
    // Characters typed one after the other are one step, as long as the
    // step does not reach back past the point the text was saved at.
    if (typing && edit.typing && undoIndex_ > 0 && cleanIndex_ != static_cast<std::ptrdiff_t>(undoIndex_)) {
        Edit& previous = undo_.back();
        if (previous.typing && EndOf(previous.start, previous.inserted) == edit.start) {
            previous.inserted.back() += edit.inserted.front();
            previous.caretAfter = edit.caretAfter;
            return;
        }
    }
    undo_.push_back(std::move(edit));
    undoIndex_ = undo_.size();
}

void TLineEditor::Undo()
{
    if (!IsUndoAvailable())
        return;
    const Edit& edit = undo_[--undoIndex_];
    Position end;
    ReplaceRange(edit.start, EndOf(edit.start, edit.inserted), edit.removed, end);
    caret_ = Clamp(edit.caretBefore);
    anchor_ = Clamp(edit.anchorBefore);
    TextEdited();
    CaretChanged(false);
}

void TLineEditor::Redo()
{
    if (!IsRedoAvailable())
        return;
    const Edit& edit = undo_[undoIndex_++];
    Position end;
    ReplaceRange(edit.start, EndOf(edit.start, edit.removed), edit.inserted, end);
    caret_ = anchor_ = Clamp(edit.caretAfter);
    TextEdited();
    CaretChanged(false);
}

bool TLineEditor::IsModified() const { return cleanIndex_ != static_cast<std::ptrdiff_t>(undoIndex_); }

void TLineEditor::SetModified(bool modified)
{
    cleanIndex_ = modified ? -1 : static_cast<std::ptrdiff_t>(undoIndex_);
    NoteModification();
}

void TLineEditor::NoteModification()
{
    const bool modified = IsModified();
    if (modified != lastModified_) {
        lastModified_ = modified;
        Q_EMIT ModificationChanged(modified);
    }
}

void TLineEditor::TextEdited()
{
    UpdateScrollBars();
    viewport()->update();
    Q_EMIT TextChanged();
    NoteModification();
}

void TLineEditor::Cut()
{
    if (!HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void TLineEditor::Copy() const
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TLineEditor::Paste()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        InsertText(text);
}

// ---------------------------------------------------------------- caret

TLineEditor::Position TLineEditor::Clamp(Position position) const
{
    position.line = std::clamp<qsizetype>(position.line, 0, LineCount() - 1);
    position.column = std::clamp<qsizetype>(position.column, 0, Line(position.line).size());
    return position;
}

TLineEditor::Position TLineEditor::Selection(bool start) const
{
    return start ? std::min(caret_, anchor_) : std::max(caret_, anchor_);
}

QString TLineEditor::SelectedText() const
{
    if (!HasSelection())
        return QString();
    return JoinPieces(TextBetween(Selection(true), Selection(false)));
}

void TLineEditor::SetCaret(Position position, bool keepAnchor)
{
    caret_ = Clamp(position);
    if (!keepAnchor)
        anchor_ = caret_;
    CaretChanged(false);
}

void TLineEditor::SelectAll()
{
    anchor_ = Position{};
    caret_ = Position{LineCount() - 1, lines_.back().size()};
    CaretChanged(false);
}

TLineEditor::Position TLineEditor::Moved(Position from, Move move) const
{
    const QString& line = Line(from.line);
    switch (move) {
    case Move::Start: return Position{};
    case Move::End: return Position{LineCount() - 1, lines_.back().size()};
    case Move::LineStart: return Position{from.line, 0};
    case Move::LineEnd: return Position{from.line, line.size()};
    case Move::Left:
        if (from.column == 0)
            return from.line == 0 ? from : Position{from.line - 1, Line(from.line - 1).size()};
        // A character outside the basic plane is two code units: never
        // stop between them.
        if (from.column >= 2 && line.at(from.column - 1).isLowSurrogate() && line.at(from.column - 2).isHighSurrogate())
            return Position{from.line, from.column - 2};
        return Position{from.line, from.column - 1};
    case Move::Right:
        if (from.column >= line.size())
            return from.line + 1 >= LineCount() ? from : Position{from.line + 1, 0};
        if (from.column + 1 < line.size() && line.at(from.column).isHighSurrogate() &&
            line.at(from.column + 1).isLowSurrogate())
            return Position{from.line, from.column + 2};
        return Position{from.line, from.column + 1};
    case Move::WordLeft: {
        if (from.column == 0)
            return Moved(from, Move::Left);
        qsizetype column = from.column;
        while (column > 0 && line.at(column - 1).isSpace())
            --column;
        if (column > 0) {
            const int kind = CharClass(line.at(column - 1));
            while (column > 0 && CharClass(line.at(column - 1)) == kind)
                --column;
        }
        return Position{from.line, column};
    }
    case Move::WordRight: {
        if (from.column >= line.size())
            return Moved(from, Move::Right);
        qsizetype column = from.column;
        const int kind = CharClass(line.at(column));
        if (kind != 0)
            while (column < line.size() && CharClass(line.at(column)) == kind)
                ++column;
        while (column < line.size() && line.at(column).isSpace())
            ++column;
        return Position{from.line, column};
    }
    case Move::Up:
    case Move::Down:
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype page = VisibleLineCount();
        qsizetype target = from.line;
        switch (move) {
        case Move::Up: target -= 1; break;
        case Move::Down: target += 1; break;
        case Move::PageUp: target -= page; break;
        default: target += page; break;
        }
        if (target < 0)
            return move == Move::PageUp ? Position{} : from;
        if (target >= LineCount())
            return move == Move::PageDown ? Position{LineCount() - 1, lines_.back().size()} : from;
        const int x = desiredX_ >= 0 ? desiredX_ : ColumnX(from.line, from.column);
        return Position{target, ColumnAt(target, x)};
    }
    }
    return from;
}

void TLineEditor::MoveCaret(Move move, bool keepAnchor)
{
    const bool vertical = move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    if (vertical && desiredX_ < 0)
        desiredX_ = ColumnX(caret_.line, caret_.column);
    Position target;
    if (!keepAnchor && HasSelection() && (move == Move::Left || move == Move::Right))
        target = Selection(move == Move::Left); // a selection collapses to the side moved to
    else
        target = Moved(caret_, move);
    if (move == Move::PageUp || move == Move::PageDown) {
        // The view turns the page with the caret.
        QScrollBar* bar = verticalScrollBar();
        bar->setValue(bar->value() + static_cast<int>(target.line - caret_.line));
    }
    const int keptX = desiredX_;
    caret_ = target;
    if (!keepAnchor)
        anchor_ = caret_;
    CaretChanged(vertical);
    if (vertical)
        desiredX_ = keptX;
}

void TLineEditor::CaretChanged(bool keepDesiredX)
{
    if (!keepDesiredX)
        desiredX_ = -1;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    Q_EMIT CaretMoved();
}

void TLineEditor::EnsureCaretVisible()
{
    QScrollBar* vbar = verticalScrollBar();
    const int visible = VisibleLineCount();
    const qsizetype first = vbar->value();
    if (caret_.line < first)
        vbar->setValue(static_cast<int>(caret_.line));
    else if (caret_.line >= first + visible)
        vbar->setValue(static_cast<int>(caret_.line - visible + 1));

    const int x = ColumnX(caret_.line, caret_.column);
    widestSeen_ = std::max(widestSeen_, x);
    UpdateScrollBars();
    QScrollBar* hbar = horizontalScrollBar();
    const int width = std::max(1, viewport()->width() - 2 * Margin - CaretWidth);
    if (x < hbar->value())
        hbar->setValue(std::max(0, x - width / 4));
    else if (x > hbar->value() + width)
        hbar->setValue(x - width + width / 4);
}

void TLineEditor::SelectWordAt(Position position)
{
    const QString& line = Line(position.line);
    qsizetype start = position.column;
    qsizetype end = position.column;
    // The run of one kind of character under the point (or just before it
    // at the end of a line).
    const qsizetype probe = start < line.size() ? start : start - 1;
    if (probe >= 0) {
        const int kind = CharClass(line.at(probe));
        start = end = probe;
        while (start > 0 && CharClass(line.at(start - 1)) == kind)
            --start;
        while (end < line.size() && CharClass(line.at(end)) == kind)
            ++end;
    }
    anchor_ = Position{position.line, start};
    caret_ = Position{position.line, end};
    CaretChanged(false);
}

// ---------------------------------------------------------------- geometry

int TLineEditor::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int TLineEditor::VisibleLineCount() const { return std::max(1, (viewport()->height() - Margin) / LineHeight()); }

qsizetype TLineEditor::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void TLineEditor::LayoutLine(QTextLayout& layout, qsizetype line) const
{
    layout.setText(Line(line));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(TabStopSpaces * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    if (textLine.isValid())
        textLine.setLineWidth(1e7);
    layout.endLayout();
}

int TLineEditor::ColumnX(qsizetype line, qsizetype column) const
{
    if (column == 0)
        return 0;
    QTextLayout layout;
    LayoutLine(layout, line);
    return static_cast<int>(std::lround(layout.lineAt(0).cursorToX(static_cast<int>(column))));
}

qsizetype TLineEditor::ColumnAt(qsizetype line, int x) const
{
    if (x <= 0 || Line(line).isEmpty())
        return 0;
    QTextLayout layout;
    LayoutLine(layout, line);
    return layout.lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
}

QRect TLineEditor::PositionRect(Position position) const
{
    position = Clamp(position);
    const int x = Margin - horizontalScrollBar()->value() + ColumnX(position.line, position.column);
    const int y = Margin + static_cast<int>(position.line - FirstVisibleLine()) * LineHeight();
    return QRect(x, y, CaretWidth, LineHeight());
}

TLineEditor::Position TLineEditor::PositionAt(QPoint point) const
{
    const double row = std::floor(double(point.y() - Margin) / LineHeight());
    const qsizetype line =
        std::clamp<qsizetype>(FirstVisibleLine() + static_cast<qsizetype>(row), 0, LineCount() - 1);
    return Position{line, ColumnAt(line, point.x() - Margin + horizontalScrollBar()->value())};
}

void TLineEditor::UpdateScrollBars()
{
    const int visible = VisibleLineCount();
    QScrollBar* vbar = verticalScrollBar();
    const qsizetype lastFirst = std::max<qsizetype>(0, LineCount() - visible);
    vbar->setRange(0, static_cast<int>(std::min<qsizetype>(lastFirst, INT_MAX)));
    vbar->setPageStep(visible);

    // The longest line by its length in an average character, widened to
    // any line seen wider: measuring every line of a large file would cost
    // more than opening it.
    const int charWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('M')));
    const qsizetype estimate = std::min<qsizetype>(longestLine_, INT_MAX / 4 / charWidth) * charWidth;
    const int content = std::max(static_cast<int>(estimate), widestSeen_) + 2 * Margin + CaretWidth;
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, std::max(0, content - viewport()->width()));
    hbar->setPageStep(std::max(1, viewport()->width()));
    hbar->setSingleStep(charWidth);
}

// ---------------------------------------------------------------- painting

void TLineEditor::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const int lineHeight = LineHeight();
    const qsizetype first = FirstVisibleLine();
    const QRect area = event->rect();
    const qsizetype from = first + std::max(0, (area.top() - Margin) / lineHeight);
    const qsizetype to = std::min(LineCount() - 1, first + std::max(0, (area.bottom() - Margin) / lineHeight));
    const int left = Margin - horizontalScrollBar()->value();
    const Position selStart = Selection(true);
    const Position selEnd = Selection(false);
    const bool selection = HasSelection();

    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    const int breakWidth = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));

    int widest = widestSeen_;
    for (qsizetype line = from; line <= to; ++line) {
        QTextLayout layout;
        LayoutLine(layout, line);
        const int y = Margin + static_cast<int>(line - first) * lineHeight;
        const QTextLine textLine = layout.lineAt(0);
        QList<QTextLayout::FormatRange> ranges;
        if (selection && line >= selStart.line && line <= selEnd.line) {
            const qsizetype a = line == selStart.line ? selStart.column : 0;
            const qsizetype b = line == selEnd.line ? selEnd.column : Line(line).size();
            if (b > a)
                ranges.append(QTextLayout::FormatRange{static_cast<int>(a), static_cast<int>(b - a), selected});
            if (line < selEnd.line && textLine.isValid()) // the line break is selected too
                painter.fillRect(QRect(left + static_cast<int>(textLine.naturalTextWidth()), y, breakWidth, lineHeight),
                                 colours.brush(QPalette::Highlight));
        }
        layout.draw(&painter, QPointF(left, y), ranges);
        if (textLine.isValid())
            widest = std::max(widest, static_cast<int>(std::ceil(textLine.naturalTextWidth())));
    }

    if (hasFocus() && caretShown_ && caret_.line >= from && caret_.line <= to)
        painter.fillRect(CaretRect(), colours.color(QPalette::Text));

    if (widest > widestSeen_) {
        widestSeen_ = widest;
        UpdateScrollBars();
    }
}

void TLineEditor::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void TLineEditor::scrollContentsBy(int, int) { viewport()->update(); }

void TLineEditor::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        widestSeen_ = 0;
        UpdateScrollBars();
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

void TLineEditor::RestartBlink()
{
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        blinkTimer_.start(flash / 2, this);
    else
        blinkTimer_.stop();
}

void TLineEditor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != blinkTimer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    viewport()->update(CaretRect());
}

void TLineEditor::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TLineEditor::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    blinkTimer_.stop();
    viewport()->update();
}

// ---------------------------------------------------------------- input

bool TLineEditor::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && IsEditorKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Tab types a tab character here instead of moving the focus on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TLineEditor::keyPressEvent(QKeyEvent* event)
{
    for (const KeyMove& entry : KeyMoves) {
        if (event->matches(entry.key)) {
            MoveCaret(entry.move, entry.select);
            return;
        }
    }

    if (event->matches(QKeySequence::SelectAll))
        SelectAll();
    else if (event->matches(QKeySequence::Copy))
        Copy();
    else if (event->matches(QKeySequence::Cut))
        Cut();
    else if (event->matches(QKeySequence::Paste))
        Paste();
    else if (event->matches(QKeySequence::Undo))
        Undo();
    else if (event->matches(QKeySequence::Redo))
        Redo();
    else if (event->matches(QKeySequence::Delete))
        DeleteTo(Move::Right);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        DeleteTo(Move::WordRight);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        DeleteTo(Move::WordLeft);
    else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        DeleteTo(Move::Left);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        InsertText(QStringLiteral("\n"));
    else if (event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier))
        TypeText(QStringLiteral("\t"));
    else if (const QString typed = TypedText(event); !typed.isEmpty())
        TypeText(typed);
    else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TLineEditor::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty())
        TypeText(event->commitString());
    event->accept();
}

QVariant TLineEditor::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled: return true;
    case Qt::ImCursorRectangle: return CaretRect();
    case Qt::ImFont: return font();
    case Qt::ImCursorPosition: return static_cast<int>(caret_.column);
    case Qt::ImAnchorPosition: return static_cast<int>(anchor_.line == caret_.line ? anchor_.column : caret_.column);
    case Qt::ImSurroundingText: return Line(caret_.line);
    case Qt::ImCurrentSelection: return SelectedText();
    case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TLineEditor::mousePressEvent(QMouseEvent* event)
{
    const Position at = PositionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        selecting_ = true;
        SetCaret(at, event->modifiers() & Qt::ShiftModifier);
    } else if (event->button() == Qt::MiddleButton) {
        // The desktop's selection paste.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            if (!text.isEmpty()) {
                SetCaret(at);
                InsertText(text);
            }
        }
    }
}

void TLineEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (selecting_ && (event->buttons() & Qt::LeftButton))
        SetCaret(PositionAt(event->position().toPoint()), true);
}

void TLineEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selecting_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TLineEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SelectWordAt(PositionAt(event->position().toPoint()));
}

QMenu* TLineEditor::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setShortcut(QKeySequence(key));
        action->setEnabled(enabled);
    };
    const bool canPaste = !QGuiApplication::clipboard()->text().isEmpty();
    add(QStringLiteral("&Undo"), QKeySequence::Undo, IsUndoAvailable(), [this] { Undo(); });
    add(QStringLiteral("&Redo"), QKeySequence::Redo, IsRedoAvailable(), [this] { Redo(); });
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), QKeySequence::Cut, HasSelection(), [this] { Cut(); });
    add(QStringLiteral("&Copy"), QKeySequence::Copy, HasSelection(), [this] { Copy(); });
    add(QStringLiteral("&Paste"), QKeySequence::Paste, canPaste, [this] { Paste(); });
    add(QStringLiteral("Delete"), QKeySequence::Delete, HasSelection(), [this] { DeleteSelection(); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), QKeySequence::SelectAll, true, [this] { SelectAll(); });
    return menu;
}

void TLineEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- printing

bool TLineEditor::Print(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFont printFont(font(), &printer);
    painter.setFont(printFont);
    painter.setPen(Qt::black);
    const qreal width = printer.width();
    const qreal height = printer.height();
    QTextOption option;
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
            if (y > 0 && y + line.height() > height) {
                if (!printer.newPage())
                    return false;
                y = 0;
            }
            line.setPosition(QPointF(0, 0));
            line.draw(&painter, QPointF(0, y));
            y += line.height();
        }
    }
    return painter.end();
}
