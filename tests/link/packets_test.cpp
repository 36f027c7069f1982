// The link packets against a scripted peer: framing and checksum byte order
// in both directions, retransmission on NAK, refusal of bad packets, and
// peers that stop, flood or hang up. The byte sequences are worked out by
// hand from the framing (SOH, length, 16-bit sum, data).
#include "link/CommPort.h"

#include "link/CalcRecords.h"
#include "records/SurveyRecords.h"
#include "support/FakeSerialLink.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the simulator
// inherits the environment of the test.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Appends byte by byte, so zeros are kept where a string built from a literal would stop at them:
// Bytes({1, 2, 0, 154}) has four bytes. Taking int lets control codes, characters and values up to
// 255 be mixed in one list.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// ---------------------------------------------------------------- Handshake

TEST(Handshake, AnswersAckAndConsumesOneByteOtherwise)
{
    struct Row {
        const char* why;
        std::string incoming;
        bool expected;
        std::string written;
        std::size_t left;  // bytes still queued afterwards
    };
    // Handshake takes one byte per call. In {21, 6} the 21 is used up by the failing call and the
    // 6 stays queued for the next one, hence one byte left.
    const Row rows[] = {
        {"the calculator's ACK is answered with ACK", Bytes({6}), true, Bytes({6}), 0},
        {"a NAK is consumed and refused, nothing written", Bytes({21, 6}), false, "", 1},
        {"a stray SOH is consumed", Bytes({1, 6}), false, "", 1},
        {"a silent line fails", "", false, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        link.Deliver(row.incoming);
        EXPECT_EQ(Handshake(link), row.expected);
        EXPECT_EQ(link.written, row.written);
        EXPECT_EQ(link.incoming.size(), row.left);
    }
}

TEST(Handshake, DropsWhatIsLeftOnTheLineBeforeReading)
{
    // The rest of a packet of a transfer that was broken off.
    FakeSerialLink link;
    // If these bytes were read first, the '{' would be taken for the answer and the handshake
    // would fail although the ACK is there.
    link.stale.assign({'{', '"', '1', '"', 0x1C, 0x02, NAK});
    link.Deliver({ACK});
    EXPECT_TRUE(Handshake(link));
    EXPECT_EQ(link.discards, 1u);
    EXPECT_EQ(link.written, Bytes({6}));
}

// The result tells whether the calculator's ACK came in, not whether the reply went out.
TEST(Handshake, SucceedsEvenWhenTheAnswerCannotBeWritten)
{
    FakeSerialLink link;
    link.Deliver({ACK});
    link.failOnWrite = {0};
    EXPECT_TRUE(Handshake(link));
}

// --------------------------------------------------------------- SendPacket

TEST(SendPacket, FramesTheTextWithTheSumHighByteFirst)
{
    struct Row {
        const char* why;
        std::string text;
        std::string packet;
    };
    // The sum covers the text alone, without SOH and length. Were the bytes added as signed
    // values, 255 would count as -1 and the third row would give 0 instead of 256, which is sent
    // as 1, 0.
    const Row rows[] = {
        {"OK: 79 + 75 = 154", "OK", Bytes({1, 2, 0, 154, 79, 75})},
        {"one byte", "A", Bytes({1, 1, 0, 65, 65})},
        {"bytes are summed unsigned: 255 + 1 carries into the high byte", Bytes({255, 1}),
         Bytes({1, 2, 1, 0, 255, 1})},
        {"an empty text is a bare header", "", Bytes({1, 0, 0, 0})},
        {"251 bytes of 255 sum to 64005 = 0xFA05", std::string(251, '\xFF'),
         Bytes({1, 251, 0xFA, 0x05}) + std::string(251, '\xFF')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        // With no answers listed the helper uses its default reply, which has to be an ACK for the
        // send to succeed.
        AnswerPackets(link, "");
        ASSERT_TRUE(SendPacket(link, row.text));
        ASSERT_EQ(link.writes.size(), 1u) << "the whole packet goes in one write";
        EXPECT_EQ(link.writes[0], row.packet);
    }
}

// Five transmissions are the limit, and the fifth cannot rescue the packet: its answer no longer
// counts, even if it is ACK. The last answer that can still bring success is the one to the
// fourth.
TEST(SendPacket, RetransmitsOnNakAtMostFiveTimes)
{
    // As a reply, 0 means that the peer stays silent.
    const std::uint8_t none = 0;
    struct Row {
        const char* why;
        std::string answers;  // one per transmission
        std::uint8_t then;    // after the answers run out
        bool expected;
        std::size_t transmissions;
    };
    const Row rows[] = {
        {"ACK at once", Bytes({ACK}), none, true, 1},
        {"NAK then ACK", Bytes({NAK, ACK}), none, true, 2},
        {"three NAKs then ACK to the fourth", Bytes({NAK, NAK, NAK, ACK}), none, true, 4},
        {"four NAKs: even an ACK to the fifth transmission fails", Bytes({NAK, NAK, NAK, NAK, ACK}), none, false,
         5},
        {"endless NAKs stop after the fifth transmission", "", NAK, false, 5},
        {"a CAN answer fails at once", Bytes({CAN}), none, false, 1},
        {"any other answer fails at once", Bytes({NAK, 'x'}), none, false, 2},
        {"no answer fails", "", none, false, 1},
        {"no answer after a NAK fails", Bytes({NAK}), none, false, 2},
    };
    const std::string packet = Bytes({1, 2, 0, 154, 79, 75});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        AnswerPackets(link, row.answers, row.then);
        EXPECT_EQ(SendPacket(link, "OK"), row.expected);
        // Comparing the whole output with a repeated packet checks both the number of
        // transmissions and that the repeats are unchanged.
        EXPECT_EQ(link.written, Repeat(packet, static_cast<int>(row.transmissions)));
    }
}

TEST(SendPacket, RefusesTooLongTextsAndFailedWritesWithoutReading)
{
    {
        SCOPED_TRACE("252 bytes never reach the line");
        FakeSerialLink link;
        AnswerPackets(link, "");
        // One byte above the longest text sent in the framing test, 251.
        EXPECT_FALSE(SendPacket(link, std::string(252, 'A')));
        EXPECT_TRUE(link.written.empty());
        EXPECT_EQ(link.readCalls, 0u);
    }
    {
        SCOPED_TRACE("a write that fails is not followed by a read");
        FakeSerialLink link;
        // The ACK is waiting, so a read made in spite of the failed write would find a good answer
        // and wrongly report success.
        link.Deliver({ACK});
        link.failOnWrite = {0};
        EXPECT_FALSE(SendPacket(link, "OK"));
        EXPECT_EQ(link.readCalls, 0u);
    }
    {
        SCOPED_TRACE("the retransmission's write fails");
        FakeSerialLink link;
        AnswerPackets(link, Bytes({NAK}));
        // Write indexes start at 0, so the first transmission goes out, draws the NAK, and the
        // second one fails. The failed write is not added to `writes`, which stays at one entry.
        link.failOnWrite = {1};
        EXPECT_FALSE(SendPacket(link, "OK"));
        EXPECT_EQ(link.writes.size(), 1u);
    }
}

// ------------------------------------------------------------ ReceivePacket

struct ReceiveRow {
    const char* why;
    std::string incoming;
    bool expected;
    // What the caller's string must hold after the call, on failure as well as on success.
    std::string text;
    std::string written;
};

void CheckReceive(const ReceiveRow& row)
{
    SCOPED_TRACE(row.why);
    FakeSerialLink link;
    link.Deliver(row.incoming);
    // A text that is not empty beforehand shows that a failing call really clears or replaces it
    // rather than leaving it alone.
    std::string text = "left over";
    EXPECT_EQ(ReceivePacket(link, text), row.expected);
    EXPECT_EQ(text, row.text);
    EXPECT_EQ(link.written, row.written);
}

// The two directions differ: the calculator sends the low byte of the sum first, the PC the high
// byte. Read this way, the PC's 0, 154 means 154 * 256 = 39424 instead of 154, so the packet is
// refused with NAK; no resend follows and the call ends with CAN.
TEST(ReceivePacket, ReadsTheSumLowByteFirst)
{
    const std::string a255(255, 'A');  // 255 * 65 = 16575 = 0x40BF
    const ReceiveRow rows[] = {
        {"OK from the calculator", Bytes({1, 2, 154, 0, 79, 75}), true, "OK", Bytes({ACK})},
        {"a sum over 255", Bytes({1, 2, 0, 1, 255, 1}), true, Bytes({255, 1}), Bytes({ACK})},
        {"length 255 is read whole", Bytes({1, 255, 0xBF, 0x40}) + a255, true, a255, Bytes({ACK})},
        {"length 0 still takes one data byte", Bytes({1, 0, 90, 0, 90}), true, "Z", Bytes({ACK})},
        {"the PC's byte order is a bad sum: NAK, then silence", Bytes({1, 2, 0, 154, 79, 75}), false, "",
         Bytes({NAK, CAN})},
    };
    for (const ReceiveRow& row : rows)
        CheckReceive(row);
}

// EOT counts as success with the EOT byte as text, so a caller has to compare the text to notice
// the end of a file. The other bytes fail and are handed back for the caller to inspect, with no
// answer sent.
TEST(ReceivePacket, ControlBytesInPlaceOfAPacket)
{
    const ReceiveRow rows[] = {
        {"EOT ends a file and is acknowledged", Bytes({EOT}), true, Bytes({EOT}), Bytes({ACK})},
        {"the calculator's CAN fails, nothing is written", Bytes({CAN}), false, Bytes({CAN}), ""},
        {"garbage fails with that byte", Bytes({'Z', 1, 2, 154, 0, 79, 75}), false, "Z", ""},
        {"an ACK is not a packet", Bytes({ACK}), false, Bytes({ACK}), ""},
    };
    for (const ReceiveRow& row : rows)
        CheckReceive(row);
}

// However far the packet got, its partial data is not handed over. In the last row the sum 155
// does not match 154, so NAK goes out first and the broken-off resend then adds the CAN.
TEST(ReceivePacket, TimeOutAnywhereSendsCanAndClearsTheText)
{
    const ReceiveRow rows[] = {
        {"silent line", "", false, "", Bytes({CAN})},
        {"stops after SOH", Bytes({1}), false, "", Bytes({CAN})},
        {"stops inside the header", Bytes({1, 2, 154}), false, "", Bytes({CAN})},
        {"stops after the header", Bytes({1, 2, 154, 0}), false, "", Bytes({CAN})},
        {"stops inside the data", Bytes({1, 2, 154, 0, 79}), false, "", Bytes({CAN})},
        {"announces 255 and sends ten", Bytes({1, 255, 0, 0}) + std::string(10, 'A'), false, "", Bytes({CAN})},
        {"a refused packet's resend stops short", Bytes({1, 2, 155, 0, 79, 75, 1, 2}), false, "",
         Bytes({NAK, CAN})},
    };
    for (const ReceiveRow& row : rows)
        CheckReceive(row);
}

// After a NAK the call starts again at the start byte, so an EOT or CAN in place of the resend is
// handled as it would be at the beginning. A wrong high byte matters as much as a low one: 154, 1
// reads as 410.
TEST(ReceivePacket, RefusesBadSumsAndTakesTheResend)
{
    const std::string good = Bytes({1, 2, 154, 0, 79, 75});
    const ReceiveRow rows[] = {
        {"low byte wrong", Bytes({1, 2, 155, 0, 79, 75}) + good, true, "OK", Bytes({NAK, ACK})},
        {"high byte wrong", Bytes({1, 2, 154, 1, 79, 75}) + good, true, "OK", Bytes({NAK, ACK})},
        {"a data byte damaged", Bytes({1, 2, 154, 0, 79, 74}) + good, true, "OK", Bytes({NAK, ACK})},
        {"EOT after a refusal", Bytes({1, 2, 155, 0, 79, 75, EOT}), true, Bytes({EOT}), Bytes({NAK, ACK})},
        {"CAN after a refusal", Bytes({1, 2, 155, 0, 79, 75, CAN}), false, Bytes({CAN}), Bytes({NAK})},
    };
    for (const ReceiveRow& row : rows)
        CheckReceive(row);
}

TEST(ReceivePacket, GivesUpAfterTheLastRefusal)
{
    const std::string bad = Bytes({1, 2, 155, 0, 79, 75});
    const std::string good = Bytes({1, 2, 154, 0, 79, 75});
    const std::string naks(MaxRefusedPackets, static_cast<char>(NAK));
    // Up to MaxRefusedPackets bad packets are answered with NAK; the next bad one gets CAN and
    // ends the call, even though a good packet is waiting behind it. The bound is what stops a
    // peer that keeps sending, because a time-out for silence would not occur.
    const ReceiveRow rows[] = {
        {"the last allowed refusal is followed by a good packet", Repeat(bad, MaxRefusedPackets) + good, true, "OK",
         naks + Bytes({ACK})},
        {"one bad packet more is answered with CAN", Repeat(bad, MaxRefusedPackets + 1) + good, false, "",
         naks + Bytes({CAN})},
        // SOH, length 1, sum bytes 1 and 1, data 1: the high byte never matches.
        {"a flood of start bytes ends the call", std::string(10000, '\x01'), false, "", naks + Bytes({CAN})},
    };
    for (const ReceiveRow& row : rows)
        CheckReceive(row);
}

TEST(ReceivePacket, APacketHasAWholePacketTimeLimitFromItsStartByte)
{
    struct Row {
        const char* why;
        double secondsPerByte;
        std::string bytes;
        bool expected;
        std::string written;
    };
    const std::string longest = CalcPacketBytes(std::string(MaxPacketText, 'A'));
    std::string refused = longest;
    // Byte 2 is the low byte of the sum. Changing it spoils the check but leaves the length alone,
    // so the packet is still read to its end before it is refused.
    refused[2] = static_cast<char>(refused[2] + 1);
    // At 9600 baud a byte takes ten bits with its start and stop bit, about 1 ms, and the longest
    // packet stays under 0.3 s. In the last row a packet takes a little over 3 s and the pair over
    // 6 s, which passes because the limit starts anew with the resend.
    const Row rows[] = {
        {"the longest packet at the line speed", 10.0 / 9600, longest, true, Bytes({ACK})},
        {"a byte every half second", 0.5, longest, false, Bytes({CAN})},
        {"a byte every 14 ms comes in at 3.6 s: too slow", 0.014, longest, false, Bytes({CAN})},
        {"a refused packet and its resend, each within its own limit", 0.012, refused + longest, true,
         Bytes({NAK, ACK})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        FakeSerialLink link;
        link.secondsPerByte = row.secondsPerByte;
        link.Deliver(row.bytes);
        std::string text;
        EXPECT_EQ(ReceivePacket(link, text), row.expected);
        EXPECT_EQ(link.written, row.written);
        // A deadline left on the link would cut short later reads that have nothing to do with
        // this packet.
        EXPECT_FALSE(link.hasDeadline) << "the limit ends with the packet";
        if (!row.expected) {
            EXPECT_EQ(text, "");
            // A byte already on its way when the limit is reached may still finish, hence the
            // allowance of two byte times.
            EXPECT_LE(link.now, PacketSecondsLimit + 2 * row.secondsPerByte) << "given up at the limit";
        }
    }
}

// Two packets are queued back to back. Had the first call read ahead, the second would miss its
// start byte.
TEST(ReceivePacket, ReadsNothingBeyondThePacket)
{
    FakeSerialLink link;
    link.Deliver(Bytes({1, 2, 154, 0, 79, 75, 1, 1, 65, 0, 65}));
    std::string text;
    ASSERT_TRUE(ReceivePacket(link, text));
    EXPECT_EQ(text, "OK");
    ASSERT_TRUE(ReceivePacket(link, text));
    EXPECT_EQ(text, "A");
    EXPECT_EQ(link.written, Bytes({ACK, ACK}));
}

// ----------------------------------------------------- over a pseudo-terminal

// The PC side on the slave end of a pty with the 10 ms setting (a one-byte
// read gives up after 110 ms); the test plays the calculator on the master.
class PacketsOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        port.SetLockDirectory("");
        port.SetDevice(pty.SlavePath());
        ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    }

    std::string ReadFromPc(std::size_t count) { return pty.ReadMaster(count, 2000ms); }

    // Declared before the port and therefore destroyed after it, so the port goes first while its
    // terminal still exists.
    PtyPair pty;
    CommPort port;
};

TEST_F(PacketsOverPty, SendRetransmitsAfterNakByteForByte)
{
    // SendPacket blocks until it is answered, so the calculator has to run beside it. Six bytes
    // are the four of the header and the two of "OK"; reading them all before the NAK ensures that
    // the answer follows a complete packet.
    std::thread calculator([this] {
        std::string first = ReadFromPc(6);
        pty.WriteMaster(Bytes({NAK}));
        std::string second = ReadFromPc(6);
        pty.WriteMaster(Bytes({ACK}));
        EXPECT_EQ(first, Bytes({1, 2, 0, 154, 79, 75}));
        EXPECT_EQ(second, first);
    });
    EXPECT_TRUE(SendPacket(port, "OK"));
    calculator.join();
}

TEST_F(PacketsOverPty, ReceiveRefusesABadSumThenTakesTheResend)
{
    // Queued before the call starts reading. The resend is written by the thread only once the NAK
    // has arrived, so it cannot be mistaken for an answer that came too early.
    ASSERT_TRUE(pty.WriteMaster(Bytes({1, 2, 154, 1, 79, 75})));
    std::thread calculator([this] {
        std::string answer = ReadFromPc(1);
        EXPECT_EQ(answer, Bytes({NAK}));
        pty.WriteMaster(Bytes({1, 2, 154, 0, 79, 75}));
        EXPECT_EQ(ReadFromPc(1), Bytes({ACK}));
    });
    std::string text;
    EXPECT_TRUE(ReceivePacket(port, text));
    EXPECT_EQ(text, "OK");
    calculator.join();
}

TEST_F(PacketsOverPty, AllBytesPassInBothDirections)
{
    // Bytes the line discipline would eat or change if either end were not raw.
    std::string text;
    // Among them are the codes a terminal takes for interrupt (3), end of file (4), flow control
    // (17, 19), line kill (21), suspend (26), quit (28) and erase (127), the line ends 10 and 13
    // that it may translate, and values above 127 that need all eight bits.
    for (int b : {0, 3, 4, 10, 13, 17, 19, 21, 24, 26, 28, 127, 128, 255})
        text += static_cast<char>(b);
    std::thread calculator([&] {
        EXPECT_EQ(ReadFromPc(4 + text.size()), PcPacketBytes(text));
        pty.WriteMaster(Bytes({ACK}));
        // Follows the ACK at once, perhaps before SendPacket has returned. This works as long as
        // SendPacket takes just the one answer byte and ReceivePacket does not discard waiting
        // input.
        pty.WriteMaster(CalcPacketBytes(text));
        EXPECT_EQ(ReadFromPc(1), Bytes({ACK}));
    });
    EXPECT_TRUE(SendPacket(port, text));
    std::string received;
    EXPECT_TRUE(ReceivePacket(port, received));
    EXPECT_EQ(received, text);
    calculator.join();
}

TEST_F(PacketsOverPty, BadPeersFailWithinTheTimeOut)
{
    using Clock = std::chrono::steady_clock;
    struct Row {
        const char* why;
        std::string sent;
    };
    const Row rows[] = {
        {"stops mid-packet", Bytes({1, 10, 0, 0, 'a', 'b'})},
        {"announces 255 and sends three", Bytes({1, 255, 0, 0, 'a', 'b', 'c'})},
        {"silent", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(pty.WriteMaster(row.sent));
        std::string text;
        auto start = Clock::now();
        EXPECT_FALSE(ReceivePacket(port, text));
        auto took = Clock::now() - start;
        // 110 ms per byte waited for; loose bounds for a loaded machine.
        EXPECT_GE(took, 100ms);
        EXPECT_LT(took, 1500ms);
        // Also takes the CAN off the line, so that the next row starts with nothing left over from
        // this one.
        EXPECT_EQ(ReadFromPc(1), Bytes({CAN}));
    }
}

TEST_F(PacketsOverPty, AFloodEndsTheReceive)
{
    // Shared by two threads, hence atomic. It is set only after ReceivePacket has returned, so the
    // bytes keep coming during the call and it must end by its count of refusals rather than by
    // silence.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::string burst(256, '\x01');
        while (!stop)
            pty.WriteMaster(burst, 50ms);
    });
    std::string text;
    EXPECT_FALSE(ReceivePacket(port, text));
    stop = true;
    flood.join();
}

TEST_F(PacketsOverPty, AHungUpLineFailsAtOnce)
{
    using Clock = std::chrono::steady_clock;
    // A long time-out makes the difference visible: three calls that each waited would take over
    // 15 s, against the 2 s allowed below.
    ASSERT_TRUE(port.SetPortTimeouts(5.0));
    pty.CloseSlave();
    pty.CloseMaster();
    auto start = Clock::now();
    std::string text;
    EXPECT_FALSE(ReceivePacket(port, text));
    EXPECT_FALSE(SendPacket(port, "OK"));
    EXPECT_FALSE(Handshake(port));
    EXPECT_LT(Clock::now() - start, 2s) << "each call would otherwise wait 5.1 s";
}

// ------------------------------------------------- against the simulator

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison. Binary mode keeps the \r\n line ends as they are.
std::string ReadWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The simulated calculator on a pseudo-terminal of its own: started with
// --pty, it prints the device to open as its first line.
class SimulatedCalculator {
public:
    SimulatedCalculator(const std::vector<std::string>& args, const fs::path& log)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        std::vector<std::string> all = {TESSAL_BINARY_DIR "/tools/t48sim/t48sim", "--pty"};
        all.insert(all.end(), args.begin(), args.end());
        // These pointers lead into the strings of `all`, so they are collected after the last
        // insertion; growing the vector later could move the strings and leave them dangling.
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe on which the device path arrives, and its
        // standard error goes to the log that failing checks print.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn reports failure by its return value. Resetting the pid then keeps the read
        // loop, Wait and the destructor from acting on a process that does not exist.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy of the write end closed, a child that exits without printing
        // causes an end of file. The read below then returns 0 and the device stays empty, instead
        // of the loop running to its deadline.
        close(out[1]);
        // The device path: the first line, within a few seconds.
        auto deadline = std::chrono::steady_clock::now() + 5s;
        char c = 0;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            // Polling in slices of 100 ms keeps the deadline in force while the child is silent.
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            if (read(out[0], &c, 1) != 1 || c == '\n')
                break;
            device_ += c;
        }
        close(out[0]);
    }
    ~SimulatedCalculator()
    {
        // Both conditions matter: kill with -1 would signal all processes it may reach, and the
        // number of a process already collected by Wait may belong to another one by now. The
        // waitpid after the kill leaves no zombie behind.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    const std::string& Device() const { return device_; }

    // The exit status once it has ended by itself, -1 if it has not in time.
    int Wait(std::chrono::seconds limit)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // WNOHANG returns 0 while the child still runs, so the loop sleeps and asks again
            // until the limit.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // Death by a signal gives -1, the same as running out of time; `exited_` tells the
                // destructor the two apart.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string device_;
};

// Passes everything to the real port and keeps a copy of what the PC wrote
// and read.
class RecordingLink final : public SerialLink {
public:
    // Keeps a reference, so the wrapped port must outlive this object.
    explicit RecordingLink(SerialLink& port) : port_(port) {}
    bool OpenPort(int in, int out, int baud, double seconds) override { return port_.OpenPort(in, out, baud, seconds); }
    bool SetPortTimeouts(double seconds) override { return port_.SetPortTimeouts(seconds); }
    bool WriteByte(std::uint8_t byte) override
    {
        // Recorded before the port is asked, so a failed write appears here too. Reads are
        // recorded only when they succeed.
        written += static_cast<char>(byte);
        return port_.WriteByte(byte);
    }
    bool ReadByte(std::uint8_t& byte) override
    {
        bool ok = port_.ReadByte(byte);
        if (ok)
            read += static_cast<char>(byte);
        return ok;
    }
    bool WriteText(const std::string& text) override
    {
        written += text;
        return port_.WriteText(text);
    }
    void ClosePort() override { port_.ClosePort(); }
    void DiscardInput() override { port_.DiscardInput(); }
    void SetReadDeadline(double seconds) override { port_.SetReadDeadline(seconds); }
    void ClearReadDeadline() override { port_.ClearReadDeadline(); }
    void CancelWait() override { port_.CancelWait(); }

    std::string written;
    std::string read;

private:
    SerialLink& port_;
};

class AgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here leaves `dir` empty, which is why TearDown checks it before removing
        // anything.
        if (!fs::exists(TESSAL_BINARY_DIR "/tools/t48sim/t48sim"))
            GTEST_SKIP() << "the simulated calculator is not built";
        // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a
        // string literal.
        char templ[] = "/tmp/tessal-sim-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }

    // Opens the port on the simulator's device and repeats the handshake as
    // a transfer does, 14 times at most.
    bool Connect(CommPort& port, const std::string& device)
    {
        port.SetLockDirectory("");
        port.SetDevice(device);
        // With this setting a silent read lasts about 1.1 s, so 14 unanswered attempts take some
        // 15 s. Once connected, the longer time-out set below applies to the packets.
        if (!port.OpenPort(256, 256, 9600, 1.0))
            return false;
        for (int attempt = 0; attempt < 14; ++attempt)
            if (Handshake(port))
                return port.SetPortTimeouts(15.0);
        return false;
    }

    std::string Log() const { return ReadWholeFile(dir / "t48sim.log"); }

    fs::path dir;
};

TEST_F(AgainstSimulator, SendsACoordinateFileThroughANak)
{
    fs::create_directory(dir / "kept");
    // Packet 3 is the file name: refused once, then acknowledged.
    SimulatedCalculator calculator({"--receive", (dir / "kept").string(), "--nak", "3", "--timeout", "30"},
                                   dir / "t48sim.log");
    ASSERT_FALSE(calculator.Device().empty()) << Log();

    CrdRecType point;
    point.PointId = "101";
    point.Northing = 5000.0;
    point.Easting = 10000.5;
    point.Elevation = 100.25;
    point.Description = "CURB";
    const std::string record = EncodeCrdRecord(point);

    CommPort commPort;
    ASSERT_TRUE(Connect(commPort, calculator.Device())) << Log();
    // Wrapped only after connecting, so the bytes of the handshake are not in the record.
    RecordingLink port(commPort);
    std::string text;
    ASSERT_TRUE(SendPacket(port, "0"));
    ASSERT_TRUE(ReceivePacket(port, text));
    EXPECT_EQ(text, "Tessal 1.05");
    // Empties the record so that the two checks after the send see the exchange for the file name
    // alone.
    port.read.clear();
    port.written.clear();
    ASSERT_TRUE(SendPacket(port, "JOB1.CRD")) << Log();
    EXPECT_EQ(port.read, Bytes({NAK, ACK}));
    EXPECT_EQ(port.written, Repeat(PcPacketBytes("JOB1.CRD"), 2)) << "sent again whole after the NAK";
    ASSERT_TRUE(ReceivePacket(port, text));
    EXPECT_EQ(text, "123456");
    ASSERT_TRUE(SendPacket(port, "OK"));
    ASSERT_TRUE(SendPacket(port, record));
    // The end of the file is a bare byte, not a packet, so its ACK is read directly instead of by
    // SendPacket.
    ASSERT_TRUE(port.WriteByte(EOT));
    std::uint8_t answer = 0;
    ASSERT_TRUE(port.ReadByte(answer));
    EXPECT_EQ(answer, ACK);
    port.ClosePort();

    // The simulator must have ended before its files are compared, or they could still be
    // incomplete.
    ASSERT_EQ(calculator.Wait(10s), 0) << Log();
    // Lists what the PC sent. The name appears once although it went out twice, since the refused
    // copy is not kept, and the final EOT is written as the four characters \x04.
    EXPECT_EQ(ReadWholeFile(dir / "kept" / "JOB1.CRD.packets"),
              "0\r\nJOB1.CRD\r\nOK\r\n{\"101\"{5000.  10000.5  100.25 \"CURB\"}}\r\n\\x04\r\n");
    EXPECT_EQ(ReadWholeFile(dir / "kept" / "JOB1.CRD"), "101,5000.,10000.5,100.25,CURB\r\n");
}

TEST_F(AgainstSimulator, ReceivesACoordinateFileThroughABadChecksum)
{
    const fs::path file = dir / "PTS.CRD";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the simulator is started to send it.
    std::ofstream(file, std::ios::binary) << "7,4500.125,-300,,MH\r\n8,1,2,3,TREE\r\n";
    // Packet 1 is the version text: its checksum is spoilt once.
    SimulatedCalculator calculator({"--send", file.string(), "--bad-checksum", "1", "--timeout", "30"},
                                   dir / "t48sim.log");
    ASSERT_FALSE(calculator.Device().empty()) << Log();

    CommPort commPort;
    ASSERT_TRUE(Connect(commPort, calculator.Device())) << Log();
    RecordingLink port(commPort);
    std::string version, more, name, id, count;
    ASSERT_TRUE(ReceivePacket(port, version)) << Log();
    EXPECT_EQ(version, "Tessal 1.05");
    // Nothing but these two bytes may have been written so far: the handshake's ACK came before
    // the recording began.
    EXPECT_EQ(port.written, Bytes({NAK, ACK})) << "the spoilt version text is refused, its resend taken";
    ASSERT_TRUE(ReceivePacket(port, more));
    EXPECT_EQ(more, "0");
    ASSERT_TRUE(ReceivePacket(port, name));
    EXPECT_EQ(name, "PTS.CRD");
    ASSERT_TRUE(ReceivePacket(port, id));
    EXPECT_EQ(id, "123456");
    ASSERT_TRUE(SendPacket(port, "OK"));
    ASSERT_TRUE(ReceivePacket(port, count));

    std::vector<std::string> lines;
    std::string text;
    // ReceivePacket returns true for EOT as well, so the text decides when the records end. A
    // failed receive also leaves the loop, and the check after it tells the two apart.
    while (ReceivePacket(port, text) && text != std::string(1, static_cast<char>(EOT))) {
        bool success = false;
        lines.push_back(DecodeCalcRecord("CRD", text, success));
        EXPECT_TRUE(success) << text;
    }
    EXPECT_EQ(text, std::string(1, static_cast<char>(EOT))) << Log();
    port.ClosePort();
    // Decoding gives whole numbers a trailing point, so -300 comes back as -300. and 1 as 1.,
    // while the empty elevation of the first point stays empty.
    EXPECT_EQ(lines, (std::vector<std::string>{"7,4500.125,-300.,,MH", "8,1.,2.,3.,TREE"}));
    EXPECT_EQ(calculator.Wait(10s), 0) << Log();
}

}  // namespace
