#include "Application.h"

#include "UiDialogs.h"

#include <QMetaObject>

#include <cstdio>
#include <new>
#include <stdexcept>

const char* const OutOfMemoryText =
    "Not enough memory to finish: the command was stopped and no file was written; the open documents are as they "
    "were. Close other programs, or split the file, and try again.";

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Outside the handler: the memory the failed command held is free again.
    reportOutOfMemory();
    return false;
}

void Application::reportOutOfMemory()
{
    if (reportQueued_.exchange(true))
        return;
    try {
        // Queued: the event that failed may have been a paint or part of a
        // drag, where no message box may open.
        QMetaObject::invokeMethod(this, [this] { showOutOfMemory(); }, Qt::QueuedConnection);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tessal-tc: %s\n", OutOfMemoryText);
        reportQueued_ = false;
    }
}

void Application::showOutOfMemory()
{
    try {
        showErrorBox(activeWindow(), QString::fromLatin1(OutOfMemoryText));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tessal-tc: %s\n", OutOfMemoryText);
    }
    reportQueued_ = false;
}
