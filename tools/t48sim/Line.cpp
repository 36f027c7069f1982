/*
 * Sets up the terminal and moves bytes between it and an in-memory queue. Incoming data takes one
 * path: Fill polls and reads, passes the bytes through MisreadAtSpeed and appends them to
 * buffered_, from which ReadByte takes them one at a time. In packet mode Fill also tells status
 * from data and leaves flushed_ for TakeFlushNotice. closed_ is never reset, so once the line is
 * lost only bytes already buffered can still be read. An Open method must succeed before any
 * reading or writing.
 */
#include "Line.h"

#include "LineSpeed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The speed of the PC's port.
constexpr int PcBaud = 9600;

bool MakeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // A read returns as soon as one byte is there, with no timer of its own; the time limit comes
    // from the poll in Fill.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

Line::~Line()
{
    if (slave_ >= 0)
        close(slave_);
    if (fd_ >= 0)
        close(fd_);
}

bool Line::OpenPty(std::string& slavePath, std::string& error)
{
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
        error = SystemError("cannot create a pseudo-terminal");
        return false;
    }
    char name[128] = {};
    if (ptsname_r(fd_, name, sizeof name) != 0) {
        error = SystemError("cannot name the pseudo-terminal");
        return false;
    }
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_)) {
        error = SystemError(std::string("cannot set up ") + name);
        return false;
    }
    MakeRaw(fd_);
    // Packet mode reports the PC's flushes of its input queue.
    int on = 1;
    packetMode_ = ioctl(fd_, TIOCPKT, &on) == 0;
    slavePath = name;
    return true;
}

bool Line::OpenDevice(const std::string& path, std::string& error)
{
    // Without O_NONBLOCK, opening a serial port can wait for carrier detect. The flag is cleared
    // once the port is open, so that writes block instead of failing when the output queue is
    // full.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error = SystemError("cannot open " + path);
        return false;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (isatty(fd_) && !MakeRaw(fd_)) {
        error = SystemError("cannot set up " + path);
        return false;
    }
    return true;
}

bool Line::Fill(int ms)
{
    if (closed_)
        return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, ms < 0 ? 0 : ms);
    if (ready <= 0)
        return false;
    char buf[512];
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return false;
    // End of file or a real error. A pseudo-terminal does not get here just because the PC closes
    // its port, since slave_ keeps that end open.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    if (!packetMode_) {
        buffered_ += MisreadAtSpeed(std::string(buf, static_cast<std::size_t>(n)), PcBaud, calculatorBaud_);
        return true;
    }
    // In packet mode every read starts with a status byte: 0 before data,
    // otherwise flags and no data.
    if (buf[0] == TIOCPKT_DATA) {
        buffered_ += MisreadAtSpeed(std::string(buf + 1, static_cast<std::size_t>(n - 1)), PcBaud, calculatorBaud_);
        return n > 1;
    }
    if (buf[0] & TIOCPKT_FLUSHREAD)
        flushed_ = true;
    return false;
}

bool Line::ReadByte(std::uint8_t& byte, int ms)
{
    // Fill can come back early with nothing, after a status byte or an interrupted call, so the
    // loop waits again for what is left of one fixed deadline.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (buffered_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left < 0 || closed_)
            return false;
        Fill(static_cast<int>(left));
    }
    byte = static_cast<std::uint8_t>(buffered_[0]);
    buffered_.erase(0, 1);
    return true;
}

void Line::PutBack(std::uint8_t byte)
{
    buffered_.insert(buffered_.begin(), static_cast<char>(byte));
}

bool Line::Write(const std::string& sent)
{
    const std::string bytes = MisreadAtSpeed(sent, calculatorBaud_, PcBaud);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int Line::Unread() const
{
    int count = 0;
    if (slave_ < 0 || ioctl(slave_, FIONREAD, &count) != 0)
        return -1;
    return count;
}

void Line::DiscardUnread()
{
    if (slave_ >= 0)
        tcflush(slave_, TCIFLUSH);
}

bool Line::TakeFlushNotice()
{
    // Fill returns false both when nothing is waiting and after a status byte, so the loop ends at
    // either. Data met on the way stays in buffered_ for ReadByte.
    while (Fill(0)) {
    }
    bool flushed = flushed_;
    flushed_ = false;
    return flushed;
}

void Line::Drain(int ms)
{
    if (slave_ < 0) {
        if (fd_ >= 0 && isatty(fd_))
            tcdrain(fd_);
        return;
    }
    // A byte just written takes a moment to show as unread.
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::milliseconds(ms);
    bool seen = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // Done when the queue was seen filled and is now empty, or when nothing showed for 100 ms,
        // which counts as already read.
        if (Unread() > 0)
            seen = true;
        else if (seen || std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
