// Helpers shared by the transfer tests: running an engine to its end, and a
// link whose reads wait until they are woken, to prove that a cancel from
// another thread interrupts a step that is waiting for the calculator.
#pragma once

#include "link/CommPort.h"
#include "link/Transfer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// Steps until the transfer is over; returns the number of ticks, or -1 when
// it did not end within `limit` ticks.
inline int RunToEnd(TransferEngine& engine, int limit = 10000)
{
    for (int ticks = 1; ticks <= limit; ++ticks)
        if (!engine.Step())
            return ticks;
    return -1;
}

// Delivers its queued bytes, then blocks in ReadByte until CancelWait wakes
// it. A wait that is never woken gives up after `giveUpAfter` and says so in
// `gaveUp`, so a broken cancel fails the test instead of hanging it.
class BlockingLink final : public SerialLink {
public:
    explicit BlockingLink(std::chrono::milliseconds giveUpAfter = std::chrono::milliseconds(20000)) : giveUpAfter_(giveUpAfter) {}

    void Deliver(const std::string& bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (char c : bytes)
            incoming_.push_back(static_cast<std::uint8_t>(c));
    }

    // Waits until a read is blocked on an empty queue.
    bool WaitUntilReading(std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [this] { return waiting_; });
    }

    std::string Written()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }
    bool IsOpen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    bool GaveUp()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return gaveUp_;
    }

    bool OpenPort(int, int, int, double) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cancelled_ = false;
        return true;
    }
    bool SetPortTimeouts(double) override { return true; }
    bool WriteByte(std::uint8_t byte) override { return WriteText(std::string(1, static_cast<char>(byte))); }
    bool WriteText(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        written_ += text;
        return true;
    }
    bool ReadByte(std::uint8_t& byte) override
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cancelled_)
            return false;
        if (incoming_.empty()) {
            waiting_ = true;
            changed_.notify_all();
            bool woken = changed_.wait_for(lock, giveUpAfter_, [this] { return cancelled_; });
            waiting_ = false;
            if (!woken)
                gaveUp_ = true;
            return false;
        }
        byte = incoming_.front();
        incoming_.pop_front();
        return true;
    }
    void ClosePort() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void DiscardInput() override {}
    void SetReadDeadline(double) override {}
    void ClearReadDeadline() override {}
    void CancelWait() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

private:
    std::chrono::milliseconds giveUpAfter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint8_t> incoming_;
    std::string written_;
    bool open_ = false;
    bool cancelled_ = false;
    bool waiting_ = false;
    bool gaveUp_ = false;
};
