/*
 * Sends every request for a message box or standard dialog to one replaceable object, with a Qt
 * implementation as the fallback. Callers get that object from dialogs() at each use, and the
 * error, warning and information shorthands go the same way, so a replacement affects them too.
 * The Qt methods each block until the user answers, then return the answer or write it to the
 * caller's variable only on acceptance.
 */
#include "UiDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

QtDialogs qtDialogs;
UiDialogs* currentDialogs = nullptr;

// A kind not listed gets an empty title, just as kindIcon() then gives no icon.
QString kindTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QStringLiteral("Error");
    case MessageKind::Warning: return QStringLiteral("Warning");
    case MessageKind::Information: return QStringLiteral("Information");
    }
    return QString();
}

QMessageBox::Icon kindIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

UiDialogs& dialogs() { return currentDialogs ? *currentDialogs : qtDialogs; }
// Only the pointer is stored, so the object must stay alive until another one or nullptr is set.
void setDialogs(UiDialogs* dialogs) { currentDialogs = dialogs; }

void showErrorBox(QWidget* parent, const QString& text)
{
    dialogs().message(parent, MessageKind::Error, text, DialogButtons::Ok);
}

void showWarningBox(QWidget* parent, const QString& text)
{
    dialogs().message(parent, MessageKind::Warning, text, DialogButtons::Ok);
}

void showInformationBox(QWidget* parent, const QString& text)
{
    dialogs().message(parent, MessageKind::Information, text, DialogButtons::Ok);
}

DialogAnswer QtDialogs::message(QWidget* parent, MessageKind kind, const QString& text, DialogButtons buttons)
{
    QMessageBox box(kindIcon(kind), kindTitle(kind), text, QMessageBox::NoButton, parent);
    // The texts are the program's own; never let markup in a file name or a
    // line of the user's file be rendered.
    box.setTextFormat(Qt::PlainText);
    if (buttons == DialogButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter and Escape both answer No here; Yes has to be chosen on purpose.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else if (buttons == DialogButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Enter answers Yes here, while Escape and closing the box give Cancel, so leaving the
        // question is distinct from answering No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return DialogAnswer::Yes;
    case QMessageBox::No: return DialogAnswer::No;
    case QMessageBox::Ok: return DialogAnswer::Ok;
    // Covers Cancel and any result that is no listed button, and maps it to an answer the caller's
    // set of buttons can have: a Yes/No caller gets No and never has to handle Cancel.
    default:
        switch (buttons) {
        case DialogButtons::Ok: return DialogAnswer::Ok;
        case DialogButtons::YesNo: return DialogAnswer::No;
        case DialogButtons::YesNoCancel: return DialogAnswer::Cancel;
        }
        return DialogAnswer::Cancel;
    }
}

QStringList QtDialogs::openFileNames(QWidget* parent, const QString& caption, const QString& start,
                                     const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, start, filter);
}

QString QtDialogs::openFileName(QWidget* parent, const QString& caption, const QString& start,
                                const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& preset, const QString& filter,
                                const QString& defaultSuffix)
{
    // The dialog adds the suffix before it asks about overwriting, so the
    // question names the file that is written.
    QFileDialog dialog(parent, caption, preset, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string for an empty list, where indexing would be invalid; callers
    // see the same result as for a cancel.
    return dialog.selectedFiles().value(0);
}

bool QtDialogs::chooseFont(QWidget* parent, const QFont& initial, QFont& chosen)
{
    bool ok = false;
    // getFont() returns the initial font on cancel, so `ok`, not the font, tells whether one was
    // chosen.
    QFont font = QFontDialog::getFont(&ok, initial, parent);
    if (ok)
        chosen = font;
    return ok;
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer)
{
    // The dialog works on the caller's printer itself, so accepted settings need no copying back.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::askText(QWidget* parent, const QString& caption, const QString& label, QString& text)
{
    bool ok = false;
    QString answer = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, text, &ok);
    // An accepted empty line still counts as an answer: `text` becomes empty and the result is
    // true.
    if (ok)
        text = answer;
    return ok;
}

bool QtDialogs::askNumber(QWidget* parent, const QString& caption, const QString& label, int& value, int minimum,
                          int maximum)
{
    bool ok = false;
    // The 1 is the step of the spin box's arrows; the box itself keeps the number within the two
    // limits.
    const int answer = QInputDialog::getInt(parent, caption, label, value, minimum, maximum, 1, &ok);
    if (ok)
        value = answer;
    return ok;
}

// exec() runs its own event loop, so queued signals and timers are still handled while the caller
// waits here.
int QtDialogs::showModal(QDialog& dialog) { return dialog.exec(); }
