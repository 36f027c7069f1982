// tessal send / receive / install: the transfers from the command line. They
// run the same engines as the desktop program's dialogs, one step per tick,
// and show the same status texts on standard error (with a progress bar when
// that is a terminal). Ctrl+C does what the dialogs' Cancel does.
#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "cli/DesktopSettings.h"
#include "link/CommPort.h"
#include "link/InstallTransfer.h"
#include "link/ProgressEstimate.h"
#include "link/ReceiveTransfer.h"
#include "link/SendTransfer.h"
#include "records/TextFields.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Failed = 1;
constexpr int Usage = 2;

// --- the port -----------------------------------------------------------

// COM1..COM4 in any case gives 1..4; 0 for anything else.
int ComPortNumber(const std::string& text)
{
    std::string upper = UpCaseAscii(text);
    if (upper.size() == 4 && upper.compare(0, 3, "COM") == 0 && upper[3] >= '1' && upper[3] <= '4')
        return upper[3] - '0';
    return 0;
}

// Sets the port from --port, else from the port chosen in the desktop
// program (a device path in "ComDevice", else COM1..COM4 in "ComPort").
// 0, or the exit status after a message.
int ChoosePort(const std::string& option, CommPort& port)
{
    std::string choice = TrimBlanks(option);
    std::string origin = "--port";
    if (choice.empty()) {
        const std::string path = DesktopSettingsPath();
        const auto settings = ReadDesktopSettings(path);
        origin = path.empty() ? std::string("the desktop program's settings") : path;
        if (auto device = settings.find("ComDevice"); device != settings.end())
            choice = TrimBlanks(device->second);
        if (auto number = settings.find("ComPort"); choice.empty() && number != settings.end()) {
            const std::string n = TrimBlanks(number->second);
            if (n.size() == 1 && n[0] >= '1' && n[0] <= '4')
                choice = "COM" + n;
        }
        if (choice.empty()) {
            ShowError("No serial port chosen: give --port DEVICE (a device path or COM1 to COM4), or choose the "
                      "port in the desktop program (Transfer > COM Port).");
            return Usage;
        }
    }
    if (int number = ComPortNumber(choice); number != 0) {
        port.SetPortNumber(static_cast<std::uint16_t>(number));
    } else if (UpCaseAscii(choice).compare(0, 3, "COM") == 0 && choice.find('/') == std::string::npos) {
        ShowError("Unknown port " + choice + " (from " + origin + "): use COM1 to COM4 or a device path.");
        return Usage;
    } else {
        port.SetDevice(choice);
    }
    // The same probe as the desktop program's start-up: a port that does not
    // open is named at once instead of after fourteen silent handshakes.
    if (!port.OpenPort(256, 256, 9600, 0.01)) {
        ShowError("Cannot open the serial port " + port.DevicePath() + ": it does not exist or another program uses it.");
        return Failed;
    }
    port.ClosePort();
    return 0;
}

// --- Ctrl+C ---------------------------------------------------------------

std::atomic<TransferEngine*> activeEngine{nullptr};
volatile sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
    // Only an atomic flag and a write to the port's wake-up pipe: both may be
    // done in a signal handler.
    if (TransferEngine* engine = activeEngine.load())
        engine->RequestCancel();
}

// Catches Ctrl+C for as long as a transfer command runs.
class InterruptGuard {
public:
    InterruptGuard()
    {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: a sleep between ticks ends at once
        sigaction(SIGINT, &action, &old_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptGuard()
    {
        sigaction(SIGINT, &old_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction old_ {};
    struct sigaction oldTerm_ {};
};

// --- progress -------------------------------------------------------------

CliMessages* CliSink() { return dynamic_cast<CliMessages*>(&CurrentUserMessages()); }

// Status texts one per line as the dialog shows them; on a terminal a bar
// below them, redrawn in place. A send's bar also tells the line and the time
// left, as the send dialog does.
class ProgressDisplay {
public:
    explicit ProgressDisplay(bool countsLines = false)
        : terminal_(isatty(STDERR_FILENO) == 1), countsLines_(countsLines), start_(std::chrono::steady_clock::now())
    {
    }
    ~ProgressDisplay() { EndBar(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void Update(const TransferProgress& progress)
    {
        if (progress.status != lastStatus_) {
            EndBar();
            Write(progress.status + "\n");
            lastStatus_ = progress.status;
        }
        if (!terminal_ || progress.maximum <= 0)
            return;
        int position = progress.position < 0 ? 0 : (progress.position > progress.maximum ? progress.maximum : progress.position);
        // Narrower beside the line and the time, to stay within 80 columns.
        const int width = countsLines_ ? BarWidth / 2 : BarWidth;
        int filled = static_cast<int>(static_cast<long long>(width) * position / progress.maximum);
        int percent = static_cast<int>(100LL * position / progress.maximum);
        std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(width - filled), ' ') + "] " + std::to_string(percent) + "%";
        if (countsLines_) {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
            estimate_.Note(progress.position, progress.maximum, elapsed.count());
            if (progress.position > 0)
                bar += "  " + LineProgressText(progress.position, progress.maximum, estimate_.SecondsLeft()) + "\033[K";
        }
        if (bar != lastBar_) {
            Write(bar);
            lastBar_ = bar;
        }
        midLine_ = true;
        if (CliMessages* sink = CliSink())
            sink->SetMidLine(true);
    }

    void Say(const std::string& text)
    {
        EndBar();
        Write(text + "\n");
    }

private:
    static constexpr int BarWidth = 40;

    void EndBar()
    {
        if (!midLine_)
            return;
        Write("\r\033[K");
        midLine_ = false;
        lastBar_.clear();
        if (CliMessages* sink = CliSink())
            sink->SetMidLine(false);
    }
    static void Write(const std::string& text)
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    bool terminal_;
    bool countsLines_;
    std::chrono::steady_clock::time_point start_;
    ProgressEstimate estimate_;
    bool midLine_ = false;
    std::string lastStatus_;
    std::string lastBar_;
};

void Sleep(std::chrono::milliseconds interval)
{
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(interval.count() / 1000);
    wait.tv_nsec = static_cast<long>(interval.count() % 1000) * 1000000L;
    // Ctrl+C ends the sleep early (EINTR); the loop then cancels.
    nanosleep(&wait, nullptr);
}

// Steps the transfer at its tick interval until it is over, cancelling it
// when Ctrl+C was pressed. True when it was cancelled.
bool RunTransfer(TransferEngine& engine, std::chrono::milliseconds tick, ProgressDisplay& display)
{
    activeEngine.store(&engine);
    display.Update(engine.Progress());
    for (;;) {
        if (interrupted)
            engine.Cancel();
        bool more = engine.Step();
        display.Update(engine.Progress());
        if (!more)
            break;
        Sleep(tick);
    }
    activeEngine.store(nullptr);
    if (engine.Cancelled())
        display.Say("Transfer cancelled.");
    return engine.Cancelled();
}

// The name part of a path.
std::string BaseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- send -----------------------------------------------------------------

int SendFiles(const std::vector<std::string>& files, const std::string& portOption)
{
    std::vector<TextLines> documents;
    for (const auto& file : files) {
        TextLines lines;
        std::string error;
        if (!ReadTextLines(file, lines, error)) {
            ShowError(file + ": cannot read the file: " + error);
            return Usage;
        }
        documents.push_back(std::move(lines));
    }
    CommPort port;
    if (int status = ChoosePort(portOption, port); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display(true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (interrupted)
            return Failed;
        {
            CliMessages* sink = CliSink();
            if (sink)
                sink->SetPrefix(files[i]);
            bool checked = CheckDocumentForSend(files[i], documents[i]);
            if (sink)
                sink->SetPrefix(std::string());
            if (!checked)
                return Failed;
        }
        // Send All: "1" tells the calculator that another file follows.
        SendTransfer send(port, BaseName(files[i]), documents[i], i + 1 < files.size());
        if (RunTransfer(send, SendTransfer::TickInterval, display) || !send.Succeeded())
            return Failed;
    }
    return 0;
}

// --- receive --------------------------------------------------------------

// Writes a received file under `name` in `dir`, or, when a file of that name
// exists, under the first free name with a number before the extension
// (JOB1-1.FLD, JOB1-2.FLD, ...). An existing file is never replaced: the
// name is taken with an exclusive create. Gives the path written.
bool WriteNewFile(const std::string& dir, const std::string& name, const TextLines& lines, std::string& written,
                  std::string& error)
{
    std::size_t point = name.rfind('.');
    std::string stem = point == std::string::npos ? name : name.substr(0, point);
    std::string extension = point == std::string::npos ? std::string() : name.substr(point);
    std::string contents = JoinLines(lines);
    for (int number = 0; number < 10000; ++number) {
        std::string candidate = number == 0 ? name : stem + "-" + std::to_string(number) + extension;
        std::string path = dir + "/" + candidate;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = std::strerror(errno);
            return false;
        }
        std::size_t done = 0;
        bool ok = true;
        while (done < contents.size()) {
            ssize_t n = write(fd, contents.data() + done, contents.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (ok && fsync(fd) != 0)
            ok = false;
        if (!ok)
            error = std::strerror(errno);
        if (close(fd) != 0 && ok) {
            ok = false;
            error = std::strerror(errno);
        }
        if (!ok) {
            unlink(path.c_str());
            return false;
        }
        written = path;
        return true;
    }
    error = "no free name";
    return false;
}

int ReceiveFiles(const std::string& dirOption, const std::string& portOption)
{
    std::string dir = dirOption.empty() ? std::string(".") : dirOption;
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ShowError(dir + ": no such folder.");
        return Usage;
    }
    CommPort port;
    if (int status = ChoosePort(portOption, port); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display;
    int received = 0;
    for (;;) {
        if (interrupted)
            return Failed;
        ReceiveTransfer receive(port);
        if (RunTransfer(receive, ReceiveTransfer::TickInterval, display))
            return Failed;
        if (!receive.Succeeded() || receive.FileName().empty())
            return Failed;
        std::string written;
        std::string error;
        if (!WriteNewFile(dir, receive.FileName(), receive.Lines(), written, error)) {
            ShowError(dir + "/" + receive.FileName() + ": cannot write the received file: " + error);
            return Failed;
        }
        ++received;
        if (BaseName(written) != receive.FileName())
            display.Say(receive.FileName() + " exists already: saved as " + written);
        else
            display.Say("Saved " + written);
        if (!receive.MoreFiles())
            break;
    }
    return received > 0 ? 0 : Failed;
}

// --- install --------------------------------------------------------------

// The install folder: the desktop program's "InstallPath", else the
// program's data folder of an installed copy, else the current folder.
std::string InstallFolder()
{
    const auto settings = ReadDesktopSettings(DesktopSettingsPath());
    if (auto path = settings.find("InstallPath"); path != settings.end() && !TrimBlanks(path->second).empty())
        return TrimBlanks(path->second);
    char exe[4096];
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir.erase(dir.find_last_of('/'));
        struct stat st {};
        const std::string shared = dir + "/../share/tessal-tc";
        if (::stat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return shared;
    }
    return ".";
}

int InstallProgram(const std::string& fileOption, const std::string& portOption)
{
    const std::string folder = InstallFolder();
    std::string file = fileOption.empty() ? folder + "/" + LibraryFileName : fileOption;
    if (access(file.c_str(), F_OK) != 0) {
        ShowError(fileOption.empty() ? std::string(LibraryFileName) + " not found in the install folder " + folder +
                                           ": name the file, as in tessal install DIR/" + LibraryFileName
                                     : file + " not found");
        return Failed;
    }
    CommPort port;
    if (int status = ChoosePort(portOption, port); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display;
    InstallTransfer install(port);
    if (!install.Start(file)) {
        ShowError(install.ErrorText());
        return Failed;
    }
    if (RunTransfer(install, InstallTransfer::TickInterval, display))
        return Failed;
    if (!install.Succeeded()) {
        ShowError(install.ErrorText());
        return Failed;
    }
    return 0;
}

} // namespace

void AddTransferCommands(CLI::App& app, int& exitCode)
{
    const std::string portHelp = "Serial device path, or COM1 to COM4 (default: the port chosen in the "
                                 "desktop program)";
    const std::string cancelNote = "Ctrl+C cancels the transfer as the Cancel button does.";

    CLI::App* send = app.add_subcommand("send", "Send field, coordinate and project files to the calculator");
    auto sendFiles = std::make_shared<std::vector<std::string>>();
    auto sendPort = std::make_shared<std::string>();
    send->add_option("--port", *sendPort, portHelp);
    send->add_option("FILE", *sendFiles, "Files to send; several are sent as one batch, in the order given")->required();
    send->footer("Each file is checked first; a batch stops at the first file that fails. " + cancelNote +
                 "\nExit status: 0 every file sent, 1 a check or a transfer failed, 2 usage error or unreadable file.");
    send->callback([sendFiles, sendPort, &exitCode]() { exitCode = SendFiles(*sendFiles, *sendPort); });

    CLI::App* receive = app.add_subcommand("receive", "Receive the files the calculator sends");
    auto receivePort = std::make_shared<std::string>();
    auto receiveDir = std::make_shared<std::string>();
    receive->add_option("--port", *receivePort, portHelp);
    receive->add_option("--dir", *receiveDir, "Folder for the received files (default: the current folder)");
    receive->footer("Files are saved under the names the calculator gives; an existing file is never replaced "
                    "(a number is added before the extension). Nothing of a failed or cancelled transfer is saved. " +
                    cancelNote +
                    "\nExit status: 0 at least one file received and the last transfer succeeded, 1 otherwise, "
                    "2 usage error.");
    receive->callback([receiveDir, receivePort, &exitCode]() { exitCode = ReceiveFiles(*receiveDir, *receivePort); });

    CLI::App* install = app.add_subcommand("install", "Upload the Tessal48 program to an HP48GX by XMODEM");
    auto installPort = std::make_shared<std::string>();
    auto installFile = std::make_shared<std::string>();
    install->add_option("--port", *installPort, portHelp);
    install->add_option("FILE", *installFile,
                        "The library file (default: Tessal48.hp in the desktop program's install folder, "
                        "else the current folder)");
    install->footer("On the calculator: <'><alpha><alpha> T 4 8 <ENTER><ENTER><ENTER>, then start the XMODEM "
                    "receive with <LeftShiftArrow> 1 <NXT> F; then run this command within 60 seconds. " +
                    cancelNote + "\nExit status: 0 uploaded, 1 failed or cancelled, 2 usage error.");
    install->callback([installFile, installPort, &exitCode]() { exitCode = InstallProgram(*installFile, *installPort); });
}
