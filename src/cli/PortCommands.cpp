// tessal ports [DEVICE] and tessal check-link: which serial port is which,
// and whether the calculator answers on one, for a user who does not know
// what a serial port is. Their report goes to standard output.
#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/PortChoice.h"
#include "link/PortInfo.h"
#include "link/PortSearch.h"
#include "records/UserMessages.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Failed = 1;
constexpr int Usage = 2;

// Flushes after each line so that a report sent to a pipe or file also appears before a long wait,
// not when the buffer fills.
void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One port: its names and adapter on the first line, the stable name, the
// USB ids and what to do on the following ones.
void PrintPort(const PortInfo& info)
{
    Print(PortLabel(info) + ": " + PortStateText(info));
    // Skipped when the port is already shown by its stable name, which would otherwise appear
    // twice.
    if (!info.byIdName.empty() && info.byIdName != info.device)
        Print("    also " + info.byIdName);
    if (!info.usbId.empty())
        Print("    USB " + info.usbId + (info.driver.empty() ? std::string() : ", driver " + info.driver));
    if (const std::string advice = PortAdvice(info); !advice.empty())
        Print("    " + advice);
}

int ListPorts(const std::string& name)
{
    if (!name.empty()) {
        const std::string device = PortDeviceName(name, "DEVICE");
        if (device.empty())
            return Usage;
        const PortInfo info = DescribePort(device);
        PrintPort(info);
        // The exit status answers "is it free?" for a named device, so a script can test it; the
        // full list below gives 0 even when it is empty.
        return info.state == PortState::Free ? 0 : Failed;
    }
    const auto ports = ListSerialPorts();
    for (const auto& port : ports)
        PrintPort(port);
    if (ports.empty())
        Print("No serial ports found. Plug the cable (and its USB adapter) in: an adapter shows here a few seconds "
              "after it is plugged in.");
    for (const auto& note : GrabberNotes(PortGrabbersRunning()))
        Print(note);
    return 0;
}

// The seconds left, redrawn in place on a terminal.
class Countdown {
public:
    // When output goes to a file or pipe, nothing is drawn and no control codes end up in it.
    Countdown() : terminal_(isatty(STDOUT_FILENO) == 1) {}
    ~Countdown() { Clear(); }
    Countdown(const Countdown&) = delete;
    Countdown& operator=(const Countdown&) = delete;

    void Show(int seconds)
    {
        // The caller's loop may come round many times a second; only a changed number is written.
        if (!terminal_ || seconds == shown_)
            return;
        shown_ = seconds;
        // The trailing blank covers the last letter left over when the number loses a digit, as
        // from 10 to 9.
        std::fprintf(stdout, "\r%d s left ", seconds);
        std::fflush(stdout);
    }
    void Clear()
    {
        if (!terminal_ || shown_ < 0)
            return;
        std::fputs("\r\033[K", stdout);
        std::fflush(stdout);
        // Back to -1, meaning nothing is on the line: a second Clear, such as the destructor's,
        // writes nothing, and a later Show draws again even for the same number.
        shown_ = -1;
    }

private:
    bool terminal_;
    int shown_ = -1;
};

int CheckLink(const std::string& portOption, double waitSeconds)
{
    PortChoice choice;
    // With true, an empty option means every free port; the port chosen in the desktop program is
    // not consulted, unlike in the transfer commands.
    if (int status = ChoosePorts(portOption, true, choice); status != 0)
        return status;

    InterruptGuard guard;
    PortSearch search(choice.devices, SearchPurpose::Check, waitSeconds);
    // One step is taken before anything is reported, because the lines below tell how opening
    // went. A search that is already done after it is taken to have opened no port.
    search.Step();
    for (const auto& watch : search.Watches())
        Print(OpenedWatchText(watch));
    for (const auto& port : choice.passedOver)
        Print(PassedOverText(port));
    if (search.Done()) {
        Print("No port could be opened.");
        return Failed;
    }

    Print(CheckInstructionsText);
    Print("Waiting up to " + std::to_string(search.SecondsLeft()) + " s for the calculator; nothing is sent to it.");
    {
        // The inner block ends the countdown's life before the result is printed: its destructor
        // erases the line, which the next text would otherwise run into.
        Countdown countdown;
        for (;;) {
            // Only asks for the cancel; the loop still goes on to Step and leaves when that
            // returns false, so the search ends by its own path and Cancelled can be read
            // afterwards.
            if (Interrupted())
                search.RequestCancel();
            countdown.Show(search.SecondsLeft());
            if (!search.Step())
                break;
        }
    }
    if (search.Cancelled()) {
        Print("Check cancelled.");
        return Failed;
    }
    if (search.Found()) {
        const PortWatch found = search.FoundWatch();
        Print("The calculator answers on " + PortLabel(found.info));
        // An XMODEM receiver sends NAK to ask for the first block, so the calculator is ready for
        // an upload and install is the command to suggest. Any other handshake leads to send and
        // receive.
        if (found.handshake == NAK)
            Print("It waits for a program upload: tessal install --port " + found.device + " sends it.");
        else
            Print("tessal send --port " + found.device + " FILE and tessal receive --port " + found.device
                  + " transfer files on it.");
        return 0;
    }
    Print("The calculator did not answer.");
    // Ports that did not open were reported after the first step, so only the opened ones are
    // diagnosed. The empty last argument likewise keeps the passed-over ports, printed earlier,
    // from being listed again.
    std::vector<PortWatch> opened;
    for (const auto& watch : search.Watches())
        if (watch.opened)
            opened.push_back(watch);
    for (const auto& line : SearchDiagnosis(opened, SearchPurpose::Check, {}))
        Print(line);
    return Failed;
}

} // namespace

void AddPortCommands(CLI::App& app, int& exitCode)
{
    CLI::App* ports = app.add_subcommand("ports", "List the serial ports, with their adapters and whether they are free");
    // CLI11 fills this string while parsing, after this function has returned. The callback's copy
    // of the shared pointer keeps it alive until then; a local string would be gone.
    auto device = std::make_shared<std::string>();
    ports->add_option("DEVICE", *device,
                      "Show only this device (a path, a /dev/serial/by-id name, a pseudo-terminal, COM1 to COM256)");
    ports->footer("Exit status: 0 listed (with DEVICE: the device is free), 1 DEVICE is not free or not there, "
                  "2 usage error.");
    // exitCode is held by reference, so the caller's variable must outlive the parsing that runs
    // this callback.
    ports->callback([device, &exitCode]() { exitCode = ListPorts(*device); });

    CLI::App* check = app.add_subcommand(
        "check-link", "Find out whether the calculator answers, on which port, and if not, why");
    auto port = std::make_shared<std::string>();
    auto wait = std::make_shared<double>(CheckSearchSeconds);
    check->add_option("--port", *port,
                      "Serial device path, COM1 to COM256, a list A,B,... or auto (default: every free serial port)");
    // Zero and negative waits are refused during parsing, so CheckLink does not run with them. The
    // help shows the default already stored in wait.
    check->add_option("--wait", *wait, "Seconds to wait for the calculator")->check(CLI::PositiveNumber)->capture_default_str();
    check->footer("Opens the port(s), says what it found on each, and waits for the calculator's handshake "
                  "without answering it, so the calculator is left as it was. Ctrl+C stops the wait."
                  "\nExit status: 0 the calculator answered, 1 it did not (the reason is shown), 2 usage error.");
    check->callback([port, wait, &exitCode]() { exitCode = CheckLink(*port, *wait); });
}
