// Received object texts under every record group name: the decoder must
// never read out of bounds, must give an empty line whenever it fails, and
// never lets a quote through into a file line. Inputs whose first byte has
// the high bit set are a field-file line instead: a line that passes the
// checks a send runs must encode to a text that decodes and parses again.
#include "link/CalcRecords.h"
#include "link/SendTransfer.h"
#include "records/SurveyRecords.h"
#include "records/UserMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class Silent final : public UserMessages {
public:
    void Show(MessageKind, const std::string&) override {}
};

const char* const Names[] = {"CRD", "SSHDR", "OCC", "NTE", "NT", "OC", "", "CRDX"};

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void RoundTrip(const std::string& line)
{
    std::string carried;
    FldRecType record;
    if (!ParseFldLine(line, 2, carried, record))
        return;
    // Whatever the sender's checks pass must come back readable; a setup
    // needs an observation after it to pass.
    if (!CheckDocumentForSend("FUZZ.FLD", {"Tessal 1.05", line, "S,P,1"}))
        return;
    const std::string& type = record.DataType;
    bool setup = type == "OCC" || type == "OC";
    bool observation = type == "B" || type == "BS" || type == "S" || type == "FS";
    bool success = false;
    std::string decoded
        = DecodeCalcRecord(setup ? "SSHDR" : observation ? "OCC" : "NT", EncodeFldRecord(record), success);
    Require(success && !decoded.empty());
    FldRecType again;
    Require(ParseFldLine(decoded, 2, carried, again));
    // Only observations carry the X mark to the calculator (in the letter).
    if (observation)
        Require(again.XMarked == record.XMarked);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Silent silent;
    SetUserMessages(&silent);
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 0x80) {
        RoundTrip(text);
        return 0;
    }
    const char* name = Names[data[0] % (sizeof Names / sizeof Names[0])];
    bool success = true;
    std::string line = DecodeCalcRecord(name, text, success);
    if (!success)
        Require(line.empty());
    Require(line.find('"') == std::string::npos);
    return 0;
}
