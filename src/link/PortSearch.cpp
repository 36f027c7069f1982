/*
 * Listens on several serial ports at once for a handshake byte and turns what each showed into
 * sentences for the user. Step drives the search from one thread: its first call opens the
 * candidates, later calls read from them, and Finish settles the result and closes the losers. The
 * candidates' links, watches and handshake flags are parallel lists sharing one index, with a
 * mutex around the watches and atomics for the progress flags, so that another thread can ask for
 * the state meanwhile. TakeFoundPort then passes the winning link on with its handshake put back
 * in front. WatchedLink gathers the same kind of record for a single port during a transfer.
 */
#include "link/PortSearch.h"

#include <cmath>
#include <utility>

namespace {

// The transfers open their port so; a search opens every candidate the same
// way, so that the port it hands over is as the transfer would have it.
constexpr int QueueSize = 256;
// FoundPort compares the transfer's first open with these same settings; if the two differ, the
// port is opened anew and the handshake is lost.
constexpr int BaudRate = 9600;
// Used for the open itself only; OpenAll replaces it with the listening timeout straight
// afterwards.
constexpr double TransferTimeoutSeconds = 1.0;
// While listening, a read gives up after the per-byte part alone (about
// 100 ms), so one step visits every candidate in turn quickly.
constexpr double ListenTimeoutSeconds = 0.0;
// Bytes taken from one candidate per visit, so that a chattering device
// does not keep the others waiting.
constexpr int BytesPerVisit = 256;

std::unique_ptr<SerialLink> MakeSerialPort(const std::string& device)
{
    auto port = std::make_unique<CommPort>();
    port->SetDevice(device);
    return port;
}

// The count goes on after the kept bytes are full, so comparing the two tells whether the record
// is complete: after 20 bytes, bytesReceived is 20 and firstBytes holds 16.
void Note(PortWatch& watch, std::uint8_t byte)
{
    ++watch.bytesReceived;
    if (watch.firstBytes.size() < KeptFirstBytes)
        watch.firstBytes += static_cast<char>(byte);
}

// The port found, handed over with the handshake the search read from it.
class FoundPort final : public SerialLink {
public:
    FoundPort(std::shared_ptr<SerialLink> port, std::uint8_t handshake) : port_(std::move(port)), pending_(handshake) {}

    bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) override
    {
        // Holds for one open at most, and only before any ClosePort. The timeout still has to be
        // set, because the search left the port with its listening timeout of 0.0.
        if (keptOpen_ && inQueueSize == QueueSize && outQueueSize == QueueSize && baudRate == BaudRate) {
            // Opened already, as this open would open it; reopening would
            // drop the handshake the calculator has just sent.
            keptOpen_ = false;
            return port_->SetPortTimeouts(timeoutSeconds);
        }
        // With other settings, or on a later open, the device is really opened, so a handshake
        // read before that no longer belongs to the connection.
        keptOpen_ = false;
        havePending_ = false;
        return port_->OpenPort(inQueueSize, outQueueSize, baudRate, timeoutSeconds);
    }
    bool SetPortTimeouts(double seconds) override { return port_->SetPortTimeouts(seconds); }
    bool WriteByte(std::uint8_t byte) override { return port_->WriteByte(byte); }
    bool ReadByte(std::uint8_t& byte) override
    {
        // The byte the search consumed comes out once, ahead of anything the port itself still
        // holds.
        if (havePending_) {
            havePending_ = false;
            byte = pending_;
            return true;
        }
        return port_->ReadByte(byte);
    }
    bool WriteText(const std::string& text) override { return port_->WriteText(text); }
    void ClosePort() override
    {
        // Without this a later OpenPort with the same settings would take the closed port for an
        // open one.
        keptOpen_ = false;
        havePending_ = false;
        port_->ClosePort();
    }
    // The handshake the search read is the calculator's, not something left
    // over: it is kept.
    void DiscardInput() override { port_->DiscardInput(); }
    void SetReadDeadline(double seconds) override { port_->SetReadDeadline(seconds); }
    void ClearReadDeadline() override { port_->ClearReadDeadline(); }
    void CancelWait() override { port_->CancelWait(); }

private:
    // Shared with the PortSearch that made it, so the link stays alive when the search is
    // destroyed before the transfer ends.
    std::shared_ptr<SerialLink> port_;
    std::uint8_t pending_;
    bool havePending_ = true;
    bool keptOpen_ = true;
};

// What to do on the calculator for each purpose.
const char* CalculatorScreen(SearchPurpose purpose)
{
    return purpose == SearchPurpose::Install ? "has started its XMODEM receive (<LeftShiftArrow> 1 <NXT> F)"
                                             : "shows Tessal48's transfer screen";
}

// False when nothing arrived, and also when more arrived than was kept, since the bytes beyond the
// first 16 are unknown: three NAKs pass, seventeen do not.
bool AllBytesAre(const PortWatch& watch, std::uint8_t byte)
{
    if (watch.bytesReceived == 0 || watch.bytesReceived != watch.firstBytes.size())
        return false;
    for (char c : watch.firstBytes)
        if (static_cast<std::uint8_t>(c) != byte)
            return false;
    return true;
}

// Programs that have the port open besides us may be reading the bytes.
std::string SharedNote(const PortInfo& info)
{
    // The text starts with a space, and is empty without holders, so callers can append it to a
    // finished sentence unconditionally.
    if (info.holders.empty())
        return {};
    return " " + HoldersText(info.holders) + (info.holders.size() == 1 ? " has" : " have")
        + " the port open too and may be taking the calculator's bytes.";
}

std::string Sentence(const std::string& text, const std::string& more)
{
    return more.empty() ? text : text + " " + more;
}

} // namespace

std::string HexBytes(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        // Where char is signed, a byte such as 0x95 would be negative and give an index outside
        // Digits; as an unsigned value it yields 9 and then 5.
        const auto b = static_cast<std::uint8_t>(c);
        if (!text.empty())
            text += ' ';
        text += Digits[b >> 4];
        text += Digits[b & 0x0F];
    }
    return text;
}

// The cases are tested in order: a port that did not open, then the other purpose's handshake,
// then silence, then bytes that were no handshake. A Check search accepts both handshakes, so the
// second case does not apply to it.
std::string WatchDiagnosis(const PortWatch& watch, SearchPurpose purpose)
{
    const PortInfo& info = watch.info;
    PortInfo named = info;
    // The label needs a device name even when the info was never filled in, as in a default
    // PortWatch; the name the caller gave stands in.
    if (named.device.empty())
        named.device = watch.device;
    const std::string label = PortLabel(named);
    if (!watch.opened) {
        const std::string advice = PortAdvice(named);
        switch (named.state) {
        case PortState::InUse:
            return Sentence(label + " is " + PortStateText(named) + ".", advice);
        case PortState::NoPermission:
            return Sentence("No permission to open " + label + ".", advice);
        case PortState::NoSuchDevice:
            return Sentence("There is no device " + named.device + ".", advice);
        case PortState::NotSerial:
            return Sentence(label + " is not a serial device.", advice);
        // The open failed although the port now looks free, so no specific reason can be given;
        // the general sentence below the switch is used.
        case PortState::Free:
            break;
        }
        return Sentence(label + " " + PortStateText(named) + ".", advice);
    }
    if (purpose == SearchPurpose::Transfer && AllBytesAre(watch, NAK))
        return "On " + label + " the calculator waits for a program upload (its XMODEM receive), not in Tessal48's "
                               "transfer screen.";
    if (purpose == SearchPurpose::Install && AllBytesAre(watch, ACK))
        return "On " + label + " the calculator shows Tessal48's transfer screen, not its XMODEM receive "
                               "(<LeftShiftArrow> 1 <NXT> F).";
    if (watch.bytesReceived == 0)
        return "Nothing was received on " + label + ": check the cable and its adapter, and that the calculator "
            + CalculatorScreen(purpose) + "." + SharedNote(info);
    const std::string count = std::to_string(watch.bytesReceived) + (watch.bytesReceived == 1 ? " byte" : " bytes");
    // "The first bytes" is said only when some were left out; with 16 or fewer the list is
    // complete.
    return label + " received " + count + " but no handshake: a wrong speed, or another device on this port. "
        + (watch.bytesReceived > watch.firstBytes.size() ? "The first bytes: " : "The bytes: ")
        + HexBytes(watch.firstBytes) + "." + SharedNote(info);
}

std::string OpenedWatchText(const PortWatch& watch)
{
    // The purpose passed here has no effect, because a port that did not open is explained before
    // the purpose is looked at.
    if (!watch.opened)
        return WatchDiagnosis(watch, SearchPurpose::Check);
    std::string text = PortLabel(watch.info) + ": opened";
    if (!watch.info.holders.empty())
        text += "; " + HoldersText(watch.info.holders) + (watch.info.holders.size() == 1 ? " has" : " have")
            + " it open too";
    return text;
}

AutomaticPorts AutomaticCandidates(const PortSystem& system)
{
    AutomaticPorts ports;
    // Both lists keep the order in which ListSerialPorts gave the ports, and for the free ones
    // that becomes the order of the search.
    for (auto& port : ListSerialPorts(system)) {
        if (port.state == PortState::Free)
            ports.devices.push_back(port.device);
        else
            ports.passedOver.push_back(std::move(port));
    }
    return ports;
}

std::string PassedOverText(const PortInfo& info)
{
    return Sentence(PortLabel(info) + ": " + PortStateText(info) + ", not tried.", PortAdvice(info));
}

std::vector<std::string> SearchDiagnosis(const std::vector<PortWatch>& watches, SearchPurpose purpose,
                                         const std::vector<PortInfo>& passedOver, const PortSystem& system)
{
    std::vector<std::string> lines;
    for (const auto& watch : watches)
        lines.push_back(WatchDiagnosis(watch, purpose));
    for (const auto& port : passedOver)
        lines.push_back(PassedOverText(port));
    for (const auto& note : GrabberNotes(PortGrabbersRunning(system)))
        lines.push_back(note);
    return lines;
}

// Only builds the lists, one entry per device in each; no port is opened before the first Step.
// The clock is held by reference and must outlive the search.
PortSearch::PortSearch(std::vector<std::string> devices, SearchPurpose purpose, double limitSeconds, PortSystem system,
                       TransferClock& clock, PortMaker maker)
    : devices_(std::move(devices)), purpose_(purpose), limitSeconds_(limitSeconds), system_(std::move(system)),
      clock_(clock)
{
    if (!maker)
        maker = MakeSerialPort;
    for (const auto& device : devices_) {
        links_.push_back(std::shared_ptr<SerialLink>(maker(device)));
        PortWatch watch;
        watch.device = device;
        watches_.push_back(watch);
    }
    lastWasHandshake_.assign(devices_.size(), false);
}

PortSearch::~PortSearch()
{
    // The link handed over now belongs to the transfer and must stay open. The others may have
    // been closed by Finish already, so ClosePort can reach a link twice.
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (!(handedOver_ && static_cast<int>(i) == found_.load()))
            links_[i]->ClosePort();
}

bool PortSearch::Awaited(std::uint8_t byte) const
{
    switch (purpose_) {
    case SearchPurpose::Transfer:
        return byte == ACK;
    case SearchPurpose::Install:
        return byte == NAK;
    case SearchPurpose::Check:
        return byte == ACK || byte == NAK;
    }
    return false;
}

bool PortSearch::Step()
{
    if (done_.load())
        return false;
    // Looked at before any work, so a cancel made before the first step ends the search without
    // opening a port.
    if (cancelRequested_.load()) {
        cancelled_.store(true);
        Finish(-1);
        return false;
    }
    if (!opened_.load())
        OpenAll();
    else
        Listen();
    // A cancel that came during the work ends the search in this same step. If the work has
    // already finished it, that result stands and the search does not count as cancelled.
    if (!done_.load() && cancelRequested_.load()) {
        cancelled_.store(true);
        Finish(-1);
    }
    return !done_.load();
}

void PortSearch::RequestCancel()
{
    // The flag is set before the reads are woken, so that the stepping thread finds it when its
    // read returns.
    cancelRequested_.store(true);
    for (const auto& link : links_)
        link->CancelWait();
}

int PortSearch::SecondsLeft() const
{
    // Time does not run until the ports are open, so the full limit shows until then. Rounding is
    // upward: with a limit of 60 s and 12.3 s gone, 47.7 becomes 48, and 0 appears only when the
    // time is up.
    if (!opened_.load())
        return static_cast<int>(std::ceil(limitSeconds_));
    const double left = limitSeconds_ - (clock_.NowSeconds() - startTime_.load());
    return left <= 0.0 ? 0 : static_cast<int>(std::ceil(left));
}

std::vector<PortWatch> PortSearch::Watches() const
{
    std::lock_guard<std::mutex> lock(watchesMutex_);
    return watches_;
}

PortWatch PortSearch::FoundWatch() const
{
    const int found = found_.load();
    if (found < 0)
        return {};
    std::lock_guard<std::mutex> lock(watchesMutex_);
    return watches_[static_cast<std::size_t>(found)];
}

std::unique_ptr<SerialLink> PortSearch::TakeFoundPort()
{
    const int found = found_.load();
    // A second call gets nothing, so two transfers can't both run on the same link.
    if (found < 0 || handedOver_)
        return nullptr;
    handedOver_ = true;
    const std::uint8_t handshake = FoundWatch().handshake;
    return std::make_unique<FoundPort>(links_[static_cast<std::size_t>(found)], handshake);
}

void PortSearch::OpenAll()
{
    bool any = false;
    for (std::size_t i = 0; i < links_.size(); ++i) {
        SerialLink& link = *links_[i];
        // A port that opens but refuses the listening timeout counts as not opened, and is closed
        // again below.
        const bool ok = link.OpenPort(QueueSize, QueueSize, BaudRate, TransferTimeoutSeconds)
            && link.SetPortTimeouts(ListenTimeoutSeconds);
        if (!ok)
            link.ClosePort();
        // Opening clears a wait that was interrupted; a cancel asked for
        // meanwhile must still wake the reads.
        if (cancelRequested_.load())
            link.CancelWait();
        // Gathered before the lock is taken, so that a thread calling Watches does not wait for
        // the lookup.
        PortInfo info = ok ? DescribePort(devices_[i], system_) : ExplainOpenFailure(devices_[i], system_);
        std::lock_guard<std::mutex> lock(watchesMutex_);
        watches_[i].opened = ok;
        watches_[i].info = std::move(info);
        any = any || ok;
    }
    // The limit counts from here, so slow opening takes nothing from the listening time. The start
    // is stored before opened_, because SecondsLeft relies on it as soon as opened_ is true.
    startTime_.store(clock_.NowSeconds());
    opened_.store(true);
    // Also ends a search that was given no devices at all.
    if (!any)
        Finish(-1);
}

void PortSearch::Listen()
{
    if (clock_.NowSeconds() - startTime_.load() >= limitSeconds_) {
        Finish(-1);
        return;
    }
    for (std::size_t i = 0; i < links_.size(); ++i) {
        bool opened;
        {
            // Held only for the look at the flag. The reads below run without the lock, since they
            // may wait and would hold up Watches.
            std::lock_guard<std::mutex> lock(watchesMutex_);
            opened = watches_[i].opened;
        }
        if (!opened)
            continue;
        SerialLink& link = *links_[i];
        for (int n = 0; n < BytesPerVisit; ++n) {
            std::uint8_t byte = 0;
            if (!link.ReadByte(byte)) {
                // The calculator offers its handshake alone and waits for an
                // answer: a handshake byte that silence follows is the
                // calculator's, one inside a stream of bytes is not.
                if (lastWasHandshake_[i]) {
                    Finish(static_cast<int>(i));
                    return;
                }
                break;
            }
            std::lock_guard<std::mutex> lock(watchesMutex_);
            Note(watches_[i], byte);
            // Each byte replaces the verdict on the one before. For a transfer, 06 followed by
            // silence is a find, while 06 41 clears the flag again. The flag outlives the visit,
            // so a handshake that comes as the 256th byte is judged by the first read of the next
            // one.
            lastWasHandshake_[i] = Awaited(byte);
            if (lastWasHandshake_[i])
                watches_[i].handshake = byte;
            else
                watches_[i].handshake = 0;
        }
        if (cancelRequested_.load())
            return;
    }
}

// Takes the index of the candidate that answered, or -1 for none, in which case no port is left
// open.
void PortSearch::Finish(int found)
{
    // Every other port is closed at once; nothing was written to any.
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (static_cast<int>(i) != found)
            links_[i]->ClosePort();
    if (found < 0) {
        // A handshake byte may have been noted last without the silence that confirms it; a search
        // that found nothing must not report one.
        std::lock_guard<std::mutex> lock(watchesMutex_);
        for (auto& watch : watches_)
            watch.handshake = 0;
    }
    // Stored before done_, so that whoever sees the search done also sees its result.
    found_.store(found);
    done_.store(true);
}

WatchedLink::WatchedLink(SerialLink& port, std::string device, SearchPurpose purpose) : port_(port), purpose_(purpose)
{
    watch_.device = std::move(device);
}

bool WatchedLink::OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds)
{
    const bool ok = port_.OpenPort(inQueueSize, outQueueSize, baudRate, timeoutSeconds);
    // Stays true once an open has succeeded, even if a later one fails, so the diagnosis speaks of
    // what was received and not of the failed open.
    watch_.opened = watch_.opened || ok;
    return ok;
}

bool WatchedLink::ReadByte(std::uint8_t& byte)
{
    if (!port_.ReadByte(byte))
        return false;
    // After the handshake the bytes are the transfer's own data and are no longer noted. Unlike in
    // the search, one matching byte is enough here, with no silence needed after it.
    if (watch_.handshake == 0) {
        Note(watch_, byte);
        if (purpose_ == SearchPurpose::Install ? byte == NAK : byte == ACK)
            watch_.handshake = byte;
    }
    return true;
}

std::string WatchedLink::Diagnosis(const PortSystem& system) const
{
    if (HandshakeSeen())
        return {};
    // The port is looked up when asked, into a copy, so watch_ keeps only what was seen on the
    // line.
    PortWatch watch = watch_;
    watch.info = watch.opened ? DescribePort(watch.device, system) : ExplainOpenFailure(watch.device, system);
    return WatchDiagnosis(watch, purpose_);
}

void WatchedLink::Reset()
{
    // Only the device name carries over; opened is false again until the next successful OpenPort.
    PortWatch fresh;
    fresh.device = watch_.device;
    watch_ = fresh;
}
