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

enum class DialogButtons { Ok, YesNo, YesNoCancel };
enum class DialogAnswer { Ok, Yes, No, Cancel };

class UiDialogs {
public:
    virtual ~UiDialogs() = default;

    // A message box of the given kind; returns the button pressed (Cancel
    // when a Yes/No/Cancel box is closed by its frame, No for a Yes/No box).
    // OK, Yes and No are the default buttons: Enter answers them.
    virtual DialogAnswer message(QWidget* parent, MessageKind kind, const QString& text,
                                 DialogButtons buttons) = 0;

    // Open dialog for several files; `start` is a folder or a preset path.
    // Empty when cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& start,
                                      const QString& filter) = 0;
    // Open dialog for one file. Empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    // Save dialog that asks before overwriting an existing file. A name
    // typed without any extension gets `defaultSuffix` (without its dot)
    // when one is given. Empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& preset,
                                 const QString& filter, const QString& defaultSuffix = QString()) = 0;

    // False when cancelled; `chosen` is then unchanged.
    virtual bool chooseFont(QWidget* parent, const QFont& initial, QFont& chosen) = 0;
    // Lets the user set up `printer`; false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // One line of text; false when cancelled. `text` is the preset on entry.
    virtual bool askText(QWidget* parent, const QString& caption, const QString& label, QString& text) = 0;
    // A whole number from `minimum` to `maximum`; false when cancelled.
    // `value` is the preset on entry.
    virtual bool askNumber(QWidget* parent, const QString& caption, const QString& label, int& value, int minimum,
                           int maximum) = 0;

    // Runs one of the program's own modal dialogs and returns its result
    // (QDialog::Accepted or Rejected).
    virtual int showModal(QDialog& dialog) = 0;
};

// The program's Qt dialogs.
class QtDialogs final : public UiDialogs {
public:
    DialogAnswer message(QWidget* parent, MessageKind kind, const QString& text, DialogButtons buttons) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& start,
                              const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& preset, const QString& filter,
                         const QString& defaultSuffix = QString()) override;
    bool chooseFont(QWidget* parent, const QFont& initial, QFont& chosen) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    bool askText(QWidget* parent, const QString& caption, const QString& label, QString& text) override;
    bool askNumber(QWidget* parent, const QString& caption, const QString& label, int& value, int minimum,
                   int maximum) override;
    int showModal(QDialog& dialog) override;
};

// The dialogs in use; the Qt ones unless replaced. The caller keeps
// ownership; nullptr restores the Qt dialogs.
UiDialogs& dialogs();
void setDialogs(UiDialogs* dialogs);

// Shorthands for the single-OK boxes.
void showErrorBox(QWidget* parent, const QString& text);
void showWarningBox(QWidget* parent, const QString& text);
void showInformationBox(QWidget* parent, const QString& text);
