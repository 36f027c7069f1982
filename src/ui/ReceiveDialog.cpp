/*
 * Builds the engine for one incoming file and, once it has ended, copies its results into the
 * dialog's public fields.
 */
#include "ReceiveDialog.h"

#include "link/ReceiveTransfer.h"

ReceiveDialog::ReceiveDialog(QWidget* parent) : TransferDialog(QStringLiteral("Receive File"), false, parent)
{
    setObjectName(QStringLiteral("receiveDialog"));
}

std::unique_ptr<TransferEngine> ReceiveDialog::createTransfer(SerialLink& port)
{
    // Clears an earlier show's results, so a failed transfer leaves the name and lines empty.
    fileName.clear();
    moreFiles = false;
    lines.clear();
    return std::make_unique<ReceiveTransfer>(port);
}

std::chrono::milliseconds ReceiveDialog::tickInterval() const { return ReceiveTransfer::TickInterval; }

void ReceiveDialog::transferEnded(TransferEngine& transfer)
{
    // The cast holds because createTransfer makes only ReceiveTransfer engines.
    auto& receive = static_cast<ReceiveTransfer&>(transfer);
    moreFiles = receive.MoreFiles();
    // The lines of a failed or cancelled transfer are no file.
    if (receive.Succeeded()) {
        fileName = receive.FileName();
        lines = receive.Lines();
    }
}
