// The desktop program's entry point: the application, its main window and
// the long-lived dialogs, then the message loop.
#include "MainWindow.h"
#include "QtUserMessages.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tessal T&C"));
    QApplication::setApplicationVersion(QStringLiteral(TESSAL_VERSION_TEXT));

    MainWindow mainForm;
    QtUserMessages messages(&mainForm);
    SetUserMessages(&messages);

    mainForm.showMaximized();

    // Files named on the command line (a desktop's "Open with") open as
    // File > Open would open them.
    QStringList files;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i)
        files.append(QFileInfo(arguments[i]).absoluteFilePath());
    mainForm.openFiles(files);

    const int status = app.exec();
    SetUserMessages(nullptr);
    return status;
}
