// The document windows' text editor. It keeps the text as a list of lines
// and lays out only the lines in view, so a file of a million lines opens in
// the time it takes to read it and typing stays immediate at any size. It
// edits plain text only: no wrapping, no formats.
//
// The text is always at least one line. A file's lines are shown followed by
// one empty line (the caret can go past the last line break, as in any
// editor); `documentLines` gives the lines back without it.
//
// What users expect of an editor is here too: Insert switches to overwrite
// mode, selected text can be dragged to another place (or into another
// program), an input method's text is shown at the caret while it is being
// composed, and screen readers read the text and follow the caret through
// an accessibility interface (LineEditorAccessible.cpp).
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstddef>
#include <functional>
#include <vector>

class QDrag;
class QMenu;
class QPrinter;

class LineEditor : public QAbstractScrollArea {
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

    explicit LineEditor(QWidget* parent = nullptr);
    ~LineEditor() override;

    // ---- the text
    // Replaces the whole text. The caret goes to the start, undo history is
    // cleared and the text counts as unmodified. An empty list gives one
    // empty line.
    void setLines(std::vector<QString> lines);
    // The same where the length of the longest line is known already (the
    // lines of a file read in blocks): no pass of its own over a million
    // lines.
    void setLines(std::vector<QString> lines, qsizetype longestLine);
    const std::vector<QString>& editorLines() const { return lines_; }
    // The lines without the final empty line that follows a last line break.
    std::vector<QString> documentLines() const;
    qsizetype lineCount() const { return static_cast<qsizetype>(lines_.size()); }
    const QString& lineText(qsizetype index) const { return lines_[static_cast<std::size_t>(index)]; }
    // The lines joined with '\n'.
    QString plainText() const;

    // Replaces the whole text as one edit that Undo takes back; the caret
    // goes to the start. For commands that rewrite the document (sorts).
    void replaceAll(std::vector<QString> lines);

    // ---- caret and selection
    Position caret() const { return caret_; }
    // The other end of the selection; equal to the caret when nothing is
    // selected.
    Position anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    QString selectedText() const;
    // Out-of-range places are brought to the nearest place in the text.
    void setCaret(Position position, bool keepAnchor = false);
    void moveCaret(Move move, bool keepAnchor = false);
    void selectAll();
    // The text between two places, lines joined with '\n'.
    QString textBetweenPositions(Position from, Position to) const;
    // Scrolls so that the caret is in view.
    void ensureCaretVisible();

    // ---- editing (each is one step for Undo)
    // Replaces the selection with `text`; '\n', "\r\n", a lone '\r' and
    // U+2028/U+2029 start new lines. Typed characters that follow each other merge into
    // one undo step.
    void insertText(const QString& text);
    void deleteSelection();
    void cut();
    void copy() const;
    void paste();
    bool isUndoAvailable() const { return undoIndex_ > 0; }
    bool isRedoAvailable() const { return undoIndex_ < undo_.size(); }
    void undo();
    void redo();

    // True after an edit, until setModified(false) or until undo or redo
    // returns to the text as it was then.
    bool isModified() const;
    void setModified(bool modified);

    // In overwrite mode a typed character replaces the one after the caret
    // (never a line break; at a line's end it is added). Insert switches.
    bool overwriteMode() const { return overwriteMode_; }
    void setOverwriteMode(bool overwrite);

    // Moves the selected text to `to`, as one edit; the text stays selected
    // in its new place. Nothing happens when `to` lies within the selection.
    // What dropping a dragged selection within the editor does.
    void moveSelection(Position to);

    // The text an input method is composing at the caret: shown in the
    // line, not yet part of the text.
    const QString& preeditText() const { return preedit_; }

    // A place as an offset into plainText() and back, as accessibility
    // tools count: every line break is one character. Out-of-range offsets
    // are brought into the text.
    qsizetype offsetOf(Position position) const;
    Position positionAtOffset(qsizetype offset) const;

    // ---- geometry, in viewport coordinates
    // The caret's rectangle if it stood at `position`.
    QRect positionRect(Position position) const;
    // The caret as it is drawn: a bar, a block over the next character in
    // overwrite mode, within an input method's text while it is composed.
    QRect caretRect() const;
    // The place nearest to a point of the viewport.
    Position positionAt(QPoint point) const;
    // The first line in view.
    qsizetype firstVisibleLine() const;

    // Prints the whole text in the editor's font, long lines wrapped at the
    // page width, onto pages of the printer. False when the printer cannot
    // be painted on.
    bool print(QPrinter& printer) const;

    QMenu* createContextMenu();

    // Runs the drag of selected text until it is dropped and gives the
    // action taken: QDrag::exec unless replaced (a test plays the drop).
    using DragRunner = std::function<Qt::DropAction(QDrag& drag)>;
    static void setDragRunner(DragRunner runner);

Q_SIGNALS:
    // The caret or the selection moved (also after every edit).
    void caretMoved();
    // The text changed.
    void textChanged();
    void modificationChanged(bool modified);
    void overwriteModeChanged(bool overwrite);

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
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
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
        // The whole text replaced (a sort): of `removed` and `inserted`
        // only the one not shown is held, the shown one being the text
        // itself, so that undo and redo of a million lines exchange the
        // lists instead of copying them.
        bool wholeText = false;
    };

    // Replaces the text between `from` and `to` (from <= to) with `pieces`;
    // returns the removed pieces. The end of the inserted text is returned
    // in `end`.
    std::vector<QString> replaceRange(Position from, Position to, std::vector<QString> pieces, Position& end);
    // One edit: the text between `from` and `to` becomes `text`, recorded
    // for Undo; `typing` lets it merge with the typing before it.
    void replace(Position from, Position to, const QString& text, bool typing);
    void typeText(const QString& text);
    void deleteTo(Move move);
    void record(Edit edit, bool typing);
    // Undo (`back`) or redo of one step.
    void takeStep(Edit& edit, bool back);
    void textEdited();
    void noteModification();
    std::vector<QString> textBetween(Position from, Position to) const;
    static Position endOf(Position start, const std::vector<QString>& pieces);
    Position clamp(Position position) const;
    Position selectionEdge(bool start) const;
    Position moved(Position from, Move move) const;
    int columnX(qsizetype line, qsizetype column) const;
    qsizetype columnAt(qsizetype line, int x) const;
    // `withPreedit`: the caret's line with the input method's text in it.
    void layoutLine(QTextLayout& layout, qsizetype line, bool withPreedit = false) const;
    int lineHeight() const;
    int visibleLineCount() const;
    void updateScrollBars();
    void caretChanged(bool keepDesiredX);
    void restartBlink();
    void selectWordAt(Position position);
    static std::vector<QString> splitText(const QString& text);
    static QString joinPieces(const std::vector<QString>& pieces);
    // Dragging the selection out of the editor: a move deletes it here
    // unless the drop took place in this editor.
    void dragSelection();
    // Tells screen readers of an edit (start, the pieces replaced and the
    // pieces put in) and of the caret and selection; nothing unless one
    // listens.
    void announceEdit(Position start, const std::vector<QString>& removed, const std::vector<QString>& inserted);
    void announceCaret();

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
    bool overwriteMode_ = false;

    // A press inside the selection may start a drag; until the mouse has
    // moved far enough it is a click.
    bool dragPending_ = false;
    QPoint dragPressAt_;
    // This editor's own drag is under way; its drop here is a move.
    bool draggingOut_ = false;
    bool droppedHere_ = false;
    // Where a drag over the editor would drop its text.
    bool dropCaretShown_ = false;
    Position dropCaret_;

    // The input method's text being composed, its cursor and its formats
    // (positions in the caret's line with the text in it).
    QString preedit_;
    int preeditCursor_ = 0;
    QList<QTextLayout::FormatRange> preeditFormats_;

    // The offset of every line's start, built when an accessibility tool
    // first asks after a change.
    mutable std::vector<qsizetype> lineOffsets_;
    mutable bool lineOffsetsValid_ = false;
};
