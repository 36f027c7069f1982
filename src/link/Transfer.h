// What the send, receive and install transfers share: the stepping frame, the
// status text and progress that a dialog or the command line shows, the one
// failure path (CAN on the line, port closed, the failure text) and Cancel.
//
// A transfer is a state machine: its caller calls Step() once per tick of
// its own timer until Done(). A step may block in a serial read for up to
// the port's read time-out; Cancel() from another thread interrupts that wait,
// so the window that drives a transfer from a worker thread never freezes.
// The engines show no message boxes: they may run off the user-interface
// thread, so they only report texts that the caller shows.
#pragma once

#include "link/CommPort.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// The default failure text of the send and receive transfers.
inline constexpr const char* UnsuccessfulTransferText = "Unsuccessful transfer!";
inline constexpr const char* TransferCompleteText = "Transfer Complete!";
inline constexpr const char* AttemptingCommunicationText = "Attempting Communication with HP...";
inline constexpr const char* CommunicationFailedText = "Communication with HP not successful.";

// Handshake attempts of a send or receive before it gives up, each waiting up
// to the 1-second read time-out of a freshly opened port.
inline constexpr int HandshakeAttempts = 14;

// The time the installer's limits are measured against. Injectable so that
// the 60 s and 10 s limits can be exercised without waiting for them.
class TransferClock {
public:
    virtual ~TransferClock() = default;
    // Seconds from an arbitrary origin; never goes backwards.
    virtual double NowSeconds() = 0;
};

// The machine's monotonic clock.
TransferClock& SystemClock();

// A whole decimal number as the calculator writes it: an optional sign and
// at least one digit, nothing else, within 32 bits. False leaves `value`
// unchanged.
bool ReadDecimalInteger(const std::string& text, std::int32_t& value);

// The extension of a file name: from its last point on, point included;
// empty when there is no point.
std::string FileExtension(const std::string& fileName);

struct TransferProgress {
    std::string status;
    int maximum = 0;
    int position = 0;
};

class TransferEngine {
public:
    explicit TransferEngine(SerialLink& port);
    virtual ~TransferEngine() = default;
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Runs one tick. Returns false once the transfer is over, true while
    // Step should be called again. Calling it after the end does nothing.
    bool Step();

    // What the Cancel button does: the transfer stops, CAN goes on the line
    // and the port is closed; Succeeded() is then false. Callable from any
    // thread: a step that is waiting for a byte is woken and the cancel
    // completes when it returns (at once). Returns when the engine has
    // stopped. A transfer that has already ended is left as it is.
    void Cancel();
    // Only asks for the cancel: sets a flag and wakes a waiting read. Safe in
    // a signal handler; the step that is running (or the next one, or a
    // later Cancel()) then does what Cancel does.
    void RequestCancel();

    bool Done() const { return done_.load(); }
    // True once the transfer has ended without failure or cancel.
    bool Succeeded() const { return done_.load() && succeeded_.load(); }
    bool Cancelled() const { return cancelled_.load(); }

    std::string StatusText() const;
    int ProgressMax() const { return progressMax_.load(); }
    int ProgressPosition() const { return progressPosition_.load(); }
    TransferProgress Progress() const;

protected:
    // One tick of the concrete transfer, exactly as its steps say.
    virtual void RunStep() = 0;
    // Called once when the transfer stops in any way (completion, failure,
    // cancel), after the port was closed: for resources of the transfer.
    virtual void Stopped() {}

    // The failure path: CAN, close the port, show `status`, not succeeded.
    // A failure caused by a cancel becomes the cancel instead.
    void Fail(const std::string& status = UnsuccessfulTransferText);
    // A successful end: the port is closed and `status` shown.
    void Succeed(const std::string& status = TransferCompleteText);
    // Opens the port as every transfer does (256, 256, 9600 baud, 1 second).
    // Its result is not looked at: a port that did not open simply never
    // answers.
    void OpenTransferPort();
    // One attempt of the send's and the receive's connect step: opens the
    // port on the first attempt (`tryCounter` 1), fails the transfer once
    // every attempt is used, and is true when the calculator's handshake was
    // answered. Counts the attempt.
    bool ConnectAttempt(int& tryCounter);

    // Ends a transfer that never touched the line.
    void EndTransfer(bool succeeded);

    bool CancelRequested() const { return cancelRequested_.load(); }

    void SetStatus(const std::string& status);
    void SetProgressMax(int maximum) { progressMax_.store(maximum); }
    void SetProgressPosition(int position) { progressPosition_.store(position); }
    void AdvanceProgress() { progressPosition_.fetch_add(1); }

    SerialLink& port_;

private:
    void RunCancel();

    std::mutex stepMutex_;
    mutable std::mutex statusMutex_;
    std::string status_;
    std::atomic<int> progressMax_{0};
    std::atomic<int> progressPosition_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> cancelRequested_{false};
};
