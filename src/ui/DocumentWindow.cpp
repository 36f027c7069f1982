/*
 * Implements the window around one text document: an editor, a find bar and a status line, with
 * loading, saving, printing and checking before a send. The virtual commands do little here; a
 * derived window overrides them and can call the matching routines, such as saveDocumentAs or
 * sendCheckedDocument. `fileName` steers the save path: a bare name counts as not yet saved and
 * leads to the save dialog, a name with a folder is written directly. Writes go through writeTo,
 * and the modified flag is cleared only after it succeeds. Closing asks closeAction, which by
 * default asks querySave.
 */
#include "DocumentWindow.h"

#include "AppIcon.h"
#include "FindBar.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "LineMessages.h"
#include "UiDialogs.h"
#include "link/SendTransfer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPrinter>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// One runner for all windows, empty until setSendDialogRunner is called; sendCheckedDocument tests
// for that before it calls it.
SendDialogRunner sendDialogRunner;

} // namespace

void setSendDialogRunner(SendDialogRunner runner) { sendDialogRunner = std::move(runner); }

void showNotAvailable(QWidget* parent, const QString& command)
{
    showInformationBox(parent, command + QStringLiteral(" is not available in this version yet."));
}

DocumentWindow::DocumentWindow(DocumentKind documentKind, const QString& kindName, const QString& saveFilter,
                               QWidget* parent)
    : QMdiSubWindow(parent), kind(documentKind), kindName_(kindName), saveFilter_(saveFilter)
{
    // Closing destroys the object, so a pointer to the window must not be used after an accepted
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(appIcon());
    // File > Close carries the close keys (Ctrl+W, Ctrl+F4): two commands
    // sharing them would leave both unused.
    if (QMenu* menu = systemMenu())
        for (QAction* item : menu->actions())
            if (item->shortcuts().contains(QKeySequence(QKeySequence::Close)))
                item->setShortcuts(QList<QKeySequence>());

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Lines are never wrapped: a coordinate or field record is one line.
    editor_ = new LineEditor(body);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(editor_);

    findBar_ = new FindBar(editor_, body);
    findBar_->hide();
    layout->addWidget(findBar_);
    // A derived window may have something else in front of the text; showText brings the text
    // forward before a match is selected in it.
    connect(findBar_, &FindBar::aboutToSearch, this, [this] { showText(); });

    statusBar_ = new QStatusBar(body);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setSizeGripEnabled(false);
    caretPositionLabel_ = new QLabel(statusBar_);
    caretPositionLabel_->setObjectName(QStringLiteral("caretPositionLabel"));
    caretPositionLabel_->setMinimumWidth(50);
    statusBar_->addWidget(caretPositionLabel_);
    lineProblemLabel_ = new QLabel(statusBar_);
    lineProblemLabel_->setObjectName(QStringLiteral("lineProblemLabel"));
    lineProblemLabel_->setStyleSheet(QStringLiteral("color: #a00000"));
    lineProblemLabel_->hide();
    statusBar_->addWidget(lineProblemLabel_, 1);
    layout->addWidget(statusBar_);

    setWidget(body);

    // Covers every way the caret moves: keys, clicks, edits, undo.
    connect(editor_, &LineEditor::caretMoved, this, &DocumentWindow::updateCaretPosition);
    // A reported problem belongs to the text as it was checked, so the next edit takes the message
    // away.
    connect(editor_, &LineEditor::textChanged, lineProblemLabel_, &QLabel::hide);
    // The caret has not moved yet, so no signal has filled the label; this call gives it its first
    // position.
    updateCaretPosition();
}

DocumentWindow::~DocumentWindow() = default;

// Defaults for a window that overrides nothing: it can neither save nor send, and it lets itself
// be closed without a question.
bool DocumentWindow::saveAs() { return false; }
bool DocumentWindow::querySave() { return true; }
bool DocumentWindow::sendToCalculator(bool) { return false; }

// querySave is virtual, so a derived window decides here whether its unsaved text holds the window
// open.
void DocumentWindow::closeAction(CloseAction& action) { action = querySave() ? CloseAction::Free : CloseAction::Keep; }

void DocumentWindow::undoEdit() {}
bool DocumentWindow::save() { return false; }
void DocumentWindow::printDocument() {}

QString DocumentWindow::namePart(const QString& path)
{
    // For "/jobs/A.CRD" the last slash is at 5 and the result is "A.CRD". Without a separator the
    // index is -1, so mid(0) returns the whole path.
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#if defined(Q_OS_WIN)
    // Windows also separates with a backslash or a drive colon: "C:A.CRD" gives "A.CRD".
    cut = std::max({cut, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
#endif
    return path.mid(cut + 1);
}

// The name is shorter than the path exactly when a separator was found. Saving, the caption and
// the tooltip take a path without one as a document that has no file yet.
bool DocumentWindow::hasFolder(const QString& path) { return namePart(path).size() != path.size(); }

TextLines DocumentWindow::fileLines() const { return LinesFromEditorLines(editor_->editorLines()); }

void DocumentWindow::setLines(const TextLines& lines) { editor_->setLines(EditorLinesFromLines(lines)); }

void DocumentWindow::setText(const QString& editorText) { editor_->setLines(EditorLinesFromText(editorText)); }

void DocumentWindow::replaceLines(const TextLines& lines) { editor_->replaceAll(EditorLinesFromLines(lines)); }

bool DocumentWindow::loadFromFile(const QString& path, QString& error)
{
    // Read as the command line reads: a device, a pipe or a file beyond the
    // size limit is refused before a byte is taken (reading /dev/zero would
    // never end), with the core's reason.
    EditorLines made;
    qsizetype longest = 0;
    std::string reason;
    // The lines are read into a local object first, so after a failure the editor still holds its
    // former text.
    if (!ReadEditorLines(QFile::encodeName(path).toStdString(), made, longest, reason)) {
        error = QString::fromLocal8Bit(reason.data(), static_cast<qsizetype>(reason.size()));
        return false;
    }
    // The lines are moved, not copied, which matters for a large file; `made` must not be read
    // afterwards.
    editor_->setLines(std::move(made), longest);
    return true;
}

bool DocumentWindow::isModified() const { return editor_->isModified(); }
void DocumentWindow::setModified(bool modified) { editor_->setModified(modified); }

void DocumentWindow::updateCaption()
{
    // The name first: with several windows tiled, a long folder would push
    // the names out of their title bars.
    setWindowTitle(namePart(fileName) + QStringLiteral(" (") + kindName_ + QLatin1Char(')'));
    // An unsaved document gets an empty path, so a bare name is not resolved against the current
    // directory and shown as a real file.
    setWindowFilePath(hasFolder(fileName) ? QFileInfo(fileName).absoluteFilePath() : QString());
}

QString DocumentWindow::folderTip() const
{
    if (!hasFolder(fileName))
        return QStringLiteral("Not saved yet");
    return QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
}

bool DocumentWindow::event(QEvent* event)
{
    // Over the caption the tooltip names the folder; over the title bar's
    // buttons they keep their own.
    if (event->type() == QEvent::ToolTip && widget() && !isMaximized()) {
        auto* help = static_cast<QHelpEvent*>(event);
        QStyleOptionTitleBar option;
        option.initFrom(this);
        // The title bar is the strip above the inner widget, so that widget's y is its height.
        option.rect = QRect(0, 0, width(), widget()->y());
        option.text = windowTitle();
        option.titleBarFlags = windowFlags();
        option.titleBarState = windowState();
        option.subControls = QStyle::SC_All;
        // The style is asked which part of the title bar lies under the mouse. Only the caption
        // itself gets the folder tip; other parts fall through to QMdiSubWindow.
        if (option.rect.contains(help->pos()) &&
            style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, help->pos(), this) ==
                QStyle::SC_TitleBarLabel) {
            QToolTip::showText(help->globalPos(), folderTip(), this, option.rect);
            return true;
        }
    }
    return QMdiSubWindow::event(event);
}

void DocumentWindow::updateCaretPosition()
{
    const LineEditor::Position caret = editor_->caret();
    // The editor counts lines and columns from 0, the label from 1: the start of the text reads
    // "1:1".
    caretPositionLabel_->setText(QString::number(caret.line + 1) + QLatin1Char(':') +
                                 QString::number(caret.column + 1));
}

void DocumentWindow::showFindBar() { findBar_->open(); }
void DocumentWindow::findNext() { findBar_->findNext(); }
void DocumentWindow::findPrevious() { findBar_->findPrevious(); }
void DocumentWindow::showText() {}

void DocumentWindow::goToLine()
{
    // The dialog works with int while the editor counts in qsizetype, so a huge line count is
    // capped instead of wrapping to a negative number.
    const int lines = static_cast<int>(std::min<qsizetype>(editor_->lineCount(), std::numeric_limits<int>::max()));
    // The caret's own line, counted from 1, is the number offered first; the answer comes back in
    // the same variable.
    int line = static_cast<int>(std::min<qsizetype>(editor_->caret().line + 1, lines));
    if (!dialogs().askNumber(this, QStringLiteral("Go to Line"),
                             QStringLiteral("Line number (1 to ") + QString::number(lines) + QStringLiteral("):"), line,
                             1, lines))
        return;
    showText();
    editor_->setCaret(LineEditor::Position{line - 1, 0});
    editor_->ensureCaretVisible();
    editor_->setFocus(Qt::OtherFocusReason);
}

void DocumentWindow::applyFont(const QFont& font, int colorValue)
{
    editor_->setFont(font);
    // No role set: the text and its background follow the desktop's
    // palette, a dark one too, also when it changes while the program runs.
    QPalette palette;
    // A negative value stands for no chosen colour; 0 is a real choice, black.
    if (colorValue >= 0) {
        // A colour the user chose wins over the desktop's.
        const int red = colorValue & 0xFF;
        // Red sits in the lowest byte, then green, then blue: 255 is pure red and 0xFF0000 pure
        // blue.
        const int green = (colorValue >> 8) & 0xFF;
        const int blue = (colorValue >> 16) & 0xFF;
        palette.setColor(QPalette::Text, QColor(red, green, blue));
    }
    editor_->setPalette(palette);
}

QString DocumentWindow::saveDialogPreset() const
{
    // A document without a folder is offered in `initialDir`: "A.CRD" with "/jobs" becomes
    // "/jobs/A.CRD". Otherwise its present path is the preset.
    if (!hasFolder(fileName) && !initialDir.isEmpty())
        return initialDir + QLatin1Char('/') + fileName;
    return fileName;
}

bool DocumentWindow::writeTo(const QString& path)
{
    // Only the file is written here. The name, caption and modified flag stay with the callers,
    // which change them after a true result.
    bool lossy = false;
    const std::string bytes = JoinLines(LinesFromEditorLines(editor_->editorLines(), &lossy));
    // Replacing a device or a pipe by a regular file would break it.
    const QFileInfo target(path);
    // A path that does not exist yet passes this test; only something present that is not a
    // regular file is refused.
    if (target.exists() && !target.isFile()) {
        showErrorBox(this, QStringLiteral("Cannot save ") + path + QStringLiteral(":\nIt is not a regular file.") +
                               QStringLiteral("\nThe document is still open and unsaved."));
        return false;
    }
    // The old file is replaced only once the new one is complete on disk.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write counts as a failure too, so a full disk cannot end in a cut-off file being
    // committed.
    if (ok)
        ok = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        showErrorBox(this, QStringLiteral("Cannot save ") + path + QStringLiteral(":\n") + file.errorString() +
                               QStringLiteral("\nThe document is still open and unsaved."));
        return false;
    }
    // Characters that were lost do not fail the save: the bytes are already on disk, so the user
    // is warned and the result is still true.
    if (lossy)
        showWarningBox(this, QStringLiteral("Some characters of ") + namePart(path) +
                                 QStringLiteral(" cannot be kept in an 8-bit text file and were saved as \"?\"."));
    return true;
}

QString DocumentWindow::defaultExtension() const
{
    switch (kind) {
    case DocumentKind::Coordinate: return QStringLiteral("CRD");
    case DocumentKind::Field: return QStringLiteral("FLD");
    case DocumentKind::Project: return QStringLiteral("PRJ");
    case DocumentKind::Text: break;
    }
    // Text documents come here through the break; standing after the switch, the return also
    // covers a value outside the listed kinds.
    return QStringLiteral("TXT");
}

QString DocumentWindow::withDefaultExtension(const QString& chosen)
{
    // A coordinate file saved as "JOB" would be refused by Send for its
    // missing extension.
    return withExtension(this, chosen, defaultExtension());
}

QString DocumentWindow::withExtension(QWidget* parent, const QString& chosen, const QString& extension)
{
    // Any dot in the name counts as an extension: "JOB.1" stays as it is, "JOB" becomes "JOB.CRD".
    // Dots in folder names do not count, and an empty choice, a cancelled dialog, is passed on.
    if (chosen.isEmpty() || namePart(chosen).contains(QLatin1Char('.')))
        return chosen;
    const QString completed = chosen + QLatin1Char('.') + extension;
    // The completed name is not the one that was chosen in the dialog, so an existing file of that
    // name needs its own question. Any answer but Yes returns an empty string, which
    // saveDocumentAs treats as a cancel.
    if (QFileInfo::exists(completed) &&
        dialogs().message(parent, MessageKind::Warning,
                          namePart(completed) + QStringLiteral(" already exists.\nDo you want to replace it?"),
                          DialogButtons::YesNo) != DialogAnswer::Yes)
        return QString();
    return completed;
}

bool DocumentWindow::saveDocumentAs()
{
    const QString chosen = withDefaultExtension(
        dialogs().saveFileName(this, QStringLiteral("Save As"), saveDialogPreset(), saveFilter_, defaultExtension()));
    if (chosen.isEmpty())
        return false;
    // Nothing about the document changes before the write has succeeded; after a failure it keeps
    // its old name and stays modified.
    if (!writeTo(chosen))
        return false;
    fileName = chosen;
    updateCaption();
    setModified(false);
    // Emitted last, so receivers find the new name and caption and a cleared modified flag.
    Q_EMIT savedUnderNewName(fileName);
    return true;
}

bool DocumentWindow::saveDocument()
{
    // Without a folder there is no file to write back to, so the virtual saveAs has to ask for
    // one.
    if (!hasFolder(fileName))
        return saveAs();
    if (writeTo(fileName))
        setModified(false);
    return false;
}

bool DocumentWindow::querySaveDocument()
{
    // A true result means the window may go: nothing was changed, the user gave up the changes, or
    // they were saved. A cancel or a failed write returns false and keeps the window open.
    if (!isModified())
        return true;
    const DialogAnswer answer =
        dialogs().message(this, MessageKind::Warning,
                          QStringLiteral("Save changes to ") + namePart(fileName) + QLatin1Char('?'),
                          DialogButtons::YesNoCancel);
    if (answer == DialogAnswer::Cancel)
        return false;
    if (answer == DialogAnswer::No)
        return true;
    if (hasFolder(fileName)) {
        if (!writeTo(fileName))
            return false;
        setModified(false);
        return true;
    }
    // Cancelling the save dialog also returns false, so it cancels the closing as well.
    return saveDocumentAs();
}

void DocumentWindow::undoDocument() { editor_->undo(); }

void DocumentWindow::printWholeDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fileName);
    if (!dialogs().choosePrinter(this, printer))
        return;
    // The whole text, whatever range the dialog offered.
    printer.setPrintRange(QPrinter::AllPages);
    // An error can show up in the result of print or only in the printer's state, so both are
    // checked.
    if (!editor_->print(printer) || printer.printerState() == QPrinter::Error)
        showErrorBox(this, QStringLiteral("Printing ") + namePart(fileName) + QStringLiteral(" failed."));
}

void DocumentWindow::showLineProblem(int lineNumber, const QString& reason)
{
    // The window is brought to the front first, as the check may concern one that lies behind
    // others.
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    showText();
    // `lineNumber` counts from 1. Numbers outside the text go to the nearest line: in a text of 10
    // lines, 0 selects the first and 12 the last. The editor must hold at least one line for the
    // bounds to be in order.
    const qsizetype line = std::clamp<qsizetype>(lineNumber - 1, 0, editor_->lineCount() - 1);
    // The caret goes to the start of the line, then to its end with the selection extended, so the
    // whole line is marked.
    editor_->setCaret({line, 0});
    editor_->setCaret({line, editor_->lineText(line).size()}, true);
    editor_->ensureCaretVisible();
    editor_->setFocus();
    // The message gives the number as it was reported, even when the selected line had to be
    // clamped.
    lineProblemLabel_->setText(reason.isEmpty() ? QStringLiteral("Line %1").arg(lineNumber)
                                                : QStringLiteral("Line %1: %2").arg(lineNumber).arg(reason));
    lineProblemLabel_->show();
}

bool DocumentWindow::checkForSend() const
{
    // Plain text has no form that could be checked for sending, so it is refused before its lines
    // are gathered.
    if (kind == DocumentKind::Text)
        return false;
    // The check gets the bare name without its folder, along with the lines as they stand in the
    // editor, saved or not.
    return CheckDocumentForSend(BytesFromEditorText(namePart(fileName)), fileLines());
}

bool DocumentWindow::sendCheckedDocument(bool moreFiles)
{
    {
        // This object lives just for the check: the enclosing block ends before the send dialog
        // opens, so it is gone by then.
        const LineMessages messages(*this);
        if (!checkForSend())
            return false;
    }
    if (!sendDialogRunner) {
        showNotAvailable(this, QStringLiteral("Sending to the HP48"));
        return false;
    }
    return sendDialogRunner(*this, moreFiles);
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // Starts as a value other than Free, so an override of closeAction that sets nothing leaves
    // the window open.
    CloseAction action = CloseAction::Minimize;
    closeAction(action);
    if (action == CloseAction::Free)
        QMdiSubWindow::closeEvent(event);
    else
        event->ignore();
}
