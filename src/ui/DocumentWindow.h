// The document window: one open file in a plain-text editor inside the main
// window's multiple-document area, with a status panel showing the caret's
// line and column. The main window's commands call the virtual operations
// below on the active window without knowing its kind.
#pragma once

#include "records/TextFile.h"

#include <QFont>
#include <QMdiSubWindow>
#include <QString>

#include <functional>

class QLabel;
class FindBar;
class LineEditor;
class QStatusBar;

enum class DocumentKind : unsigned char { Text = 0, Coordinate = 1, Field = 2, Project = 3 };

// What a close request does with the window.
enum class CloseAction : unsigned char { Keep, Hide, Free, Minimize };

class DocumentWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    ~DocumentWindow() override;

    // The document operations. The base form's versions do nothing (saveAs,
    // save and sendToCalculator report false, querySave true); each window
    // class replaces them.
    virtual bool saveAs();
    // True when the window may close; asks about unsaved changes.
    virtual bool querySave();
    // `moreFiles`: further files follow in the same transfer. True when the
    // transfer succeeded.
    virtual bool sendToCalculator(bool moreFiles);
    // What a send checks before its first handshake, as the command line's
    // send does: a coordinate file's lines must read as points, then the
    // document check, then every number must fit the calculator. False
    // after the message; a text window, which is never sent, fails without one.
    bool checkForSend() const;
    // CloseAction::Free when querySave allows the window to close, otherwise CloseAction::Keep.
    virtual void closeAction(CloseAction& action);
    virtual void undoEdit();
    // True only when the document was saved under a new name (the caller
    // then remembers its folder); false after a save under the old name.
    virtual bool save();
    virtual void printDocument();

    // The full path once the document has been opened from or saved to
    // disk; a bare name for a document never saved.
    QString fileName;
    const DocumentKind kind;
    // Where the save dialog starts for a document never saved.
    QString initialDir;

    LineEditor* editor() const { return editor_; }
    // Below the text; hidden until Find.
    FindBar* findBar() const { return findBar_; }
    QLabel* caretPositionLabel() const { return caretPositionLabel_; }

    // What the caption calls the window's kind: "Coordinate File".
    const QString& kindName() const { return kindName_; }
    const QString& saveFilter() const { return saveFilter_; }
    // The extension of the kind, without its dot ("CRD"); the save dialog
    // adds it to a name typed without one.
    QString defaultExtension() const;
    // The name a save dialog chose, with "." and `extension` added when its
    // name part has no dot (a dialog of the desktop may not add it); any
    // extension typed ("JOB.OLD", "JOB.") is kept. Empty when the completed
    // name is a file the user would rather not replace (asked over `parent`).
    static QString withExtension(QWidget* parent, const QString& chosen, const QString& extension);

    // The text as the core's lines (8-bit, no line-break characters).
    TextLines fileLines() const;
    // Replaces the text; the editor's undo history and Modified flag are reset.
    void setLines(const TextLines& lines);
    // `editorText`: the lines with '\n' after each.
    void setText(const QString& editorText);
    // Replaces the whole text as one edit: a single undo brings the old
    // text back, and the document counts as changed. The caret goes to the
    // start.
    void replaceLines(const TextLines& lines);
    // Replaces the text with the file's bytes and clears Modified. False with
    // the reason in `error` when the file cannot be read, is not a regular
    // file or is larger than MaxInputBytes; the text is then unchanged.
    bool loadFromFile(const QString& path, QString& error);

    bool isModified() const;
    void setModified(bool modified);

    // Caption := the name part of fileName and the kind ("SITE1.CRD
    // (Coordinate File)"); the folder goes to the title's tooltip and the
    // window's file path.
    void updateCaption();
    // The title bar's tooltip: the document's folder, or that it was never saved.
    QString folderTip() const;
    // The status panel := caret line ":" column, both from 1.
    void updateCaretPosition();
    // The font of the editor; `colorValue` is a stored colour value (0xBBGGRR,
    // negative for a system colour: the desktop's text colour, whatever its
    // palette).
    void applyFont(const QFont& font, int colorValue);

    // Edit > Find and its next and previous: through the find bar, which
    // shows whenever it is used.
    void showFindBar();
    void findNext();
    void findPrevious();
    // Asks for a line number and puts the caret at the start of that line.
    void goToLine();
    // A line named by a message: the window in front, the line (1-based)
    // selected with the caret at its end, and `reason` in the status panel
    // until the text is next edited.
    void showLineProblem(int lineNumber, const QString& reason);
    QLabel* lineProblemLabel() const { return lineProblemLabel_; }
    // Brings the text to the front when something else of the window is.
    virtual void showText();

    // The name part of a path (after the last folder separator).
    static QString namePart(const QString& path);
    static bool hasFolder(const QString& path);

Q_SIGNALS:
    // After a save under a name chosen in the save dialog.
    void savedUnderNewName(const QString& path);

protected:
    DocumentWindow(DocumentKind documentKind, const QString& kindName, const QString& saveFilter, QWidget* parent);

    // The shared work behind the window classes' operations.
    bool saveDocumentAs();
    bool querySaveDocument();
    bool saveDocument();
    void undoDocument();
    void printWholeDocument();
    // checkForSend, then the send dialog.
    bool sendCheckedDocument(bool moreFiles);

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Writes the text with CR LF after every line through a temporary file
    // renamed into place; shows the error and returns false on failure.
    bool writeTo(const QString& path);
    QString saveDialogPreset() const;
    // withExtension with the kind's extension.
    QString withDefaultExtension(const QString& chosen);

    QString kindName_;
    QString saveFilter_;

    LineEditor* editor_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* caretPositionLabel_ = nullptr;
    QLabel* lineProblemLabel_ = nullptr;
    FindBar* findBar_ = nullptr;
};

// Runs the send dialog for a checked document; `moreFiles` as in
// sendToCalculator. Installed by the program's transfer dialogs.
using SendDialogRunner = std::function<bool(DocumentWindow& window, bool moreFiles)>;
void setSendDialogRunner(SendDialogRunner runner);

// The message shown by commands whose dialogs are not part of this build.
void showNotAvailable(QWidget* parent, const QString& command);
