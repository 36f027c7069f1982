/*
 * Each message goes through one atomic pointer to the installed sink; while that pointer is null,
 * a static sink writes the text to stderr with its line breaks adapted for a terminal.
 */
#include "records/UserMessages.h"

#include <atomic>
#include <cstdio>

namespace {

class StderrMessages final : public UserMessages {
public:
    void Show(MessageKind, const std::string& text) override
    {
        // A message box shows "\n\r" as one line break; so does this.
        std::string out = TerminalText(text);
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stderr);
    }
};

StderrMessages defaultSink;
std::atomic<UserMessages*> currentSink{nullptr};

} // namespace

std::string TerminalText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound check lets a '\n' at the very end through as it is. "a\n\rb" becomes "a\nb",
        // while "a\r\nb" stays unchanged.
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void SetUserMessages(UserMessages* sink) { currentSink.store(sink); }

UserMessages& CurrentUserMessages()
{
    // Loaded once, so that the null test and the dereference use the same pointer even if another
    // thread calls SetUserMessages in between.
    UserMessages* sink = currentSink.load();
    return sink ? *sink : defaultSink;
}

void ShowError(const std::string& text) { CurrentUserMessages().Show(MessageKind::Error, text); }
void ShowWarning(const std::string& text) { CurrentUserMessages().Show(MessageKind::Warning, text); }
void ShowInformation(const std::string& text) { CurrentUserMessages().Show(MessageKind::Information, text); }
