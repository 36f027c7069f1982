/*
 * Checks how ReceiveTransfer turns the calculator's packets into the lines of a file, and how it
 * ends when they go wrong. Most tests queue the calculator's whole side in a FakeSerialLink before
 * the first step, so the fake needs no logic for its answers. The transfer is then stepped, mostly
 * to its end, and judged by its lines, file name, status text and the bytes it wrote. Cancelling
 * from a second thread uses a link whose read is still waiting when the cancel comes, and the file
 * name check is tested by itself at the end.
 */
#include "link/ReceiveTransfer.h"

#include "link/TransferTestSupport.h"
#include "support/FakeSerialLink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// A string and not a char, so that it can stand in a body next to packet texts; CalculatorSends
// recognises it by comparison and leaves it unframed.
const std::string Eot(1, static_cast<char>(EOT));

// Everything the calculator sends for one file, queued up front: the
// handshake, version, more-files flag, name, identifier, the ACK of the PC's
// "OK", the record count, then the body packets (a text of one EOT byte goes
// as the bare EOT byte).
std::string CalculatorSends(const std::string& name, const Lines& body, const std::string& more = "0",
                            const std::string& version = "Tessal 1.05", const std::string& identifier = "004711",
                            const std::string& count = "8")
{
    // The pieces stand in the order in which the receive reads them. A test that changes a late
    // one, such as the count, has to spell out the defaults before it.
    std::string bytes(1, static_cast<char>(ACK));
    for (const auto& text : {version, more, name, identifier})
        bytes += CalcPacketBytes(text);
    bytes += static_cast<char>(ACK);
    bytes += CalcPacketBytes(count);
    for (const auto& text : body)
        bytes += text == Eot ? Eot : CalcPacketBytes(text);
    return bytes;
}

// The empty check comes first because back() on an empty string is undefined. A CAN earlier in the
// stream does not count: a broken-off transfer must have it as its last byte.
bool EndsWithCan(const FakeSerialLink& link)
{
    return !link.written.empty() && static_cast<std::uint8_t>(link.written.back()) == CAN;
}

TEST(ReceiveTransfer, BuildsEachFileKindFromTheCalculatorsPackets)
{
    struct Row {
        const char* why;
        std::string name;
        Lines body;
        Lines lines;
    };
    // The version becomes the first line of field and project files, but not of coordinate files.
    // In a setup group the record for the point that the setup itself names comes back as BS and
    // the other shots as FS: with P1 set up and P2 named in its record, "P2" gives "BS,0.,,," and
    // "7" gives "FS,7,...". Values missing from a packet stay as empty fields, so a point without
    // elevation reads "102,5000.,10000.5,,CURB". Of a project's names the first becomes FLDFILE,
    // the second CRDFILE, and EXTRA.TXT is dropped.
    const std::vector<Row> rows = {
        {"setup groups and a note group", "JOB1.fld",
         {"OCC", R"({"P1"{"IRON PIN""P2""NAIL"""5.25 }})", R"({"101"{"L"123.453 250.125 90. 1.5 "R"2. "CURB"}})",
          R"({"102"{"h"45. ""}})", "<end>", "NTE", R"({"SET IRON PIN"})", R"({"SECOND"})", "<end>", "OCC",
          R"({"P2"{"""P1"""""1.5 }})", R"({"P1"{"C"0. 120.55 90. 1.5 }})", "<end>", Eot},
         {"Tessal 1.05", "", "OC,P1,IRON PIN,P2,NAIL,,5.25", "FS,101,123.453,250.125,90.,1.5,R,2.,CURB",
          "xFS,102,45.,,,,,,", "", "NT,SET IRON PIN", "", "NT,SECOND", "", "OC,P2,,P1,,,1.5", "BS,0.,120.55,90.,1.5"}},
        {"a setup group named OC reads its observations as any setup group", "A.FLD",
         {"OC", R"({"P1"{"""P2"""""})", R"({"P2"{"A"0. }})", R"({"7"{"I"45. 100.5 90. "CURB"}})", "<end>", Eot},
         {"Tessal 1.05", "", "OC,P1,,P2,,", "BS,0.,,,", "FS,7,45.,100.5,90.,,,,CURB"}},
        {"a field file without groups", "E.FLD", {Eot}, {"Tessal 1.05"}},
        {"coordinate records, with and without elevation", "PTS.CRD",
         {R"({"101"{5000.  10000.5  100.25 "CURB"}})", R"({"102"{5000.  10000.5 "CURB"}})", Eot},
         {"101,5000.,10000.5,100.25,CURB", "102,5000.,10000.5,,CURB"}},
        {"a project keeps two file names, strips quotes", "JOB1.PRJ",
         {"JOB1.FLD", "JOB1.CRD", "EXTRA.TXT", "<end>", "P1", "12", "<end>", "\"T1\"", "<end>"},
         {"Tessal 1.05", "[Files]", "FLDFILE=JOB1.FLD", "CRDFILE=JOB1.CRD", "[end]", "[Point Index]", "P1", "12", "[end]",
          "[Traverse Labels]", "T1", "[end]"}},
        {"EOT may stand for each <end> of a project", "J.PRJ", {"A.FLD", Eot, Eot, Eot},
         {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "[end]", "[Point Index]", "[end]", "[Traverse Labels]", "[end]"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        link.Deliver(CalculatorSends(row.name, row.body));
        ReceiveTransfer receive(link);
        // Asked before the first step, so the text has to be there from construction on.
        EXPECT_EQ(receive.StatusText(), "Attempting Communication with HP...");
        EXPECT_GT(RunToEnd(receive), 0);
        EXPECT_TRUE(receive.Succeeded());
        EXPECT_EQ(receive.StatusText(), "Transfer Complete!");
        EXPECT_EQ(receive.Lines(), row.lines);
        EXPECT_EQ(receive.FileName(), row.name);
        EXPECT_FALSE(receive.MoreFiles());
        // A byte left here would mean that the receive stopped short of the calculator's last
        // word, and a following file would start with it.
        EXPECT_TRUE(link.incoming.empty());
        EXPECT_FALSE(link.isOpen);
        EXPECT_FALSE(EndsWithCan(link));
        EXPECT_NE(link.written.find(PcPacketBytes("OK")), std::string::npos);
        // The announced count is 8 in every row, even where the body is a lone EOT, so counting
        // records cannot fill the bar: the end of the transfer has to bring position and maximum
        // together.
        EXPECT_EQ(receive.ProgressPosition(), receive.ProgressMax());
    }
}

// A receive broken off in the middle of a packet leaves its rest on the
// line: the next receive must not read it as the calculator's answer.
TEST(ReceiveTransfer, WhatALostTransferLeftOnTheLineIsDropped)
{
    FakeSerialLink link;
    // Without its first nine bytes the packet has lost its start, and what remains is loose text.
    // The EOT behind it would end a file if it were taken for part of the new dialogue.
    const std::string old = CalcPacketBytes(R"({"101"{5000.  10000.5  100.25 "CURB"}})").substr(9) + Eot;
    link.stale.assign(old.begin(), old.end());
    link.Deliver(CalculatorSends("PTS.CRD", {R"({"1"{1.  2. "A"}})", Eot}));
    ReceiveTransfer receive(link);
    RunToEnd(receive);
    EXPECT_TRUE(receive.Succeeded()) << receive.StatusText();
    // One record exactly: neither point 101 of the old packet nor an early end from the old EOT
    // may show.
    EXPECT_EQ(receive.Lines(), Lines{"1,1.,2.,,A"});
}

// A byte every half second would otherwise keep a receive going for minutes.
TEST(ReceiveTransfer, ACalculatorThatDribblesFailsAsASilentOneDoes)
{
    FakeSerialLink link;
    // At this rate the 11 characters of the version take 5.5 s and the 52 of the record 26 s. No
    // gap between bytes is longer than half a second, so a limit on the gaps alone would not stop
    // this transfer; the time of a whole packet has to count.
    link.secondsPerByte = 0.5;
    link.Deliver(CalculatorSends("PTS.CRD", {R"({"101"{5000.  10000.5  100.25 "A LONG DESCRIPTION"}})", Eot}));
    ReceiveTransfer receive(link);
    RunToEnd(receive);
    EXPECT_FALSE(receive.Succeeded());
    EXPECT_EQ(receive.StatusText(), "Unsuccessful transfer!");
    EXPECT_TRUE(EndsWithCan(link));
    EXPECT_LT(link.now, 10.0) << "the version packet alone is over the limit";
}

TEST(ReceiveTransfer, OnlyExactlyOneAnnouncesMoreFiles)
{
    // The flag is compared as a whole text. "11" and "yes" do not fail the transfer, they merely
    // mean that no file follows.
    for (const char* more : {"1", "0", "11", "yes"}) {
        SCOPED_TRACE(more);
        FakeSerialLink link;
        link.Deliver(CalculatorSends("A.CRD", {Eot}, more));
        ReceiveTransfer receive(link);
        RunToEnd(receive);
        EXPECT_TRUE(receive.Succeeded());
        EXPECT_EQ(receive.MoreFiles(), std::string(more) == "1");
    }
}

TEST(ReceiveTransfer, ProgressCountsGroupsAgainstHalfTheAnnouncedNumber)
{
    FakeSerialLink link;
    // An odd count shows the rounding: 9 / 2 gives a maximum of 4.
    link.Deliver(CalculatorSends("A.FLD", {"NTE", R"({"A"})", "<end>", "NTE", R"({"B"})", "<end>", Eot}, "0",
                                 "Tessal 1.05", "004711", "9"));
    ReceiveTransfer receive(link);
    // Stops with the count read and no group taken yet, so the two steps below are exactly the
    // first group.
    while (receive.CurrentStep() != ReceiveStep::FieldGroups)
        receive.Step();
    EXPECT_EQ(receive.StatusText(), "Receiving... A.FLD");
    EXPECT_EQ(receive.ProgressMax(), 4);
    receive.Step(); // name and first note
    receive.Step(); // <end>
    // Two steps but one group: the position moves by groups, not by packets.
    EXPECT_EQ(receive.ProgressPosition(), 1);
    // The status text already shows the name, but FileName() stays empty until the file is
    // complete, so a caller cannot store half a file under it.
    EXPECT_EQ(receive.FileName(), "");
}

TEST(ReceiveTransfer, ProjectProgressHasThreeSections)
{
    FakeSerialLink link;
    link.Deliver(CalculatorSends("A.PRJ", {"<end>", "<end>", "<end>"}));
    ReceiveTransfer receive(link);
    // Two steps bring the transfer past the handshake and the negotiation. The announced 8 would
    // give 4 by the halving rule for field files; a project takes its number of sections instead.
    receive.Step();
    receive.Step();
    EXPECT_EQ(receive.ProgressMax(), 3);
}

TEST(ReceiveTransfer, BadChecksumIsRefusedAndTheRetransmissionTaken)
{
    FakeSerialLink link;
    // An empty body gives just the opening dialogue, to which the test appends its own packets.
    std::string bytes = CalculatorSends("A.CRD", {});
    std::string good = CalcPacketBytes(R"({"1"{2.  3. "X"}})");
    std::string bad = good;
    // The changed bit lies before the text, so the record itself is still readable. A receive that
    // took the packet anyway would end up with the line twice.
    bad[2] = static_cast<char>(bad[2] ^ 0x01);
    link.Deliver(bytes + bad + good + Eot);
    ReceiveTransfer receive(link);
    RunToEnd(receive);
    EXPECT_TRUE(receive.Succeeded());
    EXPECT_EQ(receive.Lines(), Lines{"1,2.,3.,,X"});
    EXPECT_NE(link.written.find(static_cast<char>(NAK)), std::string::npos);
}

TEST(ReceiveTransfer, FailuresSendCanCloseThePortAndKeepNoFile)
{
    struct Row {
        const char* why;
        std::string bytes;
        std::string status;
    };
    const std::string unsuccessful = "Unsuccessful transfer!";
    const Lines crd = {R"({"1"{2.  3. "X"}})", Eot};
    auto withoutOkAck = [&] {
        std::string bytes = CalculatorSends("A.CRD", crd);
        // The same dialogue as CalculatorSends up to the PC's OK. There NAK refuses the packet,
        // and CAN then ends the transfer before a repeated OK could be accepted.
        std::string head(1, static_cast<char>(ACK));
        for (const char* text : {"Tessal 1.05", "0", "A.CRD", "004711"})
            head += CalcPacketBytes(text);
        return head + static_cast<char>(NAK) + static_cast<char>(CAN);
    };
    // The version must match to the last character here, so a trailing space is refused. The names
    // with a path, colon or control character all end in .CRD, which shows that the extension
    // alone does not let a name through. Silence is simply a script that runs out. The corrupt
    // packet needs its length of 9 because it contains zero bytes, and its literal is split
    // because the letters A to E would otherwise be read as more digits of the \x00 escape.
    const std::vector<Row> rows = {
        {"a version with a trailing space", CalculatorSends("A.CRD", crd, "0", "Tessal 1.05 "),
         "Incompatible Tessal48 Version"},
        {"an older version", CalculatorSends("A.CRD", crd, "0", "Tessal 1.04"), "Incompatible Tessal48 Version"},
        {"a text file", CalculatorSends("A.TXT", crd), "Incorrect file type."},
        {"a name without extension", CalculatorSends("FLD", crd), "Incorrect file type."},
        {"a name climbing out of the folder", CalculatorSends("../A.CRD", crd), "Incorrect file type."},
        {"a name with a folder", CalculatorSends("sub/A.CRD", crd), "Incorrect file type."},
        {"a name with a backslash", CalculatorSends("C\\A.CRD", crd), "Incorrect file type."},
        {"a name with a drive colon", CalculatorSends("C:A.CRD", crd), "Incorrect file type."},
        {"a name with a control character", CalculatorSends("A\nB.CRD", crd), "Incorrect file type."},
        {"a 5-character identifier", CalculatorSends("A.CRD", crd, "0", "Tessal 1.05", "12345"), unsuccessful},
        {"an identifier that is no number", CalculatorSends("A.CRD", crd, "0", "Tessal 1.05", "1234x6"), unsuccessful},
        {"a record count that is no number", CalculatorSends("A.CRD", crd, "0", "Tessal 1.05", "004711", "n"),
         unsuccessful},
        {"the PC's OK refused and the calculator gone", withoutOkAck(), unsuccessful},
        {"a coordinate record without its closing quote", CalculatorSends("A.CRD", {R"({"1"{2.  3. "X)", Eot}),
         unsuccessful},
        {"a shot record without its description", CalculatorSends("A.FLD", {"OCC", R"({"P1"{"""P2"""""})",
                                                                            R"({"101"{"J"45. )", "<end>", Eot}),
         unsuccessful},
        {"silence in the middle of a file", CalculatorSends("A.FLD", {"OCC", R"({"P1"{"""P2"""""})"}), unsuccessful},
        {"the calculator cancels in the middle of a file",
         CalculatorSends("A.CRD", {R"({"1"{2.  3. "X"}})"}) + static_cast<char>(CAN), unsuccessful},
        {"a corrupt packet and no retransmission",
         CalculatorSends("A.CRD", {}) + std::string("\x01\x05\x00\x00" "ABCDE", 9), unsuccessful},
        {"silence in the middle of a project", CalculatorSends("A.PRJ", {"A.FLD"}), unsuccessful},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        link.Deliver(row.bytes);
        ReceiveTransfer receive(link);
        EXPECT_GT(RunToEnd(receive), 0);
        EXPECT_TRUE(receive.Done());
        EXPECT_FALSE(receive.Succeeded());
        EXPECT_EQ(receive.StatusText(), row.status);
        // The name had arrived in many of these rows; a failure must still not offer it.
        EXPECT_EQ(receive.FileName(), "");
        EXPECT_TRUE(EndsWithCan(link));
        EXPECT_FALSE(link.isOpen);
    }
}

TEST(ReceiveTransfer, GivesUpAfterFourteenHandshakes)
{
    FakeSerialLink link;
    ReceiveTransfer receive(link);
    // One more than the 14 reads below: giving up takes a step that no longer reads.
    EXPECT_EQ(RunToEnd(receive), 15);
    EXPECT_EQ(receive.StatusText(), "Communication with HP not successful.");
    EXPECT_EQ(link.readCalls, 14u);
    EXPECT_TRUE(EndsWithCan(link));
    EXPECT_FALSE(link.isOpen);
}

TEST(ReceiveTransfer, CancelInTheMiddleOfAFileKeepsNoFile)
{
    FakeSerialLink link;
    link.Deliver(CalculatorSends("A.CRD", {R"({"1"{2.  3. "X"}})", R"({"2"{2.  3. "X"}})", Eot}, "1"));
    ReceiveTransfer receive(link);
    // Stops as soon as the first record is in, with the second one and the EOT still queued, so
    // the cancel falls inside the file.
    while (receive.Lines().empty())
        receive.Step();
    receive.Cancel();
    EXPECT_TRUE(receive.Cancelled());
    EXPECT_FALSE(receive.Succeeded());
    EXPECT_EQ(receive.FileName(), "");
    EXPECT_TRUE(EndsWithCan(link));
    EXPECT_FALSE(link.isOpen);
}

TEST(ReceiveTransfer, CancelFromAnotherThreadWakesAWaitingStep)
{
    BlockingLink link;
    // Enough for the handshake and no more, so the second step has to wait for the version.
    link.Deliver(std::string(1, static_cast<char>(ACK)));
    ReceiveTransfer receive(link);
    receive.Step();
    std::thread stepper([&] { receive.Step(); });
    // Without this wait the cancel could come before the step has begun to read, and the test
    // would pass without having woken anything.
    ASSERT_TRUE(link.WaitUntilReading());
    receive.Cancel();
    // Joined before the checks, so that the results are read after the step has ended.
    stepper.join();
    EXPECT_FALSE(link.GaveUp());
    EXPECT_TRUE(receive.Cancelled());
    EXPECT_EQ(static_cast<std::uint8_t>(link.Written().back()), CAN);
    EXPECT_FALSE(link.IsOpen());
}

TEST(IsBareFileName, AcceptsOnlyANameWithoutPath)
{
    struct Row {
        std::string name;
        bool bare;
    };
    // A name without a stem is accepted, while two dots in a row are refused anywhere, as in
    // "A..FLD". Control characters include tab, DEL and NUL; the last row gives its length of 6
    // because a plain literal would end at the NUL and test just "A".
    const std::vector<Row> rows = {
        {"JOB1.FLD", true},   {"job 1.crd", true},   {"A.B.PRJ", true},     {".FLD", true},
        {"", false},          {"../JOB.FLD", false}, {"..", false},         {"A..FLD", false},
        {"/JOB.FLD", false},  {"a/b.FLD", false},    {"a\\b.FLD", false},   {"C:JOB.FLD", false},
        {"A\tB.FLD", false},  {"A\x7F.FLD", false},  {std::string("A\0.FLD", 6), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsBareFileName(row.name), row.bare);
    }
}

} // namespace
