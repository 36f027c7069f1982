// What the send and receive dialogs share: the status label, the progress
// bar, OK and Cancel in one place, and the run of one transfer from the
// moment the dialog is shown. The transfer's steps run on a worker thread
// at the transfer's tick, so the dialog answers Cancel, Escape and its
// window frame at once, even while a step waits for the calculator.
#pragma once

#include "link/CommPort.h"
#include "link/ProgressEstimate.h"
#include "link/Transfer.h"

#include <QDialog>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <string>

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

    // Read after the dialog has closed: the transfer ended without failure
    // or cancel.
    bool succeeded = false;

    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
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
    void showProgress(const QString& status, int maximum, int position);
    void workerFinished();
    void setBusyCursor(bool busy);

    const bool countsLines_;
    CommPort port_;
    std::unique_ptr<TransferEngine> transfer_;
    std::unique_ptr<TransferWorker> worker_;
    bool busyCursor_ = false;

    QLabel* statusLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* lineProgressLabel_ = nullptr;
    ProgressEstimate estimate_;
    QElapsedTimer sinceStart_;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
