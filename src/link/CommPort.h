// The one serial port through which the program talks to the calculator, and
// the small packet protocol on top of it. The transfers take the port as a
// `SerialLink` by reference, so they run against a real device, a
// pseudo-terminal or a scripted fake alike.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Control bytes of the link.
inline constexpr std::uint8_t SOH = 1;
inline constexpr std::uint8_t EOT = 4;
inline constexpr std::uint8_t ACK = 6;
inline constexpr std::uint8_t NAK = 21;
inline constexpr std::uint8_t CAN = 24;

// Longest text one packet carries; a whole packet is one write of at most 255.
inline constexpr std::size_t MaxPacketText = 251;
inline constexpr std::size_t MaxWriteText = 255;

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Opens and configures the port (closing one still open first). The
    // transfers pass 256, 256, 9600, 1.0; the start-up probe 256, 256, 9600, 0.01.
    virtual bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) = 0;
    // A one-byte read gives up after 100 + 1000*seconds ms.
    virtual bool SetPortTimeouts(double seconds) = 0;
    virtual bool WriteByte(std::uint8_t byte) = 0;
    // False on time-out; `byte` then has no meaning.
    virtual bool ReadByte(std::uint8_t& byte) = 0;
    // At most 255 bytes in one write; true when all were written in time.
    virtual bool WriteText(const std::string& text) = 0;
    // Harmless when nothing is open, or twice.
    virtual void ClosePort() = 0;
    // Drops every byte received and not yet read: what is left of a packet
    // of a transfer that was broken off must not be read as the next one's.
    virtual void DiscardInput() = 0;
    // From now on every read gives up `seconds` from now at the latest,
    // whatever its own time-out, until ClearReadDeadline: the limit of one
    // whole packet.
    virtual void SetReadDeadline(double seconds) = 0;
    virtual void ClearReadDeadline() = 0;

    // Callable from any thread: a read that is waiting returns false at once,
    // and so does every later read until the port is opened again. Writes are
    // not affected, so the cancel that follows can still put CAN on the line.
    virtual void CancelWait() = 0;
};

// The serial port itself, over the platform's serial interface (one source
// per platform: CommPortPosix.cpp, CommPortWin32.cpp). The device is named
// either by a port number n or by a path; whichever was set last is used by
// the next OpenPort.
//
// On Linux COMn is /dev/ttyS(n-1), and a path names any serial device (a USB
// adapter, a /dev/serial/by-id name, a pseudo-terminal). The port is held
// exclusively: a device that another program holds (its lock file in the
// lock directory names a live process, another program has it locked, or the
// terminal is in exclusive mode) fails to open, and while it is open this
// program holds all three: the lock file, a lock on the device that the
// system drops with the process however it ends, and the terminal's
// exclusive mode. A pseudo-terminal is not put in exclusive mode: the system
// keeps that mode after its holder is killed while the other end stays open,
// and nobody without administrator's rights can clear it then. A lock file
// left by a program that has ended means the same of a device's exclusive
// mode: it is cleared before it is taken. The device is opened without
// waiting for a modem line and ignores modem control. Line settings on open:
// the current settings are kept except for the speed, 8 data bits, no
// parity, one stop bit and raw mode (no echo, no line editing, no software
// flow control, no translation: every byte 0x00-0xFF passes unchanged).
//
// On Windows COMn is the device \\.\COMn (any n, so COM10 and above too),
// opened unshared, so a port another program has open fails to open; that
// one open is the whole lock (there is no device lock to add to it, and the
// system closes the handle of a program that is killed), and the lock
// directory has no meaning there. On open only the speed, 8 data bits, no
// parity and one stop bit are changed (the driver's other settings stay),
// the driver's queues are sized and both queues emptied.
//
// Reads wait at most for the time-out set by SetPortTimeouts.
class CommPort final : public SerialLink {
public:
    CommPort();
    ~CommPort() override;
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // COMn; 0 names no device, so the next open fails.
    void SetPortNumber(std::uint16_t portNumber);
    // Any serial device by its path.
    void SetDevice(const std::string& path);
    // The path the next OpenPort opens; empty for port number 0.
    const std::string& DevicePath() const { return devicePath_; }
    // "/dev/ttyS0" (Linux) or "\\.\COM1" (Windows) for 1; empty for 0.
    static std::string DeviceForPortNumber(std::uint16_t portNumber);

    // Where lock files go ("/var/lock" unless changed). Lock files are
    // skipped when the directory is missing or not writable. (Linux only.)
    void SetLockDirectory(const std::string& directory) { lockDirectory_ = directory; }

    // Unlike a bare handle slot, a failed open releases at once whatever it
    // had taken (descriptor, lock file), so a failed probe holds nothing.
    // A port that opens starts with no input pending (DiscardInput).
    bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) override;
    // False when no port is open or the value is negative or not a number.
    bool SetPortTimeouts(double seconds) override;
    bool WriteByte(std::uint8_t byte) override;
    bool ReadByte(std::uint8_t& byte) override;
    // False without writing when the text is longer than 255 bytes.
    bool WriteText(const std::string& text) override;
    // Lets the last bytes written leave (bounded by the write time-out), then
    // releases the exclusive mode and the lock file and closes. Bytes
    // received and not yet read are dropped, as the driver drops them.
    void ClosePort() override;
    void DiscardInput() override;
    void SetReadDeadline(double seconds) override;
    void ClearReadDeadline() override;
    void CancelWait() override;

    bool IsOpen() const;

private:
    bool SetPortState(int baudRate);
    bool SetPortQueues(int inQueueSize, int outQueueSize);
    bool WriteAll(const std::uint8_t* data, std::size_t size);

    std::string devicePath_;
    std::string lockDirectory_ = "/var/lock";
    std::atomic<bool> cancelled_{false};
    int readTotalConstantMs_ = 0;
    int writeTotalConstantMs_ = 0;
    bool hasReadDeadline_ = false;  // a packet's limit (SetReadDeadline) holds
    std::chrono::steady_clock::time_point readDeadline_;

    // What each platform holds of an open port: declarations only, the code
    // is in the platform's source.
#if defined(_WIN32)
    bool WaitForTransfer(void* overlapped, unsigned long& transferred, unsigned long limitMs, bool cancellable);

    void* handle_ = nullptr;       // the device; null when closed
    void* cancelEvent_ = nullptr;  // manual reset: CancelWait sets it, OpenPort clears it
    void* ioEvent_ = nullptr;      // signals the end of the read or write under way
#else
    bool TakeDevice();
    bool TakeLock();
    void ReleaseLock();

    std::string lockPath_;  // the lock file this port created; empty if none
    bool staleLock_ = false;  // the open found a lock file of a program that had ended
    bool exclusive_ = false;  // the terminal was put in exclusive mode
    int fd_ = -1;
    int wakeRead_ = -1;     // self-pipe: CancelWait writes, a waiting poll wakes
    int wakeWrite_ = -1;
    // Bytes already taken from the driver and not yet handed out: one system
    // call fetches a whole packet instead of one per byte.
    std::uint8_t readAhead_[MaxWriteText + 1] = {};
    std::size_t readAheadPos_ = 0;
    std::size_t readAheadEnd_ = 0;
#endif
};

// The most one received packet may take once its start byte has come: what
// 256 bytes take at 9600 baud (ten bits a byte), and three seconds more. A
// calculator that sends slower than that (a byte every half second would
// keep a receive going for minutes) fails as a silent one does.
inline constexpr double PacketSecondsLimit = 3.0 + 256.0 * 10.0 / 9600.0;

// A received packet with a wrong checksum is refused with NAK and received
// again; after this many refusals in one call the line is taken to be
// unusable (a flood of start bytes would otherwise never end the call).
inline constexpr int MaxRefusedPackets = 20;

// Handshake: drops any input pending, then reads one byte; on ACK answers
// ACK and returns true. The calculator offers its ACK again until it is
// answered, so nothing of its own is lost.
bool Handshake(SerialLink& port);
// Sends one text (at most 251 bytes, else false without writing) as a packet,
// checksum high byte first, with up to five transmissions on NAK.
bool SendPacket(SerialLink& port, const std::string& text);
// Receives one packet (checksum low byte first), answering NAK to a bad one
// and receiving it again. True for a good packet or for EOT (text is then
// "\x04"). A time-out, a packet not complete within PacketSecondsLimit of
// its start byte, or one more bad packet after MaxRefusedPackets NAKs,
// writes CAN and returns false with an empty text; a first byte other than
// SOH or EOT returns false with that byte as the text, writing nothing.
bool ReceivePacket(SerialLink& port, std::string& text);
