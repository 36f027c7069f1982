/*
 * Checks what SendTransfer puts on the line for each kind of file and how a send fails, is
 * repeated or is cancelled. Here the calculator answers as it goes: SendPeer hangs on the fake
 * link's write callback, judges each packet the moment it is written and queues the reply that the
 * transfer reads next. The tests compare the texts of the acknowledged packets with the expected
 * dialogue, then look at the status, the port and the last byte. The check made before a send is
 * tested at the end through its result and the messages it shows.
 */
#include "link/SendTransfer.h"

#include "link/TransferTestSupport.h"
#include "records/TextFields.h"
#include "support/FakeSerialLink.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The calculator's side of a send, played over the fake: it offers the
// handshake, acknowledges every packet and EOT, answers the first packet
// with its version and the file name with its identifier, and keeps every
// text the PC sent. `answer` may refuse chosen transmissions.
struct SendPeer {
    std::string version = "Tessal 1.05";
    std::string identifier = "004711";
    // Zero stands for silence, here as in the result of `answer`.
    std::uint8_t eotAnswer = ACK;
    // The first packet is still acknowledged; the CAN takes the place of the version that should
    // follow.
    bool cancelInsteadOfVersion = false;
    // Answer to the n-th packet transmission (0-based); ACK by default.
    std::function<std::uint8_t(std::size_t)> answer;

    std::vector<std::string> packets; // texts of the acknowledged packets
    // Counts refused and unanswered packets too, so it runs ahead of packets.size() once something
    // is sent again.
    std::size_t transmissions = 0;
    bool malformed = false;           // a write that was not a well-formed packet
    bool gotEot = false;

    // The handshake ACK is queued at once, without waiting for the PC to ask. The callback keeps a
    // pointer to this peer, so the peer has to stay where it is as long as the link is written to.
    void Attach(FakeSerialLink& link)
    {
        link.Deliver({ACK});
        link.onWrite = [this](FakeSerialLink& l, const std::string& bytes) { OnWrite(l, bytes); };
    }

    // Takes each write as one complete unit, either a single control byte or a whole packet.
    // Replies are queued in the order in which the PC expects them: first the ACK of a packet,
    // then any packet of the calculator's own.
    void OnWrite(FakeSerialLink& link, const std::string& bytes)
    {
        // Of the single bytes just EOT gets an answer. The others, such as the CAN of a failed
        // send, pass without one.
        if (bytes.size() == 1) {
            if (static_cast<std::uint8_t>(bytes[0]) == EOT) {
                gotEot = true;
                if (eotAnswer != 0)
                    link.Deliver({eotAnswer});
            }
            return;
        }
        // Four bytes come before the text, so anything shorter cannot be a packet and substr(4)
        // below would have nothing to stand on. No reply is queued for it.
        if (bytes.size() < 4 || static_cast<std::uint8_t>(bytes[0]) != SOH) {
            malformed = true;
            return;
        }
        std::string text = bytes.substr(4);
        // Building the packet again from its text and comparing all bytes finds a fault in any
        // part of the head. The peer still answers, so the dialogue runs on and the test sees the
        // flag at the end.
        if (PcPacketBytes(text) != bytes)
            malformed = true;
        // Asked before the count goes up, which makes the first packet number 0.
        std::uint8_t reply = answer ? answer(transmissions) : ACK;
        ++transmissions;
        if (reply != 0)
            link.Deliver({reply});
        // A refused packet is not kept and does not move the dialogue on. When it is sent again it
        // therefore appears once in `packets`, and the version and identifier still follow the
        // right ones.
        if (reply != ACK)
            return;
        packets.push_back(text);
        // The first accepted packet is the more-files flag and the second the file name. The "OK"
        // after them and the records get nothing but their ACK.
        if (packets.size() == 1)
            link.Deliver(cancelInsteadOfVersion ? std::string(1, static_cast<char>(CAN)) : CalcPacketBytes(version));
        else if (packets.size() == 2)
            link.Deliver(CalcPacketBytes(identifier));
    }
};

// What the PC sends before the records: the more-files flag, the name, OK.
Lines Opening(const std::string& name, bool moreFiles = false) { return {moreFiles ? "1" : "0", name, "OK"}; }

Lines Concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps the fake and its peer together, because the link's callback points at this very peer. A
// copy would carry a callback that still points at the original, so each test makes its own.
struct Link {
    FakeSerialLink link;
    SendPeer peer;
    Link() { peer.Attach(link); }
};

bool EndsWithCan(const FakeSerialLink& link)
{
    return !link.written.empty() && static_cast<std::uint8_t>(link.written.back()) == CAN;
}

// The setup-group dialogue: every setup is announced by "OCC", its
// observations follow, "<end>" closes the group; notes go as "NTE" and the
// note; field and coordinate files end with EOT.
TEST(SendTransfer, SendsEachFileKindInTheCalculatorsOrder)
{
    struct Row {
        const char* why;
        std::string name;
        Lines lines;
        Lines records;
        bool eot;
    };
    // Numbers lose their trailing zeros but keep the point: 90.0000 is sent as "90." and 0.0000 as
    // "0.". The letter after the point name tells the kind of shot: "L" for the FS line here, "h"
    // for the X-marked one and "B" for the BS line.
    const Lines groupsFile = {
        "Tessal 1.05",
        "OC,P1,IRON PIN,P2,NAIL,,5.25",
        "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB",
        "xS,102,45",
        "NTE,SET IRON PIN",
        "OCC,P2,,P1,,,1.5",
        "BS,0.0000,120.55,90.0000",
    };
    // OC and OCC are both announced as OCC. The note in the middle closes the setup group before
    // it, hence the "<end>" ahead of NTE, but has no "<end>" of its own before the next setup.
    const Lines groupsRecords = {
        "OCC",
        R"({"P1"{"IRON PIN""P2""NAIL"""5.25 }})",
        R"({"101"{"L"123.453 250.125 90. 1.5 "R"2. "CURB"}})",
        R"({"102"{"h"45. ""}})",
        "<end>",
        "NTE",
        R"({"SET IRON PIN"})",
        "OCC",
        R"({"P2"{"""P1"""""1.5 }})",
        R"({"P1"{"B"0. 120.55 90. }})",
        "<end>",
    };
    // The numbers of a point index go out as 16-bit values without sign: -1 becomes 65535 and
    // 70000 becomes 70000 - 65536 = 4464. Spaces around a label are dropped and those inside kept,
    // so " T 1 " is sent as "T 1". File names are sent in capitals, whatever the project has. The
    // project that breaks off inside its index gets no "<end>" for that list and still counts as a
    // success.
    const std::vector<Row> rows = {
        {"setups, shots, an X-marked shot, a note and a backsight", "site.fld", groupsFile, groupsRecords, true},
        {"blank lines anywhere are skipped, a blank last line still closes the group", "site.fld",
         {"Tessal 1.05", "", "OC,P1,IRON PIN,P2,NAIL,,5.25", "   ", "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB",
          "xS,102,45", "", "NTE,SET IRON PIN", "OCC,P2,,P1,,,1.5", "", "BS,0.0000,120.55,90.0000", ""},
         groupsRecords, true},
        {"a note as the last record gets no <end>; NT is announced as NTE", "N.FLD",
         {"Tessal 1.05", "NT,HELLO"}, {"NTE", R"({"HELLO"})"}, true},
        {"a field file of only its header sends no record", "EMPTY.FLD", {"Tessal 1.05"}, {}, true},
        {"coordinate lines one record each, with and without elevation", "pts.crd",
         {"101,5000,10000.5,100.25,CURB", "", "102,5000,10000.5,,CURB"},
         {R"({"101"{5000.  10000.5  100.25 "CURB"}})", R"({"102"{5000.  10000.5 "CURB"}})"}, true},
        {"a project sends its names and lists, and no EOT", "JOB1.PRJ",
         {"Tessal 1.05", "[Files]", "FLDFILE=job1.fld", "CRDFILE=job1.crd", "[end]", "[Point Index]", "P1,12", "[end]",
          "[Traverse Labels]", "T1", "[end]"},
         {"JOB1.FLD", "JOB1.CRD", "<end>", "P1", "12", "<end>", "T1", "<end>"}, false},
        {"project keys in any case, a name ends at a space, extra file lines skipped", "J.PRJ",
         {"Tessal 1.05", "[Files]", " fldfile=job1.fld old", "CRDFILE=B.CRD", "NOTE=x", " [END] ", "[point index]",
          "P1,-1", "P7, 70000", "[end]", "[TRAVERSE LABELS]", " T 1 ", "[end]"},
         {"JOB1.FLD", "B.CRD", "<end>", "P1", "65535", "P7", "4464", "<end>", "T 1", "<end>"}, false},
        {"the new-project template", "NONAME.PRJ",
         {"Tessal 1.05", "[Files]", "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]", "[Point Index]", "[end]",
          "[Traverse Labels]", "[end]"},
         {"NONAME.FLD", "NONAME.CRD", "<end>", "<end>", "<end>"}, false},
        {"a project ending inside its point index list is sent as far as it goes", "CUT.PRJ",
         {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "[end]", "[Point Index]", "P1,1"},
         {"A.FLD", "A.CRD", "<end>", "P1", "1"}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        Link l;
        SendTransfer send(l.link, row.name, row.lines, false);
        EXPECT_GT(RunToEnd(send), 0);
        EXPECT_TRUE(send.Succeeded());
        EXPECT_EQ(send.StatusText(), "Transfer Complete!");
        // The name is expected in capitals even where the row gives it in small letters.
        EXPECT_EQ(l.peer.packets, Concat(Opening(UpCaseAscii(row.name)), row.records));
        EXPECT_EQ(l.peer.gotEot, row.eot);
        EXPECT_FALSE(l.peer.malformed);
        // Progress counts lines of the file and not records, so the header and blank lines are
        // included and a file without records also ends at its maximum.
        EXPECT_EQ(send.ProgressPosition(), static_cast<int>(row.lines.size()));
        EXPECT_EQ(send.ProgressMax(), static_cast<int>(row.lines.size()));
        EXPECT_FALSE(l.link.isOpen);
        EXPECT_FALSE(EndsWithCan(l.link));
        ASSERT_EQ(l.link.opens.size(), 1u);
        EXPECT_EQ(l.link.opens[0].baudRate, 9600);
        // The port is opened with a short wait, which keeps each of the many handshake attempts
        // brief. The comparison below allows one change of it, to 15 s, for the rest of the
        // dialogue.
        EXPECT_EQ(l.link.opens[0].timeoutSeconds, 1.0);
        EXPECT_EQ(l.link.timeoutsSet, std::vector<double>{15.0});
    }
}

TEST(SendTransfer, AnnouncesWhetherMoreFilesFollow)
{
    for (bool more : {true, false}) {
        SCOPED_TRACE(more ? "more files" : "last file");
        Link l;
        SendTransfer send(l.link, "A.CRD", {"1,2,3"}, more);
        RunToEnd(send);
        ASSERT_FALSE(l.peer.packets.empty());
        EXPECT_EQ(l.peer.packets[0], more ? "1" : "0");
    }
}

TEST(SendTransfer, OnlyTheBeginningOfTheVersionCounts)
{
    Link l;
    // The receiving side is stricter and refuses a version with just a space behind it; here the
    // text may go on after "Tessal 1.05".
    l.peer.version = "Tessal 1.05 beta";
    SendTransfer send(l.link, "A.CRD", {"1,2,3"}, false);
    RunToEnd(send);
    EXPECT_TRUE(send.Succeeded());
}

TEST(SendTransfer, StatusFollowsTheDialogue)
{
    Link l;
    SendTransfer send(l.link, "site.fld", {"Tessal 1.05", "NTE,A", "NTE,B"}, false);
    EXPECT_EQ(send.StatusText(), "Attempting Communication with HP...");
    // The three lines of the document, header included.
    EXPECT_EQ(send.ProgressMax(), 3);
    send.Step(); // handshake
    EXPECT_EQ(send.CurrentStep(), SendStep::Negotiate);
    send.Step();
    EXPECT_EQ(send.StatusText(), "Sending... SITE.FLD");
    send.Step(); // header skipped
    send.Step(); // first note
    // The header took a step and a place although nothing was sent for it, so the first note
    // brings the position to 2.
    EXPECT_EQ(send.ProgressPosition(), 2);
    EXPECT_EQ(l.peer.packets.back(), R"({"A"})");
}

// Every failure ends the same way: CAN on the line, the port closed, the
// step's text (or "Unsuccessful transfer!") shown, not succeeded.
TEST(SendTransfer, FailuresSendCanCloseThePortAndSayWhy)
{
    // With this file packets 0 to 2 are the flag, the name and "OK", packet 3 is "OCC" and packet
    // 4 the setup record. The scripts below use these numbers: n < 3 lets the opening pass, and n
    // == 4 meets the setup record.
    const Lines fld = {"Tessal 1.05", "OC,P1,,P2,,,1", "FS,1,2"};
    const Lines prj = {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "[end]", "[Point Index]", "P1,1",
                       "[end]", "[Traverse Labels]", "[end]"};
    // Takes the lines by value, so prj stays intact for the next row. The index starts at 0 while
    // the error texts count from 1: index 2 is reported as "Line: 3".
    auto withLine = [](Lines lines, std::size_t index, const std::string& line) {
        lines[index] = line;
        return lines;
    };
    struct Row {
        const char* why;
        std::string name;
        Lines lines;
        std::function<void(SendPeer&)> script;
        std::string status;
    };
    const std::string unsuccessful = "Unsuccessful transfer!";
    const std::vector<Row> rows = {
        {"an older calculator program", "A.FLD", fld, [](SendPeer& p) { p.version = "Tessal 1.04"; },
         "Software versions are different."},
        {"a short version text", "A.FLD", fld, [](SendPeer& p) { p.version = "Tessal"; },
         "Software versions are different."},
        {"not a field, coordinate or project file", "A.TXT", fld, nullptr, "Unrecognized File Extension"},
        {"a name of 13 characters", "ABCDEFGHI.FLD", fld, nullptr, "File name too long."},
        {"a 5-character identifier", "A.FLD", fld, [](SendPeer& p) { p.identifier = "12345"; }, unsuccessful},
        {"an identifier that is no number", "A.FLD", fld, [](SendPeer& p) { p.identifier = "12345x"; }, unsuccessful},
        {"a packet refused five times", "A.FLD", fld,
         [](SendPeer& p) { p.answer = [](std::size_t n) { return n < 3 ? ACK : NAK; }; }, unsuccessful},
        {"a packet never answered", "A.FLD", fld,
         [](SendPeer& p) { p.answer = [](std::size_t n) -> std::uint8_t { return n < 3 ? ACK : 0; }; }, unsuccessful},
        {"the calculator cancels instead of sending its version", "A.FLD", fld,
         [](SendPeer& p) { p.cancelInsteadOfVersion = true; }, unsuccessful},
        {"the calculator answers a packet with CAN", "A.FLD", fld,
         [](SendPeer& p) { p.answer = [](std::size_t n) { return n == 4 ? CAN : ACK; }; }, unsuccessful},
        {"EOT refused", "A.FLD", fld, [](SendPeer& p) { p.eotAnswer = NAK; }, unsuccessful},
        {"EOT never answered", "A.FLD", fld, [](SendPeer& p) { p.eotAnswer = 0; }, unsuccessful},
        {"an observation after a note", "A.FLD", {"Tessal 1.05", "NTE,A", "FS,1,2"}, nullptr, "Invalid Format!"},
        {"a setup record too long for one packet", "A.FLD", {"Tessal 1.05", "OC,P1,,P2,," + std::string(250, 'E') + ",1"},
         nullptr, unsuccessful},
        {"a coordinate record too long for one packet", "A.CRD", {"1,2,3,4," + std::string(250, 'D')}, nullptr,
         unsuccessful},
        {"project line 3 is not the field file", "A.PRJ", withLine(prj, 2, "CRDFILE=A.CRD"), nullptr,
         "Project Error at Line: 3"},
        {"project field file name too long", "A.PRJ", withLine(prj, 2, "FLDFILE=averylongname.fld"), nullptr,
         "Project Error at Line: 3"},
        {"project coordinate file name too long", "A.PRJ", withLine(prj, 3, "CRDFILE=averylongname.crd"), nullptr,
         "Project Error at Line: 4"},
        {"project line without =", "A.PRJ", withLine(prj, 2, "FLDFILE A.FLD"), nullptr, unsuccessful},
        {"a blank line between [end] and [Point Index]", "A.PRJ",
         {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "[end]", "", "[Point Index]", "[end]"}, nullptr,
         "File Format Error."},
        {"a files section without [end]", "A.PRJ", {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "x"},
         nullptr, "File Format Error."},
        {"[end] as the last line of a project", "A.PRJ",
         {"Tessal 1.05", "[Files]", "FLDFILE=A.FLD", "CRDFILE=A.CRD", "[end]"}, nullptr, "File Format Error."},
        {"point index not followed by traverse labels", "A.PRJ", withLine(prj, 8, "[Traverse]"), nullptr,
         "File Format Error."},
        {"a point index line without number", "A.PRJ", withLine(prj, 6, "P7"), nullptr, unsuccessful},
        {"a point index number with a fraction", "A.PRJ", withLine(prj, 6, "P1,1.5"), nullptr, unsuccessful},
        {"an empty point index line", "A.PRJ", withLine(prj, 6, ""), nullptr, unsuccessful},
        {"a project too short to name its files", "A.PRJ", {"Tessal 1.05", "[Files]"}, nullptr, unsuccessful},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        MessageRecorder messages;
        Link l;
        // Calling an empty std::function throws, hence the test. The peer is already attached at
        // this point, but it reads its fields when a packet arrives, so changes made now still
        // take effect.
        if (row.script)
            row.script(l.peer);
        SendTransfer send(l.link, row.name, row.lines, false);
        EXPECT_GT(RunToEnd(send), 0);
        EXPECT_TRUE(send.Done());
        EXPECT_FALSE(send.Succeeded());
        // A failure must be told apart from a cancel by the user, although both put CAN on the
        // line and close the port.
        EXPECT_FALSE(send.Cancelled());
        EXPECT_EQ(send.StatusText(), row.status);
        EXPECT_TRUE(EndsWithCan(l.link));
        EXPECT_FALSE(l.link.isOpen);
        // A finished transfer may be stepped again and has to report that there is nothing more to
        // do.
        EXPECT_FALSE(send.Step());
    }
}

TEST(SendTransfer, TooLongRecordSendsNothingOfItsGroup)
{
    Link l;
    SendTransfer send(l.link, "A.FLD", {"Tessal 1.05", "NTE,A", "OC,P1,,P2,," + std::string(250, 'E') + ",1"}, false);
    RunToEnd(send);
    // The note before the long setup has gone out, but the "OCC" that would announce the setup has
    // not. The record must therefore be measured before its announcement is sent, or the
    // calculator would wait for a setup that does not come.
    EXPECT_EQ(l.peer.packets, Concat(Opening("A.FLD"), {"NTE", R"({"A"})"}));
}

TEST(SendTransfer, GivesUpAfterFourteenHandshakes)
{
    FakeSerialLink link; // nobody answers
    SendTransfer send(link, "A.FLD", {"Tessal 1.05"}, false);
    // Fourteen attempts with one read each, and one more step that ends the transfer.
    EXPECT_EQ(RunToEnd(send), 15);
    EXPECT_EQ(send.StatusText(), "Communication with HP not successful.");
    EXPECT_EQ(link.readCalls, 14u);
    // The attempts share one opening of the port.
    EXPECT_EQ(link.opens.size(), 1u);
    EXPECT_TRUE(EndsWithCan(link));
    EXPECT_FALSE(link.isOpen);
}

TEST(SendTransfer, HandshakeSucceedsOnALaterAttempt)
{
    FakeSerialLink link;
    SendPeer peer;
    peer.Attach(link);
    // Removes the ACK that Attach has queued; with it in front the first attempt would succeed and
    // the stray bytes would land in the dialogue.
    link.incoming.clear();
    link.Deliver({'?', 'x', ACK}); // stray bytes cost one attempt each
    SendTransfer send(link, "A.CRD", {"1,2,3"}, false);
    RunToEnd(send);
    EXPECT_TRUE(send.Succeeded());
}

TEST(SendTransfer, RefusedPacketIsSentAgain)
{
    Link l;
    // Packet 3 is the record after the three of the opening. Its first two transmissions are
    // refused and the third, number 5, is accepted.
    l.peer.answer = [](std::size_t n) { return n == 3 || n == 4 ? NAK : ACK; };
    SendTransfer send(l.link, "A.CRD", {"1,2,3"}, false);
    RunToEnd(send);
    EXPECT_TRUE(send.Succeeded());
    // Three packets for the opening and three tries for the record. The EOT is a single byte and
    // is not counted.
    EXPECT_EQ(l.peer.transmissions, 6u);
    EXPECT_EQ(l.peer.packets, Concat(Opening("A.CRD"), {R"({"1"{2.  3. ""}})"}));
}

TEST(SendTransfer, CancelBetweenTicksSendsCanAndClosesThePort)
{
    Link l;
    SendTransfer send(l.link, "A.FLD", {"Tessal 1.05", "NTE,A", "NTE,B"}, false);
    send.Step();
    send.Step();
    // Remembered so that the bytes of the cancel can be told from those of the opening dialogue.
    std::size_t before = l.link.written.size();
    send.Cancel();
    EXPECT_TRUE(send.Done());
    EXPECT_TRUE(send.Cancelled());
    EXPECT_FALSE(send.Succeeded());
    // The CAN is compared as the whole rest of the output: no further record and no EOT may come
    // with it.
    EXPECT_EQ(l.link.written.substr(before), std::string(1, static_cast<char>(CAN)));
    EXPECT_FALSE(l.link.isOpen);
    EXPECT_FALSE(send.Step());
    // The step after the cancel has written nothing more.
    EXPECT_EQ(l.link.written.size(), before + 1);
}

TEST(SendTransfer, CancelFromAnotherThreadWakesAWaitingStep)
{
    BlockingLink link;
    link.Deliver(std::string(1, static_cast<char>(ACK))); // handshake; then the calculator falls silent
    SendTransfer send(link, "A.FLD", {"Tessal 1.05", "NTE,A"}, false);
    send.Step();
    // This step sends the first packet and then waits for an ACK that does not come, so it can be
    // ended from outside.
    std::thread stepper([&] { send.Step(); });
    // The cancel has to meet a step that is already waiting; earlier it would just be seen at the
    // start of the step.
    ASSERT_TRUE(link.WaitUntilReading());
    send.Cancel();
    // The step must have ended before its results and the written bytes are looked at from this
    // thread.
    stepper.join();
    EXPECT_FALSE(link.GaveUp());
    EXPECT_TRUE(send.Cancelled());
    EXPECT_FALSE(send.Succeeded());
    EXPECT_EQ(static_cast<std::uint8_t>(link.Written().back()), CAN);
    EXPECT_FALSE(link.IsOpen());
}

TEST(SendTransfer, CancelAfterCompletionChangesNothing)
{
    Link l;
    SendTransfer send(l.link, "A.CRD", {"1,2,3"}, false);
    RunToEnd(send);
    std::size_t before = l.link.written.size();
    // Too late to have an effect: a CAN now would reach a calculator that has already acknowledged
    // the end of the file, and the success must stand.
    send.Cancel();
    EXPECT_TRUE(send.Succeeded());
    EXPECT_FALSE(send.Cancelled());
    EXPECT_EQ(l.link.written.size(), before);
}

// A coordinate file is read into a point list before the document check:
// a line the list rejects stops the send with the list's own message.
TEST(CheckDocumentForSend, CoordinateFilesAreReadAsPointsFirst)
{
    struct Row {
        const char* why;
        std::string name;
        Lines lines;
        bool result;
        std::vector<std::string> messages;
    };
    // Blank lines are accepted in a coordinate file. Duplicate names give a message and still
    // return true, so a message alone does not mean refusal. The limit for numbers goes by size
    // without the sign, as the HI of -1e13 shows, and 1e12 in exponent form is caught like the
    // 1000000000000 written out.
    const std::vector<Row> rows = {
        {"a good coordinate file", "dir/A.CRD", {"1,100,200,5,x", "", "2,1,2"}, true, {}},
        {"a line the point list rejects", "A.CRD", {"1,100,200", "C,1"}, false,
         {"Error at line 2\n\rno easting: the line has 2 fields"}},
        {"duplicate ids only warn", "A.crd", {"A,1,1", "A,2,2"}, true, {"Duplicate points!\n\rA: lines 1, 2"}},
        {"field files go straight to the document check", "A.FLD", {"Tessal 1.05", "OCC,P1,,P2,,,5.0"}, false,
         {"Error at line 2"}},
        {"an empty document", "A.CRD", {}, false, {"No data to send!"}},
        // Twelve digits survive the calculator's number form; 10^12 would
        // arrive as "1 ", so the send is refused before it starts.
        {"a northing of twelve digits is sent", "A.CRD", {"1,999999999999,2"}, true, {}},
        {"a northing of thirteen digits is refused", "A.CRD", {"1,1,2", "2,1000000000000,2"}, false,
         {"Number too large for the calculator!\n\r1"}},
        {"a huge slope distance is refused with its line", "A.FLD",
         {"Tessal 1.05", "OC,P1,,P2,,,5.0", "BS,0,1e12,90", "FS,2,1,2,90"}, false,
         {"Error at line 3\n\rNumber too large for the calculator!"}},
        {"a huge HI is refused", "A.FLD", {"Tessal 1.05", "OC,P1,,P2,,,-1e13", "BS,0"}, false,
         {"Error at line 2\n\rNumber too large for the calculator!"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        // Made anew for each row and before the call, so that it holds the messages of this row
        // alone.
        MessageRecorder messages;
        EXPECT_EQ(CheckDocumentForSend(row.name, row.lines), row.result);
        // The whole list is compared, so the rows that expect none also prove that a good document
        // is accepted silently.
        EXPECT_EQ(messages.Texts(), row.messages);
    }
}

} // namespace
