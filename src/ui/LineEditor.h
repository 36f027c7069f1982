// The document windows' text editor. It keeps the text as a list of lines
// and lays out only the lines in view, so a file of a million lines opens in
// the time it takes to read it and typing stays immediate at any size. It
// edits plain text only: no wrapping, no formats.
//
// The text is always at least one line. A file's lines are shown followed by
// one empty line (the caret can go past the last line break, as in any
// editor); `DocumentLines` gives the lines back without it.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>

#include <cstddef>
#include <vector>

class QMenu;
class QPrinter;
class QTextLayout;

class TLineEditor : public QAbstractScrollArea {
    Q_OBJECT
public:
    // A place between two characters: `line` and `column` count from 0.
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(Position a, Position b) { return a.line == b.line && a.column == b.column; }
        friend bool operator!=(Position a, Position b) { return !(a == b); }
        friend bool operator<(Position a, Position b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    enum class Move {
        Start,       // of the text
        End,         // of the text
        LineStart,
        LineEnd,
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        PageUp,
        PageDown,
    };

    explicit TLineEditor(QWidget* parent = nullptr);
    ~TLineEditor() override;

    // ---- the text
    // Replaces the whole text. The caret goes to the start, undo history is
    // cleared and the text counts as unmodified. An empty list gives one
    // empty line.
    void SetLines(std::vector<QString> lines);
    const std::vector<QString>& EditorLines() const { return lines_; }
    // The lines without the final empty line that follows a last line break.
    std::vector<QString> DocumentLines() const;
    qsizetype LineCount() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& Line(qsizetype index) const { return lines_[static_cast<std::size_t>(index)]; }
    // The lines joined with '\n'.
    QString PlainText() const;

    // Replaces the whole text as one edit that Undo takes back; the caret
    // goes to the start. For commands that rewrite the document (sorts).
    void ReplaceAll(std::vector<QString> lines);

    // ---- caret and selection
    Position Caret() const { return caret_; }
    // The other end of the selection; equal to the caret when nothing is
    // selected.
    Position Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const;
    // Out-of-range places are brought to the nearest place in the text.
    void SetCaret(Position position, bool keepAnchor = false);
    void MoveCaret(Move move, bool keepAnchor = false);
    void SelectAll();
    // Scrolls so that the caret is in view.
    void EnsureCaretVisible();

    // ---- editing (each is one step for Undo)
    // Replaces the selection with `text`; '\n', "\r\n", a lone '\r' and
    // U+2028/U+2029 start new lines. Typed characters that follow each other merge into
    // one undo step.
    void InsertText(const QString& text);
    void DeleteSelection();
    void Cut();
    void Copy() const;
    void Paste();
    bool IsUndoAvailable() const { return undoIndex_ > 0; }
    bool IsRedoAvailable() const { return undoIndex_ < undo_.size(); }
    void Undo();
    void Redo();

    // True after an edit, until SetModified(false) or until undo or redo
    // returns to the text as it was then.
    bool IsModified() const;
    void SetModified(bool modified);

    // ---- geometry, in viewport coordinates
    // The caret's rectangle if it stood at `position`.
    QRect PositionRect(Position position) const;
    QRect CaretRect() const { return PositionRect(caret_); }
    // The place nearest to a point of the viewport.
    Position PositionAt(QPoint point) const;
    // The first line in view.
    qsizetype FirstVisibleLine() const;

    // Prints the whole text in the editor's font, long lines wrapped at the
    // page width, onto pages of the printer. False when the printer cannot
    // be painted on.
    bool Print(QPrinter& printer) const;

    QMenu* CreateContextMenu();

Q_SIGNALS:
    // The caret or the selection moved (also after every edit).
    void CaretMoved();
    // The text changed.
    void TextChanged();
    void ModificationChanged(bool modified);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // One undoable step: at `start`, the text `removed` was replaced by
    // `inserted` (each a list of line pieces, one more than the line
    // breaks it holds).
    struct Edit {
        Position start;
        std::vector<QString> removed;
        std::vector<QString> inserted;
        Position caretBefore;
        Position anchorBefore;
        Position caretAfter;
        bool typing = false;
    };

    // Replaces the text between `from` and `to` (from <= to) with `pieces`;
    // returns the removed pieces. The end of the inserted text is returned
    // in `end`.
    std::vector<QString> ReplaceRange(Position from, Position to, std::vector<QString> pieces, Position& end);
    // One edit: the text between `from` and `to` becomes `text`, recorded
    // for Undo; `typing` lets it merge with the typing before it.
    void Replace(Position from, Position to, const QString& text, bool typing);
    void TypeText(const QString& text);
    void DeleteTo(Move move);
    void Record(Edit edit, bool typing);
    void TextEdited();
    void NoteModification();
    std::vector<QString> TextBetween(Position from, Position to) const;
    static Position EndOf(Position start, const std::vector<QString>& pieces);
    Position Clamp(Position position) const;
    Position Selection(bool start) const;
    Position Moved(Position from, Move move) const;
    int ColumnX(qsizetype line, qsizetype column) const;
    qsizetype ColumnAt(qsizetype line, int x) const;
    void LayoutLine(QTextLayout& layout, qsizetype line) const;
    int LineHeight() const;
    int VisibleLineCount() const;
    void UpdateScrollBars();
    void CaretChanged(bool keepDesiredX);
    void RestartBlink();
    void SelectWordAt(Position position);
    static std::vector<QString> SplitText(const QString& text);
    static QString JoinPieces(const std::vector<QString>& pieces);

    std::vector<QString> lines_{QString()};
    Position caret_;
    Position anchor_;
    // The x the caret keeps while moving up and down.
    int desiredX_ = -1;

    std::vector<Edit> undo_;
    std::size_t undoIndex_ = 0;
    // The undo index at which the text counts as unmodified; -1 when none.
    std::ptrdiff_t cleanIndex_ = 0;
    bool lastModified_ = false;

    // The longest line in characters (used to size the horizontal scroll
    // range) and the widest line seen so far in pixels.
    qsizetype longestLine_ = 0;
    int widestSeen_ = 0;

    QBasicTimer blinkTimer_;
    bool caretShown_ = true;
    bool selecting_ = false;
};
