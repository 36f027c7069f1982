// Answers the program's dialogs from a script and records what was shown,
// so the tests drive the real windows without a modal dialog ever opening.
// Message boxes with one OK button answer themselves; every other dialog
// takes the next scripted answer, and one without an answer is recorded as
// unexpected (and cancelled).
#pragma once

#include "UiDialogs.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QPrinter>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <optional>

// Stands in for the program's dialogs for as long as it lives, by registering itself through
// setDialogs. Questions, file names, texts and numbers are answered from the front of a list, one
// entry per dialog, while the font, printer and modal dialogs go to a callback the test sets. With
// no entry or callback left, a method adds a line to `unexpected` and returns its cancel value, so
// the program runs on. Nothing here fails a test by itself: the test has to look at `unexpected`
// when it ends.
class ScriptedDialogs final : public UiDialogs {
public:
    struct Shown {
        MessageKind kind;
        QString text;
        DialogButtons buttons;
        // The thread that called message(), which lets a test tell a box raised by a worker from
        // one raised by the window's own thread.
        QThread* thread;
    };
    struct SaveRequest {
        QString preset;
        QString filter;
        QString defaultSuffix;
    };

    ScriptedDialogs() { setDialogs(this); }
    // Clears the registration instead of putting back an earlier one, so the lifetimes of two
    // objects of this class must not overlap.
    ~ScriptedDialogs() override { setDialogs(nullptr); }

    QList<Shown> messages;
    QList<DialogAnswer> answers;          // for Yes/No/Cancel boxes, in order
    // One entry is the whole selection of one dialog: two files picked together are one entry with
    // two names.
    QList<QStringList> openAnswers;       // empty list: cancelled
    QStringList openStarts;
    QList<QString> saveAnswers;           // empty: cancelled
    QList<SaveRequest> saveRequests;
    QList<std::optional<QString>> textAnswers;  // nullopt: cancelled
    QList<std::optional<int>> numberAnswers;    // nullopt: cancelled
    struct NumberRequest {
        QString label;
        int preset;
        int minimum;
        int maximum;
    };
    QList<NumberRequest> numberRequests;
    std::function<bool(QFont&)> font;
    std::function<bool(QPrinter&)> printer;
    std::function<int(QDialog&)> modal;
    QStringList unexpected;
    // Called as each message box is shown, before it is answered.
    std::function<void(const Shown&)> onMessage;

    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Shown& m : messages)
            texts.append(m.text);
        return texts;
    }

    DialogAnswer message(QWidget*, MessageKind kind, const QString& text, DialogButtons buttons) override
    {
        // Recorded before anything is answered, so an unexpected question is in the list too. The
        // callback gets a reference into this list, which a further message box shown from inside
        // it could invalidate.
        messages.append({kind, text, buttons, QThread::currentThread()});
        if (onMessage)
            onMessage(messages.last());
        if (buttons == DialogButtons::Ok)
            return DialogAnswer::Ok;
        if (answers.isEmpty()) {
            unexpected.append(QStringLiteral("question: ") + text);
            return DialogAnswer::Cancel;
        }
        return answers.takeFirst();
    }

    QStringList openFileNames(QWidget*, const QString&, const QString& start, const QString&) override
    {
        openStarts.append(start);
        if (openAnswers.isEmpty()) {
            unexpected.append(QStringLiteral("open dialog"));
            return {};
        }
        return openAnswers.takeFirst();
    }

    QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override
    {
        // Shares the answers and the recorded start folders with openFileNames; of an entry with
        // several names the first is used and the rest are dropped.
        const QStringList names = openFileNames(parent, caption, start, filter);
        return names.isEmpty() ? QString() : names.first();
    }

    QString saveFileName(QWidget*, const QString&, const QString& preset, const QString& filter,
                         const QString& defaultSuffix = QString()) override
    {
        saveRequests.append({preset, filter, defaultSuffix});
        if (saveAnswers.isEmpty()) {
            unexpected.append(QStringLiteral("save dialog for ") + preset);
            return {};
        }
        return saveAnswers.takeFirst();
    }

    bool chooseFont(QWidget*, const QFont&, QFont& chosen) override
    {
        if (!font) {
            unexpected.append(QStringLiteral("font dialog"));
            return false;
        }
        return font(chosen);
    }

    bool choosePrinter(QWidget*, QPrinter& p) override
    {
        if (!printer) {
            unexpected.append(QStringLiteral("print dialog"));
            return false;
        }
        return printer(p);
    }

    bool askText(QWidget*, const QString&, const QString&, QString& text) override
    {
        if (textAnswers.isEmpty()) {
            unexpected.append(QStringLiteral("text dialog"));
            return false;
        }
        // A cancellation uses up its entry like any other answer, and the caller's text then stays
        // as it was.
        const std::optional<QString> answer = textAnswers.takeFirst();
        if (!answer)
            return false;
        text = *answer;
        return true;
    }

    bool askNumber(QWidget*, const QString&, const QString& label, int& value, int minimum, int maximum) override
    {
        numberRequests.append({label, value, minimum, maximum});
        if (numberAnswers.isEmpty()) {
            unexpected.append(QStringLiteral("number dialog ") + label);
            return false;
        }
        const std::optional<int> answer = numberAnswers.takeFirst();
        if (!answer)
            return false;
        // The scripted number is passed on unchecked; minimum and maximum are only recorded, so
        // the script itself has to stay within them.
        value = *answer;
        return true;
    }

    int showModal(QDialog& dialog) override
    {
        if (!modal) {
            unexpected.append(QStringLiteral("modal dialog ") + dialog.windowTitle());
            return QDialog::Rejected;
        }
        return modal(dialog);
    }
};

// A settings store of the test's own, empty at the start of every test.
class TemporarySettings {
public:
    TemporarySettings()
    {
        // setPath has no effect on QSettings objects that already exist, so this object must be
        // created before the program opens its settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// QSettings cannot be copied; returning it by value works because the temporary is built directly
// in the caller's object.
inline QSettings storedSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ambergate"),
                     QStringLiteral("TessalTC"));
}
