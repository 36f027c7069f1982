// The installer dialog "Tessal48 Software Installation": the key strokes that
// prepare the HP48GX, and the Transfer button that uploads the calculator
// program's library file by XMODEM. Made for one use: one dialog uploads once.
#pragma once

#include "TransferPort.h"
#include "link/CommPort.h"
#include "link/InstallTransfer.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TransferWorker;

class InstallDialog final : public QDialog {
    Q_OBJECT
public:
    explicit InstallDialog(QWidget* parent = nullptr);
    ~InstallDialog() override;

    // The folder that holds the library file.
    QString installPath;
    // The library file to upload; empty: the one in installPath.
    QString libraryFile;
    // The device the upload opens; empty when no port is chosen.
    std::string portDevice;
    // When not empty, the calculator is looked for on these ports and the
    // upload goes to the one whose XMODEM receive answers (see
    // TransferDialog).
    std::vector<std::string> portCandidates;
    std::vector<PortInfo> passedOverPorts;
    // After the dialog: the candidate that answered; empty when none did.
    std::string foundPort;
    // What the upload's 60 s and 10 s limits are measured against.
    TransferClock* clock = &SystemClock();

    QLabel* headingLabel() const { return headingLabel_; }
    QPlainTextEdit* instructionsView() const { return instructionsView_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* portLabel() const { return portLabel_; }
    QLabel* zeroPercentLabel() const { return zeroPercentLabel_; }
    QLabel* fiftyPercentLabel() const { return fiftyPercentLabel_; }
    QLabel* hundredPercentLabel() const { return hundredPercentLabel_; }
    QPushButton* transferButton() const { return transferButton_; }
    QPushButton* abortButton() const { return abortButton_; }
    QPushButton* okButton() const { return okButton_; }

    // The upload is under way.
    bool isRunning() const;
    // The upload ended with the calculator's last ACK.
    bool succeeded() const;

public Q_SLOTS:
    void startUpload();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void resetButtons();
    void showProgress(const QString& status, int maximum, int position);
    void runUpload();
    void searchEnded();
    void uploadEnded();
    void failed(const QString& error);
    void setBusyCursor(bool busy);

    TransferPort port_{SearchPurpose::Install};
    std::unique_ptr<InstallTransfer> transfer_;
    std::unique_ptr<TransferWorker> worker_;
    bool busyCursor_ = false;

    QLabel* headingLabel_ = nullptr;
    QPlainTextEdit* instructionsView_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* zeroPercentLabel_ = nullptr;
    QLabel* fiftyPercentLabel_ = nullptr;
    QLabel* hundredPercentLabel_ = nullptr;
    QPushButton* transferButton_ = nullptr;
    QPushButton* abortButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

// The library file in `installPath` (its name in any case of letters).
// When there is none, says where it looked and offers to choose the file;
// the folder of a chosen file becomes `installPath` and is kept in the
// settings as "InstallPath". Empty when there is no file to upload.
QString findLibraryFile(QWidget* parent, QString& installPath);
