// The core's messages shown as message boxes with a single OK button. The
// transfer engines may report from a worker thread: the box is then shown
// on the user-interface thread and the caller waits until it is closed.
#pragma once

#include "records/UserMessages.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QtUserMessages final : public QObject, public UserMessages {
    Q_OBJECT
public:
    // Must be created on the user-interface thread. `parent` owns the boxes.
    explicit QtUserMessages(QWidget* parent = nullptr);

    void Show(MessageKind kind, const std::string& text) override;

    // The 8-bit text of the core as a message box shows it: bytes taken as
    // Latin-1, each "\n\r" pair one line break.
    static QString boxText(const std::string& text);

private:
    void showHere(MessageKind kind, const QString& text);
    QPointer<QWidget> owner_;
};
