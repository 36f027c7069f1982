// The serial port over pseudo-terminals: device names, exclusive opening
// (terminal exclusive mode and lock files), line settings, bytes passing
// unchanged, time-outs, cancelling a waiting read and a hung-up line.
#include "link/CommPort.h"

#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The counter is an int because an eight-bit one would wrap from 255 to 0 and never end the loop.
// The string starts with a zero byte, so callers must go by its length and not treat it as a C
// string.
std::string AllBytes()
{
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "%10d\n", the lock file form other serial programs read.
std::string LockText(long pid)
{
    // Right-aligns the pid in ten columns: 4242 becomes six spaces, the four digits and a newline,
    // 11 bytes in all. A number of more than ten digits would make the subtraction wrap, but Linux
    // pids stay well below that.
    std::string digits = std::to_string(pid);
    return std::string(10 - digits.size(), ' ') + digits + "\n";
}

// The lock file of a pty slave such as /dev/pts/7 is LCK..pts_7.
std::string LockNameFor(const std::string& slavePath)
{
    // Cuts five characters without checking them, so the path must begin with "/dev/":
    // "/dev/pts/7" gives "pts/7", and the loop turns that into "pts_7".
    std::string name = slavePath.substr(std::string("/dev/").size());
    for (char& c : name)
        if (c == '/')
            c = '_';
    return "LCK.." + name;
}

// A pid that belonged to a process that has ended.
long DeadPid()
{
    // The child leaves through _exit so that it runs none of the test program's exit handlers.
    // Waiting for it matters: until it is reaped, an ended child still occupies its pid and would
    // look like an existing process.
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Gives each test its own pseudo-terminal pair, lock directory and port. The port is configured
// but not opened, since the tests differ in baud rate, time-out and what must happen before the
// open.
class CommPortOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok());
        // mkdtemp writes the generated name over the X's, so this has to be a writable array and
        // not a pointer to a literal.
        char templ[] = "/tmp/tessal-lock-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        lockDir = templ;
        port.SetLockDirectory(lockDir.string());
        port.SetDevice(pty.SlavePath());
    }
    void TearDown() override
    {
        // Closing comes first so that the port can still remove its own lock file. The error_code
        // form of remove_all keeps a failed clean-up from throwing out of the fixture.
        port.ClosePort();
        std::error_code ec;
        fs::remove_all(lockDir, ec);
    }

    // Always names the lock of the fixture's own terminal, even after a test has pointed the port
    // at another device.
    fs::path LockFile() const { return lockDir / LockNameFor(pty.SlavePath()); }

    // Milliseconds one ReadByte on the silent line takes.
    double TimedSilentRead(CommPort& p)
    {
        // Uses a non-fatal check because a fatal one cannot be used in a function that returns a
        // value. A read that unexpectedly succeeds is reported, and the elapsed time is still
        // returned.
        std::uint8_t byte = 0;
        auto start = Clock::now();
        EXPECT_FALSE(p.ReadByte(byte));
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // Declared before the port, so it is destroyed after it and the terminal outlives the port
    // that uses it.
    PtyPair pty;
    CommPort port;
    fs::path lockDir;
};

TEST(CommPortNames, PortNumbersNameTheSerialDevices)
{
    struct Row {
        std::uint16_t number;
        const char* device;
    };
    // Port numbers count from 1 and ttyS devices from 0, so 12 gives ttyS11. Number 0 has no
    // device and gives an empty path.
    const Row rows[] = {{1, "/dev/ttyS0"}, {3, "/dev/ttyS2"}, {4, "/dev/ttyS3"}, {12, "/dev/ttyS11"}, {0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(CommPort::DeviceForPortNumber(row.number), row.device);
        CommPort port;
        port.SetDevice("/dev/ttyUSB0");
        port.SetPortNumber(row.number);
        EXPECT_EQ(port.DevicePath(), row.device) << "the port number replaces a path set before";
    }
}

TEST(CommPortNames, OpensThatFailLeaveNothingHeld)
{
    char templ[] = "/tmp/tessal-lock-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path dir = templ;
    const fs::path regular = dir / "not-a-port";
    std::ofstream(regular) << "text";

    struct Row {
        const char* why;
        std::string device;
    };
    const Row rows[] = {
        {"port number 0 names no device", ""},
        {"no such device", (dir / "ttyNONE").string()},
        {"a regular file is not a terminal", regular.string()},
        {"a character device that is not a terminal", "/dev/null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        CommPort port;
        port.SetLockDirectory(dir.string());
        // The empty device string marks the row that goes through SetPortNumber(0); the other rows
        // set a path.
        if (row.device.empty())
            port.SetPortNumber(0);
        else
            port.SetDevice(row.device);
        EXPECT_FALSE(port.OpenPort(256, 256, 9600, 0.01));
        EXPECT_FALSE(port.IsOpen());
        std::uint8_t byte = 0;
        // After a failed open the port must behave as closed: reads and writes fail, and closing
        // it, even twice, does no harm.
        EXPECT_FALSE(port.ReadByte(byte));
        EXPECT_FALSE(port.WriteByte(ACK));
        port.ClosePort();
        port.ClosePort();
        std::size_t lockFiles = 0;
        // The directory also holds the regular file made above, so only names that start with
        // "LCK.." count. Searching backwards from position 0 can match only at the very start of
        // the name.
        for (const auto& entry : fs::directory_iterator(dir))
            lockFiles += entry.path().filename().string().rfind("LCK..", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lockFiles, 0u) << "a failed open keeps no lock";
    }
    fs::remove_all(dir);
}

TEST_F(CommPortOverPty, SetsRawEightNoneOneAndKeepsTheRest)
{
    // Start from a cooked, 7-bit, even-parity, two-stop-bit line.
    termios before{};
    // Terminal settings belong to the terminal and not to a descriptor, so the fixture's own slave
    // descriptor can both prepare the line and see what the port changed.
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);
    before.c_iflag |= ICRNL | IXON | IXOFF | ISTRIP | INPCK | PARMRK;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    // CSIZE is a mask of several bits, so the old size is cleared before CS7 is put in; merely
    // adding CS7 could leave a different size set.
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    // An interrupt character that is not the usual Ctrl-C (3), so finding it again after the open
    // shows that the port edited the existing settings instead of replacing them all.
    before.c_cc[VINTR] = 7;
    ASSERT_EQ(tcsetattr(pty.SlaveFd(), TCSANOW, &before), 0);

    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u) << "modem lines are ignored";
    EXPECT_NE(t.c_cflag & CREAD, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | INPCK | PARMRK), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cc[VINTR], 7) << "settings outside the line format stay as they were";
}

TEST_F(CommPortOverPty, TakesTheCallersBaudRateAndRefusesUnknownOnes)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 19200, 1.0));
    termios t{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
    // The port is still open at 19200 here. An open refused for its baud rate must also give up
    // the earlier one, so neither the handle nor the lock file remains.
    EXPECT_FALSE(port.OpenPort(256, 256, 12345, 1.0));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(fs::exists(LockFile()));
}

TEST_F(CommPortOverPty, EveryBytePassesUnchangedBothWays)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    const std::string all = AllBytes();
    // WriteText takes at most 255 bytes, so values 0 to 254 go out as text and the last value,
    // 255, as a single byte.
    ASSERT_TRUE(port.WriteText(all.substr(0, 255)));
    ASSERT_TRUE(port.WriteByte(255));
    EXPECT_EQ(pty.ReadMaster(256, 2000ms), all);

    ASSERT_TRUE(pty.WriteMaster(all));
    std::string got;
    std::uint8_t byte = 0;
    // The size is tested first, so once 256 bytes are in, no further read sits waiting for its
    // time-out. A read that fails early leaves a short string, which the comparison reports.
    while (got.size() < 256 && port.ReadByte(byte))
        got += static_cast<char>(byte);
    EXPECT_EQ(got, all);
}

TEST_F(CommPortOverPty, InputFromBeforeTheOpenOrDiscardedIsNeverRead)
{
    // What the other end sent while nobody held the port: the rest of a
    // broken-off transfer.
    ASSERT_TRUE(pty.WriteMaster("old packet"));
    // Gives the bytes time to arrive in the slave's input queue; otherwise they might come in
    // after the open and be read as new input.
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte)) << "read " << int(byte);

    ASSERT_TRUE(pty.WriteMaster("ab"));
    ASSERT_TRUE(port.ReadByte(byte)); // the whole pair is taken from the driver at once
    EXPECT_EQ(byte, 'a');
    ASSERT_TRUE(pty.WriteMaster("cd"));
    std::this_thread::sleep_for(50ms);
    port.DiscardInput();
    EXPECT_FALSE(port.ReadByte(byte)) << "read " << int(byte) << ": neither the byte read ahead nor the new ones";
    ASSERT_TRUE(pty.WriteMaster("e"));
    ASSERT_TRUE(port.ReadByte(byte));
    EXPECT_EQ(byte, 'e');
}

TEST_F(CommPortOverPty, WriteTextRefusesMoreThan255Bytes)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    EXPECT_FALSE(port.WriteText(std::string(256, 'A')));
    // Empty text is a valid write that sends nothing, so the silence checked next covers both
    // calls: the long text is refused whole, not cut to 255 bytes.
    EXPECT_TRUE(port.WriteText(""));
    EXPECT_EQ(pty.ReadMaster(1, 100ms), "") << "nothing of the refused text reaches the line";
}

TEST_F(CommPortOverPty, ASecondPortCannotOpenTheDeviceWhileItIsHeld)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    CommPort other;
    other.SetLockDirectory(lockDir.string());
    other.SetDevice(pty.SlavePath());
    EXPECT_FALSE(other.OpenPort(256, 256, 9600, 1.0));

    // The same device under another name shares the lock.
    const fs::path alias = lockDir / "calculator";
    // The link has a different name but leads to the same slave, so a lock named after the path as
    // given would miss the conflict.
    fs::create_symlink(pty.SlavePath(), alias);
    other.SetDevice(alias.string());
    EXPECT_FALSE(other.OpenPort(256, 256, 9600, 1.0));

    port.ClosePort();
    EXPECT_TRUE(other.OpenPort(256, 256, 9600, 1.0));
}

TEST_F(CommPortOverPty, HoldsALockFileWithItsPidWhileOpen)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    EXPECT_EQ(ReadFile(LockFile()), LockText(getpid()));
    port.ClosePort();
    EXPECT_FALSE(fs::exists(LockFile()));
}

TEST_F(CommPortOverPty, RemovesAStaleLockButRespectsALiveOne)
{
    {
        SCOPED_TRACE("the lock of a program that has ended");
        std::ofstream(LockFile()) << LockText(DeadPid());
        ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
        EXPECT_EQ(ReadFile(LockFile()), LockText(getpid()));
        port.ClosePort();
    }
    {
        SCOPED_TRACE("the lock of a running program");
        // The child only sleeps, which provides a pid that is certainly alive while the lock file
        // names it.
        pid_t holder = fork();
        if (holder == 0) {
            pause();
            _exit(0);
        }
        std::ofstream(LockFile()) << LockText(holder);
        // These checks are non-fatal on purpose: returning here would skip the kill below and
        // leave the child sleeping for good.
        EXPECT_FALSE(port.OpenPort(256, 256, 9600, 1.0));
        EXPECT_EQ(ReadFile(LockFile()), LockText(holder)) << "someone else's lock is left alone";
        kill(holder, SIGKILL);
        // Reaps the child so that its pid no longer exists. The lock file still holds that pid,
        // and the open that follows must now take it for stale.
        waitpid(holder, nullptr, 0);
        EXPECT_TRUE(port.OpenPort(256, 256, 9600, 1.0)) << "its holder has ended now";
    }
}

TEST_F(CommPortOverPty, WorksWithoutAUsableLockDirectory)
{
    // This directory is never created, so no lock file can be written there; the open must succeed
    // all the same.
    port.SetLockDirectory((lockDir / "missing").string());
    EXPECT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
}

// Runs `work` in a child process without privileges (an administrator may
// open exclusive terminals) and returns what it returns (0..254), or -1 when
// privileges could not be dropped.
template <typename Work>
int Unprivileged(Work work)
{
    pid_t child = fork();
    if (child == 0) {
        // Pid 0 means the calling process, and the zeroed sets drop every capability. Version 3 of
        // the interface spreads its 64 bits over two data elements, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(255);
        _exit(work());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal is counted with exit code 255, so the caller gets -1 for it as
    // well as for a failed capset.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    return code == 255 ? -1 : code;
}

// Opens `path` without privileges: the errno of open(), 0 on success.
int UnprivilegedOpenErrno(const std::string& path)
{
    return Unprivileged([&] {
        // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the terminal
        // from becoming the controlling one. The descriptor is left to the child's exit to close.
        int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd >= 0 ? 0 : errno;
    });
}

bool LockedByAnother(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // An flock lock belongs to one open of the file, so this fresh open conflicts with a port held
    // even in this same process. Only EWOULDBLOCK counts as locked; if the lock is obtained, the
    // close below drops it.
    bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fd >= 0)
        close(fd);
    return locked;
}

TEST_F(CommPortOverPty, APseudoTerminalIsLockedWhileOpenButNeverLeftExclusive)
{
    // The pair keeps the slave open, so the terminal outlives the port's
    // close: exactly where a flag left behind would block the next open.
    int exclusive = -1;
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    // The variable starts at -1, so a 0 afterwards can only have been written by the ioctl.
    ASSERT_EQ(ioctl(pty.SlaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(LockedByAnother(pty.SlavePath()));
    port.ClosePort();
    EXPECT_FALSE(LockedByAnother(pty.SlavePath()));
}

TEST_F(CommPortOverPty, AnotherPortCannotOpenTheTerminalWhileHeld)
{
    port.SetLockDirectory("");  // the lock on the device alone
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    CommPort other;
    other.SetLockDirectory("");
    other.SetDevice(pty.SlavePath());
    EXPECT_FALSE(other.OpenPort(256, 256, 9600, 1.0));
    port.ClosePort();
    EXPECT_TRUE(other.OpenPort(256, 256, 9600, 1.0));
    other.ClosePort();
    EXPECT_TRUE(port.OpenPort(256, 256, 9600, 1.0)) << "reopening for the next file of a batch";
}

// A transfer killed while it held the port (kill -9: nothing is cleaned up)
// must not leave the pseudo-terminal unusable for the next run of a user
// without administrator's rights.
TEST_F(CommPortOverPty, AKilledHolderLeavesThePseudoTerminalFreeForTheNextRun)
{
    pid_t killed = fork();
    if (killed == 0) {
        CommPort held;
        held.SetLockDirectory(lockDir.string());
        held.SetDevice(pty.SlavePath());
        // _exit runs no destructors, so the lock file stays, while the kernel closes the
        // descriptors and with them drops any lock on the device.
        _exit(held.OpenPort(256, 256, 9600, 1.0) ? 0 : 1);  // ends without closing
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(LockFile())) << "its lock file is left behind";

    const std::string device = pty.SlavePath();
    const std::string locks = lockDir.string();
    int next = Unprivileged([&] {
        CommPort port;
        port.SetLockDirectory(locks);
        port.SetDevice(device);
        return port.OpenPort(256, 256, 9600, 1.0) ? 0 : 1;
    });
    // Keeps a system that forbids dropping privileges (-1) apart from an open that really failed
    // (1).
    if (next == -1)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(next, 0);
    // A terminal left exclusive would answer a plain open with EBUSY for a process without
    // administrator's rights, so 0 shows that no such flag remains.
    EXPECT_EQ(UnprivilegedOpenErrno(device), 0);
}

TEST_F(CommPortOverPty, ASecondOpenReleasesTheFirstDevice)
{
    PtyPair second;
    ASSERT_TRUE(second.Ok());
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    port.SetDevice(second.SlavePath());
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    // LockFile() still refers to the first terminal, whose lock must be gone although ClosePort
    // was never called.
    EXPECT_FALSE(fs::exists(LockFile()));

    CommPort other;
    other.SetLockDirectory(lockDir.string());
    other.SetDevice(pty.SlavePath());
    EXPECT_TRUE(other.OpenPort(256, 256, 9600, 1.0));
}

TEST_F(CommPortOverPty, ReadTimeOutIs100MsPlusTheSetting)
{
    // Loose bounds: a loaded machine wakes late, never early.
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    double ms = TimedSilentRead(port);
    // The setting adds to a fixed 100 ms: 0.01 s gives 110 ms, 0.2 s gives 300 and 1.0 s gives
    // 1100. Each lower bound sits 5 ms below its sum.
    EXPECT_GE(ms, 105.0);
    EXPECT_LT(ms, 1000.0);

    ASSERT_TRUE(port.SetPortTimeouts(0.2));
    ms = TimedSilentRead(port);
    EXPECT_GE(ms, 295.0);
    EXPECT_LT(ms, 1200.0);

    ASSERT_TRUE(port.SetPortTimeouts(1.0));
    ms = TimedSilentRead(port);
    EXPECT_GE(ms, 1095.0);
    EXPECT_LT(ms, 2500.0);
}

TEST_F(CommPortOverPty, AReadDeadlineCutsEveryWaitShortUntilCleared)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 15.0));
    port.SetReadDeadline(0.2);
    EXPECT_LT(TimedSilentRead(port), 1000.0) << "the read would otherwise wait 15.1 s";
    EXPECT_LT(TimedSilentRead(port), 100.0) << "the deadline has passed";
    port.ClearReadDeadline();
    ASSERT_TRUE(pty.WriteMaster("A"));
    std::uint8_t byte = 0;
    EXPECT_TRUE(port.ReadByte(byte));
    EXPECT_EQ(byte, 'A');
}

TEST_F(CommPortOverPty, SetPortTimeoutsRefusesNonsense)
{
    EXPECT_FALSE(port.SetPortTimeouts(1.0)) << "no port open";
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    EXPECT_FALSE(port.SetPortTimeouts(-1.0));
    // NaN compares false with everything, so a check for negative values alone would let it
    // through.
    EXPECT_FALSE(port.SetPortTimeouts(std::nan("")));
    EXPECT_FALSE(port.OpenPort(256, 256, 9600, -0.5));
}

TEST_F(CommPortOverPty, AWriteToAStalledLineFailsWithinItsTimeOut)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 0.01));
    // Nobody reads the master end: the line fills up, then one byte may wait
    // 100 + 10 ms.
    std::size_t written = 0;
    double lastMs = 0;
    // The limit of 16,777,216 bytes ends the loop if the line keeps accepting data. Each pass
    // overwrites lastMs, so after the break it holds the time of the one write that failed.
    for (; written < (1u << 24); ++written) {
        auto start = Clock::now();
        bool ok = port.WriteByte('x');
        lastMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok)
            break;
    }
    ASSERT_LT(written, 1u << 24) << "the line never filled";
    EXPECT_GE(lastMs, 105.0);
    EXPECT_LT(lastMs, 1000.0);

    auto start = Clock::now();
    port.ClosePort();
    EXPECT_LT(Clock::now() - start, 2s) << "closing a stalled line must not hang";
}

// A failing transfer writes CAN and closes the port at once; the calculator
// must still get the CAN. Whether bytes still sit in the pseudo-terminal's
// buffers at the close is a matter of timing, hence the repeats.
TEST_F(CommPortOverPty, TheLastBytesBeforeACloseReachTheLine)
{
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
        ASSERT_TRUE(port.WriteText("OK"));
        ASSERT_TRUE(port.WriteByte(CAN));
        port.ClosePort();
        // Reading all three bytes back in each round also empties the line for the next one.
        ASSERT_EQ(pty.ReadMaster(3, 1000ms), std::string("OK") + static_cast<char>(CAN));
    }
}

TEST_F(CommPortOverPty, CancelWaitWakesAWaitingReadAtOnce)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    std::thread canceller([this] {
        // The delay lets the main thread get into its read first, so the cancel meets a read that
        // is already waiting.
        std::this_thread::sleep_for(50ms);
        port.CancelWait();
    });
    double ms = TimedSilentRead(port);
    canceller.join();
    EXPECT_LT(ms, 600.0) << "the read would otherwise wait 1100 ms";

    // Reads stay cancelled even with a byte waiting; writes still work so
    // the CAN that follows a cancel reaches the calculator.
    ASSERT_TRUE(pty.WriteMaster("Z"));
    std::this_thread::sleep_for(20ms);
    std::uint8_t byte = 0;
    EXPECT_FALSE(port.ReadByte(byte));
    EXPECT_TRUE(port.WriteByte(CAN));
    EXPECT_EQ(pty.ReadMaster(1, 1000ms), std::string(1, static_cast<char>(CAN)));

    // A new open listens again, to what comes after it.
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 1.0));
    ASSERT_TRUE(pty.WriteMaster("Y"));
    ASSERT_TRUE(port.ReadByte(byte));
    // The "Z" was never read, so getting "Y" shows that the new open dropped what had arrived
    // before it.
    EXPECT_EQ(byte, 'Y');
}

TEST_F(CommPortOverPty, AHungUpLineFailsAtOnce)
{
    ASSERT_TRUE(port.OpenPort(256, 256, 9600, 5.0));
    // The fixture's own slave descriptor goes first, leaving the port as the slave's user; closing
    // the master then hangs up the line.
    pty.CloseSlave();
    pty.CloseMaster();
    double ms = TimedSilentRead(port);
    EXPECT_LT(ms, 1000.0) << "the read would otherwise wait 5.1 s";
    EXPECT_FALSE(port.WriteByte(ACK));
    EXPECT_FALSE(port.WriteText("OK"));
    port.ClosePort();
    port.ClosePort();
}

}  // namespace
