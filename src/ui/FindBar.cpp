/*
 * Searches a LineEditor line by line for plain text and runs that search from a bar of widgets.
 * Buttons, the Enter key and typing all end in find(), which announces the search, calls
 * findInEditor() and turns the result into the label's message. The editor's selection is the only
 * search position kept: a search starts from it and a match replaces it, so repeated calls step
 * from match to match. A match cannot span two lines, as each line is searched by itself.
 */
#include "FindBar.h"

#include "LineEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Leaves the anchor at the start of the match and the caret at its end; findInEditor() reads both
// to know where the next search begins.
void selectMatch(LineEditor& editor, qsizetype line, qsizetype column, qsizetype length)
{
    // Both ends in view, the start first: a long line scrolls back to it.
    editor.setCaret(LineEditor::Position{line, column});
    editor.ensureCaretVisible();
    editor.setCaret(LineEditor::Position{line, column + length}, true);
    editor.ensureCaretVisible();
}

} // namespace

// Each direction has two passes: from the selection towards the end that lies ahead, then from the
// opposite end back to the starting line. The second pass takes in the whole starting line, so a
// selected match that is the only one is found again, with `wrapped` set.
bool findInEditor(LineEditor& editor, const QString& text, bool forward, Qt::CaseSensitivity sensitivity,
                  bool& wrapped)
{
    wrapped = false;
    if (text.isEmpty())
        return false;
    // The caret may stand at either end of a selection, hence the larger or smaller of the two.
    // Starting outside the selection keeps a repeated search from returning the match already
    // selected.
    const LineEditor::Position from =
        forward ? std::max(editor.caret(), editor.anchor()) : std::min(editor.caret(), editor.anchor());
    const qsizetype lines = editor.lineCount();
    const qsizetype length = text.size();

    if (forward) {
        for (qsizetype line = from.line; line < lines; ++line) {
            // Only the starting line is searched from a column. With the selection ending at
            // column 7, a match at 7 counts here, while one at 5 is left to the second pass.
            const qsizetype column = editor.lineText(line).indexOf(text, line == from.line ? from.column : 0, sensitivity);
            if (column >= 0) {
                selectMatch(editor, line, column, length);
                return true;
            }
        }
        // From the top down to where the search began.
        for (qsizetype line = 0; line <= from.line; ++line) {
            const qsizetype column = editor.lineText(line).indexOf(text, 0, sensitivity);
            if (column >= 0) {
                wrapped = true;
                selectMatch(editor, line, column, length);
                return true;
            }
        }
        return false;
    }

    for (qsizetype line = from.line; line >= 0; --line) {
        // On the first line the match has to end where the search begins.
        const qsizetype last = line == from.line ? from.column - length : -1;
        // lastIndexOf() counts a negative start from the end of the line, which would find matches
        // behind the starting point. With the start at column 2 and a text of 5 characters, `last`
        // is -3 and the line is passed over; with the start at 9 and 4 characters, it is 5.
        if (line == from.line && last < 0)
            continue;
        const qsizetype column = editor.lineText(line).lastIndexOf(text, last, sensitivity);
        if (column >= 0) {
            selectMatch(editor, line, column, length);
            return true;
        }
    }
    // The starting line is searched again, now from its end, because the first pass could not
    // reach matches behind the start.
    for (qsizetype line = lines - 1; line >= from.line; --line) {
        const qsizetype column = editor.lineText(line).lastIndexOf(text, -1, sensitivity);
        if (column >= 0) {
            wrapped = true;
            selectMatch(editor, line, column, length);
            return true;
        }
    }
    return false;
}

// The editor is kept as a plain pointer and used without a null check, so it has to exist for as
// long as the bar is in use.
FindBar::FindBar(LineEditor* editor, QWidget* parent) : QWidget(parent), editor_(editor)
{
    setObjectName(QStringLiteral("findBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);

    auto* label = new QLabel(QStringLiteral("Find:"), this);
    findEdit_ = new QLineEdit(this);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("Text to find"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setMinimumWidth(160);
    findEdit_->installEventFilter(this);
    label->setBuddy(findEdit_);

    auto button = [this](QToolButton*& member, const char* name, const QString& text, const QString& tip) {
        member = new QToolButton(this);
        member->setObjectName(QLatin1String(name));
        member->setText(text);
        member->setToolTip(tip);
        member->setAutoRaise(true);
    };
    button(previousButton_, "previousButton", QStringLiteral("Previous"), QStringLiteral("Find the previous match (Shift+F3)"));
    button(nextButton_, "nextButton", QStringLiteral("Next"), QStringLiteral("Find the next match (F3, Enter)"));
    matchCaseBox_ = new QCheckBox(QStringLiteral("Match case"), this);
    matchCaseBox_->setObjectName(QStringLiteral("matchCaseBox"));
    resultLabel_ = new QLabel(this);
    resultLabel_->setObjectName(QStringLiteral("resultLabel"));
    button(closeButton_, "closeButton", QString(), QStringLiteral("Close the find bar (Esc)"));
    closeButton_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    layout->addWidget(label);
    layout->addWidget(findEdit_, 1);
    layout->addWidget(previousButton_);
    layout->addWidget(nextButton_);
    layout->addWidget(matchCaseBox_);
    layout->addWidget(resultLabel_, 1);
    layout->addWidget(closeButton_);

    connect(previousButton_, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(nextButton_, &QToolButton::clicked, this, &FindBar::findNext);
    connect(closeButton_, &QToolButton::clicked, this, &FindBar::close);
    // textEdited, unlike textChanged, is not emitted by setText(), so filling the field in open()
    // starts no search.
    connect(findEdit_, &QLineEdit::textEdited, this, &FindBar::searchAsTyped);
    // The message belongs to a search under the old setting; the toggle clears it but starts no
    // new search.
    connect(matchCaseBox_, &QCheckBox::toggled, resultLabel_, &QLabel::clear);
}

void FindBar::open()
{
    // Text that spans lines could not be found by a search within single lines, so the field then
    // keeps its former text.
    if (editor_->hasSelection() && editor_->caret().line == editor_->anchor().line)
        findEdit_->setText(editor_->selectedText());
    resultLabel_->clear();
    show();
    findEdit_->setFocus(Qt::ShortcutFocusReason);
    findEdit_->selectAll();
}

bool FindBar::findNext() { return find(true); }
bool FindBar::findPrevious() { return find(false); }

void FindBar::close()
{
    hide();
    editor_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::find(bool forward)
{
    if (isHidden())
        show();
    if (findEdit_->text().isEmpty()) {
        resultLabel_->clear();
        findEdit_->setFocus(Qt::ShortcutFocusReason);
        return false;
    }
    // Comes after the test for empty text, so a call with nothing to look for does not disturb the
    // window, and before the search moves the editor's selection.
    Q_EMIT aboutToSearch();
    bool wrapped = false;
    const Qt::CaseSensitivity sensitivity = matchCaseBox_->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool found = findInEditor(*editor_, findEdit_->text(), forward, sensitivity, wrapped);
    if (!found)
        resultLabel_->setText(QStringLiteral("Not found"));
    else if (wrapped)
        resultLabel_->setText(forward ? QStringLiteral("Continued from the top")
                                      : QStringLiteral("Continued from the bottom"));
    else
        resultLabel_->clear();
    return found;
}

void FindBar::searchAsTyped()
{
    if (findEdit_->text().isEmpty()) {
        resultLabel_->clear();
        return;
    }
    // Going back to the start of the selection lets the same place match again with one more
    // letter. If "ab" is selected from column 4 to 6, typing "c" searches for "abc" from 4, not
    // from 6. Without a match the caret stays at that start.
    const LineEditor::Position start = std::min(editor_->caret(), editor_->anchor());
    editor_->setCaret(start);
    find(true);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == findEdit_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Shift reverses the direction. Returning true stops the key here, so the line edit
            // does not handle it as well.
            find(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
