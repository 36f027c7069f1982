#include "cli/Interrupt.h"

#include "link/Transfer.h"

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

} // namespace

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
