// t48sim: a simulated calculator running the data-collection program, on a
// pseudo-terminal or a serial device, for trying and testing the PC's
// transfers without a calculator. See README.md beside this file.
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Calculator.h"

namespace {

// "N" or "N:K".
bool ParseFault(const std::string& text, Fault& fault)
{
    // Only the first colon splits the text, so "3:2:1" leaves "2:1" as the count, which is refused
    // because the number stops before the end of its text.
    auto colon = text.find(':');
    // The whole text must be one decimal int from 1 up: "3:" fails on the empty part, "+3", "3x"
    // and " 3" on a stray character, "0" on the lower bound, and a value too large for an int on
    // the error code.
    auto number = [](const std::string& s, int& v) {
        auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 1;
    };
    // With no colon, substr up to npos takes the whole text.
    if (!number(text.substr(0, colon), fault.at))
        return false;
    fault.times = 1;
    // "3" gives at 3 and times 1, "3:2" gives at 3 and times 2. The npos test must come first, as
    // npos + 1 wraps to 0 and would read the whole text again as the count.
    return colon == std::string::npos || number(text.substr(colon + 1), fault.times);
}

}  // namespace

// Exits with 0 when the dialogue completed, 1 when the line could not be opened or the dialogue
// failed, and 2 for a usage error found after parsing.
int main(int argc, char** argv)
{
    // A write to a closed pipe then returns an error and no longer ends the process.
    signal(SIGPIPE, SIG_IGN);
    CLI::App app{"A simulated calculator for the PC's send, receive and install transfers."};
    app.set_help_flag("-h,--help", "Show this help");

    bool pty = false;
    std::string device, receiveDir, installDir, serveDir;
    std::vector<std::string> sendFiles;
    std::string nak, badChecksum, wrongByte;
    SimOptions options;
    // Marks the option as not given; the check on --timeout refuses negative values, so a user
    // cannot enter it.
    double timeout = -1;
    int wrongSpeed = 0;

    auto* ptyOpt = app.add_flag("--pty", pty, "Create a pseudo-terminal and print the device the PC opens");
    auto* deviceOpt = app.add_option("--device", device, "Use an existing serial device");
    ptyOpt->excludes(deviceOpt);
    app.add_option("--receive", receiveDir, "Accept the files the PC sends and keep them in DIR");
    app.add_option("--send", sendFiles, "Send these files to the PC (.FLD, .CRD, .PRJ or .packets)");
    app.add_option("--install", installDir, "Receive the program upload by XMODEM and keep it as DIR/T48");
    app.add_option("--serve", serveDir, "Serve send, receive and install dialogues in a row from DIR (needs --pty)");
    app.add_option("--version", options.version, "The version text the calculator reports")->capture_default_str();
    app.add_option("--id", options.id, "The identifier the calculator answers a file name with")->capture_default_str();
    app.add_option("--nak", nak, "Fault: refuse the Nth packet received with NAK (K times with N:K)");
    app.add_option("--bad-checksum", badChecksum, "Fault: corrupt the checksum of the Nth packet sent (K times with N:K)");
    app.add_option("--wrong-byte", wrongByte, "Fault: answer the Nth packet received with a wrong byte (K times with N:K)");
    app.add_option("--silent-after", options.silentAfter, "Fault: stop answering after N packets (0: never connect)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--cancel-after", options.cancelAfter, "Fault: send CAN after N packets (0: after the handshake)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--wrong-speed", wrongSpeed,
                   "Fault: the calculator's line runs at BAUD, not 9600: each side reads the other's bytes garbled")
        ->check(CLI::PositiveNumber);
    app.add_option("--timeout", timeout, "Give up after SECONDS (0: never; default 120, none with --serve)")
        ->check(CLI::NonNegativeNumber);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as well: exit() prints the help and returns 0, or prints the error
        // and returns its code.
        return app.exit(e);
    }

    auto usage = [](const std::string& text) {
        std::fprintf(stderr, "t48sim: %s\n", text.c_str());
        return 2;
    };
    // Each bool counts as 0 or 1, so both no mode and two modes together are refused.
    int modes = !receiveDir.empty() + !sendFiles.empty() + !installDir.empty() + !serveDir.empty();
    if (modes != 1)
        return usage("give one of --receive DIR, --send FILE..., --install DIR, --serve DIR");
    if (!pty && device.empty())
        return usage("give --pty or --device PATH");
    if (!serveDir.empty() && !pty)
        return usage("--serve needs --pty: it tells the dialogues apart by what the PC has read");
    if ((!nak.empty() && !ParseFault(nak, options.nak)) ||
        (!badChecksum.empty() && !ParseFault(badChecksum, options.badChecksum)) ||
        (!wrongByte.empty() && !ParseFault(wrongByte, options.wrongByte)))
        return usage("a fault is N or N:K, whole numbers from 1");
    // The error_code overload does not throw, so a path that cannot be examined is reported as not
    // a folder.
    for (const std::string& dir : {receiveDir, installDir, serveDir}) {
        std::error_code ec;
        if (!dir.empty() && !std::filesystem::is_directory(dir, ec))
            return usage(dir + " is not a folder");
    }
    // All files are loaded before the line is opened, so a bad one ends the run before any device
    // name is printed.
    std::vector<OutgoingFile> files;
    for (const std::string& path : sendFiles) {
        OutgoingFile file;
        std::string error;
        if (!LoadOutgoingFile(path, file, error))
            return usage(error);
        files.push_back(file);
    }
    // A given value wins, even 0: --serve alone gives 0, --serve with --timeout 30 gives 30.
    options.timeoutSeconds = timeout >= 0 ? timeout : serveDir.empty() ? 120 : 0;

    Line line;
    std::string error, slavePath;
    if (pty ? !line.OpenPty(slavePath, error) : !line.OpenDevice(device, error)) {
        std::fprintf(stderr, "t48sim: %s\n", error.c_str());
        return 1;
    }
    if (pty) {
        std::printf("%s\n", slavePath.c_str());
        // Piped stdout is normally block buffered, so without the flush a script waiting for the
        // name could wait through the whole dialogue.
        std::fflush(stdout);
    }

    line.SetCalculatorSpeed(wrongSpeed);
    Calculator calculator(line, options);
    // Relies on exactly one mode being set; Serve is what remains when the other three are empty.
    bool ok = !receiveDir.empty() ? calculator.ReceiveFiles(receiveDir)
              : !files.empty()    ? calculator.SendFiles(files)
              : !installDir.empty() ? calculator.Install(installDir)
                                    : calculator.Serve(serveDir);
    // The PC must read the last answer before the line goes away.
    line.Drain(2000);
    std::fprintf(stderr, "t48sim: %s\n", ok ? "done" : "dialogue not completed");
    return ok ? 0 : 1;
}
