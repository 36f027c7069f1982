// tessal send / receive / install: the transfers from the command line. They
// run the same engines as the desktop program's dialogs, one step per tick,
// and show the same status texts on standard error (with a progress bar when
// that is a terminal). Ctrl+C does what the dialogs' Cancel does. With
// several candidate ports (or auto) the calculator is looked for on all of
// them before the first transfer, which then runs on the port that answered.
#include "cli/CliMessages.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/DesktopSettings.h"
#include "cli/Interrupt.h"
#include "cli/PortChoice.h"
#include "link/CommPort.h"
#include "link/InstallTransfer.h"
#include "link/PortSearch.h"
#include "link/ProgressEstimate.h"
#include "link/ReceiveTransfer.h"
#include "link/SendTransfer.h"
#include "records/FileNames.h"
#include "records/PlatformFiles.h"
#include "records/TextFields.h"
#include "records/TextFile.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Failed = 1;
constexpr int Usage = 2;

// --- progress -------------------------------------------------------------

CliMessages* CliSink() { return dynamic_cast<CliMessages*>(&CurrentUserMessages()); }

// Status texts one per line as the dialog shows them; on a terminal a bar
// below them, redrawn in place, or where the terminal cannot redraw, a line
// at each tenth. A send's bar also tells the line and the time left, as the
// send dialog does.
class ProgressDisplay {
public:
    explicit ProgressDisplay(bool countsLines = false)
        : style_(StandardErrorProgressStyle()), countsLines_(countsLines), start_(std::chrono::steady_clock::now())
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
        if (style_ == ProgressStyle::None || progress.maximum <= 0)
            return;
        int position = progress.position < 0 ? 0 : (progress.position > progress.maximum ? progress.maximum : progress.position);
        // Narrower beside the line and the time, to stay within 80 columns.
        const int width = countsLines_ ? BarWidth / 2 : BarWidth;
        int filled = static_cast<int>(static_cast<long long>(width) * position / progress.maximum);
        int percent = static_cast<int>(100LL * position / progress.maximum);
        if (style_ == ProgressStyle::Lines) {
            if (percent / 10 != lastTenth_) {
                lastTenth_ = percent / 10;
                Write(std::to_string(percent) + "%\n");
            }
            return;
        }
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

    ProgressStyle style_;
    int lastTenth_ = -1;
    bool countsLines_;
    std::chrono::steady_clock::time_point start_;
    ProgressEstimate estimate_;
    bool midLine_ = false;
    std::string lastStatus_;
    std::string lastBar_;
};

// Steps the transfer at its tick interval until it is over, cancelling it
// when Ctrl+C was pressed. True when it was cancelled.
bool RunTransfer(TransferEngine& engine, std::chrono::milliseconds tick, ProgressDisplay& display)
{
    SetInterruptTarget(&engine);
    display.Update(engine.Progress());
    for (;;) {
        if (Interrupted())
            engine.Cancel();
        bool more = engine.Step();
        display.Update(engine.Progress());
        if (!more)
            break;
        // Ctrl+C ends the pause early; the loop then cancels.
        PauseUnlessInterrupted(tick);
    }
    SetInterruptTarget(nullptr);
    if (engine.Cancelled())
        display.Say("Transfer cancelled.");
    return engine.Cancelled();
}

// --- the port -------------------------------------------------------------

// The port the transfers of one command run on: the one given (watched, so
// that a connect that fails can say what the line showed), or the one a
// search found among several candidates.
class CommandPort {
public:
    // Reads --port (or the desktop program's port). A single port is opened
    // once with the start-up probe's short time-out, so that one that does
    // not open is named at once instead of after fourteen silent handshakes.
    // 0, or the exit status after a message.
    int Choose(const std::string& option, SearchPurpose purpose)
    {
        purpose_ = purpose;
        if (int status = ChoosePorts(option, false, choice_); status != 0)
            return status;
        if (choice_.search)
            return 0;
        port_.SetDevice(choice_.devices.front());
        if (!port_.OpenPort(256, 256, 9600, 0.01)) {
            ShowError(OpenFailureText(port_.DevicePath()));
            return Failed;
        }
        port_.ClosePort();
        watched_ = std::make_unique<WatchedLink>(port_, port_.DevicePath(), purpose);
        return 0;
    }

    // Before each transfer. The first one with candidates finds the
    // calculator among them; false (after the messages) when it answered on
    // none of them, or on Ctrl+C.
    bool Connect(ProgressDisplay& display)
    {
        if (watched_)
            watched_->Reset();
        if (!choice_.search || found_)
            return true;
        PortSearch search(choice_.devices, purpose_,
                          purpose_ == SearchPurpose::Install ? InstallSearchSeconds : TransferSearchSeconds);
        display.Update({AttemptingCommunicationText, 0, 0});
        for (;;) {
            if (Interrupted())
                search.RequestCancel();
            if (!search.Step())
                break;
        }
        if (search.Cancelled()) {
            display.Say("Transfer cancelled.");
            return false;
        }
        if (search.Found()) {
            display.Say("The calculator answers on " + PortLabel(search.FoundWatch().info));
            found_ = search.TakeFoundPort();
            return true;
        }
        // What the transfer itself shows when its connect step gets no
        // handshake.
        if (purpose_ == SearchPurpose::Install) {
            display.Update({"Timed out error!", 0, 0});
            ShowError("Communication Error!");
        } else {
            display.Update({CommunicationFailedText, 0, 0});
        }
        for (const auto& line : SearchDiagnosis(search.Watches(), purpose_, choice_.passedOver))
            display.Say(line);
        return false;
    }

    SerialLink& Link() { return found_ ? *found_ : static_cast<SerialLink&>(*watched_); }

    // After a transfer that failed: when it never got the calculator's
    // handshake, what the line showed.
    void ExplainFailure(ProgressDisplay& display)
    {
        if (!watched_)
            return;
        if (const std::string diagnosis = watched_->Diagnosis(); !diagnosis.empty())
            display.Say(diagnosis);
    }

private:
    SearchPurpose purpose_ = SearchPurpose::Transfer;
    PortChoice choice_;
    CommPort port_;
    std::unique_ptr<WatchedLink> watched_;
    std::unique_ptr<SerialLink> found_;
};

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
    // Every file of a batch is checked before the first goes on the line:
    // a batch that cannot be sent whole is not begun. Each failing file is
    // named with its messages.
    bool allChecked = true;
    for (std::size_t i = 0; i < files.size(); ++i) {
        FilePrefix prefix(files[i]);
        allChecked = CheckDocumentForSend(files[i], documents[i]) && allChecked;
    }
    if (!allChecked)
        return Failed;
    CommandPort port;
    if (int status = port.Choose(portOption, SearchPurpose::Transfer); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display(true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (Interrupted())
            return Failed;
        if (!port.Connect(display))
            return Failed;
        // Send All: "1" tells the calculator that another file follows.
        SendTransfer send(port.Link(), FileNamePart(files[i]), documents[i], i + 1 < files.size());
        if (RunTransfer(send, SendTransfer::TickInterval, display))
            return Failed;
        if (!send.Succeeded()) {
            port.ExplainFailure(display);
            return Failed;
        }
    }
    return 0;
}

// --- receive --------------------------------------------------------------

// Writes a received file under `name` in `dir`, or, when a file of that name
// exists, under the first free name with a number before the extension
// (JOB1-1.FLD, JOB1-2.FLD, ...). An existing file is never replaced, and the
// name never holds part of the file (WriteNewFileAtomically). Gives the path
// written.
bool WriteNewFile(const std::string& dir, const std::string& name, const TextLines& lines, std::string& written,
                  std::string& error)
{
    std::size_t point = name.rfind('.');
    std::string stem = point == std::string::npos ? name : name.substr(0, point);
    std::string extension = point == std::string::npos ? std::string() : name.substr(point);
    const std::string contents = JoinLines(lines);
    for (int number = 0; number < 10000; ++number) {
        std::string candidate = number == 0 ? name : stem + "-" + std::to_string(number) + extension;
        std::string path = PathInFolder(dir, candidate);
        bool taken = false;
        if (WriteNewFileAtomically(path, contents, taken, error)) {
            written = path;
            return true;
        }
        if (!taken)
            return false;
    }
    error = "no free name";
    return false;
}

// A received file that could not be written where it was to go is kept in
// the desktop program's data folder, under "received", so that what the
// calculator sent is never lost; as a last resort its text goes to standard
// output. Says where it went.
void KeepReceivedFile(const std::string& name, const TextLines& lines)
{
    const std::string data = DesktopDataFolder();
    std::string kept;
    std::string error = "no data folder (HOME is not set)";
    if (!data.empty()) {
        const std::string folder = PathInFolder(data, "received");
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::u8path(folder), ignored);
        if (WriteNewFile(folder, name, lines, kept, error)) {
            ShowError("The received file is kept as " + kept + ".");
            return;
        }
    }
    ShowError("It cannot be kept in the data folder either (" + error + "): here it is on standard output.");
    const std::string text = JoinLines(lines);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int ReceiveFiles(const std::string& dirOption, const std::string& portOption)
{
    std::string dir = dirOption.empty() ? std::string(".") : dirOption;
    if (!IsFolder(dir)) {
        ShowError(dir + ": no such folder.");
        return Usage;
    }
    // Found out now, not once the calculator has sent a file for nowhere.
    if (std::string error; !CanCreateFilesIn(dir, error)) {
        ShowError(dir + ": cannot write into this folder (" + error + "); choose another with --dir.");
        return Usage;
    }
    CommandPort port;
    if (int status = port.Choose(portOption, SearchPurpose::Transfer); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display;
    int received = 0;
    for (;;) {
        if (Interrupted() || !port.Connect(display))
            return Failed;
        ReceiveTransfer receive(port.Link());
        if (RunTransfer(receive, ReceiveTransfer::TickInterval, display))
            return Failed;
        if (!receive.Succeeded() || receive.FileName().empty()) {
            port.ExplainFailure(display);
            return Failed;
        }
        std::string written;
        std::string error;
        if (!WriteNewFile(dir, receive.FileName(), receive.Lines(), written, error)) {
            ShowError(PathInFolder(dir, receive.FileName()) + ": cannot write the received file: " + error);
            KeepReceivedFile(receive.FileName(), receive.Lines());
            return Failed;
        }
        ++received;
        if (FileNamePart(written) != receive.FileName())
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
    const auto settings = ReadDesktopSettings(DesktopSettingsLocation());
    if (auto path = settings.find("InstallPath"); path != settings.end() && !TrimBlanks(path->second).empty())
        return TrimBlanks(path->second);
    const std::string installed = InstalledDataFolder();
    return installed.empty() ? std::string(".") : installed;
}

int InstallProgram(const std::string& fileOption, const std::string& portOption)
{
    const std::string folder = InstallFolder();
    std::string file = fileOption.empty() ? PathInFolder(folder, LibraryFileName) : fileOption;
    if (!FileExists(file)) {
        ShowError(fileOption.empty() ? std::string(LibraryFileName) + " not found in the install folder " + folder +
                                           ": name the file, as in tessal install " + PathInFolder("DIR", LibraryFileName)
                                     : file + " not found");
        return Failed;
    }
    CommandPort port;
    if (int status = port.Choose(portOption, SearchPurpose::Install); status != 0)
        return status;

    InterruptGuard guard;
    ProgressDisplay display;
    // The library is read before any port is listened on: a file that cannot
    // be read ends the command before the calculator is disturbed.
    std::string library;
    std::string readError;
    if (!ReadFileBytes(file, library, readError)) {
        ShowError("File Error");
        return Failed;
    }
    if (!port.Connect(display))
        return Failed;
    InstallTransfer install(port.Link());
    if (!install.Start(file)) {
        ShowError(install.ErrorText());
        return Failed;
    }
    if (RunTransfer(install, InstallTransfer::TickInterval, display))
        return Failed;
    if (!install.Succeeded()) {
        ShowError(install.ErrorText());
        port.ExplainFailure(display);
        return Failed;
    }
    return 0;
}

} // namespace

void AddTransferCommands(CLI::App& app, int& exitCode)
{
    const std::string portHelp = "Serial device path, COM1 to COM256, a list A,B,... of candidates or auto (every "
                                 "free serial port): the calculator is looked for on all of them at once (default: "
                                 "the port chosen in the desktop program)";
    const std::string cancelNote = "Ctrl+C cancels the transfer as the Cancel button does.";

    CLI::App* send = app.add_subcommand("send", "Send field, coordinate and project files to the calculator");
    auto sendFiles = std::make_shared<std::vector<std::string>>();
    auto sendPort = std::make_shared<std::string>();
    send->add_option("--port", *sendPort, portHelp);
    send->add_option("FILE", *sendFiles, "Files to send; several are sent as one batch, in the order given")->required();
    send->footer("Every file is checked before the first is sent; a batch with a file that fails its check is "
                 "not sent at all, and a batch stops at the first transfer that fails. " + cancelNote +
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
