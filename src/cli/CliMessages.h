// Messages of the core on standard error: each starts on a new line, and a
// "\n\r" pair becomes one line break. A prefix (say the file's name) may be set.
#pragma once

#include "cli/CommandIo.h"
#include "records/UserMessages.h"

#include <string>

class CliMessages final : public UserMessages {
public:
    void Show(MessageKind kind, const std::string& text) override;
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    // Makes the next message start on a fresh line after a progress display.
    void SetMidLine(bool midLine) { midLine_ = midLine; }
    int Count() const { return count_; }

private:
    std::string prefix_;
    bool midLine_ = false;
    int count_ = 0;
};

// While it lives, the messages shown through the installed CLI sink carry
// `name` (a file as the user typed it, "standard input" for "-") in front of
// them.
class FilePrefix {
public:
    explicit FilePrefix(const std::string& name) : sink_(dynamic_cast<CliMessages*>(&CurrentUserMessages()))
    {
        if (sink_)
            sink_->SetPrefix(InputDisplayName(name));
    }
    ~FilePrefix()
    {
        if (sink_)
            sink_->SetPrefix(std::string());
    }
    FilePrefix(const FilePrefix&) = delete;
    FilePrefix& operator=(const FilePrefix&) = delete;

private:
    CliMessages* sink_;
};
