#include "TemporaryCleanup.h"

#include "records/TextFile.h"

#include <csignal>

namespace {

// A kill (SIGTERM), Ctrl+C in the terminal that started the program or the
// end of the desktop session (SIGHUP) during a save: the temporary goes,
// then the signal ends the program as it would have. Only calls that a
// signal handler may make.
extern "C" void removeTemporariesAndEnd(int signalNumber)
{
    RemoveTemporaryFiles();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporariesWhenEnded()
{
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}
