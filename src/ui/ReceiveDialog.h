// The receive dialog "Receive File": one file from the calculator per show.
// After it has closed, FileName is the received name (empty unless the
// transfer completed), Lines its lines, and MoreFiles tells whether the
// calculator announced another file.
#pragma once

#include "TransferDialog.h"
#include "records/TextFile.h"

#include <string>

class THPRcvDlg final : public TTransferDlg {
    Q_OBJECT
public:
    explicit THPRcvDlg(QWidget* parent = nullptr);

    // The received name as the calculator sent it (8-bit text, no folder).
    std::string FileName;
    TextLines Lines;
    bool MoreFiles = false;

protected:
    std::unique_ptr<TransferEngine> CreateTransfer(SerialLink& port) override;
    std::chrono::milliseconds TickInterval() const override;
    void TransferEnded(TransferEngine& transfer) override;
};
