// The send transfer: one field, coordinate or project file to the calculator,
// one packet at a time in the order the calculator program expects, as a
// state machine advanced one step per tick (every 50 ms in the dialog).
#pragma once

#include "link/Transfer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

enum class SendStep {
    Connect,
    Negotiate,
    StartField,
    StartCoordinates,
    FieldRecords,
    SetupGroup,
    CoordinateRecords,
    ProjectFiles,
    PointIndex,
    TraverseLabels,
    Finish,
};

// The checks a document must pass before a send starts: for a coordinate
// file the point list is read from its lines first (a line it rejects ends
// the send with "Error at line N"; duplicate ids only warn), then the
// document check. `fileName` may carry a folder; only the name part counts.
// False after the user has seen a message.
bool CheckDocumentForSend(const std::string& fileName, const std::vector<std::string>& lines);

// The status of a project file whose third or fourth line is not the file
// line expected there; the 1-based line number follows.
inline constexpr const char* ProjectErrorAtLineText = "Project Error at Line: ";

class SendTransfer final : public TransferEngine {
public:
    static constexpr std::chrono::milliseconds TickInterval{50};

    // `fileName` without its folder; `lines` the whole document as checked;
    // `moreFiles` true when another file of the same batch follows. The
    // status reads "Attempting Communication with HP..." and the progress
    // maximum is the number of lines.
    SendTransfer(SerialLink& port, std::string fileName, std::vector<std::string> lines, bool moreFiles);

    SendStep CurrentStep() const { return step_.load(); }

protected:
    void RunStep() override;

private:
    void Connect();
    void Negotiate();
    void FieldRecords();
    void SetupGroup();
    void CoordinateRecords();
    void ProjectFiles();
    void PointIndex();
    void TraverseLabels();
    void Finish();

    // The line at the line index without its leading and trailing spaces;
    // empty past the end of the document.
    std::string TrimmedLine() const;
    std::string LineAt(int index) const;
    void NextLine();
    // Sends one text; false (the transfer then fails) when it is refused, not
    // answered, or longer than one packet can carry.
    bool Send(const std::string& text);

    std::string fileName_;
    std::vector<std::string> lines_;
    bool moreFiles_;

    std::atomic<SendStep> step_{SendStep::Connect};
    int lineIndex_ = 0;
    int tryCounter_ = 1;
    std::string extension_;
    std::string carriedBsLabel_;
};
