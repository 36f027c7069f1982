// The one way the core tells the user something: every "message box" of the
// program goes through the sink installed here. The desktop program shows
// message boxes, the command line writes to standard error, tests record.
#pragma once

#include <string>

enum class MessageKind { Error, Warning, Information };

class UserMessages {
public:
    virtual ~UserMessages() = default;
    // Returns only when the user has seen the text (a box with one OK button).
    // Texts are passed byte for byte, "\n\r" pairs included.
    virtual void Show(MessageKind kind, const std::string& text) = 0;
};

// Installs the sink the core reports to; nullptr restores the default, which
// writes to standard error. The caller keeps ownership.
void SetUserMessages(UserMessages* sink);
UserMessages& CurrentUserMessages();

// The text as a terminal should print it: each "\n\r" pair becomes one "\n".
std::string TerminalText(const std::string& text);

void ShowError(const std::string& text);
void ShowWarning(const std::string& text);
void ShowInformation(const std::string& text);
