// The installer dialog "Tessal48 Software Installation": the key strokes that
// prepare the HP48GX, and the Transfer button that uploads the calculator
// program's library file by XMODEM. Made for one use: one dialog uploads once.
#pragma once

#include "link/CommPort.h"
#include "link/InstallTransfer.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TTransferWorker;

class THPInstallDlg final : public QDialog {
    Q_OBJECT
public:
    explicit THPInstallDlg(QWidget* parent = nullptr);
    ~THPInstallDlg() override;

    // The folder that holds the library file.
    QString InstallPath;
    // The device the upload opens; empty when no port is chosen.
    std::string PortDevice;
    // What the upload's 60 s and 10 s limits are measured against.
    TransferClock* Clock = &SystemClock();

    QLabel* Label2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QPushButton* TransferBitBtn = nullptr;
    QPushButton* AbortBitBtn = nullptr;
    QPushButton* OKBitBtn = nullptr;

    // The upload is under way.
    bool Running() const;
    // The upload ended with the calculator's last ACK.
    bool Succeeded() const;

public Q_SLOTS:
    void TransferBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormShow();
    void ShowProgress(const QString& status, int maximum, int position);
    void UploadEnded();
    void SetBusyCursor(bool busy);

    CommPort port_;
    std::unique_ptr<InstallTransfer> transfer_;
    std::unique_ptr<TTransferWorker> worker_;
    bool busyCursor_ = false;
};
