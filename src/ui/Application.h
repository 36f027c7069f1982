// The desktop program's application object. A command that runs out of
// memory (a huge file, a machine short of it) is stopped with a message
// instead of ending the program: the open documents stay as they are and can
// still be saved.
#pragma once

#include <QApplication>

#include <atomic>

// The text of that message.
extern const char* const OutOfMemoryText;

class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Delivers the event as QApplication does; a std::bad_alloc (or a
    // std::length_error, a container asked for more than memory can hold)
    // that escapes the event's handler ends only that event, and the message
    // is shown once the event loop is free again.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message on the user-interface thread, once however many
    // events failed before it could be shown. Safe from any thread.
    void reportOutOfMemory();

private:
    void showOutOfMemory();

    // A message is queued or up: more failures meanwhile add no box.
    std::atomic<bool> reportQueued_{false};
};
