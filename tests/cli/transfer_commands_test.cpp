// tessal send, receive and install, run as a user runs them, against the
// calculator simulator or a silent line.
#include "link/SimulatorProcess.h"
#include "records/TextFile.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

TextLines Fixture(const std::string& name)
{
    TextLines lines;
    std::string error;
    EXPECT_TRUE(ReadTextLines(std::string(TESSAL_FIXTURES) + "/" + name, lines, error)) << name << ": " << error;
    return lines;
}

void Keep(const std::string& path, const TextLines& lines)
{
    std::string error;
    ASSERT_TRUE(WriteTextLines(path, lines, error)) << error;
}

std::string Bytes(const std::string& path)
{
    std::string bytes;
    std::string error;
    ReadFileBytes(path, bytes, error);
    return bytes;
}

struct Outcome {
    int status;
    std::string errors; // standard error
};

// Runs `tessal ARGS` in `dir`, with its own empty configuration folder
// unless `config` names one, and its own data folder.
class Tessal {
public:
    explicit Tessal(const TempDir& dir, std::string config = std::string())
        : dir_(dir), config_(config.empty() ? dir / "config" : config), data_(dir / "data")
    {
        std::filesystem::create_directories(config_);
    }

    void Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {TESSAL_BINARY_DIR "/src/cli/tessal"};
        argv.insert(argv.end(), args.begin(), args.end());
        ASSERT_TRUE(process_.Start(argv, dir_ / "tessal.err", -1, dir_.Path(),
                                   {"XDG_CONFIG_HOME=" + config_, "XDG_DATA_HOME=" + data_}));
    }
    // What it has written to standard error so far.
    std::string Errors() const { return process_.Log(); }
    bool HasOpen(const std::string& path) const { return process_.HasOpen(path); }
    Outcome Finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(60000))
    {
        int status = process_.Wait(timeout);
        return {status, process_.Log()};
    }
    Outcome operator()(const std::vector<std::string>& args)
    {
        Start(args);
        return Finish();
    }
    void Interrupt() { process_.Signal(SIGINT); }
    const std::string& Config() const { return config_; }
    // Where the desktop program keeps its files: $XDG_DATA_HOME/Ambergate/TessalTC.
    std::string DataFolder() const { return data_ + "/Ambergate/TessalTC"; }

private:
    const TempDir& dir_;
    std::string config_;
    std::string data_;
    ChildProcess process_;
};

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits until `condition` holds, for at most a minute: as long as a loaded
// machine may take to start a program, and no longer than a failing test.
template <typename Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(TransferCommands, UsageErrorsTouchNoPort)
{
    TempDir dir;
    Keep(dir / "A.CRD", Fixture("xfer_points.CRD"));
    struct Row {
        const char* why;
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"send without a file", {"send", "--port", "/dev/null"}, "FILE is required"},
        {"a file that cannot be read", {"send", "--port", "/dev/null", "MISSING.FLD"}, "MISSING.FLD: cannot read the file"},
        {"no port given or configured", {"send", "A.CRD"}, "No serial port chosen"},
        {"a port number beyond COM256", {"receive", "--port", "COM257"}, "Unknown port COM257"},
        {"a port number with a leading zero", {"receive", "--port", "COM05"}, "Unknown port COM05"},
        {"a folder that does not exist", {"receive", "--port", "/dev/null", "--dir", "nowhere"}, "nowhere: no such folder."},
        {"a folder that cannot be written, found before the port is opened",
         {"receive", "--port", "/dev/null", "--dir", "/proc"},
         "/proc: cannot write into this folder (No such file or directory); choose another with --dir."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        Tessal tessal(dir);
        Outcome run = tessal(row.args);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_TRUE(Mentions(run.errors, row.message)) << run.errors;
    }
}

TEST(TransferCommands, PortThatDoesNotOpenIsNamedAtOnce)
{
    TempDir dir;
    Keep(dir / "A.CRD", Fixture("xfer_points.CRD"));
    Tessal tessal(dir);
    Outcome run = tessal({"send", "--port", dir / "no-such-tty", "A.CRD"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Mentions(run.errors, "Cannot open the serial port " + (dir / "no-such-tty"))) << run.errors;
}

// Every file of a batch is checked before the first handshake: a batch with
// a file that fails its check is not begun, and every failing file is named.
TEST(TransferCommands, SendAllChecksEveryFileBeforeSendingAny)
{
    TempDir dir;
    Keep(dir / "A.CRD", Fixture("xfer_points.CRD"));
    Keep(dir / "B.FLD", {"Tessal 1.05", "OCC,P1,,P2,,,5.0"}); // a setup with nothing after it
    Keep(dir / "C.CRD", {"1,100,200", "2,100"});
    TempDir kept;
    // The calculator waits for a PC until its time limit.
    Simulator calculator(kept, {"--receive", kept.Path(), "--timeout", "3"});
    Tessal tessal(dir);
    Outcome run = tessal({"send", "--port", calculator.Device(), "A.CRD", "B.FLD", "C.CRD"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.errors, "B.FLD: Error at line 2\nC.CRD: Error at line 2\nno easting: the line has 2 fields\n");
    EXPECT_EQ(calculator.Wait(), 1) << calculator.Log();
    EXPECT_FALSE(std::filesystem::exists(kept / "A.CRD")) << "not even the first file, which passed, is sent";
}

// An old Mac file ends its lines with a carriage return alone: read as one
// line, its points would reach the calculator as one point whose
// description held the others.
TEST(TransferCommands, SendOfAFileWithCarriageReturnLineEndsSendsEveryPoint)
{
    TempDir dir;
    std::string crOnly;
    for (const std::string& line : Fixture("xfer_points.CRD"))
        crOnly += line + "\r";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "A.CRD", crOnly, error)) << error;
    TempDir kept;
    Simulator calculator(kept, {"--receive", kept.Path()});
    Tessal tessal(dir);
    Outcome run = tessal({"send", "--port", calculator.Device(), "A.CRD"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    EXPECT_EQ(Bytes(kept / "A.CRD"), JoinLines(Fixture("xfer_points_back.CRD")));
}

TEST(TransferCommands, SendShowsTheStatusTextsAndTakesTheConfiguredPort)
{
    TempDir dir;
    Keep(dir / "SITE.FLD", Fixture("xfer_site.FLD"));
    Keep(dir / "JOB.PRJ", Fixture("xfer_job.PRJ"));
    TempDir kept;
    Simulator calculator(kept, {"--receive", kept.Path()});
    Tessal tessal(dir);
    // The port the desktop program chose, as Qt keeps it.
    std::filesystem::create_directories(tessal.Config() + "/Ambergate");
    Keep(tessal.Config() + "/Ambergate/TessalTC.conf",
         {"[General]", "ComDevice=" + calculator.Device(), "ComPort=0", "FontName=Courier New"});
    Outcome run = tessal({"send", "SITE.FLD", "JOB.PRJ"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Attempting Communication with HP...\nSending... SITE.FLD\nTransfer Complete!\n"
                          "Attempting Communication with HP...\nSending... JOB.PRJ\nTransfer Complete!\n");
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    EXPECT_EQ(Bytes(kept / "SITE.FLD"), JoinLines(Fixture("xfer_site_back.FLD")));
}

// What happened to each name in a folder, as inotify told it.
struct NameEvents {
    bool modified = false; // written to under that name
    bool movedIn = false;  // another file renamed to it
};

std::map<std::string, NameEvents> FolderEvents(int watch)
{
    std::map<std::string, NameEvents> events;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) {
                NameEvents& name = events[event->name];
                name.modified = name.modified || (event->mask & IN_MODIFY);
                name.movedIn = name.movedIn || (event->mask & IN_MOVED_TO);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return events;
}

// An existing file is never replaced, and the name of a received file never
// holds part of it (a kill while it is written would leave that under the
// user's name): the file is written under a temporary name and renamed over
// the name reserved for it.
TEST(TransferCommands, ReceiveNeverOverwritesAFileNorWritesUnderItsName)
{
    TempDir dir;
    Keep(dir / "SITE.FLD", Fixture("xfer_site_back.FLD"));
    Keep(dir / "POINTS.CRD", Fixture("xfer_points_back.CRD"));
    std::filesystem::create_directories(dir / "in");
    Keep(dir / "in/SITE.FLD", {"my own work"});
    Keep(dir / "in/SITE-1.FLD", {"more of my own work"});
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "in").c_str(), IN_MODIFY | IN_MOVED_TO), 0);
    Simulator calculator(dir, {"--send", dir / "SITE.FLD", dir / "POINTS.CRD"});
    Tessal tessal(dir);
    Outcome run = tessal({"receive", "--port", calculator.Device(), "--dir", "in"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "SITE.FLD exists already: saved as in/SITE-2.FLD")) << run.errors;
    EXPECT_EQ(Bytes(dir / "in/SITE.FLD"), "my own work\r\n");
    EXPECT_EQ(Bytes(dir / "in/SITE-1.FLD"), "more of my own work\r\n");
    EXPECT_EQ(Bytes(dir / "in/SITE-2.FLD"), JoinLines(Fixture("xfer_site_back.FLD")));
    EXPECT_EQ(Bytes(dir / "in/POINTS.CRD"), JoinLines(Fixture("xfer_points_back.CRD")));
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();

    std::map<std::string, NameEvents> events = FolderEvents(watch);
    ::close(watch);
    for (const char* name : {"SITE-2.FLD", "POINTS.CRD"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(events[name].modified) << "nothing is written under the file's own name";
        EXPECT_TRUE(events[name].movedIn) << "the whole file is renamed to it";
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "in"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"POINTS.CRD", "SITE-1.FLD", "SITE-2.FLD", "SITE.FLD"}))
        << "no temporary is left";
}

// The folder was writable when the receive began and is gone when the file
// has come: the calculator is done with it, so it must not be lost.
TEST(TransferCommands, AReceivedFileThatCannotBeWrittenIsKeptInTheDataFolder)
{
    TempDir dir;
    Keep(dir / "SITE.FLD", Fixture("xfer_site_back.FLD"));
    std::filesystem::create_directories(dir / "in");
    Simulator calculator(dir, {"--send", dir / "SITE.FLD"});
    calculator.Signal(SIGSTOP);
    Tessal tessal(dir);
    tessal.Start({"receive", "--port", calculator.Device(), "--dir", "in"});
    // Its folder checked, it waits for the calculator.
    ASSERT_TRUE(WaitUntil([&] { return Mentions(tessal.Errors(), "Attempting Communication"); })) << tessal.Errors();
    std::filesystem::remove(dir / "in");
    calculator.Signal(SIGCONT);
    Outcome run = tessal.Finish();
    EXPECT_EQ(run.status, 1) << run.errors;
    const std::string kept = tessal.DataFolder() + "/received/SITE.FLD";
    EXPECT_TRUE(Mentions(run.errors, "in/SITE.FLD: cannot write the received file: No such file or directory\n"
                                     "The received file is kept as " + kept + ".\n"))
        << run.errors;
    EXPECT_EQ(Bytes(kept), JoinLines(Fixture("xfer_site_back.FLD")));
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
}

TEST(TransferCommands, FailedReceiveWritesNothing)
{
    struct Row {
        const char* why;
        std::vector<std::string> faults;
        std::string file;
        std::string status;
    };
    const std::vector<Row> rows = {
        {"a name with a path", {}, std::string(TESSAL_FIXTURES) + "/xfer_evil_name.packets", "Incorrect file type."},
        {"the calculator cancels in the middle", {"--cancel-after", "8"}, "SITE.FLD", "Unsuccessful transfer!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        TempDir dir;
        Keep(dir / "SITE.FLD", Fixture("xfer_site_back.FLD"));
        std::filesystem::create_directories(dir / "in");
        std::vector<std::string> args = {"--send", row.file[0] == '/' ? row.file : dir / row.file};
        args.insert(args.end(), row.faults.begin(), row.faults.end());
        Simulator calculator(dir, args);
        Tessal tessal(dir);
        Outcome run = tessal({"receive", "--port", calculator.Device(), "--dir", "in"});
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_TRUE(Mentions(run.errors, row.status + "\n")) << run.errors;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "in"));
    }
}

// Ctrl+C while the program waits for a calculator: CAN on the line, the
// port closed, exit 1 — long before the fourteen handshakes are over.
TEST(TransferCommands, InterruptCancelsTheTransfer)
{
    TempDir dir;
    PtyPair line;
    ASSERT_TRUE(line.Ok());
    Tessal tessal(dir);
    tessal.Start({"receive", "--port", line.SlavePath()});
    // It waits for the calculator's handshake on the port it holds for the
    // transfer (it opened the port once before, only to see that it opens).
    ASSERT_TRUE(WaitUntil([&] {
        return Mentions(tessal.Errors(), "Attempting Communication") && tessal.HasOpen(line.SlavePath());
    })) << tessal.Errors();
    std::uint8_t byte = 0;
    // Nothing arrives until the cancel; then CAN.
    EXPECT_FALSE(line.ReadMasterByte(byte, std::chrono::milliseconds(1500)));
    tessal.Interrupt();
    ASSERT_TRUE(line.ReadMasterByte(byte, std::chrono::milliseconds(5000)));
    EXPECT_EQ(byte, 24);
    Outcome run = tessal.Finish();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Mentions(run.errors, "Transfer cancelled.")) << run.errors;
    EXPECT_FALSE(Mentions(run.errors, "Communication with HP not successful.")) << run.errors;
}

TEST(TransferCommands, InstallUploadsTheLibraryFromTheInstallFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "program");
    std::string library;
    for (int i = 0; i < 700; ++i)
        library.push_back(static_cast<char>(i % 251));
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "program/Tessal48.hp", library, error)) << error;
    TempDir kept;
    Simulator calculator(kept, {"--install", kept.Path()});
    Tessal tessal(dir);
    std::filesystem::create_directories(tessal.Config() + "/Ambergate");
    Keep(tessal.Config() + "/Ambergate/TessalTC.conf", {"[General]", "InstallPath=" + std::string(dir / "program")});
    Outcome run = tessal({"install", "--port", calculator.Device()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "Transfer Complete!")) << run.errors;
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    EXPECT_EQ(Bytes(kept / "T48"), library + std::string(768 - 700, '\x1A'));
}

// --port A,B: the calculator is looked for on both; the transfer goes
// through the port it answered on and puts there exactly the packets a
// transfer on that port alone puts there; nothing is written to the other.
TEST(TransferCommands, SendToACandidateListGoesThroughThePortThatAnswers)
{
    TempDir dir;
    Keep(dir / "SITE.FLD", Fixture("xfer_site.FLD"));
    PtyPair silent;
    ASSERT_TRUE(silent.Ok());
    TempDir kept;
    Simulator calculator(kept, {"--receive", kept.Path()});
    Tessal tessal(dir);
    Outcome run = tessal({"send", "--port", silent.SlavePath() + "," + calculator.Device(), "SITE.FLD"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "Attempting Communication with HP...\nThe calculator answers on " + calculator.Device()
                              + " (pseudo-terminal)\nSending... SITE.FLD\nTransfer Complete!\n");
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    EXPECT_EQ(Bytes(kept / "SITE.FLD.packets"), JoinLines(Fixture("xfer_site_sent.packets")));
    EXPECT_EQ(silent.ReadMaster(1, std::chrono::milliseconds(100)), "");
}

// The program upload, and a receive of several files, through a list too.
TEST(TransferCommands, InstallAndReceiveFindTheCalculatorInAList)
{
    TempDir dir;
    PtyPair silent;
    ASSERT_TRUE(silent.Ok());
    std::string library(300, '\x55');
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "Tessal48.hp", library, error)) << error;
    {
        TempDir kept;
        Simulator calculator(kept, {"--install", kept.Path()});
        Tessal tessal(dir);
        Outcome run = tessal({"install", "--port", calculator.Device() + "," + silent.SlavePath(), "Tessal48.hp"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(Mentions(run.errors, "The calculator answers on " + calculator.Device())) << run.errors;
        EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
        EXPECT_EQ(Bytes(kept / "T48"), library + std::string(384 - 300, '\x1A'));
    }
    Keep(dir / "SITE.FLD", Fixture("xfer_site_back.FLD"));
    Keep(dir / "POINTS.CRD", Fixture("xfer_points_back.CRD"));
    std::filesystem::create_directories(dir / "in");
    Simulator calculator(dir, {"--send", dir / "SITE.FLD", dir / "POINTS.CRD"});
    Tessal tessal(dir);
    Outcome run = tessal({"receive", "--port", silent.SlavePath() + "," + calculator.Device(), "--dir", "in"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Bytes(dir / "in/SITE.FLD"), JoinLines(Fixture("xfer_site_back.FLD")));
    EXPECT_EQ(Bytes(dir / "in/POINTS.CRD"), JoinLines(Fixture("xfer_points_back.CRD")));
    EXPECT_EQ(calculator.Wait(), 0) << calculator.Log();
    EXPECT_EQ(silent.ReadMaster(1, std::chrono::milliseconds(100)), "");
}

// No calculator on any candidate: the transfer's own failure text, then a
// line for each candidate saying what it showed.
TEST(TransferCommands, SilentCandidatesAreEachReported)
{
    TempDir dir;
    Keep(dir / "A.CRD", Fixture("xfer_points.CRD"));
    PtyPair quiet;
    ASSERT_TRUE(quiet.Ok());
    Simulator garbled(dir, {"--receive", dir.Path(), "--wrong-speed", "4800", "--timeout", "30"});
    Tessal tessal(dir);
    Outcome run = tessal({"send", "--port", quiet.SlavePath() + "," + garbled.Device() + ",COM257", "A.CRD"});
    EXPECT_EQ(run.status, 2) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "Unknown port COM257")) << run.errors;

    run = tessal({"send", "--port", quiet.SlavePath() + "," + garbled.Device() + "," + (dir / "gone"), "A.CRD"});
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "Communication with HP not successful.\n")) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "Nothing was received on " + quiet.SlavePath() + " (pseudo-terminal)")) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, garbled.Device() + " (pseudo-terminal) received ")) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "but no handshake: a wrong speed, or another device on this port.")) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "78 80 78 80")) << run.errors;
    EXPECT_TRUE(Mentions(run.errors, "There is no device " + (dir / "gone") + ".")) << run.errors;
    EXPECT_EQ(quiet.ReadMaster(1, std::chrono::milliseconds(100)), "");
}

// A transfer on one port that fails before the calculator's handshake says
// what the line showed.
TEST(TransferCommands, AFailedConnectSaysWhatTheLineShowed)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(dir / "Tessal48.hp", std::string(200, 'x'), error)) << error;
    Simulator garbled(dir, {"--install", dir.Path(), "--wrong-speed", "19200", "--timeout", "10"});
    Tessal tessal(dir);
    Outcome run = tessal({"install", "--port", garbled.Device(), "Tessal48.hp"});
    EXPECT_EQ(run.status, 1) << run.errors;
    // NAK (15) sent at 19200 reads at 9600 as FB; the upload ends on it at once.
    EXPECT_TRUE(Mentions(run.errors, "Communication Error!\n" + garbled.Device()
                                         + " (pseudo-terminal) received 1 byte but no handshake: a wrong speed, or "
                                           "another device on this port. The bytes: FB.\n"))
        << run.errors;
}

TEST(TransferCommands, InstallWithoutTheLibrarySaysSo)
{
    TempDir dir;
    PtyPair line;
    Tessal tessal(dir);
    std::filesystem::create_directories(dir / "program");
    std::filesystem::create_directories(tessal.Config() + "/Ambergate");
    Keep(tessal.Config() + "/Ambergate/TessalTC.conf", {"[General]", "InstallPath=" + std::string(dir / "program")});
    Outcome run = tessal({"install", "--port", line.SlavePath()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "Tessal48.hp not found in the install folder " + std::string(dir / "program") +
                              ": name the file, as in tessal install DIR/Tessal48.hp\n");
}

} // namespace
