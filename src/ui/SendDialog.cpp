/*
 * Starts a send from the fields the caller has set and, when it fails at a document line, passes
 * that line to goToLine.
 */
#include "SendDialog.h"

#include "LineMessages.h"
#include "link/SendTransfer.h"

SendDialog::SendDialog(QWidget* parent) : TransferDialog(QStringLiteral("Send File"), true, parent)
{
    setObjectName(QStringLiteral("sendDialog"));
}

std::unique_ptr<TransferEngine> SendDialog::createTransfer(SerialLink& port)
{
    return std::make_unique<SendTransfer>(port, fileName, lines, moreFiles);
}

std::chrono::milliseconds SendDialog::tickInterval() const { return SendTransfer::TickInterval; }

void SendDialog::transferEnded(TransferEngine& transfer)
{
    int line = 0;
    std::string reason;
    // An empty goToLine would throw when called, so it is tested first; a status that does not
    // parse as a line problem moves nothing.
    if (goToLine && !transfer.Succeeded() && !transfer.Cancelled() &&
        parseProjectLineStatus(transfer.Progress().status, line, reason))
        goToLine(line, QString::fromLatin1(reason.data(), static_cast<qsizetype>(reason.size())));
}
