// What the coordinate tool tests share: the window fixture with the core's
// messages shown through the scripted dialogs, coordinate windows made from
// lines, and the window's text as lines.
#pragma once

#include "UiFixture.h"

#include "CoordinateWindow.h"
#include "QtUserMessages.h"

#include <QDialog>
#include "LineEditor.h"

#include <memory>

class CoordinateWindowFixture : public UiFixture {
public:
    CoordinateWindowFixture() : messages_(std::make_unique<QtUserMessages>(&mainWindow()))
    {
        SetUserMessages(messages_.get());
    }
    ~CoordinateWindowFixture() { SetUserMessages(nullptr); }

    // A new coordinate window holding `lines`, unmodified.
    CoordinateWindow* coordinateWindow(const QStringList& lines)
    {
        auto* window = qobject_cast<CoordinateWindow*>(trigger(mainWindow().newCoordinateFileAction()));
        if (window && !lines.isEmpty())
            window->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return window;
    }

    static QStringList linesOf(const DocumentWindow* window)
    {
        QStringList lines;
        for (const std::string& line : window->fileLines())
            lines.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        return lines;
    }

    // Answers the next modal dialog of type D with `answer`, which returns
    // the dialog's result; any other dialog is cancelled.
    template <class D, class F>
    void answerModal(F answer)
    {
        dialogs().modal = [answer](QDialog& dialog) -> int {
            auto* wanted = qobject_cast<D*>(&dialog);
            if (!wanted)
                return QDialog::Rejected;
            return answer(*wanted);
        };
    }

private:
    std::unique_ptr<QtUserMessages> messages_;
};
