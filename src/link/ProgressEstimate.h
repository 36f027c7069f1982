// How far a long send has got and how long it still takes, as the send
// dialog and the command line both show it: "line N of M" and the time left,
// estimated from the pace of the lines sent so far.
#pragma once

#include <string>

// The time a transfer still needs, from the pace of its progress so far.
// Fed with the engine's progress (TransferProgress) as it changes.
class ProgressEstimate {
public:
    // Notes progress `position` of `maximum` at `seconds` (any clock that
    // never goes backwards). The pace is measured from the first note with
    // the position moved on: the wait for the calculator and the
    // negotiation before the first line do not count. A new maximum, or a
    // position that went back, starts a new measurement (the next file of a
    // batch).
    void Note(int position, int maximum, double seconds);

    // Seconds still needed; negative while there is too little to go on
    // (under a second or two lines measured) or nothing is left to do.
    double SecondsLeft() const;

private:
    int maximum_ = -1;
    int firstPosition_ = 0;
    bool started_ = false;
    int startPosition_ = 0;
    double startSeconds_ = 0.0;
    int position_ = 0;
    double seconds_ = 0.0;
};

// "line 12 of 340": `line` lines of `lines` sent (clamped to 0..lines).
std::string LineOfLinesText(int line, int lines);

// The time left in words: "a few seconds left" (under 10 s), "about 40 s
// left", "about 2 min 10 s left", "about 14 min left", "about 1 h 05 min
// left"; empty for a negative (unknown) time. Rounded so that the text does
// not flicker from one line to the next.
std::string TimeLeftText(double seconds);

// The two joined as the dialog and the command line show them: "line 12 of
// 340, about 45 s left", or "line 12 of 340" while the time is not known yet.
std::string LineProgressText(int line, int lines, double secondsLeft);
