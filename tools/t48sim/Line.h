// The simulated calculator's end of the cable: a pseudo-terminal it creates,
// or an existing serial device, in raw mode, with byte reads that wait a
// bounded time.
#pragma once

#include <cstdint>
#include <string>

class Line {
public:
    Line() = default;
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Creates a pseudo-terminal; `slavePath` is the device the PC opens. The
    // simulator keeps a descriptor of that end itself, so the PC may close
    // and reopen the port between transfers and the simulator can tell how
    // much of what it wrote the PC has read.
    bool OpenPty(std::string& slavePath, std::string& error);
    bool OpenDevice(const std::string& path, std::string& error);

    // The calculator's side runs at `baud` while the PC's port runs at 9600:
    // every byte each side sends reaches the other as that side's port reads
    // it (0, or 9600: the speeds agree).
    void SetCalculatorSpeed(int baud) { calculatorBaud_ = baud; }

    // Waits at most `ms` for one byte; false on time-out or a closed line.
    bool ReadByte(std::uint8_t& byte, int ms);
    // Makes `byte` the next one ReadByte returns.
    void PutBack(std::uint8_t byte);
    bool Write(const std::string& bytes);
    bool WriteByte(std::uint8_t byte) { return Write(std::string(1, static_cast<char>(byte))); }
    bool Closed() const { return closed_; }

    // Pseudo-terminal only (CanTellUnread): bytes written that the PC has not
    // read yet; DiscardUnread throws them away.
    bool CanTellUnread() const { return slave_ >= 0; }
    int Unread() const;
    void DiscardUnread();
    // Pseudo-terminal only: true once after the PC flushed its input queue
    // (as a port does on opening), which also throws away what we offered.
    bool TakeFlushNotice();

    // Waits up to `ms` until the PC has read everything written, so that
    // closing the line does not take the last answer with it.
    void Drain(int ms);

private:
    // Reads what is there within `ms` into the buffer; false when nothing came.
    bool Fill(int ms);

    int fd_ = -1;     // the pty's master, or the device
    int slave_ = -1;  // our own descriptor of the pty's slave
    bool packetMode_ = false;
    bool flushed_ = false;
    bool closed_ = false;
    int calculatorBaud_ = 0;
    std::string buffered_;
};
