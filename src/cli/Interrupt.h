// Ctrl+C (and SIGTERM) while a command talks to the calculator: the command
// notices it between its steps and cancels as the dialogs' Cancel does.
#pragma once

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

// The transfer a signal cancels at once (its waiting read is woken);
// nullptr for none.
void SetInterruptTarget(TransferEngine* engine);
