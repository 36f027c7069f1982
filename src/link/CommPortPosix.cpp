// The serial port over POSIX termios. The descriptor stays non-blocking for
// its whole life: every wait is a poll() with the port's time-out, so a silent
// calculator, a stalled line or a hung-up pseudo-terminal never blocks longer
// than the time-outs, and CancelWait can wake a waiting read from another
// thread through a self-pipe.
#include "link/CommPort.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A one-byte read waits this long plus the constant part; so does each byte
// of a write.
constexpr int PerByteTimeoutMs = 100;
// Longest time-out accepted, in seconds (keeps the milliseconds in an int).
constexpr double MaxTimeoutSeconds = 2000000.0;

struct BaudRate {
    int rate;
    speed_t speed;
};

constexpr BaudRate BaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
};

// Milliseconds left until `deadline`, rounded up so a poll never wakes a
// little early and spins; 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline)
{
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

std::string DecimalText(long value)
{
    char buf[24];
    auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The pid in a lock file: ten characters, right-aligned, and a line feed
// (the convention other serial programs write); 0 when unreadable.
long ReadLockPid(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    char buf[64];
    ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    if (n <= 0)
        return 0;
    const char* p = buf;
    const char* end = buf + n;
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    long pid = 0;
    auto result = std::from_chars(p, end, pid);
    if (result.ec != std::errc() || pid <= 0)
        return 0;
    return pid;
}

// A pseudo-terminal's other end: its device numbers are those of the
// terminals the system makes on demand.
bool IsPseudoTerminal(int fd)
{
#if defined(__linux__)
    struct stat st {};
    // UNIX98_PTY_SLAVE_MAJOR and the seven majors after it.
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#else
    (void)fd;
    return false;
#endif
}

bool ProcessAlive(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string LockContent()
{
    std::string pid = DecimalText(static_cast<long>(getpid()));
    std::string text(pid.size() < 10 ? 10 - pid.size() : 0, ' ');
    return text + pid + "\n";
}

bool WriteWholeFile(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CommPort::CommPort()
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

CommPort::~CommPort()
{
    ClosePort();
    if (wakeRead_ >= 0)
        close(wakeRead_);
    if (wakeWrite_ >= 0)
        close(wakeWrite_);
}

std::string CommPort::DeviceForPortNumber(std::uint16_t portNumber)
{
    if (portNumber == 0)
        return {};
    return "/dev/ttyS" + DecimalText(static_cast<long>(portNumber) - 1);
}

void CommPort::SetPortNumber(std::uint16_t portNumber)
{
    devicePath_ = DeviceForPortNumber(portNumber);
}

void CommPort::SetDevice(const std::string& path)
{
    devicePath_ = path;
}

bool CommPort::OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds)
{
    ClosePort();

    // A cancel belongs to the transfer that asked for it; a new open starts
    // listening again.
    cancelled_ = false;
    if (wakeRead_ >= 0) {
        char sink[64];
        while (read(wakeRead_, sink, sizeof sink) > 0) {
        }
    }

    if (devicePath_.empty())
        return false;
    // The lock comes before the open: merely opening a port that another
    // program is using can disturb its line.
    if (!TakeLock())
        return false;
    fd_ = open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd_ >= 0 && TakeDevice() && SetPortState(baudRate) && SetPortTimeouts(timeoutSeconds)
        && SetPortQueues(inQueueSize, outQueueSize);
    if (!ok) {
        ClosePort();
        ReleaseLock();
        return false;
    }
    // Whatever came in before this program took the port (the rest of a
    // packet of a transfer that was broken off) is no answer to it.
    DiscardInput();
    return true;
}

void CommPort::SetReadDeadline(double seconds)
{
    hasReadDeadline_ = true;
    readDeadline_ = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

void CommPort::ClearReadDeadline() { hasReadDeadline_ = false; }

void CommPort::DiscardInput()
{
    if (fd_ >= 0)
        tcflush(fd_, TCIFLUSH);
    readAheadPos_ = readAheadEnd_ = 0;
}

bool CommPort::TakeDevice()
{
    // Held against every program that asks, for as long as this program
    // lives: the kernel drops the lock with the process, however it ends.
    if (!isatty(fd_) || flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return false;
    // A pseudo-terminal keeps its exclusive mode after its holder is killed,
    // for as long as its other end is open (the simulator's), and then no
    // one without administrator's rights can open or clear it: the lock
    // alone guards it.
    if (IsPseudoTerminal(fd_))
        return true;
    // The exclusive mode of a device whose lock file a program that ended
    // left behind is that program's too.
    if (staleLock_)
        ioctl(fd_, TIOCNXCL);
    if (ioctl(fd_, TIOCEXCL) != 0)
        return false;
    exclusive_ = true;
    return true;
}

bool CommPort::SetPortState(int baudRate)
{
    termios t{};
    if (tcgetattr(fd_, &t) != 0)
        return false;
    const BaudRate* found = std::find_if(std::begin(BaudRates), std::end(BaudRates),
                                         [baudRate](const BaudRate& b) { return b.rate == baudRate; });
    if (found == std::end(BaudRates))
        return false;
    if (cfsetispeed(&t, found->speed) != 0 || cfsetospeed(&t, found->speed) != 0)
        return false;

    // Raw: the calculator's bytes are data, 0x11 and 0x13 included, so no
    // software flow control, no stripping, no CR/LF mapping, no 0xFF escapes.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON
                                        | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    // The cable carries no modem lines: never wait for carrier.
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool CommPort::SetPortQueues(int inQueueSize, int outQueueSize)
{
    // The terminal driver keeps buffers of its own size; only nonsense sizes
    // are refused.
    return inQueueSize > 0 && outQueueSize > 0;
}

bool CommPort::SetPortTimeouts(double seconds)
{
    if (fd_ < 0 || !(seconds >= 0.0) || seconds > MaxTimeoutSeconds)
        return false;
    int constantMs = static_cast<int>(std::trunc(seconds * 1000.0));
    readTotalConstantMs_ = constantMs;
    writeTotalConstantMs_ = constantMs;
    return true;
}

bool CommPort::ReadByte(std::uint8_t& byte)
{
    if (fd_ < 0 || cancelled_)
        return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(PerByteTimeoutMs + readTotalConstantMs_);
    if (hasReadDeadline_)
        deadline = std::min(deadline, readDeadline_);
    for (;;) {
        if (readAheadPos_ < readAheadEnd_) {
            byte = readAhead_[readAheadPos_++];
            return true;
        }
        ssize_t n = read(fd_, readAhead_, sizeof readAhead_);
        if (n > 0) {
            readAheadPos_ = 0;
            readAheadEnd_ = static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0)
            return false;  // hung up
        if (errno != EAGAIN && errno != EINTR)
            return false;  // EIO: the other end of the line has gone

        int waitMs = MillisecondsLeft(deadline);
        if (waitMs == 0 || cancelled_)
            return false;
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        int ready = poll(fds, wakeRead_ >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (cancelled_)
            return false;
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL | POLLHUP)) && !(fds[0].revents & POLLIN))
            return false;
    }
}

bool CommPort::WriteAll(const std::uint8_t* data, std::size_t size)
{
    if (fd_ < 0)
        return false;
    auto deadline = Clock::now()
        + std::chrono::milliseconds(static_cast<long long>(PerByteTimeoutMs) * static_cast<long long>(size)
                                    + writeTotalConstantMs_);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        int waitMs = MillisecondsLeft(deadline);
        if (waitMs == 0)
            return false;
        pollfd p{fd_, POLLOUT, 0};
        int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (p.revents & (POLLERR | POLLNVAL | POLLHUP)) && !(p.revents & POLLOUT))
            return false;
    }
    return true;
}

bool CommPort::WriteByte(std::uint8_t byte)
{
    return WriteAll(&byte, 1);
}

bool CommPort::WriteText(const std::string& text)
{
    if (text.size() > MaxWriteText)
        return false;
    std::uint8_t buffer[MaxWriteText];
    std::copy(text.begin(), text.end(), buffer);
    return WriteAll(buffer, text.size());
}

void CommPort::ClosePort()
{
    if (fd_ >= 0) {
        // The last byte of a transfer is often a CAN or an ACK written just
        // before the close; give it time to leave, within the write
        // time-out, and drop only what a stalled line still holds then, so
        // the close itself cannot hang. (Flushing regardless would lose that
        // byte: on a pseudo-terminal it empties the other end's input.)
        int pending = 0;
        if (ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0) {
            auto deadline = Clock::now()
                + std::chrono::milliseconds(static_cast<long long>(PerByteTimeoutMs) * pending
                                            + writeTotalConstantMs_);
            while (ioctl(fd_, TIOCOUTQ, &pending) == 0 && pending > 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (pending > 0)
                tcflush(fd_, TCOFLUSH);
        }
        // A terminal that another program also holds open keeps its
        // exclusive flag; without this the next transfer could not reopen it.
        if (exclusive_)
            ioctl(fd_, TIOCNXCL);
        exclusive_ = false;
        close(fd_);
        fd_ = -1;
    }
    readAheadPos_ = readAheadEnd_ = 0;
    ReleaseLock();
}

void CommPort::CancelWait()
{
    cancelled_ = true;
    if (wakeWrite_ >= 0) {
        char one = 1;
        // A full pipe already wakes the poll; the result does not matter.
        [[maybe_unused]] ssize_t n = write(wakeWrite_, &one, 1);
    }
}

bool CommPort::TakeLock()
{
    lockPath_.clear();
    staleLock_ = false;
    if (lockDirectory_.empty() || access(lockDirectory_.c_str(), W_OK) != 0)
        return true;  // no lock directory we may use: the exclusive mode alone guards the port

    // One lock per device, whatever name it was opened by (a by-id link and
    // the device it points to share one lock).
    std::string device = devicePath_;
    if (char* real = realpath(devicePath_.c_str(), nullptr)) {
        device = real;
        std::free(real);
    }
    const std::string devPrefix = "/dev/";
    if (device.compare(0, devPrefix.size(), devPrefix) == 0)
        device.erase(0, devPrefix.size());
    std::replace(device.begin(), device.end(), '/', '_');
    std::string lockFile = lockDirectory_ + "/LCK.." + device;

    // Write the pid into a file of our own and link it into place, so no
    // other program ever sees a lock file without its pid.
    std::string temp = lockDirectory_ + "/LTMP." + DecimalText(static_cast<long>(getpid()));
    unlink(temp.c_str());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return true;  // the directory refuses our files: as if there were none
    bool written = WriteWholeFile(fd, LockContent());
    close(fd);
    if (!written) {
        unlink(temp.c_str());
        return true;
    }

    bool locked = false;
    bool lockable = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (link(temp.c_str(), lockFile.c_str()) == 0) {
            locked = true;
            break;
        }
        if (errno != EEXIST) {
            lockable = false;  // e.g. a file system without links: no lock at all
            break;
        }
        long holder = ReadLockPid(lockFile);
        if (holder > 0 && ProcessAlive(holder))
            break;  // held by a running program (this one included)
        // A lock left behind by a program that has ended.
        unlink(lockFile.c_str());
        staleLock_ = true;
    }
    unlink(temp.c_str());
    if (locked)
        lockPath_ = lockFile;
    return locked || !lockable;
}

void CommPort::ReleaseLock()
{
    if (lockPath_.empty())
        return;
    // Remove only our own lock: if it was taken over, it is no longer ours.
    if (ReadLockPid(lockPath_) == static_cast<long>(getpid()))
        unlink(lockPath_.c_str());
    lockPath_.clear();
}

bool CommPort::IsOpen() const
{
    return fd_ >= 0;
}
