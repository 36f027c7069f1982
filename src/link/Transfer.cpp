/*
 * Drives a transfer one step at a time and brings it to a single end, whether success, failure or
 * cancel. Step and Cancel do their work under stepMutex_, while RequestCancel takes no lock, so it
 * can reach a step that is blocked in a read. Fail, Succeed and RunCancel close the port and then
 * meet in EndTransfer, which records the outcome. Two small text helpers and the monotonic clock
 * complete it.
 */
#include "link/Transfer.h"

#include <charconv>
#include <chrono>

namespace {

class SteadyClock final : public TransferClock {
public:
    double NowSeconds() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

TransferClock& SystemClock()
{
    // Built on the first call, which the language makes thread-safe, and kept until the program
    // ends.
    static SteadyClock clock;
    return clock;
}

bool ReadDecimalInteger(const std::string& text, std::int32_t& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    if (first == last)
        return false;
    for (const char* p = first; p != last; ++p)
        if (*p < '0' || *p > '9')
            return false;
    std::int64_t magnitude = 0;
    for (const char* p = first; p != last; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Checked after every digit, so that a long text cannot overflow the 64-bit sum. The limit
        // is one above the largest positive value to let "-2147483648" through; "2147483648" is
        // refused further down.
        if (magnitude > 2147483648LL)
            return false;
    }
    std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::string FileExtension(const std::string& fileName)
{
    // The last point counts: "A.B.FLD" gives ".FLD", and "FILE." gives ".".
    std::size_t point = fileName.rfind('.');
    return point == std::string::npos ? std::string() : fileName.substr(point);
}

TransferEngine::TransferEngine(SerialLink& port) : port_(port) {}

bool TransferEngine::Step()
{
    std::lock_guard<std::mutex> lock(stepMutex_);
    if (done_.load())
        return false;
    if (cancelRequested_.load()) {
        RunCancel();
        return false;
    }
    RunStep();
    // Catches a cancel that came while the step ran without failing. A transfer that completed in
    // that step stays completed.
    if (!done_.load() && cancelRequested_.load())
        RunCancel();
    return !done_.load();
}

void TransferEngine::RequestCancel()
{
    // The flag must be set before the wait is broken, so that the woken step finds it and Fail
    // turns the broken read into a cancel.
    cancelRequested_.store(true);
    port_.CancelWait();
}

void TransferEngine::Cancel()
{
    RequestCancel();
    // Waits for a running step to return. The mutex is not recursive, so this must not be called
    // from RunStep or Stopped.
    std::lock_guard<std::mutex> lock(stepMutex_);
    if (!done_.load())
        RunCancel();
}

std::string TransferEngine::StatusText() const
{
    std::lock_guard<std::mutex> lock(statusMutex_);
    return status_;
}

TransferProgress TransferEngine::Progress() const
{
    TransferProgress progress;
    progress.status = StatusText();
    progress.maximum = progressMax_.load();
    progress.position = progressPosition_.load();
    return progress;
}

void TransferEngine::SetStatus(const std::string& status)
{
    std::lock_guard<std::mutex> lock(statusMutex_);
    status_ = status;
}

bool TransferEngine::ConnectAttempt(int& tryCounter)
{
    if (tryCounter == 1)
        OpenTransferPort();
    // With the counter starting at 1, calls 1 to 14 each try a handshake, and the 15th fails the
    // transfer without trying.
    if (tryCounter > HandshakeAttempts) {
        Fail(CommunicationFailedText);
        return false;
    }
    const bool answered = Handshake(port_);
    ++tryCounter;
    return answered;
}

void TransferEngine::OpenTransferPort()
{
    port_.OpenPort(256, 256, 9600, 1.0);
    // Opening clears an interrupted wait; a cancel asked for meanwhile must
    // still wake the reads that follow.
    if (cancelRequested_.load())
        port_.CancelWait();
}

void TransferEngine::Fail(const std::string& status)
{
    if (done_.load())
        return;
    if (cancelRequested_.load()) {
        RunCancel();
        return;
    }
    port_.WriteByte(CAN);
    port_.ClosePort();
    SetStatus(status);
    EndTransfer(false);
}

void TransferEngine::Succeed(const std::string& status)
{
    if (done_.load())
        return;
    port_.ClosePort();
    // Shows a full bar even when the steps counted fewer or more than the maximum.
    SetProgressPosition(progressMax_.load());
    SetStatus(status);
    EndTransfer(true);
}

void TransferEngine::RunCancel()
{
    port_.WriteByte(CAN);
    port_.ClosePort();
    cancelled_.store(true);
    EndTransfer(false);
}

void TransferEngine::EndTransfer(bool succeeded)
{
    if (done_.load())
        return;
    // Stored before done_, so that a thread that sees the end also sees the right outcome.
    succeeded_.store(succeeded);
    done_.store(true);
    Stopped();
}
