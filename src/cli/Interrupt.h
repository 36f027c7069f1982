// Ctrl+C (and SIGTERM) while a command talks to the calculator: the command
// notices it between its steps and cancels as the dialogs' Cancel does. One
// source per platform: signals on Linux (InterruptPosix.cpp), the console's
// control handler on Windows (InterruptWin32.cpp).
#pragma once

#include <chrono>

class TransferEngine;

// Catches the signals for as long as it lives; a sleep between two steps
// ends at once when one arrives.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// A signal arrived since the guard was made.
bool Interrupted();

// Waits `interval`, less when Ctrl+C is pressed meanwhile.
void PauseUnlessInterrupted(std::chrono::milliseconds interval);

// For the whole run, called once at the start: Ctrl+C, a kill or a closed
// terminal (on Windows the console's Ctrl+C, Ctrl+Break, a closed console
// window, a log-off or shut-down) while an output is written removes the
// temporaries of the writes not yet finished (RemoveTemporaryFiles), then
// ends the program as it would have ended without. While an InterruptGuard
// lives, Ctrl+C cancels the transfer instead, whose writes clean up after
// themselves.
void RemoveTemporariesWhenInterrupted();

// The transfer a signal cancels at once (its waiting read is woken);
// nullptr for none.
void SetInterruptTarget(TransferEngine* engine);
