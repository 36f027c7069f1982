// The port a transfer dialog runs on. Either the one device chosen, watched
// so that a transfer that never got the calculator's handshake can say what
// the line showed; or several candidate ports, among which a search on a
// worker thread finds the calculator first, writing nothing to any of them.
// The transfer then runs on the port that answered, exactly as it would on
// that port alone. The transfer engine is made on this object either way.
#pragma once

#include "link/CommPort.h"
#include "link/PortSearch.h"
#include "link/Transfer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class TransferWorker;

class TransferPort final : public QObject, public SerialLink {
    Q_OBJECT
public:
    // `purpose` says which handshake the calculator offers: Transfer for a
    // send or receive, Install for the program upload.
    explicit TransferPort(SearchPurpose purpose, QObject* parent = nullptr);
    // Cancels a search still running and waits for its thread.
    ~TransferPort() override;

    // Before each transfer, while no search runs: the one device (empty:
    // none chosen, so the port never opens), or, when `candidates` is not
    // empty, the ports to find the calculator among; `passedOver` are the
    // ports an automatic choice left out, to be named if it is not found.
    void prepare(const std::string& device, const std::vector<std::string>& candidates,
                 const std::vector<PortInfo>& passedOver, TransferClock& clock = SystemClock());

    // Starts listening on the candidates; false, and nothing started, for
    // one device. searchEnded follows when the calculator answered, the
    // time was up or the search was cancelled.
    bool startSearch();
    bool searching() const;
    // Returns at once: the search stops at once, writing nothing.
    void cancelSearch();

    bool searchCancelled() const;
    // The calculator answered: the transfer now runs on that port.
    bool found() const { return found_ != nullptr; }
    // The candidate that answered, as given; empty when none did.
    std::string foundDevice() const;
    // "The calculator answers on /dev/ttyUSB0 (...)"; empty when none did.
    QString foundText() const;
    // While the search runs: on how many ports it listens and how long it
    // waits still.
    QString searchText() const;
    // After a search that found nothing: what each candidate showed. After
    // a failed transfer on one device: what the line showed, when the
    // calculator's handshake never came. Empty otherwise.
    QStringList failureLines() const;

    bool OpenPort(int inQueueSize, int outQueueSize, int baudRate, double timeoutSeconds) override;
    bool SetPortTimeouts(double seconds) override;
    bool WriteByte(std::uint8_t byte) override;
    bool ReadByte(std::uint8_t& byte) override;
    bool WriteText(const std::string& text) override;
    void ClosePort() override;
    void DiscardInput() override;
    void SetReadDeadline(double seconds) override;
    void ClearReadDeadline() override;
    void CancelWait() override;

Q_SIGNALS:
    void searchStepped();
    void searchEnded();

private:
    void endSearch();
    SerialLink& target();

    SearchPurpose purpose_;
    CommPort port_;
    std::unique_ptr<WatchedLink> watched_;
    std::unique_ptr<PortSearch> search_;
    std::unique_ptr<TransferWorker> worker_;
    std::unique_ptr<SerialLink> found_;
    std::vector<PortInfo> passedOver_;
    // What the transfer's calls go to: set on the user-interface thread
    // while no transfer runs.
    SerialLink* target_ = nullptr;
};
