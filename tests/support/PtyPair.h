// A pseudo-terminal pair for link tests: the slave end is the "serial port"
// the PC side opens by path, the master end is the calculator's side of the
// cable. Both ends are put in raw mode, or the line discipline would echo
// bytes back and turn CR into LF. The pair keeps its own slave descriptor
// open (unless told otherwise) so the master never sees a hang-up while the
// port under test is closed and reopened.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

class PtyPair {
public:
    // keepSlaveOpen false: only the master is held; the slave exists for as
    // long as someone opens it by path.
    explicit PtyPair(bool keepSlaveOpen = true)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0)
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            Close();
            return;
        }
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof name) != 0) {
            Close();
            return;
        }
        slavePath_ = name;
        MakeRaw(master_);
        // The slave's settings are those of the terminal itself, so set them
        // through a descriptor of its own even when it is not kept.
        slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (slave_ >= 0) {
            MakeRaw(slave_);
            if (!keepSlaveOpen) {
                close(slave_);
                slave_ = -1;
            }
        }
    }
    ~PtyPair() { Close(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
    int MasterFd() const { return master_; }
    int SlaveFd() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Writes every byte to the master end (the PC side reads them), waiting
    // at most `timeout` for room; false when the line stayed full or closed.
    bool WriteMaster(const std::string& bytes, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
        return true;
    }

    // Reads up to `count` bytes from the master end, waiting at most
    // `timeout` in all; returns what arrived.
    std::string ReadMaster(std::size_t count, std::chrono::milliseconds timeout) const
    {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() < 0)
                break;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buf[512];
            std::size_t want = count - got.size() < sizeof buf ? count - got.size() : sizeof buf;
            ssize_t n = read(master_, buf, want);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

    // Reads one byte from the master end; false after `timeout`.
    bool ReadMasterByte(std::uint8_t& byte, std::chrono::milliseconds timeout) const
    {
        std::string got = ReadMaster(1, timeout);
        if (got.empty())
            return false;
        byte = static_cast<std::uint8_t>(got[0]);
        return true;
    }

    // Drops whatever the PC side has written and not yet been read.
    void DrainMaster() const { ReadMaster(1 << 20, std::chrono::milliseconds(20)); }

    void CloseSlave()
    {
        if (slave_ >= 0)
            close(slave_);
        slave_ = -1;
    }
    // Hangs up the line: the PC side's reads and writes then fail.
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    static void MakeRaw(int fd)
    {
        termios t{};
        if (tcgetattr(fd, &t) != 0)
            return;
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &t);
    }
    void Close()
    {
        CloseSlave();
        CloseMaster();
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
