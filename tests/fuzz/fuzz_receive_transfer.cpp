// Whatever texts a calculator sends, a receive ends, and a file it accepts
// has a bare name of a known kind. The input is the calculator's texts, one
// a line, sent as well-formed packets (a line holding only EOT as the bare
// byte), after the handshake and with the answer to the PC's "OK" in place,
// so that every step of the dialogue is reached.
#include "link/ReceiveTransfer.h"
#include "records/TextFields.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

std::string CalculatorBytes(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(1, static_cast<char>(ACK));
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int packet = 0; start <= input.size(); ++packet) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        std::string text = input.substr(start, end - start).substr(0, MaxPacketText);
        start = end + 1;
        if (text == std::string(1, static_cast<char>(EOT))) {
            bytes += text;
        } else {
            unsigned sum = 0;
            for (char c : text)
                sum += static_cast<unsigned char>(c);
            bytes += static_cast<char>(SOH);
            bytes += static_cast<char>(text.size());
            bytes += static_cast<char>(sum & 0xFF);
            bytes += static_cast<char>((sum >> 8) & 0xFF);
            bytes += text;
        }
        if (packet == 3)
            bytes += static_cast<char>(ACK); // the calculator takes the PC's "OK"
    }
    return bytes;
}

// The calculator's bytes, read in order; silence once they run out.
class ScriptedLine final : public SerialLink {
public:
    explicit ScriptedLine(std::string bytes) : bytes_(std::move(bytes)) {}
    bool OpenPort(int, int, int, double) override { return true; }
    bool SetPortTimeouts(double) override { return true; }
    bool WriteByte(std::uint8_t) override { return true; }
    bool ReadByte(std::uint8_t& byte) override
    {
        if (next_ >= bytes_.size())
            return false;
        byte = static_cast<std::uint8_t>(bytes_[next_++]);
        return true;
    }
    bool WriteText(const std::string& text) override { return text.size() <= MaxWriteText; }
    void ClosePort() override {}
    void DiscardInput() override {}
    void SetReadDeadline(double) override {}
    void ClearReadDeadline() override {}
    void CancelWait() override {}

private:
    std::string bytes_;
    std::size_t next_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes = CalculatorBytes(data, size);
    ScriptedLine line(bytes);
    ReceiveTransfer receive(line);
    // After the handshake every tick reads at least one byte or ends the
    // transfer, so the input bounds the number of ticks.
    for (std::size_t ticks = 0; receive.Step(); ++ticks)
        if (ticks > bytes.size() + 64)
            std::abort();
    if (receive.Succeeded()) {
        std::string name = receive.FileName();
        std::string extension = UpCaseAscii(FileExtension(name));
        if (!IsBareFileName(name) || (extension != ".FLD" && extension != ".CRD" && extension != ".PRJ"))
            std::abort();
    }
    return 0;
}
