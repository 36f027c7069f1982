// The calculator simulator, driven over its pseudo-terminal by a test that
// plays the PC with hand-built bytes: the framing in both directions, the
// records it keeps and sends, the XMODEM receive, the faults, and how the
// serving mode tells the PC's dialogues apart.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/PtyPair.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

const std::string SimPath = TESSAL_BINARY_DIR "/tools/t48sim/t48sim";

constexpr char SOH = 1, EOT = 4, ACK = 6, NAK = 21, CAN = 24;

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

unsigned Sum(const std::string& text)
{
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    return sum & 0xFFFF;
}

// The PC sends the checksum's high byte first.
std::string PcPacket(const std::string& text)
{
    unsigned sum = Sum(text);
    return Bytes({SOH, static_cast<int>(text.size()), static_cast<int>(sum >> 8), static_cast<int>(sum & 0xFF)}) + text;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A kept file is written just after the calculator's last ACK; a busy
// machine may take a while to get there.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 3000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

// Lines as kept: CR LF after every line.
std::string Crlf(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\r\n";
    return s;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/t48sim-XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct Finished {
    int status = -1;  // -1: still running when given up on
    std::string errors;
};

// Starts t48sim with `args` and waits for it; for runs that end before any
// line is opened.
Finished RunToEnd(const std::vector<std::string>& args)
{
    std::string command = "'" + SimPath + "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " 2>&1";
    Finished f;
    FILE* p = popen(command.c_str(), "r");
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        f.errors.append(buf, n);
    int status = pclose(p);
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

// One simulator run, with the test as the PC: on the simulator's own
// pseudo-terminal, or with `pcSide` on a device the test holds the other
// end of (the simulator then gets --device in `args`).
class Sim {
public:
    explicit Sim(std::vector<std::string> args, int pcSide = -1)
    {
        errFile_ = std::filesystem::temp_directory_path().string() + "/t48sim-err-XXXXXX";
        int errFd = mkstemp(errFile_.data());
        int out[2];
        if (errFd < 0 || pipe(out) != 0)
            return;
        if (pcSide >= 0)
            args.insert(args.begin(), SimPath);
        else
            args.insert(args.begin(), {SimPath, "--pty"});
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(errFd, 2);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        close(errFd);
        if (pcSide >= 0) {
            close(out[0]);
            fd_ = dup(pcSide);
            return;
        }
        std::string device;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            device += c;
        close(out[0]);
        device_ = device;
        fd_ = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Sim()
    {
        if (pid_ > 0 && status_ < -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
        std::remove(errFile_.c_str());
    }

    bool Opened() const { return fd_ >= 0; }
    const std::string& Device() const { return device_; }
    int Fd() const { return fd_; }

    void Write(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    // Up to `count` bytes, waiting at most `timeout` in all.
    std::string Read(std::size_t count, Ms timeout = 3000ms)
    {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (got.size() < count) {
            auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            char buf[512];
            ssize_t n = read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n <= 0)
                break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    int Byte(Ms timeout = 3000ms)
    {
        std::string b = Read(1, timeout);
        return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
    }

    // Reads until the calculator's ACK and answers it, as the PC's handshake
    // tries do; returns the bytes it passed over on the way.
    std::string Handshake(Ms timeout = 5000ms)
    {
        std::string skipped;
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int b = Byte(500ms);
            if (b == ACK) {
                Write(std::string(1, ACK));
                return skipped;
            }
            if (b >= 0)
                skipped += static_cast<char>(b);
        }
        ADD_FAILURE() << "no handshake ACK from the simulator";
        return skipped;
    }

    // Sends one packet as the PC does and returns the answer byte.
    int Send(const std::string& text)
    {
        Write(PcPacket(text));
        return Byte();
    }

    // Receives one packet from the calculator (checksum low byte first),
    // checks it and answers ACK; a bare EOT gives "\x04".
    std::string Receive()
    {
        int first = Byte(5000ms);
        if (first == EOT) {
            Write(std::string(1, ACK));
            return std::string(1, EOT);
        }
        std::string head = Read(3);
        if (first != SOH || head.size() != 3) {
            ADD_FAILURE() << "no packet from the simulator (first byte " << first << ")";
            return {};
        }
        std::string data = Read(static_cast<unsigned char>(head[0]));
        unsigned sum = static_cast<unsigned char>(head[1]) | static_cast<unsigned char>(head[2]) << 8;
        EXPECT_EQ(sum, Sum(data)) << "checksum of \"" << data << "\"";
        Write(std::string(1, ACK));
        return data;
    }

    // The exit status, or -1 when it is still running after `timeout`.
    int Wait(Ms timeout = 5000ms)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (status_ < -1 && std::chrono::steady_clock::now() < deadline) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_ < -1 ? -1 : status_;
    }
    std::string Errors() const { return ReadAll(errFile_); }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -2;  // -2: not reaped yet
    std::string device_;
    std::string errFile_;
};

const std::string Version = "Tessal 1.05";

// The PC's side of a send up to the body: "0"/"1", the version back, the
// name, the identifier back, "OK".
void Negotiate(Sim& sim, const std::string& more, const std::string& name, const std::string& id = "123456")
{
    EXPECT_EQ(sim.Send(more), ACK);
    EXPECT_EQ(sim.Receive(), Version);
    EXPECT_EQ(sim.Send(name), ACK);
    EXPECT_EQ(sim.Receive(), id);
    EXPECT_EQ(sim.Send("OK"), ACK);
}

// ---------------------------------------------------------------------------
// The PC sends, the calculator receives.

TEST(T48SimReceive, SpeaksTheFramingOfBothDirections)
{
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened()) << sim.Device();
    EXPECT_EQ(sim.Handshake(), "") << "a fixed receive opens with ACK, nothing else";

    // "0": one byte 48, checksum 0 high, 48 low.
    sim.Write(Bytes({SOH, 1, 0, 48, '0'}));
    EXPECT_EQ(sim.Byte(), ACK);
    // "Tessal 1.05" sums to 848 = 3 * 256 + 80: low byte first from the calculator.
    EXPECT_EQ(sim.Read(15), Bytes({SOH, 11, 80, 3}) + Version);
    sim.Write(std::string(1, ACK));
    sim.Write(PcPacket("JOB1.CRD"));
    EXPECT_EQ(sim.Byte(), ACK);
    // "123456" sums to 309 = 256 + 53.
    EXPECT_EQ(sim.Read(10), Bytes({SOH, 6, 53, 1}) + "123456");
    sim.Write(std::string(1, ACK));
    // "OK" from the PC: 1, 2, 0, 154, 79, 75.
    sim.Write(Bytes({SOH, 2, 0, 154, 'O', 'K'}));
    EXPECT_EQ(sim.Byte(), ACK);

    // A checksum off by one is refused, the same packet resent is taken.
    std::string point = "{\"101\"{5000.  10000.5  100.25 \"CURB\"}}";
    std::string bad = PcPacket(point);
    bad[3] = static_cast<char>(bad[3] + 1);
    sim.Write(bad);
    EXPECT_EQ(sim.Byte(), NAK);
    // The checksum bytes in the calculator's order are wrong from the PC.
    unsigned sum = Sum(point);
    sim.Write(Bytes({SOH, static_cast<int>(point.size()), static_cast<int>(sum & 0xFF), static_cast<int>(sum >> 8)}) + point);
    EXPECT_EQ(sim.Byte(), NAK);
    EXPECT_EQ(sim.Send(point), ACK);
    // A packet that stops half way is refused once the line is quiet.
    sim.Write(PcPacket(point).substr(0, 10));
    EXPECT_EQ(sim.Byte(3000ms), NAK);
    EXPECT_EQ(sim.Send(point), ACK);

    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);
    EXPECT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "JOB1.CRD"), Crlf({"101,5000.,10000.5,100.25,CURB", "101,5000.,10000.5,100.25,CURB"}));
}

TEST(T48SimReceive, OnADeviceOffersAckEverySecondUntilAnswered)
{
    TempDir dir;
    PtyPair pair;
    ASSERT_TRUE(pair.Ok());
    Sim sim({"--device", pair.SlavePath(), "--receive", dir.Path()}, pair.MasterFd());
    // Nothing says whether a PC reads a device, so the ACK simply repeats.
    EXPECT_EQ(sim.Byte(), ACK);
    EXPECT_EQ(sim.Read(1, 300ms), "") << "one ACK, not a stream";
    EXPECT_EQ(sim.Byte(2000ms), ACK) << "offered again";
    sim.Write(std::string(1, ACK));
    EXPECT_EQ(sim.Send("0"), ACK);
    EXPECT_EQ(sim.Receive(), Version);
}

TEST(T48SimReceive, OffersOneAckAtATimeWhileThePcDoesNotRead)
{
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    std::this_thread::sleep_for(2500ms);
    // More than one ACK waiting would be read as the answer to the PC's
    // first packet.
    EXPECT_EQ(sim.Read(10, 300ms), std::string(1, ACK));
}

// The PC throws its input away on opening its port and before each
// handshake try, at any moment, also just as the calculator writes its ACK.
// However the two fall, one ACK waits for the PC afterwards, never two: the
// PC would take the second for the start of the calculator's first packet.
TEST(T48SimReceive, FlushesAsTheAckIsWrittenLeaveOneAckWaiting)
{
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    auto waiting = [&] {
        int count = -1;
        return ioctl(sim.Fd(), FIONREAD, &count) == 0 ? count : -1;
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Flushes close together until an ACK written since stays: one of
        // them may have fallen just before it was written.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool stays = false;
        while (!stays && std::chrono::steady_clock::now() < deadline) {
            tcflush(sim.Fd(), TCIFLUSH);
            const auto look = std::chrono::steady_clock::now() + 50us;
            while (!(stays = waiting() > 0) && std::chrono::steady_clock::now() < look) {
            }
        }
        ASSERT_TRUE(stays) << "no ACK offered again";
        // A second ACK would follow at once.
        std::this_thread::sleep_for(50ms);
        ASSERT_LE(waiting(), 1);
        tcflush(sim.Fd(), TCIFLUSH);
    }
    EXPECT_EQ(sim.Handshake(), "");
    EXPECT_EQ(sim.Send("0"), ACK);
    EXPECT_EQ(sim.Receive(), Version);
}

// A PC looking for the calculator on several ports reads its ACK, waits to
// see that nothing follows, then starts the transfer on that port: it throws
// its input away and answers the ACK it read, a moment later on a busy
// machine. No second ACK may wait for it then: it would take that for the
// start of the calculator's first packet.
TEST(T48SimSend, APcThatReadTheAckAndFlushesBeforeAnsweringGetsNoSecondOne)
{
    TempDir dir;
    WriteAll(dir / "JOB1.CRD", Crlf({"101,5000,10000.5,100.25,CURB"}));
    Sim sim({"--send", dir / "JOB1.CRD"});
    ASSERT_TRUE(sim.Opened());
    ASSERT_EQ(sim.Byte(), ACK);
    std::this_thread::sleep_for(300ms);
    tcflush(sim.Fd(), TCIFLUSH);
    std::this_thread::sleep_for(100ms);
    sim.Write(std::string(1, ACK));
    EXPECT_EQ(sim.Receive(), Version) << sim.Errors();
}

struct RecordRow {
    std::string packet;  // as the PC sends it
    std::string line;    // the PC line the calculator keeps; empty: none
    const char* why;
};

TEST(T48SimReceive, KeepsAFieldFileAsPacketsAndAsPcLines)
{
    const std::vector<RecordRow> rows = {
        {"OCC", "", "a setup group opens"},
        {"{\"P1\"{\"IRON PIN\"\"P2\"\"NAIL\"\"\"5.25 }}", "OC,P1,IRON PIN,P2,NAIL,,5.25", "setup with HI"},
        {"{\"P2\"{\"B\"0. 120.55 90. }}", "BS,0.,120.55,90.,", "backsight without height"},
        {"{\"P2\"{\"C\"0. 120.55 90. 1.5 }}", "BS,0.,120.55,90.,1.5", "backsight with height"},
        {"{\"101\"{\"L\"123.453 250.125 90. 1.5 \"R\"2. \"CURB\"}}", "FS,101,123.453,250.125,90.,1.5,R,2.,CURB",
         "shot with height and offset"},
        {"{\"101\"{\"l\"123.453 250.125 90. 1.5 \"R\"2. \"CURB\"}}", "xFS,101,123.453,250.125,90.,1.5,R,2.,CURB",
         "lower-case letter: X-marked"},
        {"{\"102\"{\"H\"45. \"DESC\"}}", "FS,102,45.,,,,,,DESC", "angle only: nine fields all the same"},
        {"{\"103\"{\"K\"10. 20. 90. \"L\"3. \"FENCE\"}}", "FS,103,10.,20.,90.,,L,3.,FENCE", "offset without height"},
        {"{\"104\"{\"J\"10. 20. 90. 1.2 \"\"}}", "FS,104,10.,20.,90.,1.2,,,", "height, empty description"},
        {"<end>", "", "the group closes"},
        {"NTE", "", "a note"},
        {"{\"SET IRON PIN\"}", "NT,SET IRON PIN", "note text"},
        {"OCC", "", "a second setup"},
        {"{\"P2\"{\"\"\"P1\"\"\"\"\"}}", "OC,P2,,P1,,", "setup without HI: five texts only"},
        {"{\"P1\"{\"a\"0. }}", "xBS,0.,,,", "X-marked backsight, angle only"},
        {"<end>", "", "closes"},
    };
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    sim.Handshake();
    Negotiate(sim, "0", "JOB1.FLD");
    std::vector<std::string> lines = {Version}, packets = {"0", "JOB1.FLD", "OK"};
    for (const RecordRow& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(sim.Send(row.packet), ACK);
        packets.push_back(row.packet);
        if (row.packet == "OCC" || row.packet == "NTE")
            lines.push_back("");  // the PC's form: an empty line before each setup and note
        else if (!row.line.empty())
            lines.push_back(row.line);
    }
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);
    packets.push_back("\\x04");
    ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "JOB1.FLD"), Crlf(lines));
    EXPECT_EQ(ReadAll(dir / "JOB1.FLD.packets"), Crlf(packets));
}

TEST(T48SimReceive, KeepsPointsAndEscapesOddBytesInThePacketFile)
{
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    sim.Handshake();
    Negotiate(sim, "0", "job2.crd");  // the extension in any case
    EXPECT_EQ(sim.Send("{\"101\"{5000.  10000.5 \"CURB\"}}"), ACK);
    EXPECT_EQ(sim.Send("{\"\"{1.5  2.5  3.5 \"A\\B\xE9\"}}"), ACK);
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);
    ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "job2.crd"), Crlf({"101,5000.,10000.5,,CURB", ",1.5,2.5,3.5,A\\B\xE9"}));
    EXPECT_EQ(ReadAll(dir / "job2.crd.packets"),
              Crlf({"0", "job2.crd", "OK", "{\"101\"{5000.  10000.5 \"CURB\"}}", "{\"\"{1.5  2.5  3.5 \"A\\\\B\\xE9\"}}", "\\x04"}));
}

TEST(T48SimReceive, KeepsAProjectAndTakesSilenceInsideAListAsItsEnd)
{
    struct Row {
        std::vector<std::string> body;
        std::vector<std::string> lines;
        const char* why;
    } rows[] = {
        {{"JOB1.FLD", "JOB1.CRD", "<end>", "P1", "12", "P7", "65535", "<end>", "T1", "T2", "<end>"},
         {Version, "[Files]", "FLDFILE=JOB1.FLD", "CRDFILE=JOB1.CRD", "[end]", "[Point Index]", "P1,12", "P7,65535", "[end]",
          "[Traverse Labels]", "T1", "T2", "[end]"},
         "a whole project: pairs become label,number lines"},
        {{"NONAME.FLD", "NONAME.CRD", "<end>", "P1", "12"},
         {Version, "[Files]", "FLDFILE=NONAME.FLD", "CRDFILE=NONAME.CRD", "[end]", "[Point Index]", "P1,12", "[end]",
          "[Traverse Labels]", "[end]"},
         "a project whose file ends inside its point index"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        Sim sim({"--receive", dir.Path()});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        Negotiate(sim, "0", "JOB1.PRJ");
        for (const std::string& p : row.body)
            EXPECT_EQ(sim.Send(p), ACK) << p;
        ASSERT_EQ(sim.Wait(5000ms), 0) << sim.Errors();
        EXPECT_EQ(ReadAll(dir / "JOB1.PRJ"), Crlf(row.lines));
    }
}

TEST(T48SimReceive, TakesSeveralFilesWhileThePcSaysMoreFollow)
{
    TempDir dir;
    Sim sim({"--receive", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    const char* names[] = {"A.CRD", "B.CRD"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // The PC closes and reopens its port between the two transfers.
        if (i == 1) {
            close(open(sim.Device().c_str(), O_RDWR | O_NOCTTY));
        }
        EXPECT_EQ(sim.Handshake(), "");
        Negotiate(sim, i == 0 ? "1" : "0", names[i]);
        EXPECT_EQ(sim.Send("{\"" + std::to_string(i) + "\"{1.  2. \"\"}}"), ACK);
        sim.Write(std::string(1, EOT));
        EXPECT_EQ(sim.Byte(), ACK);
    }
    ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "A.CRD"), Crlf({"0,1.,2.,,"}));
    EXPECT_EQ(ReadAll(dir / "B.CRD"), Crlf({"1,1.,2.,,"}));
}

TEST(T48SimReceive, RefusesWhatItCannotKeepWithCan)
{
    struct Row {
        std::string name;
        std::string record;  // sent after the negotiation, when the name passed
        const char* why;
    } rows[] = {
        {"../ESCAPE.FLD", "", "a name with a path would land outside the folder"},
        {"SUB\\X.CRD", "", "a backslash is a path too"},
        {"NOTES.TXT", "", "not a file kind the calculator knows"},
        {"JOB1.CRD", "{\"101\"{5000.  10000.5 \"CURB}}", "a description without its closing quote"},
        {"JOB1.FLD", "{\"P1\"{\"IRON PIN\"\"P2\"}}", "a group without its name packet"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        Sim sim({"--receive", dir.Path()});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Send("0"), ACK);
        EXPECT_EQ(sim.Receive(), Version);
        if (row.record.empty()) {
            EXPECT_EQ(sim.Send(row.name), ACK);
            EXPECT_EQ(sim.Byte(), CAN) << "in place of the identifier";
        } else {
            EXPECT_EQ(sim.Send(row.name), ACK);
            EXPECT_EQ(sim.Receive(), "123456");
            EXPECT_EQ(sim.Send("OK"), ACK);
            EXPECT_EQ(sim.Send(row.record), ACK) << "the packet itself was good";
            EXPECT_EQ(sim.Byte(), CAN);
        }
        EXPECT_EQ(sim.Wait(), 1);
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "nothing kept";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Path()).parent_path() / "ESCAPE.FLD"));
    }
}

// ---------------------------------------------------------------------------
// The calculator sends, the PC receives.

struct SendRow {
    std::string name;
    std::vector<std::string> file;     // PC lines
    std::vector<std::string> packets;  // after "OK": n, then the body
    const char* why;
};

TEST(T48SimSend, EncodesEachFileKindInTheOrderThePcReceives)
{
    const std::string eot(1, EOT);
    const std::vector<SendRow> rows = {
        {"JOB1.FLD",
         {"Tessal 1.05", "OC,P1,IRON PIN,P2,NAIL,,5.25", "BS,0.0000,120.55,90.0000",
          "FS,101,123.4530,250.125,90.0000,1.5,R,2.0,CURB", "", "xfs,102,45,100.5,90", "FS,103,10,20,90,,L,0,FENCE",
          "NTE,SET IRON PIN", "NT,SECOND NOTE", "  OCC , P2 ,,P1,,,", "B,.5", "xS,104,-12.5", "FS,105,1,2,3,4,Left,0.25,X"},
         {"8", "OCC", "{\"P1\"{\"IRON PIN\"\"P2\"\"NAIL\"\"\"5.25 }}", "{\"P2\"{\"B\"0. 120.55 90. }}",
          "{\"101\"{\"L\"123.453 250.125 90. 1.5 \"R\"2. \"CURB\"}}", "{\"102\"{\"i\"45. 100.5 90. \"\"}}",
          "{\"103\"{\"I\"10. 20. 90. \"FENCE\"}}", "<end>", "NTE", "{\"SET IRON PIN\"}", "{\"SECOND NOTE\"}", "<end>", "OCC",
          "{\"P2\"{\"\"\"P1\"\"\"\"\"}}", "{\"P1\"{\"A\"0.5 }}", "{\"104\"{\"h\"-12.5 \"\"}}",
          "{\"105\"{\"L\"1. 2. 3. 4. \"Left\"0.25 \"X\"}}", "<end>", eot},
         "field file: groups closed by <end>, notes grouped, offset 0 is none, header not sent; n = 2 x (3 groups + EOT)"},
        {"JOB2.CRD",
         {"101,5000,10000.5,100.25,CURB", "", "102,-12.5,1234567.891234,,", ",0.1,2e3"},
         {"6", "{\"101\"{5000.  10000.5  100.25 \"CURB\"}}", "{\"102\"{-12.5  1234567.89123 \"\"}}",
          "{\"\"{0.1  2000. \"\"}}", eot},
         "coordinate file: 11 decimals cut to 13 characters, two spaces between numbers; n = 2 x 3 points"},
        {"JOB1.PRJ",
         {"Tessal 1.05", "[Files]", "fldfile=job1.fld old", "CRDFILE=JOB1.CRD", "[end]", "[Point Index]", "P1,12", "[end]",
          "[Traverse Labels]", "T1", "[END]"},
         {"7", "JOB1.FLD", "JOB1.CRD", "<end>", "P1,12", "<end>", "T1", "<end>"},
         "project file: names upper-cased up to a space, an item per packet, no EOT; n = 7 packets"},
    };
    for (const SendRow& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        std::string text;
        for (const std::string& l : row.file)
            text += l + "\n";
        WriteAll(dir / row.name, text);
        Sim sim({"--send", dir / row.name});
        ASSERT_TRUE(sim.Opened());
        EXPECT_EQ(sim.Handshake(), "");
        EXPECT_EQ(sim.Receive(), Version);
        EXPECT_EQ(sim.Receive(), "0");
        EXPECT_EQ(sim.Receive(), row.name);
        EXPECT_EQ(sim.Receive(), "123456");
        EXPECT_EQ(sim.Send("OK"), ACK);
        for (const std::string& p : row.packets)
            EXPECT_EQ(sim.Receive(), p);
        EXPECT_EQ(sim.Wait(), 0) << sim.Errors();
    }
}

TEST(T48SimSend, SendsScriptsAsWrittenAndSaysMoreWhileFilesFollow)
{
    TempDir dir;
    WriteAll(dir / "A.CRD", "1,2,3\r\n");
    // A script controls every packet: here a version, a name and an
    // identifier the PC must refuse, and a byte that needs escaping.
    WriteAll(dir / "EVIL.FLD.packets", "Tessal 9.99\n0\n../EVIL.FLD\n12345\n2\n{\"\\\\\\x01\"}\n\\x04\n");
    Sim sim({"--send", dir / "A.CRD", dir / "EVIL.FLD.packets", "--version", "Tessal 1.05", "--id", "000042"});
    ASSERT_TRUE(sim.Opened());
    sim.Handshake();
    for (const char* p : {"Tessal 1.05", "1", "A.CRD", "000042"})
        EXPECT_EQ(sim.Receive(), p);
    EXPECT_EQ(sim.Send("OK"), ACK);
    for (const char* p : {"2", "{\"1\"{2.  3. \"\"}}", "\x04"})
        EXPECT_EQ(sim.Receive(), p);
    sim.Handshake();
    for (const char* p : {"Tessal 9.99", "0", "../EVIL.FLD", "12345"})
        EXPECT_EQ(sim.Receive(), p);
    EXPECT_EQ(sim.Send("OK"), ACK);
    for (const char* p : {"2", "{\"\\\x01\"}", "\x04"})
        EXPECT_EQ(sim.Receive(), p);
    EXPECT_EQ(sim.Wait(), 0) << sim.Errors();
}

TEST(T48SimSend, RefusesFilesItCannotSendBeforeTouchingTheLine)
{
    TempDir dir;
    WriteAll(dir / "LOOSE.FLD", "Tessal 1.05\nNTE,HELLO\nFS,101,45\n");
    WriteAll(dir / "QUOTE.CRD", "101,1,2,,\"X\"\n");
    WriteAll(dir / "BAD.FLD.packets", "OK\n\\q\n");
    WriteAll(dir / "NOTES.TXT", "hello\n");
    struct Row {
        std::vector<std::string> args;
        const char* why;
    } rows[] = {
        {{"--pty", "--send", dir / "LOOSE.FLD"}, "an observation after a note, outside a setup group"},
        {{"--pty", "--send", dir / "QUOTE.CRD"}, "a double quote would end the object text"},
        {{"--pty", "--send", dir / "BAD.FLD.packets"}, "an escape that is not \\\\ or \\xHH"},
        {{"--pty", "--send", dir / "NOTES.TXT"}, "not a file kind"},
        {{"--pty", "--send", dir / "MISSING.CRD"}, "no such file"},
        {{"--pty"}, "no mode"},
        {{"--pty", "--receive", dir.Path(), "--install", dir.Path()}, "two modes"},
        {{"--device", "/dev/null", "--serve", dir.Path()}, "serving needs a pseudo-terminal"},
        {{"--pty", "--receive", dir / "NOWHERE"}, "no such folder"},
        {{"--pty", "--receive", dir.Path(), "--nak", "0"}, "packets count from 1"},
        {{"--pty", "--receive", dir.Path(), "--nak", "2:x"}, "a fault is N or N:K"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        Finished f = RunToEnd(row.args);
        EXPECT_EQ(f.status, 2) << f.errors;
        EXPECT_EQ(f.errors.find("/dev/pts/"), std::string::npos) << "no line was opened: " << f.errors;
        EXPECT_NE(f.errors.find("t48sim: "), std::string::npos) << f.errors;
    }
}

// ---------------------------------------------------------------------------
// Faults, numbered over both directions as the report numbers packets.

TEST(T48SimFaults, RefusesOrCorruptsTheNamedPacket)
{
    TempDir dir;
    // Packet 1 is the PC's "0", 2 the version, 3 the name.
    {
        SCOPED_TRACE("--nak 3:2 refuses the name twice, then takes it");
        Sim sim({"--receive", dir.Path(), "--nak", "3:2"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Send("0"), ACK);
        EXPECT_EQ(sim.Receive(), Version);
        EXPECT_EQ(sim.Send("X.CRD"), NAK);
        EXPECT_EQ(sim.Send("X.CRD"), NAK);
        EXPECT_EQ(sim.Send("X.CRD"), ACK);
        EXPECT_EQ(sim.Receive(), "123456");
    }
    {
        SCOPED_TRACE("--bad-checksum 2 corrupts the version once");
        Sim sim({"--receive", dir.Path(), "--bad-checksum", "2"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Send("0"), ACK);
        std::string packet = sim.Read(15);
        ASSERT_EQ(packet.size(), 15u);
        EXPECT_EQ(packet.substr(4), Version);
        EXPECT_NE(static_cast<unsigned char>(packet[2]), 848u & 0xFF) << "low byte wrong";
        sim.Write(std::string(1, NAK));
        EXPECT_EQ(sim.Receive(), Version) << "the resend is good";
    }
    {
        SCOPED_TRACE("--wrong-byte 1 answers the first packet with another byte");
        Sim sim({"--receive", dir.Path(), "--wrong-byte", "1"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        int answer = sim.Send("0");
        EXPECT_NE(answer, ACK);
        EXPECT_NE(answer, NAK);
        EXPECT_NE(answer, -1);
        sim.Write(std::string(1, CAN));  // the PC's failure path
        EXPECT_EQ(sim.Wait(), 1);
    }
    {
        SCOPED_TRACE("--nak on a received EOT");
        Sim sim({"--receive", dir.Path(), "--nak", "6"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        Negotiate(sim, "0", "X.CRD");
        sim.Write(std::string(1, EOT));
        EXPECT_EQ(sim.Byte(), NAK);
        sim.Write(std::string(1, EOT));
        EXPECT_EQ(sim.Byte(), ACK);
        EXPECT_EQ(sim.Wait(), 0) << sim.Errors();
    }
}

TEST(T48SimFaults, CancelsOrFallsSilentAfterTheNamedPacket)
{
    TempDir dir;
    {
        SCOPED_TRACE("--cancel-after 2: CAN where the identifier belongs");
        Sim sim({"--receive", dir.Path(), "--cancel-after", "2"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Send("0"), ACK);
        EXPECT_EQ(sim.Receive(), Version);
        EXPECT_EQ(sim.Send("X.CRD"), CAN);
        EXPECT_EQ(sim.Wait(), 1);
    }
    {
        SCOPED_TRACE("--cancel-after 0: CAN right after the handshake");
        Sim sim({"--receive", dir.Path(), "--cancel-after", "0"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Byte(), CAN);
        EXPECT_EQ(sim.Wait(), 1);
    }
    {
        SCOPED_TRACE("--silent-after 1: the version never comes; the PC's CAN ends it");
        Sim sim({"--receive", dir.Path(), "--silent-after", "1"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Send("0"), ACK);
        EXPECT_EQ(sim.Byte(1500ms), -1);
        sim.Write(std::string(1, CAN));
        EXPECT_EQ(sim.Wait(), 1);
    }
    {
        SCOPED_TRACE("--silent-after 0: no calculator on the line");
        WriteAll(dir / "A.CRD", "1,2,3\n");
        Sim quiet({"--send", dir / "A.CRD", "--silent-after", "0", "--timeout", "2"});
        ASSERT_TRUE(quiet.Opened());
        EXPECT_EQ(quiet.Read(1, 1500ms), "");
        EXPECT_EQ(quiet.Wait(), 1);
    }
}

// A calculator set to another speed: what each side sends reaches the other
// as a port at its own speed samples it. ACK (06) sent at 4800 reads at 9600
// as 78 (its start bit and first data bit fill the first two samples) and 80
// (after the false stop bit a second frame begins); at 19200 it reads as F9.
// The PC's ACK, sent at 9600, reads at 4800 as F9 and at 19200 as 78 80.
TEST(T48SimFaults, WrongSpeedGarblesWhatEachSideReads)
{
    TempDir dir;
    struct Row {
        const char* speed;
        std::string seen;         // by the PC
        const char* calculators;  // the calculator's first reading of the PC's ACK
    };
    for (const Row& row : {Row{"4800", Bytes({0x78, 0x80}), "0xF9"}, Row{"19200", Bytes({0xF9}), "0x78"}}) {
        SCOPED_TRACE(row.speed);
        Sim sim({"--receive", dir.Path(), "--wrong-speed", row.speed, "--timeout", "1"});
        ASSERT_TRUE(sim.Opened());
        EXPECT_EQ(sim.Read(row.seen.size(), 2000ms), row.seen);
        EXPECT_EQ(sim.Read(1, 300ms), "") << "the handshake offered once, then a wait";
        sim.Write(std::string(1, ACK));
        EXPECT_EQ(sim.Wait(), 1);
        EXPECT_NE(sim.Errors().find(std::string("ignored byte ") + row.calculators + " while waiting for the PC"),
                  std::string::npos)
            << sim.Errors();
        EXPECT_EQ(sim.Errors().find("handshake done"), std::string::npos) << sim.Errors();
    }
}

// ---------------------------------------------------------------------------
// The program upload by XMODEM.

std::string Block(int number, const std::string& data)
{
    std::string block = Bytes({SOH, number & 0xFF, 255 - (number & 0xFF)}) + data;
    block.resize(3 + 128, 26);
    unsigned sum = 0;
    for (std::size_t i = 3; i < block.size(); ++i)
        sum += static_cast<unsigned char>(block[i]);
    return block + static_cast<char>(sum & 0xFF);
}

std::string Program(std::size_t size)
{
    std::string p;
    for (std::size_t i = 0; i < size; ++i)
        p += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return p;
}

TEST(T48SimInstall, KeepsTheBlocksWithTheirNumbersWrapping)
{
    TempDir dir;
    // 257 blocks: the 256th is numbered 0, the last 1 again; 100 bytes of
    // filler end it.
    std::string program = Program(256 * 128 + 28);
    Sim sim({"--install", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    EXPECT_EQ(sim.Byte(), NAK) << "the receiver's call to start";
    for (std::size_t i = 0; i * 128 < program.size(); ++i) {
        sim.Write(Block(static_cast<int>(i + 1), program.substr(i * 128, 128)));
        ASSERT_EQ(sim.Byte(), ACK) << "block " << i + 1;
    }
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);
    ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "T48"), program + std::string(100, 26));
}

TEST(T48SimInstall, RefusesBadBlocksAndKeepsARepeatedOneOnce)
{
    TempDir dir;
    std::string program = Program(300);
    Sim sim({"--install", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    ASSERT_EQ(sim.Byte(), NAK);
    std::string first = Block(1, program.substr(0, 128));
    struct Step {
        std::string bytes;
        int answer;
        const char* why;
    } steps[] = {
        {first.substr(0, 131) + static_cast<char>(first[131] + 1), NAK, "checksum off by one"},
        {Bytes({SOH, 1, 1}) + first.substr(3), NAK, "complement does not match"},
        {first, ACK, "block 1"},
        {first, ACK, "block 1 again: its ACK was lost"},
        {Block(2, program.substr(128, 128)), ACK, "block 2"},
        {Block(3, program.substr(256)), ACK, "block 3, 44 bytes and 84 of filler"},
        {std::string(1, EOT), ACK, "the end"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        sim.Write(step.bytes);
        EXPECT_EQ(sim.Byte(), step.answer);
    }
    ASSERT_EQ(sim.Wait(), 0) << sim.Errors();
    EXPECT_EQ(ReadAll(dir / "T48"), program + std::string(84, 26));
}

TEST(T48SimInstall, CancelsABlockOutOfSequence)
{
    TempDir dir;
    Sim sim({"--install", dir.Path()});
    ASSERT_TRUE(sim.Opened());
    ASSERT_EQ(sim.Byte(), NAK);
    sim.Write(Block(2, "x"));
    EXPECT_EQ(sim.Byte(), CAN);
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "T48"));
}

// ---------------------------------------------------------------------------
// One simulator serving the dialogues the PC starts, in any order.

TEST(T48SimServe, TellsSendReceiveAndInstallApartInOneSession)
{
    TempDir dir;
    Sim sim({"--serve", dir.Path(), "--timeout", "60"});
    ASSERT_TRUE(sim.Opened());

    // A send: NAK is passed over by the PC's handshake tries.
    EXPECT_EQ(sim.Handshake(), std::string(1, NAK));
    Negotiate(sim, "0", "JOB1.CRD");
    EXPECT_EQ(sim.Send("{\"101\"{5000.  10000.5  100.25 \"CURB\"}}"), ACK);
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);

    // A receive: the PC waits after the handshake, and gets the file back.
    // A port opens by throwing away what waited in its input.
    tcflush(sim.Fd(), TCIFLUSH);
    EXPECT_EQ(sim.Handshake(), std::string(1, NAK));
    for (const char* p : {"Tessal 1.05", "0", "JOB1.CRD", "123456"})
        EXPECT_EQ(sim.Receive(), p);
    EXPECT_EQ(sim.Send("OK"), ACK);
    for (const char* p : {"2", "{\"101\"{5000.  10000.5  100.25 \"CURB\"}}", "\x04"})
        EXPECT_EQ(sim.Receive(), p);

    // An upload: the uploader, flushing its input on opening, must see NAK
    // and nothing else.
    std::this_thread::sleep_for(200ms);
    tcflush(sim.Fd(), TCIFLUSH);
    EXPECT_EQ(sim.Byte(), NAK);
    sim.Write(Block(1, "PROGRAM"));
    EXPECT_EQ(sim.Byte(), ACK);
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);

    EXPECT_TRUE(WaitForFile(dir / "T48"));
    EXPECT_EQ(ReadAll(dir / "T48"), "PROGRAM" + std::string(121, 26));
    EXPECT_EQ(ReadAll(dir / "JOB1.CRD"), Crlf({"101,5000.,10000.5,100.25,CURB"}));
    EXPECT_EQ(sim.Wait(200ms), -1) << "still serving";
}

// The PC's handshake tries come one after another, each throwing away what
// waits in its input before it reads: a try that reads the idle NAK is
// followed at once by a flush. That flush must not be taken for a port
// opening (which would get NAK again, and so would every try after it).
TEST(T48SimServe, APcTryingItsHandshakeAgainAtOnceGetsItsAck)
{
    TempDir dir;
    Sim sim({"--serve", dir.Path(), "--timeout", "60"});
    ASSERT_TRUE(sim.Opened());
    std::string passedOver;
    bool answered = false;
    // The fourteen tries of a send, flushing as the port does on opening.
    tcflush(sim.Fd(), TCIFLUSH);
    for (int attempt = 0; attempt < 14 && !answered; ++attempt) {
        tcflush(sim.Fd(), TCIFLUSH);
        const int b = sim.Byte(1100ms);
        answered = b == ACK;
        if (b >= 0 && !answered)
            passedOver += static_cast<char>(b);
    }
    ASSERT_TRUE(answered) << "passed over " << passedOver.size() << " bytes; " << sim.Errors();
    sim.Write(std::string(1, ACK));
    Negotiate(sim, "0", "JOB1.CRD");
    sim.Write(std::string(1, EOT));
    EXPECT_EQ(sim.Byte(), ACK);
    EXPECT_TRUE(WaitForFile(dir / "JOB1.CRD"));
}

TEST(T48SimServe, OffersEveryKeptFileInOneReceiveAndCansWhenThereIsNone)
{
    TempDir dir;
    {
        Sim sim({"--serve", dir.Path(), "--timeout", "30"});
        ASSERT_TRUE(sim.Opened());
        sim.Handshake();
        EXPECT_EQ(sim.Byte(3000ms), CAN) << "nothing kept to send";
    }
    WriteAll(dir / "B.CRD", "2,3,4\n");
    WriteAll(dir / "A.FLD", "Tessal 1.05\nNT,HELLO\n");
    WriteAll(dir / "A.FLD.packets", "not offered\n");
    Sim sim({"--serve", dir.Path(), "--timeout", "30"});
    ASSERT_TRUE(sim.Opened());
    struct Expected {
        const char* more;
        const char* name;
        std::vector<std::string> body;
    } files[] = {
        {"1", "A.FLD", {"4", "NTE", "{\"HELLO\"}", "<end>", "\x04"}},
        {"0", "B.CRD", {"2", "{\"2\"{3.  4. \"\"}}", "\x04"}},
    };
    for (const Expected& f : files) {
        SCOPED_TRACE(f.name);
        sim.Handshake();
        EXPECT_EQ(sim.Receive(), Version);
        EXPECT_EQ(sim.Receive(), f.more);
        EXPECT_EQ(sim.Receive(), f.name);
        EXPECT_EQ(sim.Receive(), "123456");
        EXPECT_EQ(sim.Send("OK"), ACK);
        for (const std::string& p : f.body)
            EXPECT_EQ(sim.Receive(), p);
    }
}

}  // namespace
