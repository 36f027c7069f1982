// The transfers over pseudo-terminals against the calculator simulator (its
// framing and record texts are its own code), and the XMODEM upload against
// an independent XMODEM receiver as well.
#include "link/CommPort.h"
#include "link/InstallTransfer.h"
#include "link/ReceiveTransfer.h"
#include "link/SimulatorProcess.h"
#include "link/SendTransfer.h"
#include "link/TransferTestSupport.h"
#include "records/TextFile.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <string>
#include <vector>

namespace {

// The check is EXPECT because ASSERT_TRUE needs a function that returns void. After a failed read
// the test therefore goes on with whatever lines holds, and the message names the fixture that
// could not be read.
TextLines Fixture(const std::string& name)
{
    TextLines lines;
    std::string error;
    EXPECT_TRUE(ReadTextLines(std::string(TESSAL_FIXTURES) + "/" + name, lines, error)) << name << ": " << error;
    return lines;
}

// The same read for a full path, used on the packet logs the simulator leaves in a temporary
// folder.
TextLines Kept(const std::string& path)
{
    TextLines lines;
    std::string error;
    EXPECT_TRUE(ReadTextLines(path, lines, error)) << path << ": " << error;
    return lines;
}

// ASSERT_TRUE returns only from this helper, not from the test that called it: when the write
// fails, the test is marked failed but still runs on to its transfer.
void Keep(const std::string& path, const TextLines& lines)
{
    std::string error;
    ASSERT_TRUE(WriteTextLines(path, lines, error)) << error;
}

// The outcome copied out of a SendTransfer, so that it can be checked after the transfer object is
// gone.
struct Sent {
    bool succeeded;
    std::string status;
};

// Sends one whole file over a port the caller keeps. The transfer object lasts for this call
// alone, so several files mean several calls on the same port, with moreFiles true for each one
// that has another behind it.
Sent Send(CommPort& port, const std::string& name, const TextLines& lines, bool moreFiles)
{
    SendTransfer send(port, name, lines, moreFiles);
    RunToEnd(send);
    return {send.Succeeded(), send.StatusText()};
}

// The outcome of a receive together with the file itself. moreFiles tells the caller to call
// Receive again on the same port.
struct Received {
    bool succeeded;
    std::string status;
    std::string name;
    TextLines lines;
    bool moreFiles;
};

Received Receive(CommPort& port)
{
    ReceiveTransfer receive(port);
    RunToEnd(receive);
    return {receive.Succeeded(), receive.StatusText(), receive.FileName(), receive.Lines(), receive.MoreFiles()};
}

// One kind of file and its stored forms: fixture is what the PC sends, sentPackets is what the
// simulator must have logged for it, and back is what the PC must hold after the file has been
// returned.
struct Kind {
    const char* why;
    const char* fixture;
    const char* name;
    const char* sentPackets;
    const char* back;
};

const std::vector<Kind> Kinds = {
    {"field file: setups, backsights, shots, X-marked shots, notes, blank lines", "xfer_site.FLD", "SITE.FLD",
     "xfer_site_sent.packets", "xfer_site_back.FLD"},
    {"coordinate file", "xfer_points.CRD", "POINTS.CRD", "xfer_points_sent.packets", "xfer_points_back.CRD"},
    {"project file", "xfer_job.PRJ", "JOB.PRJ", "xfer_job_sent.packets", "xfer_job_back.PRJ"},
};

// Sent to the calculator, each kind puts exactly the expected packets on the
// line; sent back, it arrives in the form the PC writes received files in
// (setups as "OC", numbers as the calculator writes them, a blank line
// before every setup and note).
TEST(TransferWithSimulator, EachKindGoesThereAndBack)
{
    for (const auto& kind : Kinds) {
        SCOPED_TRACE(kind.why);
        TempDir dir;
        TextLines lines = Fixture(kind.fixture);
        {
            // The block ends the first simulator and port before the second pair is made. dir
            // lives outside it because the file the simulator stored there is sent back below.
            Simulator calculator(dir, {"--receive", dir.Path()});
            ASSERT_FALSE(calculator.Device().empty());
            CommPort port;
            port.SetDevice(calculator.Device());
            Sent sent = Send(port, kind.name, lines, false);
            EXPECT_TRUE(sent.succeeded) << sent.status;
            EXPECT_EQ(sent.status, "Transfer Complete!");
            // The simulator is a process of its own, so its packet log can be counted on as
            // complete only after Wait.
            EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
            EXPECT_EQ(Kept(dir / (std::string(kind.name) + ".packets")), Fixture(kind.sentPackets));
        }
        TempDir back;
        // Sends the file the simulator itself stored, not the fixture, so the way back also checks
        // what the way there left behind.
        Simulator calculator(back, {"--send", dir / kind.name});
        CommPort port;
        port.SetDevice(calculator.Device());
        Received received = Receive(port);
        EXPECT_TRUE(received.succeeded) << received.status;
        EXPECT_EQ(received.name, kind.name);
        EXPECT_EQ(received.lines, Fixture(kind.back));
        EXPECT_FALSE(received.moreFiles);
        EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    }
}

// One simulator and one port serve all the files, so each Send has to leave the line in a state
// from which the next can start.
TEST(TransferWithSimulator, SendAllAnnouncesEveryFileButTheLast)
{
    TempDir dir;
    Simulator calculator(dir, {"--receive", dir.Path()});
    CommPort port;
    port.SetDevice(calculator.Device());
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        SCOPED_TRACE(Kinds[i].why);
        // With three kinds the flag is true, true, false: i + 1 is 1, 2 and then 3, which is no
        // longer below 3.
        Sent sent = Send(port, Kinds[i].name, Fixture(Kinds[i].fixture), i + 1 < Kinds.size());
        EXPECT_TRUE(sent.succeeded) << sent.status;
    }
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        SCOPED_TRACE(Kinds[i].why);
        TextLines packets = Fixture(Kinds[i].sentPackets);
        // The stored packets belong to a file sent with moreFiles false, so their first line is
        // set afresh: 1, 1 and 0 for the three files. The other packets must be the same as for a
        // file sent alone.
        packets[0] = i + 1 < Kinds.size() ? "1" : "0";
        EXPECT_EQ(Kept(dir / (std::string(Kinds[i].name) + ".packets")), packets);
    }
}

TEST(TransferWithSimulator, ReceivesFilesForAsLongAsMoreAreAnnounced)
{
    TempDir dir;
    std::vector<std::string> args = {"--send"};
    for (const auto& kind : Kinds) {
        // Stored in the form the PC writes, which another trip leaves unchanged, so one fixture
        // serves as both input and expected result.
        Keep(dir / kind.name, Fixture(kind.back));
        args.push_back(dir / kind.name);
    }
    Simulator calculator(dir, args);
    CommPort port;
    port.SetDevice(calculator.Device());
    std::vector<Received> files;
    // The limit of five ends the loop if the announcements never stop. A run that goes too far
    // collects four or five files and fails the count below.
    do {
        files.push_back(Receive(port));
    } while (files.back().succeeded && files.back().moreFiles && files.size() < 5);
    // This has to be an ASSERT: the loop below indexes files by the positions in Kinds and would
    // read past the end of a shorter vector.
    ASSERT_EQ(files.size(), Kinds.size());
    for (std::size_t i = 0; i < Kinds.size(); ++i) {
        SCOPED_TRACE(Kinds[i].why);
        EXPECT_TRUE(files[i].succeeded) << files[i].status;
        EXPECT_EQ(files[i].name, Kinds[i].name);
        EXPECT_EQ(files[i].lines, Fixture(Kinds[i].back));
    }
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
}

TEST(TransferWithSimulator, CorruptPacketIsRefusedAndTakenAgain)
{
    TempDir dir;
    Keep(dir / "POINTS.CRD", Fixture("xfer_points_back.CRD"));
    // Packet 7 is the first record.
    Simulator calculator(dir, {"--send", dir / "POINTS.CRD", "--bad-checksum", "7:3"});
    CommPort port;
    port.SetDevice(calculator.Device());
    Received received = Receive(port);
    EXPECT_TRUE(received.succeeded) << received.status;
    // The repeats must leave no trace in the result: the refused record is neither lost nor
    // doubled.
    EXPECT_EQ(received.lines, Fixture("xfer_points_back.CRD"));
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
}

// Every failure the calculator can cause ends the PC's transfer with its
// text and CAN, which ends the calculator's side too.
TEST(TransferWithSimulator, FailuresEndBothSides)
{
    // The source file is kept apart from each row's own dir, so the check for a leftover
    // POINTS.CRD looks in a folder that starts without one.
    TempDir files;
    Keep(files / "POINTS.CRD", Fixture("xfer_points_back.CRD"));
    const std::string points = files / "POINTS.CRD";
    const std::string evil = std::string(TESSAL_FIXTURES) + "/xfer_evil_name.packets";
    // One failure: pcSends picks the PC's side and the simulator takes the opposite mode. status
    // is the exact text the PC must end with.
    struct Row {
        const char* why;
        bool pcSends;
        std::vector<std::string> args; // after the mode's folder or file
        std::string status;
    };
    const std::string unsuccessful = "Unsuccessful transfer!";
    const std::vector<Row> rows = {
        {"send: an older calculator program", true, {"--version", "Tessal 1.04"}, "Software versions are different."},
        {"send: a 5-character identifier", true, {"--id", "12345"}, unsuccessful},
        {"send: a record refused five times", true, {"--nak", "6:5"}, unsuccessful},
        {"send: the calculator cancels", true, {"--cancel-after", "5"}, unsuccessful},
        {"receive: the calculator cancels in the middle", false, {"--cancel-after", "7"}, unsuccessful},
        {"receive: a version with more after it", false, {"--version", "Tessal 1.05 "}, "Incompatible Tessal48 Version"},
        {"receive: a 5-character identifier", false, {"--id", "12345"}, unsuccessful},
        {"receive: a file name with a path", false, {}, "Incorrect file type."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        std::vector<std::string> args;
        // The mode comes first and the row's options follow, as in --receive, the folder, --nak,
        // 6:5. The row with the bad file name has no options; its status is what selects the
        // packet fixture in place of the points file.
        if (row.pcSends)
            args = {"--receive", dir.Path()};
        else
            args = {"--send", row.status == "Incorrect file type." ? evil : points};
        args.insert(args.end(), row.args.begin(), row.args.end());
        Simulator calculator(dir, args);
        CommPort port;
        port.SetDevice(calculator.Device());
        if (row.pcSends) {
            Sent sent = Send(port, "POINTS.CRD", Fixture("xfer_points.CRD"), false);
            EXPECT_FALSE(sent.succeeded);
            EXPECT_EQ(sent.status, row.status);
        } else {
            Received received = Receive(port);
            EXPECT_FALSE(received.succeeded);
            EXPECT_EQ(received.status, row.status);
            // A failed receive gives out no file name, even when it breaks off after packets have
            // already come in.
            EXPECT_EQ(received.name, "");
        }
        // The simulator exits with 1 here, against 0 in the tests that succeed. Waiting for it
        // also shows that its side has ended.
        EXPECT_EQ(calculator.Wait(), 1) << calculator.Log();
        EXPECT_FALSE(std::filesystem::exists(dir / "POINTS.CRD"));
    }
}

// The two slow cases: each waits out a real time-out of the port.
TEST(TransferWithSimulator, NoCalculatorGivesUpAfterFourteenHandshakes)
{
    TempDir dir;
    // With 0 the simulator is silent from the start. The port still has a device to open, so what
    // fails is the wait for an answer, which has its own status text.
    Simulator calculator(dir, {"--receive", dir.Path(), "--silent-after", "0"});
    CommPort port;
    port.SetDevice(calculator.Device());
    Sent sent = Send(port, "POINTS.CRD", Fixture("xfer_points.CRD"), false);
    EXPECT_FALSE(sent.succeeded);
    EXPECT_EQ(sent.status, "Communication with HP not successful.");
    EXPECT_EQ(calculator.Wait(), 1) << calculator.Log();
}

TEST(TransferWithSimulator, SilenceInTheMiddleOfAFileFailsTheReceive)
{
    TempDir dir;
    Keep(dir / "SITE.FLD", Fixture("xfer_site_back.FLD"));
    // Unlike a cancel, silence sends nothing that tells the PC to stop, so the receive has to end
    // by its own time-out. The text is the general one, not the one for a calculator that never
    // answered.
    Simulator calculator(dir, {"--send", dir / "SITE.FLD", "--silent-after", "9"});
    CommPort port;
    port.SetDevice(calculator.Device());
    Received received = Receive(port);
    EXPECT_FALSE(received.succeeded);
    EXPECT_EQ(received.status, "Unsuccessful transfer!");
    EXPECT_EQ(received.name, "");
    EXPECT_EQ(calculator.Wait(), 1) << calculator.Log();
}

// --- the XMODEM upload ----------------------------------------------------

std::string LibraryBytes(std::size_t size)
{
    std::string bytes;
    // Since 31 is odd, each full run of 256 bytes holds every byte value once, so control codes
    // travel as data too. i / 256 shifts each run by one: byte 0 is 0, but byte 256 is (7936 + 1)
    // % 256 = 1. A block lost, repeated or out of place therefore shows up in the comparison.
    for (std::size_t i = 0; i < size; ++i)
        bytes.push_back(static_cast<char>((i * 31 + i / 256) % 256));
    return bytes;
}

// Compares a received file with the bytes expected, naming the first
// difference instead of printing kilobytes.
::testing::AssertionResult HoldsBytes(const std::string& path, const std::string& expected)
{
    std::string bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, error))
        return ::testing::AssertionFailure() << path << ": " << error;
    // The shared length is compared before the sizes, so a file that only lacks its filler is
    // reported as 1000 bytes instead of 1024.
    std::size_t common = bytes.size() < expected.size() ? bytes.size() : expected.size();
    for (std::size_t i = 0; i < common; ++i)
        if (bytes[i] != expected[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i;
    if (bytes.size() != expected.size())
        return ::testing::AssertionFailure() << bytes.size() << " bytes instead of " << expected.size();
    return ::testing::AssertionSuccess();
}

TEST(InstallWithSimulator, UploadArrivesWithItsFiller)
{
    TempDir dir;
    // XMODEM blocks hold 128 bytes here: 1000 bytes fill seven and leave 104 for the eighth, which
    // takes 24 bytes of filler to reach 1024.
    const std::string library = LibraryBytes(1000);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "Tessal48.hp", library, error)) << error;
    TempDir kept;
    Simulator calculator(kept, {"--install", kept.Path()});
    CommPort port;
    port.SetDevice(calculator.Device());
    InstallTransfer install(port);
    ASSERT_TRUE(install.Start(dir / "Tessal48.hp"));
    RunToEnd(install);
    EXPECT_TRUE(install.Succeeded()) << install.ErrorText();
    EXPECT_EQ(install.StatusText(), "Transfer Complete!");
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    // XMODEM carries neither a file name nor a length, so the name T48 is the receiver's own and
    // the filler stays in the stored file.
    EXPECT_TRUE(HoldsBytes(kept / "T48", library + std::string(24, '\x1A')));
}

// Carries bytes both ways between two descriptors, as a null-modem cable
// joins two serial ports.
class NullModem {
public:
    // Relaying starts at once. The descriptors stay the caller's: they must be open before this
    // and may be closed only after the destructor has joined the thread.
    NullModem(int a, int b) : a_(a), b_(b), relay_([this] { Run(); }) {}
    ~NullModem()
    {
        // The relay looks at the flag at the top of its loop. Bytes it has not read by then are
        // left behind, so both ends should have finished first.
        stop_ = true;
        relay_.join();
    }
    NullModem(const NullModem&) = delete;
    NullModem& operator=(const NullModem&) = delete;

private:
    void Run()
    {
        while (!stop_) {
            pollfd fds[2] = {{a_, POLLIN, 0}, {b_, POLLIN, 0}};
            // The 20 ms limit lets the loop look at stop_ again on a quiet line. A time-out and an
            // interrupted poll are treated alike.
            if (poll(fds, 2, 20) <= 0)
                continue;
            Copy(fds[0], a_, b_);
            Copy(fds[1], b_, a_);
        }
    }
    static void Copy(const pollfd& from, int source, int target)
    {
        if (!(from.revents & POLLIN))
            return;
        char buffer[512];
        ssize_t n = read(source, buffer, sizeof buffer);
        // A target may take less than it is offered: of 512 bytes, a write of 200 leaves done at
        // 200 and the next offers the other 312. The bytes are already gone from the source, so a
        // full target is tried again after 1 ms; another error gives up the rest. With n at 0 or
        // below the loop is not entered.
        for (ssize_t done = 0; n > 0 && done < n;) {
            ssize_t w = write(target, buffer + done, static_cast<std::size_t>(n - done));
            if (w > 0)
                done += w;
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                poll(nullptr, 0, 1);
        }
    }

    int a_;
    int b_;
    std::atomic<bool> stop_{false};
    // Must stay the last member: members are built in the order of declaration, and the thread
    // reads the descriptors and stop_ as soon as it starts.
    std::thread relay_;
};

// rx works on a socket pair joined to the PC's pseudo-terminal rather than on
// a terminal of its own: on its way out rx flushes its terminal, and a pseudo-
// terminal then drops the bytes the other end has not read yet, its last ACK
// among them (a serial line has sent them by then).
TEST(InstallWithIndependentReceiver, LrzszRxReceivesTheLibrary)
{
    if (access("/usr/bin/rx", X_OK) != 0)
        GTEST_SKIP() << "lrzsz's rx is not installed";
    TempDir dir;
    // 40 full blocks and 77 bytes, 5197 in all. The last block needs 128 - 77 = 51 bytes of
    // filler, which makes 5248.
    const std::string library = LibraryBytes(128 * 40 + 77);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "Tessal48.hp", library, error)) << error;

    PtyPair pcLine;
    ASSERT_TRUE(pcLine.Ok());
    int cable[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, cable), 0);
    // Only the relay's end is made non-blocking, so that a full socket gives Copy an EAGAIN to
    // wait on. The end handed to rx keeps blocking reads and writes.
    fcntl(cable[0], F_SETFL, fcntl(cable[0], F_GETFL) | O_NONBLOCK);
    CommPort port;
    port.SetDevice(pcLine.SlavePath());
    InstallTransfer install(port);
    ASSERT_TRUE(install.Start(dir / "Tessal48.hp"));
    install.Step(); // opens the port before the receiver's first NAK
    {
        // Declared before rx and so destroyed after it: bytes are carried for as long as rx is
        // there, and the thread has joined before the sockets are closed below.
        NullModem modem(pcLine.MasterFd(), cable[0]);
        ChildProcess rx;
        // rx takes only a name in its working folder.
        ASSERT_TRUE(rx.Start({"/usr/bin/rx", "-b", "-q", "received"}, dir / "rx.log", cable[1], dir.Path()));
        // Like the calculator, rx clears its input right after each answer:
        // the next step must come a moment later, as the dialog's ticks do.
        while (install.Step())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(install.Succeeded()) << install.ErrorText();
        // rx has to have exited before its file is compared, or its last block might not be
        // written yet.
        EXPECT_EQ(rx.Wait(), 0) << rx.Log();
    }
    close(cable[0]);
    close(cable[1]);
    EXPECT_TRUE(HoldsBytes(dir / "received", library + std::string(128 - 77, '\x1A')));
}

} // namespace
