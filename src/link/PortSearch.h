// Finding the port the calculator is on. A search opens every candidate port
// as a transfer opens its port and listens on all of them at once, writing
// nothing to any: the first on which the calculator's handshake arrives is
// the calculator's, and the others are closed at once, untouched. The port
// found is handed to the transfer with that handshake still to be read, so
// the transfer's own connect step answers it and everything the transfer
// puts on the line is what it would put there on that port alone.
//
// Like a transfer, a search is an engine its caller steps (the command line
// from its loop, a dialog from its worker thread); each step waits at most
// about 100 ms per open candidate. The same engine checks a connection
// without answering the calculator, and what each candidate received (or why
// it did not open) becomes a plain diagnosis.
#pragma once

#include "link/CommPort.h"
#include "link/PortInfo.h"
#include "link/Transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class SearchPurpose {
    Transfer,  // a send or receive: Tessal48's transfer screen offers ACK
    Install,   // the program upload: the calculator's XMODEM receive offers NAK
    Check,     // a connection check: either counts, and neither is answered
};

// How long each purpose listens: as long as the connect step of the
// transfer it stands for (fourteen handshake attempts of about 1.1 s; the
// installer's 60 s for the first NAK), and a minute for a check.
inline constexpr double TransferSearchSeconds = HandshakeAttempts * 1.1;
inline constexpr double InstallSearchSeconds = 60.0;
inline constexpr double CheckSearchSeconds = 60.0;

// How many of the first bytes a candidate received are kept for the
// diagnosis.
inline constexpr std::size_t KeptFirstBytes = 16;

// What one candidate showed.
struct PortWatch {
    std::string device;  // as given
    // After opening, the device's description and the other programs that
    // have it open; after a failed open, why it failed.
    PortInfo info;
    bool opened = false;
    std::size_t bytesReceived = 0;
    std::string firstBytes;       // up to KeptFirstBytes
    std::uint8_t handshake = 0;   // the handshake that arrived (ACK or NAK); 0 for none
};

// "06 15 3F": bytes in hexadecimal, as a person reads them from a line.
std::string HexBytes(const std::string& bytes);

// One sentence on a candidate on which the calculator did not answer: why it
// did not open and what to do, or what arrived on it (nothing at all; bytes
// but no handshake, with the first of them; the other kind of handshake).
std::string WatchDiagnosis(const PortWatch& watch, SearchPurpose purpose);

// What opening a candidate found, for a connection check:
// "/dev/ttyUSB0 (...): opened", naming the other programs that have it open
// too; for one that did not open, why (WatchDiagnosis).
std::string OpenedWatchText(const PortWatch& watch);

// What to do on the calculator while a connection check listens.
inline constexpr const char* CheckInstructionsText =
    "On the calculator, start Tessal48 and open its transfer screen (as to send or receive a file); for a program "
    "upload start its XMODEM receive instead.";

// The candidates of an automatic search: every free serial port. A port
// another program uses (a modem, a serial console) is not disturbed, and one
// this user may not open cannot be tried: those are passed over, to be named.
struct AutomaticPorts {
    std::vector<std::string> devices;
    std::vector<PortInfo> passedOver;
};
AutomaticPorts AutomaticCandidates(const PortSystem& system = PortSystem());

// "/dev/ttyUSB0 (...): in use by ModemManager (pid 812), not tried. Close
// that program and try again." for a port an automatic search passed over.
std::string PassedOverText(const PortInfo& info);

// The lines to show when the calculator answered on no candidate: what each
// candidate showed, the ports passed over, then hints about the programs
// running that take serial adapters.
std::vector<std::string> SearchDiagnosis(const std::vector<PortWatch>& watches, SearchPurpose purpose,
                                         const std::vector<PortInfo>& passedOver,
                                         const PortSystem& system = PortSystem());

class PortSearch {
public:
    // Makes the (closed) port for a device; the default is the serial port.
    using PortMaker = std::function<std::unique_ptr<SerialLink>(const std::string& device)>;

    // `devices` in the order they are tried when handshakes arrive together.
    PortSearch(std::vector<std::string> devices, SearchPurpose purpose, double limitSeconds,
               PortSystem system = PortSystem(), TransferClock& clock = SystemClock(), PortMaker maker = PortMaker());
    // Closes every port that was not handed over.
    ~PortSearch();
    PortSearch(const PortSearch&) = delete;
    PortSearch& operator=(const PortSearch&) = delete;

    // The first step opens and describes every candidate; each later step
    // reads what has arrived on each open one. Returns false once the search
    // is over: the calculator found, the time up, no candidate opened, or
    // cancelled. Calling it after the end does nothing.
    bool Step();
    // Stops the search at its next step and wakes a waiting read. Callable
    // from any thread, and from a signal handler.
    void RequestCancel();

    bool Opened() const { return opened_.load(); }  // the first step has run
    bool Done() const { return done_.load(); }
    bool Found() const { return found_.load() >= 0; }
    bool Cancelled() const { return cancelled_.load(); }
    SearchPurpose Purpose() const { return purpose_; }
    // Whole seconds left to wait, counted down from the limit.
    int SecondsLeft() const;

    // Every candidate as it stands, in the order given.
    std::vector<PortWatch> Watches() const;
    // The candidate that answered; empty device when none did.
    PortWatch FoundWatch() const;

    // The port that answered, still open, for the transfer to run on: its
    // first OpenPort with the transfer settings keeps it open as it is (the
    // handshake waiting to be read), later ones open the device again as on
    // any port. Empty when none answered or it was taken before.
    std::unique_ptr<SerialLink> TakeFoundPort();

private:
    void OpenAll();
    void Listen();
    void Finish(int found);
    bool Awaited(std::uint8_t byte) const;

    std::vector<std::string> devices_;
    SearchPurpose purpose_;
    double limitSeconds_;
    PortSystem system_;
    TransferClock& clock_;
    std::vector<std::shared_ptr<SerialLink>> links_;  // fixed after construction

    mutable std::mutex watchesMutex_;
    std::vector<PortWatch> watches_;
    std::vector<bool> lastWasHandshake_;
    std::atomic<double> startTime_{0.0};
    std::atomic<bool> opened_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<int> found_{-1};
    bool handedOver_ = false;
};

// A port that notes what it receives until the calculator's handshake, for
// the diagnosis of a transfer on one given port that never connected. Every
// call goes to the port it wraps unchanged.
class WatchedLink final : public SerialLink {
public:
    WatchedLink(SerialLink& port, std::string device, SearchPurpose purpose);

    bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) override;
    bool SetPortTimeouts(double seconds) override { return port_.SetPortTimeouts(seconds); }
    bool WriteByte(std::uint8_t byte) override { return port_.WriteByte(byte); }
    bool ReadByte(std::uint8_t& byte) override;
    bool WriteText(const std::string& text) override { return port_.WriteText(text); }
    void ClosePort() override { port_.ClosePort(); }
    void DiscardInput() override { port_.DiscardInput(); }
    void SetReadDeadline(double seconds) override { port_.SetReadDeadline(seconds); }
    void ClearReadDeadline() override { port_.ClearReadDeadline(); }
    void CancelWait() override { port_.CancelWait(); }

    // The calculator's handshake came (the transfer got past its connect step).
    bool HandshakeSeen() const { return watch_.handshake != 0; }
    // What arrived; `info` is left for the caller to fill.
    const PortWatch& Watch() const { return watch_; }
    // After a transfer that failed: what the line showed, when it failed
    // before the calculator's handshake; empty when the handshake came.
    std::string Diagnosis(const PortSystem& system = PortSystem()) const;
    // Starts a new watch, for the next transfer on the same port.
    void Reset();

private:
    SerialLink& port_;
    SearchPurpose purpose_;
    PortWatch watch_;
};
