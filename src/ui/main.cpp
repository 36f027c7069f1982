// The desktop program's entry point: the application, its main window and
// the long-lived dialogs, then the message loop.
#include "Application.h"
#include "CommandLine.h"
#include "MainWindow.h"
#include "QtUserMessages.h"
#include "TemporaryCleanup.h"

int main(int argc, char* argv[])
{
    CommandLine commandLine(argc, argv);
    if (const int status = answerWithoutWindow(commandLine, QProcessEnvironment::systemEnvironment()); status >= 0)
        return status;
    Application app(commandLine.qtArgc(), commandLine.qtArgv());
    QApplication::setApplicationDisplayName(QStringLiteral("Tessal T&C"));
    QApplication::setApplicationVersion(QStringLiteral(TESSAL_VERSION_TEXT));
    removeTemporariesWhenEnded();

    MainWindow mainForm;
    QtUserMessages messages(&mainForm);
    SetUserMessages(&messages);

    mainForm.showMaximized();

    // Files named on the command line (a desktop's "Open with") open as
    // File > Open would open them.
    mainForm.openFiles(commandLine.files());

    const int status = app.exec();
    SetUserMessages(nullptr);
    return status;
}
