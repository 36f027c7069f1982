// The receive dialog "Receive File": one file from the calculator per show.
// After it has closed, fileName is the received name (empty unless the
// transfer completed), lines its lines, and moreFiles tells whether the
// calculator announced another file.
#pragma once

#include "TransferDialog.h"
#include "records/TextFile.h"

#include <string>

class ReceiveDialog final : public TransferDialog {
    Q_OBJECT
public:
    explicit ReceiveDialog(QWidget* parent = nullptr);

    // The received name as the calculator sent it (8-bit text, no folder).
    std::string fileName;
    TextLines lines;
    bool moreFiles = false;

protected:
    std::unique_ptr<TransferEngine> createTransfer(SerialLink& port) override;
    std::chrono::milliseconds tickInterval() const override;
    void transferEnded(TransferEngine& transfer) override;
};
