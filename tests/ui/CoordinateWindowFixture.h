// What the coordinate tool tests share: the window fixture with the core's
// messages shown through the scripted dialogs, coordinate windows made from
// lines, and the window's text as lines.
#pragma once

#include "UiFixture.h"

#include "CoordinateWindow.h"
#include "LineMessages.h"
#include "QtUserMessages.h"

#include <QDialog>
#include <QTableWidget>
#include "LineEditor.h"

#include <functional>
#include <memory>

class CoordinateWindowFixture : public UiFixture {
public:
    CoordinateWindowFixture() : messages_(std::make_unique<QtUserMessages>(&mainWindow()))
    {
        SetUserMessages(messages_.get());
        dialogs().modal = [this](QDialog& dialog) -> int {
            if (noteDuplicates(dialog))
                return QDialog::Accepted;
            dialogs().unexpected.append(QStringLiteral("modal dialog ") + dialog.windowTitle());
            return QDialog::Rejected;
        };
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
    // the dialog's result; any other dialog is cancelled, but for the list
    // of repeated ids, which is noted and closed with OK.
    template <class D, class F>
    void answerModal(F answer)
    {
        dialogs().modal = [this, answer](QDialog& dialog) -> int {
            if (noteDuplicates(dialog))
                return QDialog::Accepted;
            auto* wanted = qobject_cast<D*>(&dialog);
            if (!wanted)
                return QDialog::Rejected;
            return answer(*wanted);
        };
    }

    // Each list of repeated ids shown, as the warning's text reads: the
    // ids with their lines, "A: lines 2, 3", one a line.
    QStringList duplicatesShown;
    // Called with each such list before it is closed.
    std::function<void(DuplicatePointsDialog&)> onDuplicates;

    bool noteDuplicates(QDialog& dialog)
    {
        auto* list = qobject_cast<DuplicatePointsDialog*>(&dialog);
        if (!list)
            return false;
        QString text = QStringLiteral("Duplicate points!");
        QString id;
        for (int row = 0; row < list->lineTable()->rowCount(); ++row) {
            const QString rowId = list->lineTable()->item(row, 0)->text();
            const QString line = list->lineTable()->item(row, 1)->text();
            text += rowId == id ? QStringLiteral(", ") + line : QStringLiteral("\n") + rowId + QStringLiteral(": lines ") + line;
            id = rowId;
        }
        duplicatesShown.append(text);
        if (onDuplicates)
            onDuplicates(*list);
        return true;
    }

private:
    std::unique_ptr<QtUserMessages> messages_;
};
