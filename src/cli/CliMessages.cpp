/*
 * Builds each message whole, prefix included, before one write to standard error, then flushes and
 * counts it.
 */
#include "cli/CliMessages.h"

#include <cstdio>

void CliMessages::Show(MessageKind, const std::string& text)
{
    std::string out;
    if (midLine_)
        out += '\n';
    midLine_ = false;
    if (!prefix_.empty())
        out += prefix_ + ": ";
    out += TerminalText(text);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    ++count_;
}
