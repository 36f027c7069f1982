#include "InstallDialog.h"

#include "DialogButtons.h"
#include "TransferWorker.h"
#include "UiDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

THPInstallDlg::THPInstallDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HPInstallDlg"));
    setWindowTitle(QStringLiteral("Tessal48 Software Installation"));
    setModal(true);

    Label2 = new QLabel(QStringLiteral("Instructions to install Tessal48 on the HP48GX by serial cable"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont = Memo1->font();
    memoFont.setPixelSize(15);
    Memo1->setFont(memoFont);
    QStringList lines;
    for (const std::string& line : InstallInstructions())
        lines.append(Latin1(line));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->setMinimumSize(520, 300);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    Label3 = new QLabel(QStringLiteral("0%"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label13 = new QLabel(QStringLiteral("50%"), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label14 = new QLabel(QStringLiteral("100%"), this);
    Label14->setObjectName(QStringLiteral("Label14"));
    auto* scale = new QHBoxLayout;
    scale->addWidget(Label3);
    scale->addStretch();
    scale->addWidget(Label13);
    scale->addStretch();
    scale->addWidget(Label14);

    TransferBitBtn = new QPushButton(QStringLiteral("Transfer"), this);
    TransferBitBtn->setObjectName(QStringLiteral("TransferBitBtn"));
    AbortBitBtn = new QPushButton(QStringLiteral("Abort"), this);
    AbortBitBtn->setObjectName(QStringLiteral("AbortBitBtn"));
    OKBitBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    for (QPushButton* button : {TransferBitBtn, AbortBitBtn, OKBitBtn})
        button->setAutoDefault(false);
    connect(TransferBitBtn, &QPushButton::clicked, this, &THPInstallDlg::TransferBitBtnClick);
    // Abort and OK both close the dialog; closing cancels an upload under way.
    connect(AbortBitBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(OKBitBtn, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TransferBitBtn);
    buttons->addStretch();
    buttons->addWidget(AbortBitBtn);
    buttons->addWidget(OKBitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Memo1);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(scale);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Label1->setText(QStringLiteral("File Transfer Progress"));
    OKBitBtn->hide();
}

THPInstallDlg::~THPInstallDlg()
{
    worker_.reset();
    SetBusyCursor(false);
}

bool THPInstallDlg::Running() const { return worker_ && worker_->Running(); }

bool THPInstallDlg::Succeeded() const { return transfer_ && transfer_->Succeeded(); }

void THPInstallDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void THPInstallDlg::FormShow()
{
    if (transfer_)
        return; // shown again after an upload: Transfer stays disabled
    TransferBitBtn->setEnabled(true);
    OKBitBtn->hide();
    AbortBitBtn->show();
}

void THPInstallDlg::TransferBitBtnClick()
{
    if (transfer_)
        return;
    if (PortDevice.empty())
        port_.SetPortNumber(0);
    else
        port_.SetDevice(PortDevice);
    transfer_ = std::make_unique<InstallTransfer>(port_, *Clock);
    const QString library = InstallPath + QLatin1Char('/') + QLatin1String(LibraryFileName);
    if (!transfer_->Start(QFile::encodeName(library).toStdString())) {
        ShowErrorBox(this, QStringLiteral("File Error"));
        done(QDialog::Rejected);
        return;
    }
    TransferBitBtn->setEnabled(false);
    SetBusyCursor(true);
    worker_ = std::make_unique<TTransferWorker>(*transfer_, InstallTransfer::TickInterval);
    connect(worker_.get(), &TTransferWorker::ProgressChanged, this, &THPInstallDlg::ShowProgress);
    connect(worker_.get(), &TTransferWorker::Finished, this, &THPInstallDlg::UploadEnded);
    worker_->Start();
}

void THPInstallDlg::ShowProgress(const QString& status, int maximum, int position)
{
    ShowStatusAndProgress(Label1, ProgressBar1, status, maximum, position);
}

void THPInstallDlg::UploadEnded()
{
    InstallTransfer& transfer = *transfer_;
    const TransferProgress end = transfer.Progress();
    ShowProgress(Latin1(end.status), end.maximum, end.position);
    SetBusyCursor(false);
    if (transfer.Succeeded()) {
        AbortBitBtn->hide();
        OKBitBtn->show();
        OKBitBtn->setFocus();
        return;
    }
    if (!transfer.Cancelled()) {
        const std::string error = transfer.ErrorText();
        ShowErrorBox(this, error.empty() ? QStringLiteral("Communication Error!") : Latin1(error));
    }
    done(QDialog::Rejected);
}

void THPInstallDlg::reject()
{
    // Escape is Abort.
    close();
}

void THPInstallDlg::closeEvent(QCloseEvent* event)
{
    // Every way of closing during the upload sends CAN and closes the port
    // and the file first; the dialog goes once the upload has stopped.
    if (Running()) {
        event->ignore();
        AbortBitBtn->setEnabled(false);
        worker_->Cancel();
        return;
    }
    event->accept();
    done(QDialog::Rejected);
}

void THPInstallDlg::SetBusyCursor(bool busy)
{
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}
