#include "TemporaryCleanup.h"

#include "records/TextFile.h"

#include <QCoreApplication>

void removeTemporariesWhenEnded()
{
    // A window program on Windows has no console, so the console handler of
    // the command line never runs for it. The end of the session reaches it
    // as a window message, on which Qt emits aboutToQuit before the system
    // ends the process: the temporaries go there. An export may still be
    // writing on its own thread then, hence the form that holds the list's
    // lock. A process ended from outside (Task Manager, taskkill /F) runs
    // nothing at all: what it leaves is removed by the next write into that
    // folder.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { RemoveTemporaryFilesFromThread(); });
}
