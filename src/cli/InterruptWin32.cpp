#include "cli/Interrupt.h"

#include "link/Transfer.h"
#include "records/TextFile.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<TransferEngine*> activeEngine{nullptr};
std::atomic<bool> interrupted{false};
// Set by Ctrl+C, so that a pause between two steps ends at once.
HANDLE wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

// Runs on a thread of its own that the system starts for the key; the
// cancel only sets a flag and the port's wake-up event.
BOOL WINAPI OnControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interrupted = true;
    if (TransferEngine* engine = activeEngine.load())
        engine->RequestCancel();
    if (wakeEvent)
        SetEvent(wakeEvent);
    return TRUE;
}

// Every event that ends a console program: the temporaries go, and the
// handler after this one (the system's, which ends the program) runs as it
// would have. It runs on a thread of its own while the program goes on, so
// it holds the list's lock (RemoveTemporaryFilesFromThread).
BOOL WINAPI RemoveTemporariesAndEnd(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        RemoveTemporaryFilesFromThread();
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void RemoveTemporariesWhenInterrupted() { SetConsoleCtrlHandler(RemoveTemporariesAndEnd, TRUE); }

InterruptGuard::InterruptGuard()
{
    interrupted = false;
    if (wakeEvent)
        ResetEvent(wakeEvent);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptGuard::~InterruptGuard()
{
    SetConsoleCtrlHandler(OnControl, FALSE);
}

bool Interrupted() { return interrupted; }

void SetInterruptTarget(TransferEngine* engine) { activeEngine.store(engine); }

void PauseUnlessInterrupted(std::chrono::milliseconds interval)
{
    const DWORD ms = static_cast<DWORD>(interval.count());
    if (wakeEvent)
        WaitForSingleObject(wakeEvent, ms);
    else
        Sleep(ms);
}
