// Any bytes through the text field routines, the line parsers, the project
// line rules and the document check: no crash, no hang, no read out of bounds,
// and the few properties every caller relies on.
#include "records/ProjectFile.h"
#include "records/SurveyRecords.h"
#include "records/TextFields.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class SilentMessages final : public UserMessages {
public:
    void Show(MessageKind, const std::string& text) override
    {
        if (text.empty())
            __builtin_trap(); // every message says something
    }
};

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void WalkTokenizers(const std::string& text, TextCursor start)
{
    // Each routine must leave a cursor the next call can use; walking a text
    // field by field has to end.
    std::size_t wide = start;
    for (int i = 0; wide <= text.size() + 1 && i < 100000; ++i) {
        std::size_t before = wide;
        GetCommaField(text, wide);
        Require(wide > before);
    }
    wide = start;
    for (int i = 0; wide <= text.size() + 1 && i < 100000; ++i) {
        std::size_t before = wide;
        GetSpaceField(text, wide);
        Require(wide > before);
    }

    TextCursor cursor = start;
    bool closed = false;
    std::string quoted = GetQuotedString(text, cursor, closed);
    Require(quoted.find('"') == std::string::npos);
    cursor = start;
    std::string number = GetNumberString(text, cursor);
    Require(number.find_first_not_of("-.0123456789") == std::string::npos);

    Require(StripQuotes(text).find('"') == std::string::npos);
    std::string trimmed = TrimBlanks(text);
    Require(trimmed.empty() || (trimmed.front() != ' ' && trimmed.back() != ' '));
    Require(PadToWidth(text, static_cast<std::uint8_t>(start)).size() == static_cast<std::uint8_t>(start));
    Require(UpCaseAscii(text).size() == text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SilentMessages silent;
    SetUserMessages(&silent);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const TextCursor start = size >= 2 ? static_cast<TextCursor>(data[0] | (data[1] << 8)) : 1;
    WalkTokenizers(text, start);

    double value = 0;
    if (ConvertNumberText(text, value))
        Require(std::isfinite(value));

    const TextLines lines = SplitLines(text);
    std::string carried;
    FldRecType fld;
    CrdRecType crd;
    int n = 0;
    for (const auto& line : lines) {
        if (ParseFldLine(line, ++n, carried, fld))
            Require(fld.OccLabel.size() <= 30 && fld.BsLabel.size() <= 30 && fld.ShotLabel.size() <= 30 &&
                    fld.Note.size() <= 90 && fld.ShotDesc.size() <= 80);
        if (ParseCrdLine(line, n, crd))
            Require(crd.PointId.size() <= 30);
        std::string label, key, name;
        std::uint16_t number = 0;
        ParsePointIndexLine(line, label, number);
        SplitProjectFileLine(line, key, name);
        IsProjectHeading(line, EndHeading);
    }
    CheckDocument("FUZZ.FLD", lines);
    CheckDocument("FUZZ.CRD", lines);
    CheckDocument("FUZZ.PRJ", lines);

    SetUserMessages(nullptr);
    return 0;
}
