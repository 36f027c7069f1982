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

class CrdWindowFixture : public UiFixture {
public:
    CrdWindowFixture() : messages_(std::make_unique<QtUserMessages>(&Form())) { SetUserMessages(messages_.get()); }
    ~CrdWindowFixture() { SetUserMessages(nullptr); }

    // A new coordinate window holding `lines`, unmodified.
    TCrdChildWin* CrdWindow(const QStringList& lines)
    {
        auto* window = qobject_cast<TCrdChildWin*>(Trigger(Form().NewCoordinateFile1));
        if (window && !lines.isEmpty())
            window->SetText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return window;
    }

    static QStringList LinesOf(const TMDIChild* window)
    {
        QStringList lines;
        for (const std::string& line : window->Lines())
            lines.append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
        return lines;
    }

    // Answers the next modal dialog of type D with `answer`, which returns
    // the dialog's result; any other dialog is cancelled.
    template <class D, class F>
    void AnswerModal(F answer)
    {
        Dialogs().modal = [answer](QDialog& dialog) -> int {
            auto* wanted = qobject_cast<D*>(&dialog);
            if (!wanted)
                return QDialog::Rejected;
            return answer(*wanted);
        };
    }

private:
    std::unique_ptr<QtUserMessages> messages_;
};
