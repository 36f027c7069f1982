#include "cli/Interrupt.h"

#include "link/Transfer.h"
#include "records/TextFile.h"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace {

std::atomic<TransferEngine*> activeEngine{nullptr};
volatile sig_atomic_t interrupted = 0;
struct sigaction oldInt {};
struct sigaction oldTerm {};

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
    // Only an atomic flag and a write to the port's wake-up pipe: both may be
    // done in a signal handler.
    if (TransferEngine* engine = activeEngine.load())
        engine->RequestCancel();
}

// Ctrl+C, a kill or a closed terminal while an output is being written: the
// temporary goes, then the signal ends the program as it would have.
extern "C" void RemoveTemporariesAndEnd(int signalNumber)
{
    RemoveTemporaryFiles();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

} // namespace

void RemoveTemporariesWhenInterrupted()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

InterruptGuard::InterruptGuard()
{
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a sleep between ticks ends at once
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

bool Interrupted() { return interrupted != 0; }

void SetInterruptTarget(TransferEngine* engine) { activeEngine.store(engine); }

void PauseUnlessInterrupted(std::chrono::milliseconds interval)
{
    timespec wait {};
    wait.tv_sec = static_cast<time_t>(interval.count() / 1000);
    wait.tv_nsec = static_cast<long>(interval.count() % 1000) * 1000000L;
    // A signal ends the sleep early (EINTR).
    nanosleep(&wait, nullptr);
}
