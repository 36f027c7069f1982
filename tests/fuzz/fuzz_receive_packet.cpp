// ReceivePacket fed from a byte buffer (a read past its end is a time-out):
// whatever the peer sends, the call ends, reads nothing out of bounds, and
// answers only with ACK, NAK or CAN as the protocol says.
#include "link/CommPort.h"

#include "../support/FakeSerialLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FakeSerialLink link;
    link.incoming.assign(data, data + size);
    // Several packets in a row, as a transfer receives them, until one fails.
    for (int packet = 0; packet < 8; ++packet) {
        std::size_t before = link.written.size();
        std::string text = "stale";
        bool ok = ReceivePacket(link, text);
        std::string answers = link.written.substr(before);
        Require(!answers.empty() || !ok);
        for (std::size_t i = 0; i + 1 < answers.size(); ++i)
            Require(static_cast<std::uint8_t>(answers[i]) == NAK);
        if (ok) {
            Require(static_cast<std::uint8_t>(answers.back()) == ACK);
            Require(!text.empty() && text.size() <= 255);
        } else {
            Require(answers.empty() || static_cast<std::uint8_t>(answers.back()) == CAN
                    || static_cast<std::uint8_t>(answers.back()) == NAK);
            Require(answers.size() <= static_cast<std::size_t>(MaxRefusedPackets) + 1);
            Require(text.size() <= 1);
            break;
        }
    }
    return 0;
}
