#include "cli/Interrupt.h"

#include "link/Transfer.h"

#include <signal.h>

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

} // namespace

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
