#include "SendDialog.h"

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
