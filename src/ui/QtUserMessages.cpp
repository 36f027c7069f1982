#include "QtUserMessages.h"

#include "UiDialogs.h"

#include <QCoreApplication>
#include <QThread>

QtUserMessages::QtUserMessages(QWidget* parent) : QObject(nullptr), owner_(parent) {}

QString QtUserMessages::boxText(const std::string& text)
{
    std::string shown = TerminalText(text);
    return QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
}

void QtUserMessages::showHere(MessageKind kind, const QString& text)
{
    dialogs().message(owner_.data(), kind, text, DialogButtons::Ok);
}

void QtUserMessages::Show(MessageKind kind, const std::string& text)
{
    const QString shown = boxText(text);
    if (QThread::currentThread() == thread()) {
        showHere(kind, shown);
        return;
    }
    // From a worker: the box belongs to the user-interface thread, and the
    // worker must not go on before the user has seen it.
    QMetaObject::invokeMethod(this, [this, kind, shown] { showHere(kind, shown); },
                              Qt::BlockingQueuedConnection);
}
