// Every message box and standard dialog of the desktop program goes through
// this one interface: the program answers it with Qt's dialogs, the tests
// with scripted answers, so no window code opens a dialog of its own.
#pragma once

#include "records/UserMessages.h"

#include <QString>
#include <QStringList>

class QDialog;
class QFont;
class QPrinter;
class QWidget;

enum class DialogButtons { Ok, YesNoCancel };
enum class DialogAnswer { Ok, Yes, No, Cancel };

class UiDialogs {
public:
    virtual ~UiDialogs() = default;

    // A message box of the given kind; returns the button pressed (Cancel
    // when a Yes/No/Cancel box is closed by its frame).
    virtual DialogAnswer Message(QWidget* parent, MessageKind kind, const QString& text,
                                 DialogButtons buttons) = 0;

    // Open dialog for several files; `start` is a folder or a preset path.
    // Empty when cancelled.
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter) = 0;
    // Open dialog for one file. Empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    // Save dialog that asks before overwriting an existing file and adds no
    // extension. Empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& preset,
                                 const QString& filter) = 0;

    // False when cancelled; `chosen` is then unchanged.
    virtual bool ChooseFont(QWidget* parent, const QFont& initial, QFont& chosen) = 0;
    // Lets the user set up `printer`; false when cancelled.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // One line of text; false when cancelled. `text` is the preset on entry.
    virtual bool AskText(QWidget* parent, const QString& caption, const QString& label, QString& text) = 0;

    // Runs one of the program's own modal dialogs and returns its result
    // (QDialog::Accepted or Rejected).
    virtual int ShowModal(QDialog& dialog) = 0;
};

// The program's Qt dialogs.
class QtDialogs final : public UiDialogs {
public:
    DialogAnswer Message(QWidget* parent, MessageKind kind, const QString& text, DialogButtons buttons) override;
    QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& preset,
                         const QString& filter) override;
    bool ChooseFont(QWidget* parent, const QFont& initial, QFont& chosen) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    bool AskText(QWidget* parent, const QString& caption, const QString& label, QString& text) override;
    int ShowModal(QDialog& dialog) override;
};

// The dialogs in use; the Qt ones unless replaced. The caller keeps
// ownership; nullptr restores the Qt dialogs.
UiDialogs& Dialogs();
void SetDialogs(UiDialogs* dialogs);

// Shorthands for the single-OK boxes.
void ShowErrorBox(QWidget* parent, const QString& text);
void ShowWarningBox(QWidget* parent, const QString& text);
void ShowInformationBox(QWidget* parent, const QString& text);
