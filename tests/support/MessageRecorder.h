// Records every message the core shows, so a test can compare exact texts.
// Installing it on construction and removing it on destruction keeps one
// test's messages out of the next.
#pragma once

#include "records/UserMessages.h"

#include <string>
#include <vector>

struct RecordedMessage {
    MessageKind kind;
    std::string text;
};

class MessageRecorder final : public UserMessages {
public:
    MessageRecorder() { SetUserMessages(this); }
    ~MessageRecorder() override { SetUserMessages(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void Show(MessageKind kind, const std::string& text) override { messages.push_back({kind, text}); }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& m : messages)
            texts.push_back(m.text);
        return texts;
    }
    void Clear() { messages.clear(); }

    std::vector<RecordedMessage> messages;
};
