// A scripted serial link for tests of the packet protocol and the transfers:
// it delivers queued bytes to ReadByte, records every byte written, and can
// fail chosen reads or writes. A read with nothing queued is a time-out
// (returned at once; `onTimeout` lets a test advance a fake clock). The
// `onWrite` hook sees each write as it happens and may queue the peer's
// answer, e.g. an ACK or a NAK after every packet.
#pragma once

#include "link/CommPort.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeSerialLink final : public SerialLink {
public:
    struct OpenArgs {
        int inQueueSize = 0;
        int outQueueSize = 0;
        int baudRate = 0;
        double timeoutSeconds = 0.0;
    };

    // --- the script -------------------------------------------------------
    std::deque<std::uint8_t> stale;      // bytes already on the line: read first, dropped by DiscardInput
    std::deque<std::uint8_t> incoming;   // bytes still to be read, in order
    std::set<std::size_t> timeoutOnRead; // ReadByte calls (0-based) that time out though bytes wait
    std::set<std::size_t> failOnWrite;   // write calls (0-based, WriteByte and WriteText) that fail, writing nothing
    bool openResult = true;              // what OpenPort returns
    bool setTimeoutsResult = true;       // what SetPortTimeouts returns
    bool requireOpen = false;            // reads and writes fail unless the port is open
    // Called after each successful write with that call's bytes.
    std::function<void(FakeSerialLink&, const std::string&)> onWrite;
    // Called on each read that times out.
    std::function<void(FakeSerialLink&)> onTimeout;
    // A line that dribbles: each byte read takes this long to arrive, on the
    // fake's own clock `now`, against which a read deadline is kept.
    double secondsPerByte = 0.0;

    // --- what happened ----------------------------------------------------
    std::string written;                // every byte written, in order
    std::vector<std::string> writes;    // the bytes of each successful write call
    std::vector<OpenArgs> opens;        // arguments of every OpenPort
    std::vector<double> timeoutsSet;    // every SetPortTimeouts argument
    std::size_t readCalls = 0;
    std::size_t discards = 0;           // DiscardInput calls
    double now = 0.0;                   // seconds on the fake's clock
    bool hasDeadline = false;           // a read deadline is set, at `deadline`
    double deadline = 0.0;
    std::size_t deadlinesSet = 0;
    std::size_t writeCalls = 0;
    std::size_t timeouts = 0;
    int closeCalls = 0;
    bool isOpen = false;
    bool cancelled = false;

    // Queues bytes for ReadByte.
    void Deliver(const std::string& bytes)
    {
        for (char c : bytes)
            incoming.push_back(static_cast<std::uint8_t>(c));
    }
    void Deliver(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            incoming.push_back(static_cast<std::uint8_t>(b));
    }

    bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) override
    {
        opens.push_back({inQueueSize, outQueueSize, baudRate, timeoutSeconds});
        cancelled = false;
        isOpen = openResult;
        return openResult;
    }
    bool SetPortTimeouts(double seconds) override
    {
        timeoutsSet.push_back(seconds);
        return setTimeoutsResult;
    }
    bool WriteByte(std::uint8_t byte) override { return Write(std::string(1, static_cast<char>(byte))); }
    bool ReadByte(std::uint8_t& byte) override
    {
        std::size_t call = readCalls++;
        now += secondsPerByte;
        if (hasDeadline && now > deadline) {
            ++timeouts;
            return false;
        }
        if (!stale.empty() && !cancelled && (!requireOpen || isOpen) && timeoutOnRead.count(call) == 0) {
            byte = stale.front();
            stale.pop_front();
            return true;
        }
        if ((requireOpen && !isOpen) || cancelled || incoming.empty() || timeoutOnRead.count(call) != 0) {
            ++timeouts;
            if (onTimeout)
                onTimeout(*this);
            return false;
        }
        byte = incoming.front();
        incoming.pop_front();
        return true;
    }
    bool WriteText(const std::string& text) override
    {
        if (text.size() > MaxWriteText) {
            ++writeCalls;
            return false;
        }
        return Write(text);
    }
    void ClosePort() override
    {
        ++closeCalls;
        isOpen = false;
    }
    void DiscardInput() override
    {
        ++discards;
        stale.clear();
    }
    void SetReadDeadline(double seconds) override
    {
        ++deadlinesSet;
        hasDeadline = true;
        deadline = now + seconds;
    }
    void ClearReadDeadline() override { hasDeadline = false; }
    void CancelWait() override { cancelled = true; }

private:
    bool Write(const std::string& bytes)
    {
        std::size_t call = writeCalls++;
        if ((requireOpen && !isOpen) || failOnWrite.count(call) != 0)
            return false;
        written += bytes;
        writes.push_back(bytes);
        if (onWrite)
            onWrite(*this, bytes);
        return true;
    }
};

// The bytes of a packet as the calculator sends it: SOH, length, the 16-bit
// sum of the data low byte first, the data. For scripting the peer.
inline std::string CalcPacketBytes(const std::string& text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    std::string bytes;
    bytes += static_cast<char>(SOH);
    bytes += static_cast<char>(text.size() & 0xFF);
    bytes += static_cast<char>(sum & 0xFF);
    bytes += static_cast<char>((sum >> 8) & 0xFF);
    return bytes + text;
}

// The bytes of a packet as the PC sends it: the sum high byte first.
inline std::string PcPacketBytes(const std::string& text)
{
    std::string bytes = CalcPacketBytes(text);
    std::swap(bytes[2], bytes[3]);
    return bytes;
}

// Makes the fake answer each packet the PC writes (a write beginning with
// SOH) with the next byte of `answers`, and with `thenAnswer` once they have
// run out (0: answer nothing, so the sender times out).
inline void AnswerPackets(FakeSerialLink& link, std::string answers, std::uint8_t thenAnswer = ACK)
{
    auto pending = std::make_shared<std::string>(std::move(answers));
    link.onWrite = [pending, thenAnswer](FakeSerialLink& l, const std::string& bytes) {
        if (bytes.empty() || static_cast<std::uint8_t>(bytes[0]) != SOH)
            return;
        if (!pending->empty()) {
            l.incoming.push_back(static_cast<std::uint8_t>((*pending)[0]));
            pending->erase(0, 1);
        } else if (thenAnswer != 0) {
            l.incoming.push_back(thenAnswer);
        }
    };
}
