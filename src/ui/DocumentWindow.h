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
class TLineEditor;
class QStatusBar;

enum class DocumentKind : unsigned char { Text = 0, Coordinate = 1, Field = 2, Project = 3 };

// What a close request does with the window.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
public:
    ~TMDIChild() override;

    // The document operations. The base form's versions do nothing (SaveAs,
    // Save and SendToCalculator report false, QuerySave true); each window
    // class replaces them.
    virtual bool SaveAs();
    // True when the window may close; asks about unsaved changes.
    virtual bool QuerySave();
    // `moreFiles`: further files follow in the same transfer. True when the
    // transfer succeeded.
    virtual bool SendToCalculator(bool moreFiles);
    // caFree when QuerySave allows the window to close, otherwise caNone.
    virtual void CloseAction(TCloseAction& action);
    virtual void UndoEdit();
    // True only when the document was saved under a new name (the caller
    // then remembers its folder); false after a save under the old name.
    virtual bool Save();
    virtual void PrintDocument();

    // The full path once the document has been opened from or saved to
    // disk; a bare name for a document never saved.
    QString FileName;
    const DocumentKind Kind;
    // Where the save dialog starts for a document never saved.
    QString InitialDir;

    TLineEditor* RichEdit1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel = nullptr;

    const QString& CaptionSuffix() const { return captionSuffix_; }
    const QString& SaveFilter() const { return saveFilter_; }

    // The text as the core's lines (8-bit, no line-break characters).
    TextLines Lines() const;
    // Replaces the text; the editor's undo history and Modified flag are reset.
    void SetLines(const TextLines& lines);
    // `editorText`: the lines with '\n' after each.
    void SetText(const QString& editorText);
    // Replaces the whole text as one edit: a single undo brings the old
    // text back, and the document counts as changed. The caret goes to the
    // start.
    void ReplaceLines(const TextLines& lines);
    // Replaces the text with the file's bytes and clears Modified. False with
    // the reason in `error` when the file cannot be read; the text is then
    // unchanged.
    bool LoadFromFile(const QString& path, QString& error);

    bool Modified() const;
    void SetModified(bool modified);

    // Caption := FileName followed by the suffix.
    void UpdateCaption();
    // The status panel := caret line ":" column, both from 1.
    void StatusUpdate();
    // The font of the editor; `colorValue` is a stored colour value (0xBBGGRR,
    // negative for a system colour, which keeps the desktop's text colour).
    void ApplyFont(const QFont& font, int colorValue);

    // The name part of a path (after the last folder separator).
    static QString NamePart(const QString& path);
    static bool HasFolder(const QString& path);

protected:
    TMDIChild(DocumentKind kind, const QString& captionSuffix, const QString& saveFilter, QWidget* parent);

    // The shared work behind the window classes' operations.
    bool SaveAsDocument();
    bool QuerySaveDocument();
    bool SaveDocument();
    void UndoDocument();
    void PrintWholeDocument();
    // The document check, then the send dialog.
    bool SendCheckedDocument(bool moreFiles);

    void closeEvent(QCloseEvent* event) override;

private:
    // Writes the text with CR LF after every line through a temporary file
    // renamed into place; shows the error and returns false on failure.
    bool WriteTo(const QString& path);
    QString SaveDialogPreset() const;

    QString captionSuffix_;
    QString saveFilter_;
};

// Runs the send dialog for a checked document; `moreFiles` as in
// SendToCalculator. Installed by the program's transfer dialogs.
using SendDialogRunner = std::function<bool(TMDIChild& window, bool moreFiles)>;
void SetSendDialogRunner(SendDialogRunner runner);

// The message shown by commands whose dialogs are not part of this build.
void ShowNotAvailable(QWidget* parent, const QString& command);
