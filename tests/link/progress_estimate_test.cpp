// "line N of M" and the time left of a long send: the pace measured from the
// first line sent (not from the wait for the calculator), unknown until there
// is enough to go on, a new measurement for the next file of a batch, and the
// words the dialog and the command line show.
#include "link/ProgressEstimate.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressEstimate, PaceCountsFromTheFirstLineSent)
{
    ProgressEstimate estimate;
    // 20 s of handshakes and negotiation at position 0.
    for (double t = 0.0; t <= 20.0; t += 1.0)
        estimate.Note(0, 1000, t);
    EXPECT_LT(estimate.SecondsLeft(), 0.0);
    // Then one line every 50 ms from t = 20.
    for (int line = 1; line <= 200; ++line)
        estimate.Note(line, 1000, 20.0 + 0.05 * line);
    // 199 lines in 9.95 s: 800 lines to go take 40 s.
    EXPECT_NEAR(estimate.SecondsLeft(), 40.0, 1e-9);
}

TEST(ProgressEstimate, UnknownUntilThereIsEnoughToGoOn)
{
    struct Row {
        int lines;      // lines sent after the first
        double seconds; // over this time
        bool known;
        const char* why;
    };
    const Row rows[] = {
        {1, 5.0, false, "one line is no pace"},
        {30, 0.5, false, "half a second is too short"},
        {2, 1.0, true, "two lines over a second"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ProgressEstimate estimate;
        estimate.Note(0, 100, 0.0);
        estimate.Note(1, 100, 3.0);
        estimate.Note(1 + row.lines, 100, 3.0 + row.seconds);
        EXPECT_EQ(estimate.SecondsLeft() >= 0.0, row.known);
    }
}

TEST(ProgressEstimate, NothingLeftAtTheEnd)
{
    ProgressEstimate estimate;
    estimate.Note(0, 10, 0.0);
    estimate.Note(1, 10, 1.0);
    estimate.Note(10, 10, 5.0);
    EXPECT_LT(estimate.SecondsLeft(), 0.0);
}

TEST(ProgressEstimate, TheNextFileOfABatchIsMeasuredAfresh)
{
    ProgressEstimate estimate;
    estimate.Note(0, 100, 0.0);
    estimate.Note(1, 100, 1.0);
    estimate.Note(100, 100, 100.0); // one line a second
    // The next file, sent ten times as fast, after a 30 s negotiation.
    estimate.Note(0, 100, 130.0);
    EXPECT_LT(estimate.SecondsLeft(), 0.0);
    estimate.Note(1, 100, 130.1);
    estimate.Note(51, 100, 135.1);
    EXPECT_NEAR(estimate.SecondsLeft(), 4.9, 1e-9);
    // The same line count again, but the position went back: a new file.
    estimate.Note(0, 100, 140.0);
    EXPECT_LT(estimate.SecondsLeft(), 0.0);
}

TEST(ProgressEstimate, Words)
{
    struct Row {
        double seconds;
        const char* text;
    };
    const Row rows[] = {
        {-1.0, ""},
        {0.0, "a few seconds left"},
        {9.9, "a few seconds left"},
        {10.0, "about 10 s left"},
        {42.4, "about 40 s left"},
        {58.0, "about 1 min left"},
        {61.0, "about 1 min left"},
        {126.0, "about 2 min 10 s left"},
        {599.0, "about 10 min left"},
        {845.0, "about 14 min left"},
        {3599.0, "about 1 h 00 min left"},
        {3930.0, "about 1 h 06 min left"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(TimeLeftText(row.seconds), row.text);
    }
    EXPECT_EQ(LineProgressText(12, 340, 45.0), "line 12 of 340, about 45 s left");
    EXPECT_EQ(LineProgressText(12, 340, -1.0), "line 12 of 340");
    EXPECT_EQ(LineOfLinesText(341, 340), "line 340 of 340");
}

} // namespace
