// Transfer > "Check connection...": opens the candidate ports, says what it
// found on each, tells the user what to do on the calculator and waits, with
// a countdown, for the calculator's handshake without answering it, so the
// calculator is left as it was. It ends with the port the calculator answers
// on, or with what each port showed. The waiting runs on a worker thread:
// Cancel, Escape and the window frame stop it at once.
#pragma once

#include "link/PortInfo.h"
#include "link/PortSearch.h"
#include "link/Transfer.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class TransferWorker;

class CheckConnectionDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CheckConnectionDialog(QWidget* parent = nullptr);
    ~CheckConnectionDialog() override;

    // Set before the dialog is shown: the ports to listen on, in the order
    // they are preferred; the ports an automatic choice left out (named,
    // not tried); the port chosen in the menu (empty for the automatic
    // choice), which "Use this port" replaces when the calculator answers
    // on another one.
    std::vector<std::string> candidates;
    std::vector<PortInfo> passedOver;
    std::string chosenDevice;
    double waitSeconds = CheckSearchSeconds;
    TransferClock* clock = &SystemClock();

    // After the dialog: the candidate the calculator answered on, as given;
    // empty when it did not answer. The dialog is accepted when the user
    // chose "Use this port".
    std::string foundDevice;

    QLabel* portsLabel() const { return portsLabel_; }
    QLabel* instructionsLabel() const { return instructionsLabel_; }
    QLabel* countdownLabel() const { return countdownLabel_; }
    // The outcome in one line, and what follows from it.
    QLabel* resultLabel() const { return resultLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* usePortButton() const { return usePortButton_; }

    // The ports are open and listened on.
    bool isRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startCheck();
    void showState();
    void checkEnded();
    void cancelCheck();
    void showResult(const QStringList& lines);
    void fitToText();

    std::unique_ptr<PortSearch> search_;
    std::unique_ptr<TransferWorker> worker_;
    bool portsShown_ = false;

    QLabel* portsLabel_ = nullptr;
    QLabel* instructionsLabel_ = nullptr;
    QLabel* countdownLabel_ = nullptr;
    QLabel* resultLabel_ = nullptr;
    QLabel* detailLabel_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* usePortButton_ = nullptr;
};
