// The search for the calculator's port over scripted links: which candidate
// is taken, that nothing is written to any other, that the transfer on the
// port found puts exactly the bytes on it that it puts on a port of its own,
// the time limit, and the diagnosis of what each candidate showed.
#include "link/PortSearch.h"
#include "link/SendTransfer.h"
#include "link/SimulatorProcess.h"
#include "link/TransferTestSupport.h"
#include "records/TextFile.h"
#include "support/FakeSerialLink.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Time moves only when something adds to now: the onTimeout hooks do so by 0.1 for each silent
// read. A limit such as 15.4 s therefore passes without real waiting. The clock starts at 500, not
// 0, so elapsed time must be taken as a difference, as the time limit test does with its start
// value.
class FakeClock final : public TransferClock {
public:
    double NowSeconds() override { return now; }
    double now = 500.0;
};

// Candidates made as fakes; each silent read costs the 100 ms a real one
// waits, on the fake clock.
class Candidates {
public:
    explicit Candidates(FakeClock& clock) : clock_(clock)
    {
        // Nothing exists on this machine: a failed open is explained as a
        // missing device.
        system_.sysRoot = empty_ / "sys";
        system_.devRoot = empty_ / "dev";
        system_.procRoot = empty_ / "proc";
        system_.etcRoot = empty_ / "etc";
        system_.lockDirectory = empty_ / "lock";
    }

    // Makes one fake per device before the search exists, so a test can script a port through
    // operator[] before the first Step opens it. The raw pointer is kept before the fake is moved
    // into made_, because made_ gives up its entry when the search asks for the link.
    std::unique_ptr<PortSearch> Search(std::vector<std::string> devices, SearchPurpose purpose, double limit = 15.4)
    {
        for (const auto& device : devices) {
            auto link = std::make_unique<FakeSerialLink>();
            // Without this hook a silent search would never reach its limit, since nothing else
            // advances the clock.
            link->onTimeout = [this](FakeSerialLink&) { clock_.now += 0.1; };
            links_[device] = link.get();
            made_[device] = std::move(link);
        }
        // The lambda hands over the fake itself, so asking twice for the same device would give a
        // null pointer the second time. It also captures this: a Candidates object must outlive
        // the searches it made, which the tests ensure by declaring it first.
        return std::make_unique<PortSearch>(devices, purpose, limit, system_, clock_, [this](const std::string& device) {
            return std::unique_ptr<SerialLink>(std::move(made_[device]));
        });
    }
    // Throws for a device that was not passed to Search. The reference is valid only while the
    // search, or the port taken from it, still owns the fake.
    FakeSerialLink& operator[](const std::string& device) { return *links_.at(device); }

private:
    FakeClock& clock_;
    TempDir empty_;
    PortSystem system_;
    // These pointers own nothing; they let a test look at a link after its ownership has moved on.
    std::map<std::string, FakeSerialLink*> links_;
    std::map<std::string, std::unique_ptr<FakeSerialLink>> made_;
};

// Returns the number of steps including the one that ended the search, so a search over at its
// first Step gives 1. It gives -1 when the limit is used up, which keeps a search that never ends
// from hanging the test; the callers then fail on their own checks.
int StepToEnd(PortSearch& search, int limit = 10000)
{
    for (int steps = 1; steps <= limit; ++steps)
        if (!search.Step())
            return steps;
    return -1;
}

// The calculator's side of sending a coordinate file: it answers each packet
// with ACK, the first with its version and the second (the name) with its
// identifier, and EOT with ACK.
void PlayReceivingCalculator(FakeSerialLink& link)
{
    // The count is shared because std::function copies the lambda, and it must live on after this
    // function returns.
    auto packets = std::make_shared<int>(0);
    // Each write that begins with SOH counts as one packet, so a packet sent again would be
    // counted again and shift the replies. From the third packet on, the answer is ACK alone.
    // Other writes, such as the sender's own ACK of the version packet, get no reply.
    link.onWrite = [packets](FakeSerialLink& l, const std::string& bytes) {
        if (bytes[0] == static_cast<char>(SOH)) {
            l.Deliver({ACK});
            if (++*packets == 1)
                l.Deliver(CalcPacketBytes("Tessal 1.05"));
            else if (*packets == 2)
                l.Deliver(CalcPacketBytes("123456"));
        } else if (bytes == std::string(1, static_cast<char>(EOT))) {
            l.Deliver({ACK});
        }
    };
}

// A file that cannot be read marks the test as failed but does not stop it; whatever lines were
// read are still returned.
std::vector<std::string> PointLines()
{
    TextLines lines;
    std::string error;
    EXPECT_TRUE(ReadTextLines(std::string(TESSAL_FIXTURES) + "/xfer_points.CRD", lines, error)) << error;
    return lines;
}

TEST(PortSearch, TheTransferRunsOnThePortThatAnsweredWithTheBytesOfAPortOfItsOwn)
{
    // The send on a port of its own.
    FakeSerialLink alone;
    // The handshake has to be waiting before the transfer runs, because the scripted calculator
    // speaks only in reply to a write.
    alone.Deliver({ACK});
    PlayReceivingCalculator(alone);
    SendTransfer reference(alone, "POINTS.CRD", PointLines(), false);
    RunToEnd(reference);
    ASSERT_TRUE(reference.Succeeded()) << reference.StatusText();

    FakeClock clock;
    Candidates ports(clock);
    auto search = ports.Search({"/dev/first", "/dev/second"}, SearchPurpose::Transfer);
    search->Step();  // opens both
    // Only the second candidate gets a handshake, so the search cannot pass by simply taking the
    // first in the list.
    ports["/dev/second"].Deliver({ACK});
    PlayReceivingCalculator(ports["/dev/second"]);
    StepToEnd(*search);
    ASSERT_TRUE(search->Found());
    EXPECT_EQ(search->FoundWatch().device, "/dev/second");
    // The other is closed at once, nothing written to it.
    EXPECT_EQ(ports["/dev/first"].written, "");
    EXPECT_FALSE(ports["/dev/first"].isOpen);
    EXPECT_TRUE(ports["/dev/second"].isOpen);
    EXPECT_EQ(ports["/dev/second"].written, "");  // the search answers nothing itself

    // Ownership passes to the caller, and a second call gives null. The fake stays readable
    // through ports as long as found lives.
    std::unique_ptr<SerialLink> found = search->TakeFoundPort();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(search->TakeFoundPort(), nullptr);
    SendTransfer send(*found, "POINTS.CRD", PointLines(), false);
    RunToEnd(send);
    EXPECT_TRUE(send.Succeeded()) << send.StatusText();
    // Equal bytes also show that the ACK which ended the search was handed on to the transfer and
    // not lost.
    EXPECT_EQ(ports["/dev/second"].written, alone.written);
    // The transfer's own open kept the port as the search left it, with the
    // transfer's time-outs.
    EXPECT_EQ(ports["/dev/second"].opens.size(), 1u);
    EXPECT_EQ(ports["/dev/second"].timeoutsSet.at(1), 1.0);
    // A later transfer on it opens the device again, as on any port.
    EXPECT_TRUE(found->OpenPort(256, 256, 9600, 1.0));
    EXPECT_EQ(ports["/dev/second"].opens.size(), 2u);
}

TEST(PortSearch, AHandshakeByteInsideAStreamIsNotTheCalculators)
{
    FakeClock clock;
    Candidates ports(clock);
    auto search = ports.Search({"/dev/noisy"}, SearchPurpose::Transfer);
    search->Step();
    FakeSerialLink& noisy = ports["/dev/noisy"];
    noisy.Deliver({'?', ACK, '?'});
    // Three silent reads later the calculator's lone ACK.
    int silent = 0;
    // This replaces the hook set by Search, so it has to advance the clock itself. The counter
    // equals 3 only once, so just one lone ACK is delivered.
    noisy.onTimeout = [&](FakeSerialLink& l) {
        clock.now += 0.1;
        if (++silent == 3)
            l.Deliver({ACK});
    };
    StepToEnd(*search);
    ASSERT_TRUE(search->Found());
    const PortWatch watch = search->FoundWatch();
    EXPECT_EQ(watch.handshake, ACK);
    // The record holds all four bytes in order: the three of noise and then the handshake that was
    // accepted.
    EXPECT_EQ(HexBytes(watch.firstBytes), "3F 06 3F 06");
    // The transfer reads the lone ACK, not the noise before it.
    auto found = search->TakeFoundPort();
    ASSERT_TRUE(found->OpenPort(256, 256, 9600, 1.0));
    EXPECT_TRUE(Handshake(*found));
    // A single ACK was written, by Handshake after the port was taken; the ACK within the noise
    // got no answer.
    EXPECT_EQ(noisy.written, std::string(1, static_cast<char>(ACK)));
}

TEST(PortSearch, EachPurposeWaitsForItsOwnHandshake)
{
    struct Row {
        const char* why;
        SearchPurpose purpose;
        std::uint8_t offered;
        bool found;
        std::string diagnosis;  // when not found
    };
    const std::vector<Row> rows = {
        {"a send or receive takes ACK", SearchPurpose::Transfer, ACK, true, ""},
        {"an install takes NAK", SearchPurpose::Install, NAK, true, ""},
        {"a check takes ACK", SearchPurpose::Check, ACK, true, ""},
        {"a check takes NAK", SearchPurpose::Check, NAK, true, ""},
        {"a send meets the XMODEM receive", SearchPurpose::Transfer, NAK, false,
         "On /dev/calc the calculator waits for a program upload (its XMODEM receive), not in Tessal48's transfer "
         "screen."},
        {"an install meets the transfer screen", SearchPurpose::Install, ACK, false,
         "On /dev/calc the calculator shows Tessal48's transfer screen, not its XMODEM receive (<LeftShiftArrow> 1 "
         "<NXT> F)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        FakeClock clock;
        Candidates ports(clock);
        // At 0.1 s per silent read, 3.0 s is about thirty reads, enough for the rows that must run
        // out of time.
        auto search = ports.Search({"/dev/calc"}, row.purpose, 3.0);
        search->Step();
        ports["/dev/calc"].Deliver({row.offered});
        StepToEnd(*search);
        EXPECT_EQ(search->Found(), row.found);
        if (!row.found) {
            EXPECT_EQ(WatchDiagnosis(search->Watches().at(0), row.purpose), row.diagnosis);
        }
        EXPECT_EQ(ports["/dev/calc"].written, "");
    }
}

TEST(PortSearch, SilentCandidatesAreEachReportedAfterTheTimeLimit)
{
    FakeClock clock;
    Candidates ports(clock);
    auto search = ports.Search({"/dev/a", "/dev/b"}, SearchPurpose::Transfer, 15.4);
    search->Step();
    const double start = clock.now;
    ports["/dev/b"].Deliver(std::string("\x78\x80\x78\x80", 4));
    StepToEnd(*search);
    EXPECT_FALSE(search->Found());
    EXPECT_FALSE(search->Cancelled());
    EXPECT_GE(clock.now - start, 15.4);
    // The clock moves in steps of 0.1 s, so the search may end slightly past 15.4 s; the margin
    // leaves room for a few reads.
    EXPECT_LT(clock.now - start, 15.4 + 0.5);
    // Past the limit the remaining time reads 0, not a negative number.
    EXPECT_EQ(search->SecondsLeft(), 0);
    const auto watches = search->Watches();
    ASSERT_EQ(watches.size(), 2u);
    EXPECT_EQ(WatchDiagnosis(watches[0], SearchPurpose::Transfer),
              "Nothing was received on /dev/a: check the cable and its adapter, and that the calculator shows "
              "Tessal48's transfer screen.");
    EXPECT_EQ(WatchDiagnosis(watches[1], SearchPurpose::Transfer),
              "/dev/b received 4 bytes but no handshake: a wrong speed, or another device on this port. The bytes: "
              "78 80 78 80.");
    for (const char* device : {"/dev/a", "/dev/b"}) {
        EXPECT_EQ(ports[device].written, "") << device;
        EXPECT_FALSE(ports[device].isOpen) << device;
    }
}

TEST(PortSearch, APortThatDoesNotOpenIsReportedAndTheOthersAreStillSearched)
{
    FakeClock clock;
    Candidates ports(clock);
    auto search = ports.Search({"/dev/gone", "/dev/calc"}, SearchPurpose::Install);
    // This must be set before the first Step, which is when the ports are opened.
    ports["/dev/gone"].openResult = false;
    ports["/dev/calc"].Deliver({NAK});
    StepToEnd(*search);
    EXPECT_TRUE(search->Found());
    const PortWatch gone = search->Watches().at(0);
    EXPECT_FALSE(gone.opened);
    EXPECT_EQ(WatchDiagnosis(gone, SearchPurpose::Install),
              "There is no device /dev/gone. Check that the cable (and its USB adapter) is plugged in, or choose "
              "another port.");

    // None opens: the search is over at once.
    Candidates none(clock);
    auto nothing = none.Search({"/dev/x", "/dev/y"}, SearchPurpose::Check);
    none["/dev/x"].openResult = false;
    none["/dev/y"].openResult = false;
    EXPECT_FALSE(nothing->Step());
    EXPECT_TRUE(nothing->Done());
    EXPECT_FALSE(nothing->Found());
}

TEST(PortSearch, CancelStopsTheSearchAndClosesEveryPortUntouched)
{
    FakeClock clock;
    Candidates ports(clock);
    auto search = ports.Search({"/dev/a", "/dev/b"}, SearchPurpose::Transfer);
    EXPECT_TRUE(search->Step());
    search->RequestCancel();
    // Checked before the next Step, because RequestCancel itself has to reach the links.
    EXPECT_TRUE(ports["/dev/a"].cancelled);  // a waiting read is woken
    EXPECT_FALSE(search->Step());
    EXPECT_TRUE(search->Cancelled());
    EXPECT_FALSE(search->Found());
    for (const char* device : {"/dev/a", "/dev/b"}) {
        EXPECT_EQ(ports[device].written, "") << device;
        EXPECT_FALSE(ports[device].isOpen) << device;
    }
}

// The watches here are filled in by hand and no search runs, so each text depends only on the
// fields set.
TEST(PortSearch, DiagnosisNamesTheHoldersAndKeepsTheFirstBytes)
{
    PortWatch busy;
    busy.device = "/dev/ttyUSB0";
    busy.info.device = "/dev/ttyUSB0";
    busy.info.state = PortState::InUse;
    busy.info.holders = {{812, "ModemManager"}};
    EXPECT_EQ(WatchDiagnosis(busy, SearchPurpose::Transfer),
              "/dev/ttyUSB0 is in use by ModemManager (pid 812). Close that program and try again. ModemManager is "
              "stopped with: sudo systemctl stop ModemManager");

    PortWatch shared = busy;
    // Only opened changes from the watch above: the holder is no longer the cause of a failed open
    // but a possible taker of the bytes.
    shared.opened = true;
    EXPECT_EQ(WatchDiagnosis(shared, SearchPurpose::Install),
              "Nothing was received on /dev/ttyUSB0: check the cable and its adapter, and that the calculator has "
              "started its XMODEM receive (<LeftShiftArrow> 1 <NXT> F). ModemManager (pid 812) has the port open too "
              "and may be taking the calculator's bytes.");

    PortWatch flood;
    flood.device = flood.info.device = "/dev/ttyS0";
    flood.info.state = PortState::Free;
    flood.opened = true;
    flood.bytesReceived = 40;
    // More bytes arrived (40) than are kept, so the text says "The first bytes" and prints the
    // sixteen kept ones.
    flood.firstBytes = std::string(KeptFirstBytes, '\xF9');
    EXPECT_EQ(WatchDiagnosis(flood, SearchPurpose::Check),
              "/dev/ttyS0 received 40 bytes but no handshake: a wrong speed, or another device on this port. The first "
              "bytes: F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9 F9.");
}

TEST(WatchedLink, NotesWhatArrivesUntilTheHandshake)
{
    FakeSerialLink line;
    WatchedLink watched(line, "/dev/ttyUSB0", SearchPurpose::Transfer);
    ASSERT_TRUE(watched.OpenPort(256, 256, 9600, 1.0));
    // Each of the first two Handshake calls takes one of these bytes. NAK is refused because a
    // transfer waits for ACK, yet both bytes are noted.
    line.Deliver({'?', NAK});
    EXPECT_FALSE(Handshake(watched));
    EXPECT_FALSE(Handshake(watched));
    EXPECT_FALSE(Handshake(watched));  // silence
    EXPECT_FALSE(watched.HandshakeSeen());
    EXPECT_EQ(HexBytes(watched.Watch().firstBytes), "3F 15");
    TempDir empty;
    PortSystem nothing;
    nothing.sysRoot = nothing.devRoot = nothing.procRoot = nothing.etcRoot = nothing.lockDirectory = empty.Path();
    EXPECT_EQ(watched.Diagnosis(nothing), "/dev/ttyUSB0 received 2 bytes but no handshake: a wrong speed, or another "
                                          "device on this port. The bytes: 3F 15.");
    // The ACK is accepted here although more bytes wait right behind it, unlike the ACK inside a
    // stream that PortSearch refuses.
    line.Deliver({ACK, '1', '2'});
    EXPECT_TRUE(Handshake(watched));
    std::uint8_t byte = 0;
    EXPECT_TRUE(watched.ReadByte(byte));
    EXPECT_TRUE(watched.HandshakeSeen());
    EXPECT_EQ(watched.Diagnosis(nothing), "");  // a later failure is the transfer's own
    // The three are '?', NAK and ACK; the '1' read afterwards is not counted.
    EXPECT_EQ(watched.Watch().bytesReceived, 3u);  // what follows the handshake is the transfer's
    // Reset clears what was seen but keeps the device name, so the same link can be watched again.
    watched.Reset();
    EXPECT_FALSE(watched.HandshakeSeen());
    EXPECT_EQ(watched.Watch().bytesReceived, 0u);
    EXPECT_EQ(watched.Watch().device, "/dev/ttyUSB0");
}

} // namespace
