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

// The transfer a signal cancels at once (its waiting read is woken);
// nullptr for none.
void SetInterruptTarget(TransferEngine* engine);
