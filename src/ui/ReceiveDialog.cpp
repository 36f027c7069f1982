#include "ReceiveDialog.h"

#include "link/ReceiveTransfer.h"

THPRcvDlg::THPRcvDlg(QWidget* parent) : TTransferDlg(QStringLiteral("Receive File"), parent)
{
    setObjectName(QStringLiteral("HPRcvDlg"));
}

std::unique_ptr<TransferEngine> THPRcvDlg::CreateTransfer(SerialLink& port)
{
    FileName.clear();
    MoreFiles = false;
    Lines.clear();
    return std::make_unique<ReceiveTransfer>(port);
}

std::chrono::milliseconds THPRcvDlg::TickInterval() const { return ReceiveTransfer::TickInterval; }

void THPRcvDlg::TransferEnded(TransferEngine& transfer)
{
    auto& receive = static_cast<ReceiveTransfer&>(transfer);
    MoreFiles = receive.MoreFiles();
    // The lines of a failed or cancelled transfer are no file.
    if (receive.Succeeded()) {
        FileName = receive.FileName();
        Lines = receive.Lines();
    }
}
