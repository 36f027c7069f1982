// The send transfer against a calculator whose bytes come from the fuzz
// input: the first byte picks the document (a field, a coordinate or a
// project file; its low bit whether more files follow), the rest is what the
// calculator sends, read in order, and silence once it has run out. Whatever
// it sends, the send ends within a bounded number of ticks, every packet the
// PC writes is well formed and no longer than a packet may be, the port is
// closed at the end, a failure puts CAN on the line and a success does not.
#include "link/SendTransfer.h"

#include "../support/FakeSerialLink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Document {
    const char* name;
    std::vector<std::string> lines;
};

const Document Documents[] = {
    {"JOB1.FLD",
     {"Tessal 1.05", "OCC,P1,PIN,P2,,,1.5", "BS,0,100.5,90", "xFS,101,45.3,50,90,1.5,R,2,CURB", "", "NTE,SET IRON",
      "OC,P2,,P1", "FS,102,10"}},
    {"JOB1.CRD", {"101,5000,10000.5,100.25,CURB", "", "102,-12.5,0.1,,IRON PIN"}},
    {"JOB1.PRJ",
     {"Tessal 1.05", "[Files]", "FLDFILE=JOB1.FLD", "CRDFILE=JOB1.CRD", "[end]", "[Point Index]", "P1,12", "[end]",
      "[Traverse Labels]", "T1", "[end]"}},
};

// A PC write is a control byte (the answer to a packet received, EOT, CAN)
// or a whole packet: SOH, the length, the sum high byte first, the data.
void RequireWellFormed(const std::string& write)
{
    if (write.size() == 1) {
        const auto byte = static_cast<std::uint8_t>(write[0]);
        Require(byte == ACK || byte == NAK || byte == CAN || byte == EOT);
        return;
    }
    Require(write.size() >= 5 && write.size() <= MaxWriteText);
    Require(static_cast<std::uint8_t>(write[0]) == SOH);
    const std::size_t length = static_cast<std::uint8_t>(write[1]);
    Require(length == write.size() - 4 && length <= MaxPacketText);
    unsigned sum = 0;
    for (std::size_t i = 4; i < write.size(); ++i)
        sum += static_cast<std::uint8_t>(write[i]);
    Require(static_cast<std::uint8_t>(write[2]) == ((sum >> 8) & 0xFF));
    Require(static_cast<std::uint8_t>(write[3]) == (sum & 0xFF));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Document& document = Documents[(data[0] >> 1) % (sizeof Documents / sizeof Documents[0])];
    FakeSerialLink link;
    link.incoming.assign(data + 1, data + size);
    SendTransfer send(link, document.name, document.lines, (data[0] & 1) != 0);
    // Each tick reads at least one byte, skips one empty line, or ends.
    const std::size_t limit = size + document.lines.size() + HandshakeAttempts + 8;
    for (std::size_t ticks = 0; send.Step(); ++ticks)
        Require(ticks <= limit);

    for (const std::string& write : link.writes)
        RequireWellFormed(write);
    Require(!link.isOpen && link.closeCalls > 0);
    bool canWritten = false;
    for (const std::string& write : link.writes)
        canWritten = canWritten || write == std::string(1, static_cast<char>(CAN));
    if (send.Succeeded()) {
        Require(!canWritten);
        Require(send.StatusText() == TransferCompleteText);
    } else {
        Require(!link.writes.empty() && link.writes.back() == std::string(1, static_cast<char>(CAN)));
    }
    return 0;
}
