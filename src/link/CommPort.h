// The one serial port through which the program talks to the calculator, and
// the small packet protocol on top of it. The transfers take the port as a
// `SerialLink` by reference, so they run against a real device, a
// pseudo-terminal or a scripted fake alike.
#pragma once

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

    // Callable from any thread: a read that is waiting returns false at once,
    // and so does every later read until the port is opened again. Writes are
    // not affected, so the cancel that follows can still put CAN on the line.
    virtual void CancelWait() = 0;
};

// Handshake: reads one byte; on ACK answers ACK and returns true.
bool Handshake(SerialLink& port);
// Sends one text (at most 251 bytes, else false without writing) as a packet,
// checksum high byte first, with up to five transmissions on NAK.
bool SendPacket(SerialLink& port, const std::string& text);
// Receives one packet (checksum low byte first), answering NAK to a bad one
// without limit. True for a good packet or for EOT (text is then "\x04").
// A time-out writes CAN and returns false with an empty text; a first byte
// other than SOH or EOT returns false with that byte as the text.
bool ReceivePacket(SerialLink& port, std::string& text);
