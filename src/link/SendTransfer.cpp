#include "link/SendTransfer.h"

#include "coords/CrdCommands.h"
#include "link/CalcRecords.h"
#include "records/ProjectFile.h"
#include "records/SurveyRecords.h"
#include "records/FileNames.h"
#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

const char* const EndMarker = "<end>";

bool IsSetup(const std::string& type) { return type == "OCC" || type == "OC"; }
bool IsNote(const std::string& type) { return type == "NTE" || type == "NT"; }
bool IsObservation(const std::string& type) { return type == "S" || type == "B" || type == "FS" || type == "BS"; }

const char* const TooLargeText = "Number too large for the calculator!";

bool AllFit(std::initializer_list<double> values)
{
    for (double v : values)
        if (!FitsCalcNumber(v))
            return false;
    return true;
}

// The calculator's number form keeps twelve digits: a value of 10^12 or more
// would reach it cut to a different number. Such a file is refused before
// anything is sent, with the line named as the document check names lines.
bool NumbersFitCalculator(const std::string& extension, const std::vector<std::string>& lines)
{
    if (extension == ".FLD") {
        std::string carried;
        FldRecType rec;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string line = TrimBlanks(lines[i]);
            if (line.empty() || !ParseFldLine(line, static_cast<int>(i + 1), carried, rec))
                continue;
            const bool observation = IsObservation(rec.DataType);
            if (!AllFit({rec.HI, observation ? rec.HorizAngle : NullValue, rec.SlopeDist, rec.ZenithAngle,
                         rec.TargetHeight, rec.OffsetDist})) {
                ShowError("Error at line " + std::to_string(i + 1) + "\n\r" + TooLargeText);
                return false;
            }
        }
    } else if (extension == ".CRD") {
        CrdRecType rec;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string line = TrimBlanks(lines[i]);
            if (line.empty() || !ParseCrdLine(line, static_cast<int>(i), rec))
                continue;
            if (!AllFit({rec.Northing, rec.Easting, rec.Elevation})) {
                ShowError(std::string(TooLargeText) + "\n\r" + std::to_string(i));
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool CheckDocumentForSend(const std::string& fileName, const std::vector<std::string>& lines)
{
    // A coordinate file is read into a point list first, as every coordinate
    // command reads it; the list itself is not kept.
    std::string name = FileNamePart(fileName);
    if (UpCaseAscii(FileExtension(name)) == ".CRD") {
        CCrdEngine points;
        if (RebuildPointList(points, lines) != 0)
            return false;
    }
    return CheckDocument(fileName, lines) && NumbersFitCalculator(UpCaseAscii(FileExtension(name)), lines);
}

SendTransfer::SendTransfer(SerialLink& port, std::string fileName, std::vector<std::string> lines, bool moreFiles)
    : TransferEngine(port), fileName_(std::move(fileName)), lines_(std::move(lines)), moreFiles_(moreFiles)
{
    SetStatus(AttemptingCommunicationText);
    SetProgressMax(static_cast<int>(lines_.size()));
    SetProgressPosition(0);
}

void SendTransfer::RunStep()
{
    // A document that ends inside a section (a field file after its last
    // group, a project file inside one of its lists) finishes right there.
    if (lineIndex_ == static_cast<int>(lines_.size()))
        step_ = SendStep::Finish;

    switch (step_.load()) {
    case SendStep::Connect:
        Connect();
        break;
    case SendStep::Negotiate:
        Negotiate();
        break;
    case SendStep::StartField:
        // The header line of a field file is not sent.
        lineIndex_ = 1;
        carriedBsLabel_.clear();
        step_ = SendStep::FieldRecords;
        break;
    case SendStep::StartCoordinates:
        lineIndex_ = 0;
        step_ = SendStep::CoordinateRecords;
        break;
    case SendStep::FieldRecords:
        FieldRecords();
        break;
    case SendStep::SetupGroup:
        SetupGroup();
        break;
    case SendStep::CoordinateRecords:
        CoordinateRecords();
        break;
    case SendStep::ProjectFiles:
        ProjectFiles();
        break;
    case SendStep::PointIndex:
        PointIndex();
        break;
    case SendStep::TraverseLabels:
        TraverseLabels();
        break;
    case SendStep::Finish:
        Finish();
        break;
    }
}

std::string SendTransfer::LineAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(lines_.size()))
        return std::string();
    return lines_[static_cast<std::size_t>(index)];
}

std::string SendTransfer::TrimmedLine() const { return TrimBlanks(LineAt(lineIndex_)); }

void SendTransfer::NextLine()
{
    ++lineIndex_;
    SetProgressPosition(lineIndex_);
}

bool SendTransfer::Send(const std::string& text)
{
    // SendPacket refuses an over-long text too; checking here keeps a group
    // name from going out ahead of a record that cannot follow it.
    return text.size() <= MaxPacketText && SendPacket(port_, text);
}

void SendTransfer::Connect()
{
    if (ConnectAttempt(tryCounter_))
        step_ = SendStep::Negotiate;
}

void SendTransfer::Negotiate()
{
    tryCounter_ = 0;
    // The calculator works between packets; give it time.
    port_.SetPortTimeouts(15.0);

    if (!Send(moreFiles_ ? "1" : "0")) {
        Fail();
        return;
    }
    std::string version;
    if (!ReceivePacket(port_, version)) {
        Fail();
        return;
    }
    if (version.compare(0, 11, TessalVersionText) != 0) {
        Fail("Software versions are different.");
        return;
    }

    std::string name = UpCaseAscii(fileName_);
    extension_ = FileExtension(name);
    if (extension_ != ".FLD" && extension_ != ".CRD" && extension_ != ".PRJ") {
        Fail("Unrecognized File Extension");
        return;
    }
    if (name.size() > 12) {
        Fail("File name too long.");
        return;
    }
    if (!Send(name)) {
        Fail();
        return;
    }
    std::string identifier;
    std::int32_t number = 0;
    if (!ReceivePacket(port_, identifier) || identifier.size() != 6 || !ReadDecimalInteger(identifier, number)) {
        Fail();
        return;
    }
    if (!Send("OK")) {
        Fail();
        return;
    }

    if (extension_ == ".FLD")
        step_ = SendStep::StartField;
    else if (extension_ == ".CRD")
        step_ = SendStep::StartCoordinates;
    else
        step_ = SendStep::ProjectFiles;
    SetStatus("Sending... " + name);
}

void SendTransfer::FieldRecords()
{
    std::string line = TrimmedLine();
    if (!line.empty()) {
        FldRecType record;
        // The document check has passed every line; a line that fails here
        // was changed behind its back, and nothing half-read goes out.
        if (!ParseFldLine(line, lineIndex_, carriedBsLabel_, record)) {
            Fail();
            return;
        }
        std::string encoded = EncodeFldRecord(record);
        if (IsSetup(record.DataType)) {
            if (encoded.size() > MaxPacketText || !Send("OCC") || !Send(encoded)) {
                Fail();
                return;
            }
            step_ = SendStep::SetupGroup;
        } else if (IsNote(record.DataType)) {
            if (encoded.size() > MaxPacketText || !Send("NTE") || !Send(encoded)) {
                Fail();
                return;
            }
        } else {
            // Observations must belong to a setup; after a note they do not.
            Fail("Invalid Format!");
            return;
        }
    }
    NextLine();
}

void SendTransfer::SetupGroup()
{
    std::string line = TrimmedLine();
    if (!line.empty()) {
        FldRecType record;
        if (!ParseFldLine(line, lineIndex_, carriedBsLabel_, record)) {
            Fail();
            return;
        }
        if (IsObservation(record.DataType)) {
            if (!Send(EncodeFldRecord(record))) {
                Fail();
                return;
            }
        } else {
            // The group is over; this line opens the next one.
            --lineIndex_;
            if (!Send(EndMarker)) {
                Fail();
                return;
            }
            step_ = SendStep::FieldRecords;
        }
    }
    if (static_cast<int>(lines_.size()) == lineIndex_ + 1) {
        if (!Send(EndMarker)) {
            Fail();
            return;
        }
        step_ = SendStep::FieldRecords;
    }
    NextLine();
}

void SendTransfer::CoordinateRecords()
{
    std::string line = TrimmedLine();
    if (!line.empty()) {
        CrdRecType record;
        if (!ParseCrdLine(line, lineIndex_, record) || !Send(EncodeCrdRecord(record))) {
            Fail();
            return;
        }
    }
    NextLine();
}

void SendTransfer::ProjectFiles()
{
    // The header and "[Files]" lines are not read.
    if (lineIndex_ == 0)
        lineIndex_ = 2;

    std::string key;
    std::string value;
    if (!SplitProjectFileLine(LineAt(lineIndex_), key, value)) {
        Fail();
        return;
    }
    const char* wantedKey = lineIndex_ == 2 ? FldFileKey : CrdFileKey;
    if (key != wantedKey || value.size() > MaxProjectFileName) {
        Fail(ProjectErrorAtLineText + std::to_string(lineIndex_ + 1));
        return;
    }
    if (!Send(value)) {
        Fail();
        return;
    }
    NextLine();

    if (key == CrdFileKey) {
        if (!Send(EndMarker)) {
            Fail();
            return;
        }
        // Any further lines of the files section are skipped up to its end.
        int count = static_cast<int>(lines_.size());
        while (lineIndex_ < count && !IsProjectHeading(LineAt(lineIndex_), EndHeading))
            NextLine();
        if (lineIndex_ != count)
            ++lineIndex_;
        if (!IsProjectHeading(LineAt(lineIndex_), PointIndexHeading)) {
            Fail("File Format Error.");
            return;
        }
        ++lineIndex_;
        step_ = SendStep::PointIndex;
    }
}

void SendTransfer::PointIndex()
{
    std::string line = TrimmedLine();
    if (line.empty()) {
        Fail();
        return;
    }
    if (IsProjectHeading(line, EndHeading)) {
        if (!Send(EndMarker)) {
            Fail();
            return;
        }
        ++lineIndex_;
        if (!IsProjectHeading(LineAt(lineIndex_), TraverseLabelsHeading)) {
            Fail("File Format Error.");
            return;
        }
        NextLine();
        step_ = SendStep::TraverseLabels;
        return;
    }

    std::string label;
    std::uint16_t number = 0;
    if (!ParsePointIndexLine(line, label, number) || !Send(label) || !Send(std::to_string(number))) {
        Fail();
        return;
    }
    NextLine();
}

void SendTransfer::TraverseLabels()
{
    std::string line = TrimmedLine();
    if (IsProjectHeading(line, EndHeading)) {
        if (!Send(EndMarker)) {
            Fail();
            return;
        }
        step_ = SendStep::Finish;
        return;
    }
    if (!Send(line)) {
        Fail();
        return;
    }
    NextLine();
}

void SendTransfer::Finish()
{
    // A project file ends with its last "<end>"; the others with EOT.
    bool succeeded = true;
    if (extension_ != ".PRJ") {
        std::uint8_t answer = 0;
        succeeded = port_.WriteByte(EOT) && port_.ReadByte(answer) && answer == ACK;
    }
    if (succeeded)
        Succeed();
    else
        Fail();
}
