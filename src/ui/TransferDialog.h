// What the send and receive dialogs share: the status label, the progress
// bar, OK and Cancel in one place, and the run of one transfer from the
// moment the dialog is shown. The transfer's steps run on a worker thread
// at the transfer's tick, so the dialog answers Cancel, Escape and its
// window frame at once, even while a step waits for the calculator. With
// several candidate ports the calculator is looked for on all of them first.
#pragma once

#include "TransferPort.h"
#include "link/CommPort.h"
#include "link/ProgressEstimate.h"
#include "link/Transfer.h"

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TransferWorker;

class TransferDialog : public QDialog {
    Q_OBJECT
public:
    ~TransferDialog() override;

    // The device the next transfer opens (a COMn device or any other path);
    // empty when no port is chosen, which makes every handshake fail.
    std::string portDevice;
    // When not empty, portDevice is not used: the calculator is looked for
    // on these ports, and the transfer runs on the one it answers on. The
    // ports an automatic choice left out are named if it answers on none.
    std::vector<std::string> portCandidates;
    std::vector<PortInfo> passedOverPorts;
    // After the dialog: the candidate the calculator answered on; empty
    // when none did or there were no candidates.
    std::string foundPort;

    // Read after the dialog has closed: the transfer ended without failure
    // or cancel.
    bool succeeded = false;

    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    // Which port the calculator is looked for on, or answered on.
    QLabel* portLabel() const { return portLabel_; }
    // Under the progress bar of a dialog whose progress counts lines:
    // "line N of M" and the time left.
    QLabel* lineProgressLabel() const { return lineProgressLabel_; }

    // A transfer is under way (Cancel is shown).
    bool isRunning() const;

public Q_SLOTS:
    // Stops the transfer as the calculator's side expects (CAN, port
    // closed); the dialog closes as soon as it has stopped.
    void cancelTransfer();
    void acknowledgeResult();

protected:
    // `countsLines`: the transfer's progress is the document's lines.
    TransferDialog(const QString& caption, bool countsLines, QWidget* parent);

    // The transfer for one show of the dialog, on `port`.
    virtual std::unique_ptr<TransferEngine> createTransfer(SerialLink& port) = 0;
    virtual std::chrono::milliseconds tickInterval() const = 0;
    // Called once the transfer has ended, before the dialog closes or shows
    // its failure text.
    virtual void transferEnded(TransferEngine& transfer) { (void)transfer; }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startTransfer();
    void runTransfer();
    void showSearch();
    void searchEnded();
    void showProgress(const QString& status, int maximum, int position);
    void workerFinished();
    void setBusyCursor(bool busy);

    const bool countsLines_;
    TransferPort port_{SearchPurpose::Transfer};
    std::unique_ptr<TransferEngine> transfer_;
    std::unique_ptr<TransferWorker> worker_;
    bool busyCursor_ = false;

    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QLabel* lineProgressLabel_ = nullptr;
    ProgressEstimate estimate_;
    QElapsedTimer sinceStart_;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
