/*
 * Estimates the time left from the pace of the lines done so far and words it for display. Note
 * feeds in positions with their times, SecondsLeft extrapolates from them, and a negative result
 * means no estimate, which TimeLeftText turns into empty text and LineProgressText leaves out.
 */
#include "link/ProgressEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Fewer lines or a shorter time than this give a pace too rough to show.
constexpr int MinimumLines = 2;
constexpr double MinimumSeconds = 1.0;

long RoundTo(double seconds, long step) { return std::lround(seconds / static_cast<double>(step)) * step; }

} // namespace

void ProgressEstimate::Note(int position, int maximum, double seconds)
{
    // A new maximum or a step backwards means another run, whose pace must not mix with the old
    // one.
    if (maximum != maximum_ || position < position_) {
        maximum_ = maximum;
        firstPosition_ = position;
        started_ = false;
    }
    position_ = position;
    seconds_ = seconds;
    // Timing starts at the first advance, so a wait before the first line does not slow the pace.
    if (!started_ && position != firstPosition_) {
        started_ = true;
        startPosition_ = position;
        startSeconds_ = seconds;
    }
}

double ProgressEstimate::SecondsLeft() const
{
    if (!started_ || position_ >= maximum_)
        return -1.0;
    const int lines = position_ - startPosition_;
    const double elapsed = seconds_ - startSeconds_;
    if (lines < MinimumLines || elapsed < MinimumSeconds)
        return -1.0;
    return (maximum_ - position_) * elapsed / lines;
}

std::string LineOfLinesText(int line, int lines)
{
    // Raised to 0 first, because std::clamp needs a lower bound no greater than the upper one.
    lines = std::max(lines, 0);
    line = std::clamp(line, 0, lines);
    return "line " + std::to_string(line) + " of " + std::to_string(lines);
}

std::string TimeLeftText(double seconds)
{
    // Written as a negation so that NaN is caught too.
    if (!(seconds >= 0.0) || !std::isfinite(seconds))
        return std::string();
    if (seconds < 10.0)
        return "a few seconds left";
    // Coarser steps the longer it takes: the text changes every few lines,
    // not with every line.
    long rounded;
    if (seconds < 60.0)
        rounded = RoundTo(seconds, 5);
    else if (seconds < 600.0)
        rounded = RoundTo(seconds, 10);
    else
        rounded = RoundTo(seconds, 60);
    char text[64];
    // Tests the rounded value: 59 s rounds to 60 and reads "about 1 min left".
    if (rounded < 60)
        std::snprintf(text, sizeof text, "about %ld s left", rounded);
    else if (rounded < 3600 && rounded % 60 != 0)
        std::snprintf(text, sizeof text, "about %ld min %ld s left", rounded / 60, rounded % 60);
    else if (rounded < 3600)
        std::snprintf(text, sizeof text, "about %ld min left", rounded / 60);
    else
        std::snprintf(text, sizeof text, "about %ld h %02ld min left", rounded / 3600, rounded % 3600 / 60);
    return text;
}

std::string LineProgressText(int line, int lines, double secondsLeft)
{
    std::string text = LineOfLinesText(line, lines);
    const std::string left = TimeLeftText(secondsLeft);
    if (!left.empty())
        text += ", " + left;
    return text;
}
