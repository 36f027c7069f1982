#include "TransferDialog.h"

#include "DialogButtons.h"
#include "TransferWorker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

TTransferDlg::TTransferDlg(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setModal(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setMinimumWidth(320);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    OKBitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    OKBitBtn1->setObjectName(QStringLiteral("OKBitBtn1"));
    CancelBitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBitBtn1->setObjectName(QStringLiteral("CancelBitBtn1"));
    // Enter must not close the dialog in the middle of a transfer.
    OKBitBtn1->setAutoDefault(false);
    CancelBitBtn1->setAutoDefault(false);
    connect(OKBitBtn1, &QPushButton::clicked, this, &TTransferDlg::OKBitBtn1Click);
    connect(CancelBitBtn1, &QPushButton::clicked, this, &TTransferDlg::CancelBitBtn1Click);

    // OK and Cancel share one place: only one of them is ever shown.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBitBtn1);
    buttons->addWidget(CancelBitBtn1);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    OKBitBtn1->hide();
}

TTransferDlg::~TTransferDlg()
{
    worker_.reset();
    SetBusyCursor(false);
}

bool TTransferDlg::Running() const { return worker_ && worker_->Running(); }

void TTransferDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimized dialog is no new transfer.
    if (!event->spontaneous())
        FormShow();
}

void TTransferDlg::FormShow()
{
    worker_.reset();
    transfer_.reset();
    Succeeded = false;

    if (PortDevice.empty())
        port_.SetPortNumber(0);
    else
        port_.SetDevice(PortDevice);
    transfer_ = CreateTransfer(port_);

    SetBusyCursor(true);
    const TransferProgress start = transfer_->Progress();
    ShowProgress(QString::fromLatin1(start.status.data(), static_cast<qsizetype>(start.status.size())), start.maximum,
                 start.position);
    OKBitBtn1->hide();
    CancelBitBtn1->setEnabled(true);
    CancelBitBtn1->show();
    CancelBitBtn1->setFocus();

    worker_ = std::make_unique<TTransferWorker>(*transfer_, TickInterval());
    connect(worker_.get(), &TTransferWorker::ProgressChanged, this, &TTransferDlg::ShowProgress);
    connect(worker_.get(), &TTransferWorker::Finished, this, &TTransferDlg::WorkerFinished);
    worker_->Start();
}

void TTransferDlg::ShowProgress(const QString& status, int maximum, int position)
{
    ShowStatusAndProgress(Label1, ProgressBar1, status, maximum, position);
}

void TTransferDlg::WorkerFinished()
{
    if (!transfer_)
        return;
    TransferEngine& transfer = *transfer_;
    Succeeded = transfer.Succeeded();
    const TransferProgress end = transfer.Progress();
    ShowProgress(QString::fromLatin1(end.status.data(), static_cast<qsizetype>(end.status.size())), end.maximum,
                 end.position);
    SetBusyCursor(false);
    TransferEnded(transfer);

    if (Succeeded || transfer.Cancelled()) {
        done(Succeeded ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    // A failure stays on the screen until the user has read it.
    CancelBitBtn1->hide();
    OKBitBtn1->show();
    OKBitBtn1->setFocus();
}

void TTransferDlg::CancelBitBtn1Click()
{
    if (!Running()) {
        QDialog::reject();
        return;
    }
    CancelBitBtn1->setEnabled(false);
    worker_->Cancel();
}

void TTransferDlg::OKBitBtn1Click()
{
    if (Running())
        return;
    accept();
}

void TTransferDlg::reject()
{
    // Escape while the transfer runs is Cancel.
    if (Running())
        CancelBitBtn1Click();
    else
        QDialog::reject();
}

void TTransferDlg::closeEvent(QCloseEvent* event)
{
    // Closing by the window frame is Cancel: the calculator gets its CAN and
    // the port is closed before the dialog goes.
    if (Running()) {
        event->ignore();
        CancelBitBtn1Click();
        return;
    }
    QDialog::closeEvent(event);
}

void TTransferDlg::hideEvent(QHideEvent* event)
{
    if (Running() && !event->spontaneous())
        worker_->Cancel();
    QDialog::hideEvent(event);
}

void TTransferDlg::SetBusyCursor(bool busy)
{
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    // The busy form of the hourglass: the dialog's buttons still work.
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}
