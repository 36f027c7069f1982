#include "SendDialog.h"

#include "link/SendTransfer.h"

THPSndDlg::THPSndDlg(QWidget* parent) : TTransferDlg(QStringLiteral("Send File"), parent)
{
    setObjectName(QStringLiteral("HPSndDlg"));
}

std::unique_ptr<TransferEngine> THPSndDlg::CreateTransfer(SerialLink& port)
{
    return std::make_unique<SendTransfer>(port, FileName, Lines, MoreFiles);
}

std::chrono::milliseconds THPSndDlg::TickInterval() const { return SendTransfer::TickInterval; }
