/*
 * Takes one file from the calculator over the serial link and rebuilds its text lines in memory,
 * one step per RunStep call. Once the handshake is answered, the negotiation checks version, file
 * name and identifier, and the extension picks the step that reads the body. That step repeats,
 * adding lines through Append, until an end mark leads to Complete, which publishes the file name
 * and ends the transfer. expectName_ carries the position within a group or section from one call
 * to the next, while linesMutex_ guards the lines and the published name against readers on other
 * threads.
 */
#include "link/ReceiveTransfer.h"

#include "link/CalcRecords.h"
#include "link/SendTransfer.h"
#include "records/ProjectFile.h"
#include "records/TextFields.h"

#include <cstdint>

namespace {

const char* const EndMarker = "<end>";
// EOT as a one-character text, so that a received packet text can be compared with it.
const std::string EotText(1, static_cast<char>(EOT));

bool IsSetupGroup(const std::string& name) { return name == "OCC" || name == "OC"; }
bool IsNoteGroup(const std::string& name) { return name == "NTE" || name == "NT"; }

} // namespace

bool IsBareFileName(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    for (char c : name) {
        // Without the cast, bytes above 127 would be negative where char is signed and would be
        // refused as control characters.
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 32 || byte == 127)
            return false;
    }
    return true;
}

ReceiveTransfer::ReceiveTransfer(SerialLink& port) : TransferEngine(port)
{
    SetStatus(AttemptingCommunicationText);
    SetProgressPosition(0);
}

std::vector<std::string> ReceiveTransfer::Lines() const
{
    // The result is a copy made under the lock, so a caller can go on reading it while the
    // transfer adds lines.
    std::lock_guard<std::mutex> lock(linesMutex_);
    return lines_;
}

std::string ReceiveTransfer::FileName() const
{
    std::lock_guard<std::mutex> lock(linesMutex_);
    return fileName_;
}

void ReceiveTransfer::Append(const std::string& line)
{
    std::lock_guard<std::mutex> lock(linesMutex_);
    lines_.push_back(line);
}

bool ReceiveTransfer::Receive(std::string& text)
{
    if (ReceivePacket(port_, text))
        return true;
    // Fail has ended the transfer by the time false is returned, so callers simply return and
    // leave the step as it is.
    Fail();
    return false;
}

void ReceiveTransfer::RunStep()
{
    switch (step_.load()) {
    case ReceiveStep::Connect:
        Connect();
        break;
    case ReceiveStep::Negotiate:
        Negotiate();
        break;
    case ReceiveStep::FieldGroups:
        FieldGroups();
        break;
    case ReceiveStep::CrdRecords:
        CrdRecords();
        break;
    case ReceiveStep::ProjectSections:
        ProjectSections();
        break;
    case ReceiveStep::Complete:
        Complete();
        break;
    }
}

void ReceiveTransfer::Connect()
{
    // False means either no answer yet or all attempts used up. The step stays at Connect in both
    // cases: the next tick tries again, or the engine is already done and runs no further step.
    if (ConnectAttempt(tryCounter_))
        step_ = ReceiveStep::Negotiate;
}

void ReceiveTransfer::Negotiate()
{
    port_.SetPortTimeouts(15.0);

    if (!Receive(version_))
        return;
    // Unlike the send, the whole version must match: it becomes the first
    // line of the file.
    if (version_ != TessalVersionText) {
        Fail("Incompatible Tessal48 Version");
        return;
    }
    std::string more;
    if (!Receive(more))
        return;
    moreFiles_ = more == "1";

    if (!Receive(receivedName_))
        return;
    std::string extension = UpCaseAscii(FileExtension(receivedName_));
    // The type is judged in upper case, so "job.fld" is taken as a field file, but the name keeps
    // the spelling it was sent with.
    if ((extension != ".FLD" && extension != ".CRD" && extension != ".PRJ") || !IsBareFileName(receivedName_)) {
        Fail("Incorrect file type.");
        return;
    }

    std::string identifier;
    std::int32_t number = 0;
    if (!Receive(identifier))
        return;
    // Only the form counts: six characters, a leading sign being one of them, so "001234" and
    // "+12345" both pass. The number itself is not used.
    if (identifier.size() != 6 || !ReadDecimalInteger(identifier, number)) {
        Fail();
        return;
    }
    if (!SendPacket(port_, "OK")) {
        Fail();
        return;
    }
    std::string countText;
    std::int32_t count = 0;
    if (!Receive(countText))
        return;
    if (!ReadDecimalInteger(countText, count)) {
        Fail();
        return;
    }

    // The count serves only as the progress scale (41 gives a maximum of 20); the body ends at its
    // end mark, not after so many records. A project counts its three sections instead. A
    // coordinate file gets no version line.
    if (extension == ".PRJ") {
        SetProgressMax(3);
        Append(version_);
        section_ = ProjectSection::FilesSection;
        step_ = ReceiveStep::ProjectSections;
    } else if (extension == ".FLD") {
        SetProgressMax(count / 2);
        Append(version_);
        step_ = ReceiveStep::FieldGroups;
    } else {
        SetProgressMax(count / 2);
        step_ = ReceiveStep::CrdRecords;
    }
    SetStatus("Receiving... " + receivedName_);
    // Makes FieldGroups start by reading a group name and ProjectSections by writing a heading.
    expectName_ = true;
}

void ReceiveTransfer::FieldGroups()
{
    // A name is read only at the start of a group. For "OC", the first call reads name and record
    // and decodes the record as SSHDR; later calls read one record each and decode it as OCC,
    // until "<end>" asks for a name again.
    if (expectName_ && !Receive(groupName_))
        return;
    std::string record;
    // EOT in place of a name ends the file; waiting for a record after it would end in a failed
    // read.
    if (groupName_ != EotText && !Receive(record))
        return;

    if (groupName_ != EotText && record != EndMarker) {
        std::string recordName = groupName_;
        if (expectName_ && IsSetupGroup(groupName_)) {
            // The first record of a setup group is the setup itself.
            Append(std::string());
            recordName = "SSHDR";
        } else if (groupName_ == "OC") {
            // The observations of a setup group read the same whichever of
            // the two setup names announced it.
            recordName = "OCC";
        }
        bool decoded = true;
        std::string line = DecodeCalcRecord(recordName, record, decoded);
        // Cleared only after the setup test above has used it, so that just the first record of a
        // group is taken as the setup.
        expectName_ = false;
        if (!decoded) {
            Fail();
            return;
        }
        if (IsNoteGroup(groupName_))
            Append(std::string());
        Append(line);
    } else {
        // Reached on "<end>" and on the closing EOT, so progress counts finished groups here, not
        // records.
        AdvanceProgress();
        expectName_ = true;
    }
    if (groupName_ == EotText)
        step_ = ReceiveStep::Complete;
}

void ReceiveTransfer::CrdRecords()
{
    std::string record;
    if (!Receive(record))
        return;
    if (record == EotText) {
        step_ = ReceiveStep::Complete;
        return;
    }
    bool decoded = true;
    std::string line = DecodeCalcRecord("CRD", record, decoded);
    if (!decoded) {
        Fail();
        return;
    }
    Append(line);
    AdvanceProgress();
}

void ReceiveTransfer::ProjectSections()
{
    // The three sections arrive alike: their items, then "<end>" (or EOT).
    const bool files = section_ == ProjectSection::FilesSection;
    // Set only at the start of a section, so the heading is written once, and an empty section
    // still gets its heading and "[end]".
    if (expectName_) {
        switch (section_) {
        case ProjectSection::FilesSection:
            Append("[Files]");
            fileCounter_ = 1;
            break;
        case ProjectSection::PointIndexSection:
            Append("[Point Index]");
            break;
        case ProjectSection::TraverseSection:
            Append("[Traverse Labels]");
            break;
        }
    }
    std::string text;
    if (!Receive(text))
        return;
    text = StripQuotes(text);
    // EOT closes just the current section, as "<end>" does; the transfer completes only after the
    // traverse section.
    if (text != EotText && text != EndMarker) {
        if (!files) {
            Append(text);
        } else {
            // A project names exactly one field file and one coordinate file.
            if (fileCounter_ == 1)
                Append("FLDFILE=" + text);
            else if (fileCounter_ == 2)
                Append("CRDFILE=" + text);
            ++fileCounter_;
        }
        expectName_ = false;
        return;
    }
    Append("[end]");
    AdvanceProgress();
    expectName_ = true;
    if (section_ == ProjectSection::TraverseSection)
        step_ = ReceiveStep::Complete;
    else
        section_ = files ? ProjectSection::PointIndexSection : ProjectSection::TraverseSection;
}

void ReceiveTransfer::Complete()
{
    {
        // The name is stored before Succeed marks the transfer done, so a thread that sees success
        // also finds the name. The lock is released first, as Succeed does not need it.
        std::lock_guard<std::mutex> lock(linesMutex_);
        fileName_ = receivedName_;
    }
    Succeed();
}
