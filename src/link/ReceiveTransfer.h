// The receive transfer: one file from the calculator program, its records
// turned back into file lines, as a state machine advanced one step per tick
// (every 10 ms in the dialog). The Receive command runs one transfer after
// another while the calculator announces more files; it, not the transfer,
// writes the files or opens their windows.
#pragma once

#include "link/Transfer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

enum class ReceiveStep { Connect, Negotiate, FieldGroups, CrdRecords, ProjectSections, Complete };
enum class ProjectSection { FilesSection, PointIndexSection, TraverseSection };

// A received file name becomes a file name on this machine: only a bare name
// is taken, one without a path separator (/ or \), a drive colon, "..", or a
// control character, so nothing can land outside the folder the user chose.
bool IsBareFileName(const std::string& name);

class ReceiveTransfer final : public TransferEngine {
public:
    static constexpr std::chrono::milliseconds TickInterval{10};

    // The status reads "Attempting Communication with HP...".
    explicit ReceiveTransfer(SerialLink& port);

    ReceiveStep CurrentStep() const { return step_.load(); }

    // The received lines so far (all of them once Succeeded()). The lines of
    // a failed or cancelled transfer are not a file.
    std::vector<std::string> Lines() const;
    // The received name, as the calculator sent it; empty until the transfer
    // has completed.
    std::string FileName() const;
    // The calculator announced that another file follows this one.
    bool MoreFiles() const { return moreFiles_.load(); }

protected:
    void RunStep() override;

private:
    void Connect();
    void Negotiate();
    void FieldGroups();
    void CrdRecords();
    void ProjectSections();
    void Complete();

    void Append(const std::string& line);
    // One packet; false (the transfer has then failed) when none came.
    bool Receive(std::string& text);

    std::atomic<ReceiveStep> step_{ReceiveStep::Connect};
    int tryCounter_ = 1;
    std::string version_;
    std::string receivedName_;
    std::string groupName_;
    bool expectName_ = false;
    int fileCounter_ = 1;
    ProjectSection section_ = ProjectSection::FilesSection;
    std::atomic<bool> moreFiles_{false};

    mutable std::mutex linesMutex_;
    std::vector<std::string> lines_;
    std::string fileName_;
};
