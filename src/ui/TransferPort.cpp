/*
 * Acts as one serial link whose calls go on to a current target: its own port, a watching wrapper
 * around that port, or the port a search found. prepare() chooses between a fixed device and a
 * search among candidates and must come first. A search runs on a worker, and when it ends the
 * target is switched before searchEnded is emitted, so a transfer can start from that signal on
 * the same object. The texts for the user are drawn from the search or the wrapper, which are
 * therefore kept afterwards.
 */
#include "TransferPort.h"

#include "TransferWorker.h"

#include <chrono>

namespace {

// Each step of a search already waits about 100 ms per open candidate; the
// pause between steps only keeps a line that fails at once (an adapter
// pulled out mid-search) from spinning.
constexpr std::chrono::milliseconds SearchTick{20};

QString systemText(const std::string& text) { return QString::fromStdString(text); }

} // namespace

TransferPort::TransferPort(SearchPurpose purpose, QObject* parent) : QObject(parent), purpose_(purpose)
{
    target_ = &port_;
}

TransferPort::~TransferPort()
{
    // The worker stops its search before the search goes.
    worker_.reset();
}

void TransferPort::prepare(const std::string& device, const std::vector<std::string>& candidates,
                           const std::vector<PortInfo>& passedOver, TransferClock& clock)
{
    // The worker goes first because it works on search_. target_ may point to a deleted link from
    // here until one of the two branches below sets it again.
    worker_.reset();
    found_.reset();
    search_.reset();
    watched_.reset();
    passedOver_ = passedOver;
    port_.ClosePort();
    if (!candidates.empty()) {
        // Until a candidate answers, the link is the own port with no number chosen.
        port_.SetPortNumber(0);
        target_ = &port_;
        const double limit = purpose_ == SearchPurpose::Install ? InstallSearchSeconds : TransferSearchSeconds;
        search_ = std::make_unique<PortSearch>(candidates, purpose_, limit, PortSystem(), clock);
        return;
    }
    if (device.empty())
        port_.SetPortNumber(0);
    else
        port_.SetDevice(device);
    // Wrapped even when device is empty, so that failureLines() has a diagnosis to ask for.
    watched_ = std::make_unique<WatchedLink>(port_, device, purpose_);
    target_ = watched_.get();
}

bool TransferPort::startSearch()
{
    // False tells the caller to run the transfer directly. The worker is kept after it finishes,
    // so a second search needs a new prepare().
    if (!search_ || worker_)
        return false;
    worker_ = std::make_unique<TransferWorker>(*search_, SearchTick);
    connect(worker_.get(), &TransferWorker::searchStepped, this, &TransferPort::searchStepped);
    connect(worker_.get(), &TransferWorker::finished, this, &TransferPort::endSearch);
    worker_->start();
    return true;
}

bool TransferPort::searching() const { return worker_ && worker_->isRunning(); }

void TransferPort::cancelSearch()
{
    if (searching())
        worker_->cancel();
}

void TransferPort::endSearch()
{
    // The found port passes into found_, which keeps it alive as the target. search_ stays, since
    // foundDevice() and foundText() still read its record of that port.
    if (search_->Found()) {
        found_ = search_->TakeFoundPort();
        target_ = found_.get();
    }
    // Comes last, because a receiver may use this link at once.
    Q_EMIT searchEnded();
}

bool TransferPort::searchCancelled() const { return search_ && search_->Cancelled(); }

std::string TransferPort::foundDevice() const { return found_ ? search_->FoundWatch().device : std::string(); }

QString TransferPort::foundText() const
{
    if (!found_)
        return QString();
    return QStringLiteral("The calculator answers on ") + systemText(PortLabel(search_->FoundWatch().info));
}

QString TransferPort::searchText() const
{
    if (!search_ || !search_->Opened())
        return QStringLiteral("Opening the ports...");
    // Counts only the candidates that could be opened: with two of three open the text says "2
    // ports", with one "1 port".
    int open = 0;
    for (const PortWatch& watch : search_->Watches())
        open += watch.opened ? 1 : 0;
    return QStringLiteral("Listening for the calculator on %1 %2: %3 s left")
        .arg(open)
        .arg(open == 1 ? QStringLiteral("port") : QStringLiteral("ports"))
        .arg(search_->SecondsLeft());
}

QStringList TransferPort::failureLines() const
{
    QStringList lines;
    // After a search only its own diagnosis counts. The list is empty while it runs, after a
    // cancel and once a port was found, even if the transfer on that port then fails.
    if (search_) {
        if (search_->Done() && !search_->Found() && !search_->Cancelled())
            for (const std::string& line : SearchDiagnosis(search_->Watches(), purpose_, passedOver_))
                lines.append(systemText(line));
        return lines;
    }
    // A fixed device gives at most one line, and none when the wrapper has nothing to say.
    if (watched_)
        if (const std::string diagnosis = watched_->Diagnosis(); !diagnosis.empty())
            lines.append(systemText(diagnosis));
    return lines;
}

// The link calls below look the target up each time, so they follow a switch made by prepare() or
// endSearch().
SerialLink& TransferPort::target() { return *target_; }

bool TransferPort::OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds)
{
    return target().OpenPort(inQueueSize, outQueueSize, baudRate, timeoutSeconds);
}

bool TransferPort::SetPortTimeouts(double seconds) { return target().SetPortTimeouts(seconds); }
bool TransferPort::WriteByte(std::uint8_t byte) { return target().WriteByte(byte); }
bool TransferPort::ReadByte(std::uint8_t& byte) { return target().ReadByte(byte); }
bool TransferPort::WriteText(const std::string& text) { return target().WriteText(text); }
void TransferPort::ClosePort() { target().ClosePort(); }
void TransferPort::DiscardInput() { target().DiscardInput(); }
void TransferPort::SetReadDeadline(double seconds) { target().SetReadDeadline(seconds); }
void TransferPort::ClearReadDeadline() { target().ClearReadDeadline(); }
void TransferPort::CancelWait() { target().CancelWait(); }
