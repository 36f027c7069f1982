// The packet protocol of the calculator link: a start byte, a length, a
// 16-bit sum of the data bytes and the data, answered by one ACK or NAK byte.
// The calculator expects the sum high byte first and sends it low byte first.
#include "link/CommPort.h"

namespace {

// A packet is transmitted at most this many times; the answer to the last
// transmission is still read, but the packet has failed whatever it says.
constexpr int MaxTransmissions = 5;

std::uint16_t DataSum(const std::string& text)
{
    std::uint16_t sum = 0;
    for (char c : text)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(c));
    return sum;
}

// Lifts the limit of a packet's reads on every way out.
class PacketDeadline {
public:
    explicit PacketDeadline(SerialLink& port) : port_(port) {}
    ~PacketDeadline() { port_.ClearReadDeadline(); }
    PacketDeadline(const PacketDeadline&) = delete;
    PacketDeadline& operator=(const PacketDeadline&) = delete;
    void Start() { port_.SetReadDeadline(PacketSecondsLimit); }

private:
    SerialLink& port_;
};

}  // namespace

bool Handshake(SerialLink& port)
{
    port.DiscardInput();
    std::uint8_t byte = 0;
    if (!port.ReadByte(byte) || byte != ACK)
        return false;
    port.WriteByte(ACK);  // the calculator does not answer it, so neither is it checked
    return true;
}

bool SendPacket(SerialLink& port, const std::string& text)
{
    if (text.size() > MaxPacketText)
        return false;
    std::uint16_t sum = DataSum(text);
    std::string packet;
    packet.reserve(4 + text.size());
    packet += static_cast<char>(SOH);
    packet += static_cast<char>(text.size() & 0xFF);
    packet += static_cast<char>(sum >> 8);
    packet += static_cast<char>(sum & 0xFF);
    packet += text;

    for (int transmission = 1;; ++transmission) {
        if (!port.WriteText(packet))
            return false;
        std::uint8_t answer = 0;
        if (!port.ReadByte(answer))
            return false;
        if (transmission == MaxTransmissions)
            return false;
        if (answer == ACK)
            return true;
        if (answer != NAK)
            return false;
    }
}

bool ReceivePacket(SerialLink& port, std::string& text)
{
    // Any time-out, even in the middle of a packet, aborts the transfer.
    auto timedOut = [&]() {
        text.clear();
        port.WriteByte(CAN);
        return false;
    };
    PacketDeadline deadline(port);

    for (int refused = 0;; ++refused) {
        text.clear();
        std::uint8_t byte = 0;
        if (!port.ReadByte(byte))
            return timedOut();
        if (byte != SOH) {
            // EOT in place of a packet ends a file; anything else (the
            // calculator's CAN among them) ends the transfer.
            text.assign(1, static_cast<char>(byte));
            if (byte == EOT) {
                port.WriteByte(ACK);
                return true;
            }
            return false;
        }

        // The calculator may think before a packet, not in the middle of one.
        deadline.Start();
        std::uint8_t length = 0;
        std::uint8_t sumLow = 0;
        std::uint8_t sumHigh = 0;
        if (!port.ReadByte(length) || !port.ReadByte(sumLow) || !port.ReadByte(sumHigh))
            return timedOut();

        // At least one data byte is read, even for an announced length of 0.
        std::uint16_t sum = 0;
        do {
            if (!port.ReadByte(byte))
                return timedOut();
            text += static_cast<char>(byte);
            sum = static_cast<std::uint16_t>(sum + byte);
        } while (text.size() < length);

        if ((sum & 0xFF) == sumLow && (sum >> 8) == sumHigh) {
            port.WriteByte(ACK);
            return true;
        }
        if (refused == MaxRefusedPackets)
            return timedOut();
        port.WriteByte(NAK);  // the calculator sends the whole packet again
    }
}
