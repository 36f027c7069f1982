#include "QtUserMessages.h"

#include "UiDialogs.h"

#include <QCoreApplication>
#include <QThread>

QtUserMessages::QtUserMessages(QWidget* parent) : QObject(nullptr), owner_(parent) {}

QString QtUserMessages::BoxText(const std::string& text)
{
    std::string shown = TerminalText(text);
    return QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
}

void QtUserMessages::ShowHere(MessageKind kind, const QString& text)
{
    Dialogs().Message(owner_.data(), kind, text, DialogButtons::Ok);
}

void QtUserMessages::Show(MessageKind kind, const std::string& text)
{
    const QString boxText = BoxText(text);
    if (QThread::currentThread() == thread()) {
        ShowHere(kind, boxText);
        return;
    }
    // From a worker: the box belongs to the user-interface thread, and the
    // worker must not go on before the user has seen it.
    QMetaObject::invokeMethod(this, [this, kind, boxText] { ShowHere(kind, boxText); },
                              Qt::BlockingQueuedConnection);
}
