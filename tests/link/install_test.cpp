/*
 * Drives an XMODEM upload of a library file against a scripted calculator, without a port or real
 * waiting. A peer hooked into the fake link queues its opening NAK and reacts to writes as they
 * happen, while silent reads push a hand-driven clock forward, so time limits are reached at once.
 * Peer replies are scripted before the transfer is started; stepping it then moves data from the
 * library file through numbered blocks into the peer's record, which the tests compare with the
 * file. The last test instead uses a blocking link and a second thread, to cancel during a wait.
 */
#include "link/InstallTransfer.h"

#include "link/TransferTestSupport.h"
#include "records/TextFile.h"
#include "support/FakeSerialLink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

class FakeClock final : public TransferClock {
public:
    double NowSeconds() override { return now; }
    double now = 1000.0;
};

// The calculator's XMODEM receive command over the fake: it opens with NAK,
// answers each block with `blockReply(n)` (0-based transmission count; ACK by
// default) and EOT with `eotReply`, and keeps every block it was sent.
struct XmodemPeer {
    // The argument counts transmissions, not distinct blocks, so a block sent again gets the next
    // number. A result of 0 stands for silence: nothing is delivered.
    std::function<std::uint8_t(std::size_t)> blockReply;
    std::uint8_t eotReply = ACK;
    std::vector<std::string> blocks;
    bool gotEot = false;
    // Set by a write that is neither a whole 132-byte block, a lone EOT nor a lone CAN. A CAN
    // passes without being recorded here, so tests look for it in the link's written bytes.
    bool otherWrite = false;

    // The callback keeps `this`, so the peer must stay at its address for as long as the link may
    // call it. It reads the reply fields at the time of a write, which is why tests can still
    // change them after attaching.
    void Attach(FakeSerialLink& link, bool opensWithNak = true)
    {
        if (opensWithNak)
            link.Deliver({NAK});
        link.onWrite = [this](FakeSerialLink& l, const std::string& bytes) {
            if (bytes.size() == 132 && static_cast<std::uint8_t>(bytes[0]) == SOH) {
                // The reply is chosen before the block is stored, so the first transmission is
                // number 0.
                std::uint8_t reply = blockReply ? blockReply(blocks.size()) : ACK;
                blocks.push_back(bytes);
                if (reply != 0)
                    l.Deliver({reply});
            } else if (bytes.size() == 1 && static_cast<std::uint8_t>(bytes[0]) == EOT) {
                gotEot = true;
                if (eotReply != 0)
                    l.Deliver({eotReply});
            } else if (bytes.size() != 1 || static_cast<std::uint8_t>(bytes[0]) != CAN) {
                otherWrite = true;
            }
        };
    }
};

// A library file of `size` bytes with a varying pattern, in a temporary folder.
class LibraryFile {
public:
    // Bytes run 3, 10, 17 and so on, repeating after 256. Neighbouring 128-byte blocks therefore
    // differ (block 0 starts with 3, block 1 with 899 % 256 = 131), and a swapped or doubled block
    // shows up in the comparison.
    explicit LibraryFile(std::size_t size)
    {
        path_ = folder_.File("Tessal48.hp");
        for (std::size_t i = 0; i < size; ++i)
            bytes_.push_back(static_cast<char>((i * 7 + 3) % 256));
        std::string error;
        WriteFileAtomically(path_, bytes_, error);
    }
    const std::string& Path() const { return path_; }
    const std::string& Bytes() const { return bytes_; }

private:
    TempFolder folder_{"xfer_install"};
    std::string path_;
    std::string bytes_;
};

std::string Filler(std::size_t count) { return std::string(count, static_cast<char>(26)); }

// Members are built in the order declared: link and clock must come before the transfer that is
// constructed from them.
struct Upload {
    FakeSerialLink link;
    XmodemPeer peer;
    FakeClock clock;
    InstallTransfer install{link, clock};
    explicit Upload(bool opensWithNak = true)
    {
        peer.Attach(link, opensWithNak);
        // Every silent read costs what the port's one-second time-out costs.
        link.onTimeout = [this](FakeSerialLink&) { clock.now += 1.1; };
    }
};

// The sum covers the data and its filler but not the header: 3448 = 13 * 256 + 120 leaves 120.
// That is why blocks 0 and 255 with the same data share the sum 39.
TEST(XmodemBlock, LaysOutNumberComplementFilledDataAndSum)
{
    struct Row {
        const char* why;
        std::uint8_t number;
        std::string data;
        std::string payload;
        std::uint8_t sum;
    };
    const std::vector<Row> rows = {
        {"short data is filled with 26", 1, "ABC", "ABC" + Filler(125), 120},   // 198 + 125*26 = 3448
        {"a full block of 255", 2, std::string(128, '\xFF'), std::string(128, '\xFF'), 128}, // 128*255 = 32640
        {"only filler", 3, "", Filler(128), 0},                                   // 128*26 = 3328
        {"the 256th block is numbered 0", 0, "A", "A" + Filler(127), 39},        // 65 + 127*26 = 3367
        {"block 255", 255, "A", "A" + Filler(127), 39},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::string block = XmodemBlock(row.number, row.data);
        ASSERT_EQ(block.size(), 132u);
        EXPECT_EQ(static_cast<std::uint8_t>(block[0]), SOH);
        EXPECT_EQ(static_cast<std::uint8_t>(block[1]), row.number);
        EXPECT_EQ(static_cast<std::uint8_t>(block[2]), 255 - row.number);
        EXPECT_EQ(block.substr(3, 128), row.payload);
        EXPECT_EQ(static_cast<std::uint8_t>(block[131]), row.sum);
    }
}

TEST(InstallTransfer, UploadsTheLibraryInNumberedBlocks)
{
    struct Row {
        const char* why;
        std::size_t size;
        int blocks;
        std::size_t filler;
    };
    // 300 bytes are two full blocks and 44 bytes, so the third needs 84 of filler. The last row is
    // 257 blocks less 5 bytes, long enough to go past the number 255.
    const std::vector<Row> rows = {
        {"a short last block is filled up", 300, 3, 84},
        {"a multiple of 128 needs no filler block", 256, 2, 0},
        {"an empty library sends EOT right after the first NAK", 0, 0, 0},
        {"block numbers wrap from 255 to 0", 257 * 128 - 5, 257, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        LibraryFile library(row.size);
        Upload u;
        ASSERT_TRUE(u.install.Start(library.Path()));
        EXPECT_GT(RunToEnd(u.install, 100000), 0);
        EXPECT_TRUE(u.install.Succeeded());
        EXPECT_EQ(u.install.StatusText(), "Transfer Complete!");
        EXPECT_EQ(u.install.ErrorText(), "");
        // Progress is counted in blocks, not bytes, and ends at its maximum; for an empty library
        // both are 0.
        EXPECT_EQ(u.install.ProgressMax(), row.blocks);
        EXPECT_EQ(u.install.ProgressPosition(), row.blocks);
        ASSERT_EQ(u.peer.blocks.size(), static_cast<std::size_t>(row.blocks));
        std::string data;
        for (std::size_t i = 0; i < u.peer.blocks.size(); ++i) {
            // Numbering starts at 1: index 254 carries 255, index 255 carries 0 and index 256
            // carries 1 again.
            EXPECT_EQ(static_cast<std::uint8_t>(u.peer.blocks[i][1]), (i + 1) % 256);
            data += u.peer.blocks[i].substr(3, 128);
        }
        EXPECT_EQ(data, library.Bytes() + Filler(row.filler));
        EXPECT_TRUE(u.peer.gotEot);
        EXPECT_FALSE(u.peer.otherWrite);
        EXPECT_FALSE(u.link.isOpen);
        ASSERT_EQ(u.link.opens.size(), 1u);
        EXPECT_EQ(u.link.opens[0].baudRate, 9600);
    }
}

TEST(InstallTransfer, RefusedBlockGoesOutAgainUnchanged)
{
    struct Row {
        const char* why;
        std::size_t size;
        std::size_t refusedBlock;  // which block the calculator refuses
        std::size_t refusals;      // how often in a row
        bool succeeds;
    };
    const std::vector<Row> rows = {
        {"one refusal", 300, 1, 1, true},
        {"ten refusals are still borne", 300, 0, 10, true},
        {"the eleventh ends the upload", 300, 0, 11, false},
        {"a refused last block is sent again before EOT", 300, 2, 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        LibraryFile library(row.size);
        Upload u;
        // Refusals are placed by transmission number. With block 2 refused twice, transmissions 2
        // and 3 get NAK and 4 gets ACK, which makes 3 + 2 = 5 blocks on the line.
        u.peer.blockReply = [&row](std::size_t n) {
            return n >= row.refusedBlock && n < row.refusedBlock + row.refusals ? NAK : ACK;
        };
        ASSERT_TRUE(u.install.Start(library.Path()));
        RunToEnd(u.install);
        EXPECT_EQ(u.install.Succeeded(), row.succeeds);
        if (!row.succeeds) {
            EXPECT_EQ(u.install.ErrorText(), "Communication Error!");
            EXPECT_FALSE(u.peer.gotEot);
            continue;
        }
        ASSERT_EQ(u.peer.blocks.size(), 3 + row.refusals);
        // The first sending and its repeats sit next to each other in the record. For the last
        // block of 300 bytes, substr(256, 128) yields the 44 bytes left and XmodemBlock fills up
        // the rest.
        for (std::size_t i = 0; i <= row.refusals; ++i)
            EXPECT_EQ(u.peer.blocks[row.refusedBlock + i], XmodemBlock(static_cast<std::uint8_t>(row.refusedBlock + 1),
                                                                        library.Bytes().substr(row.refusedBlock * 128, 128)));
        EXPECT_TRUE(u.peer.gotEot);
    }
}

TEST(InstallTransfer, FailuresEndWithCommunicationError)
{
    struct Row {
        const char* why;
        std::function<void(Upload&)> script;
        std::string status;
    };
    const std::vector<Row> rows = {
        {"the calculator opens with something else than NAK",
         [](Upload& u) {
             // Removes the NAK that the Upload constructor has already queued, so that 'C' is the
             // first byte the transfer reads.
             u.link.incoming.clear();
             u.link.Deliver({'C'});
         },
         "Attempting Communication with HP..."},
        {"a block never answered", [](Upload& u) { u.peer.blockReply = [](std::size_t) -> std::uint8_t { return 0; }; },
         "File Transfer Progress"},
        {"EOT refused", [](Upload& u) { u.peer.eotReply = NAK; }, "File Transfer Progress"},
        {"EOT never answered", [](Upload& u) { u.peer.eotReply = 0; }, "File Transfer Progress"},
        {"a block that cannot be written", [](Upload& u) { u.link.failOnWrite = {0}; }, "File Transfer Progress"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        LibraryFile library(200);
        Upload u;
        // The script must run before the transfer is stepped. The status text expected afterwards
        // is that of the phase in which the failure struck.
        row.script(u);
        ASSERT_TRUE(u.install.Start(library.Path()));
        EXPECT_GT(RunToEnd(u.install), 0);
        EXPECT_FALSE(u.install.Succeeded());
        EXPECT_FALSE(u.install.Cancelled());
        EXPECT_EQ(u.install.ErrorText(), "Communication Error!");
        EXPECT_EQ(u.install.StatusText(), row.status);
        EXPECT_FALSE(u.link.isOpen);
    }
}

TEST(InstallTransfer, WaitsSixtySecondsForTheFirstNak)
{
    LibraryFile library(10);
    Upload u(false);
    ASSERT_TRUE(u.install.Start(library.Path()));
    double start = u.clock.now;
    RunToEnd(u.install);
    EXPECT_EQ(u.install.StatusText(), "Timed out error!");
    EXPECT_EQ(u.install.ErrorText(), "Communication Error!");
    // At 1.1 s a silent read, 54 reads make 59.4 s and the 55th makes 60.5 s. The upper bound
    // leaves room for two reads more, 62.7 s.
    EXPECT_GT(u.clock.now - start, 60.0);
    EXPECT_LT(u.clock.now - start, 63.0);
    EXPECT_TRUE(u.peer.blocks.empty());
}

TEST(InstallTransfer, SlowAnswerWithinTenSecondsIsTaken)
{
    LibraryFile library(10);
    Upload u;
    // The calculator answers the block only after eight silent reads.
    u.peer.blockReply = [](std::size_t) -> std::uint8_t { return 0; };
    int silent = 0;
    // Replaces the handler set by Upload, so it has to advance the clock itself. Counting starts
    // once a block is out; the eighth silent read, 8.8 s later, brings the single ACK, still
    // inside the ten seconds.
    u.link.onTimeout = [&](FakeSerialLink& l) {
        u.clock.now += 1.1;
        if (!u.peer.blocks.empty() && ++silent == 8)
            l.Deliver({ACK});
    };
    ASSERT_TRUE(u.install.Start(library.Path()));
    RunToEnd(u.install);
    EXPECT_TRUE(u.install.Succeeded());
}

TEST(InstallTransfer, UnreadableLibraryIsAFileError)
{
    FakeSerialLink link;
    InstallTransfer install(link);
    // The library is read before the port is touched: a failed Start leaves the transfer done,
    // with no open and no byte written.
    EXPECT_FALSE(install.Start("/nonexistent/Tessal48.hp"));
    EXPECT_TRUE(install.Done());
    EXPECT_FALSE(install.Succeeded());
    EXPECT_EQ(install.ErrorText(), "File Error");
    EXPECT_TRUE(link.opens.empty());
    EXPECT_TRUE(link.written.empty());
}

TEST(InstallTransfer, AbortPutsCanOnTheLine)
{
    LibraryFile library(1000);
    Upload u;
    ASSERT_TRUE(u.install.Start(library.Path()));
    // 1000 bytes need eight blocks, so after two the upload is still under way when it is
    // cancelled.
    while (u.peer.blocks.size() < 2)
        u.install.Step();
    u.install.Cancel();
    EXPECT_TRUE(u.install.Cancelled());
    EXPECT_FALSE(u.install.Succeeded());
    // Cancelling is reported by its own flag and leaves the error text empty, unlike a failure on
    // the line.
    EXPECT_EQ(u.install.ErrorText(), "");
    EXPECT_EQ(static_cast<std::uint8_t>(u.link.written.back()), CAN);
    EXPECT_FALSE(u.link.isOpen);
}

TEST(InstallTransfer, AbortFromAnotherThreadWakesTheWaitForNak)
{
    LibraryFile library(10);
    BlockingLink link;
    InstallTransfer install(link);
    ASSERT_TRUE(install.Start(library.Path()));
    install.Step(); // opens the port
    std::thread stepper([&] { install.Step(); });
    // Cancelling before the other thread has begun its read would not test the waking of a wait,
    // so this has to come first.
    ASSERT_TRUE(link.WaitUntilReading());
    install.Cancel();
    stepper.join();
    EXPECT_FALSE(link.GaveUp());
    EXPECT_TRUE(install.Cancelled());
    EXPECT_EQ(static_cast<std::uint8_t>(link.Written().back()), CAN);
}

} // namespace
