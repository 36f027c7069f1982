// Runs the built `tessal` and interrupts it as Ctrl+C or a kill would, at a
// moment the test chooses (once a temporary holds part of an output). POSIX
// only.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct InterruptedRunResult {
    bool reached = false;      // the moment came within a minute
    bool stillRunning = false; // and the program had not ended by then
    int status = 0;            // as waitpid gives it
};

// Starts `tessal ARGS` (its output thrown away) and looks at `ready` every
// millisecond, for a minute at most. When it says the moment has come, the
// program is stopped right there (SIGSTOP), so that however busy the machine
// is it cannot finish before the signal: `signalNumber` is sent, then the
// program goes on to take it. Waits for its end.
InterruptedRunResult RunTessalAndSignal(const std::vector<std::string>& args, int signalNumber,
                                        const std::function<bool()>& ready);
