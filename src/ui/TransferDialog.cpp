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

namespace {

QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

TransferDialog::TransferDialog(const QString& caption, bool countsLines, QWidget* parent)
    : QDialog(parent), countsLines_(countsLines)
{
    setWindowTitle(caption);
    setModal(true);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setAlignment(Qt::AlignCenter);
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setMinimumWidth(320);
    // What the line showed after a failed connect runs to a few sentences.
    statusLabel_->setWordWrap(true);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);

    portLabel_ = new QLabel(this);
    portLabel_->setObjectName(QStringLiteral("portLabel"));
    portLabel_->setAlignment(Qt::AlignCenter);
    portLabel_->setTextFormat(Qt::PlainText);
    portLabel_->hide();
    lineProgressLabel_ = new QLabel(this);
    lineProgressLabel_->setObjectName(QStringLiteral("lineProgressLabel"));
    lineProgressLabel_->setAlignment(Qt::AlignCenter);
    lineProgressLabel_->setTextFormat(Qt::PlainText);
    // Its line is kept while it is empty, so the dialog does not grow when
    // the first line goes out.
    lineProgressLabel_->setMinimumHeight(lineProgressLabel_->fontMetrics().height());
    lineProgressLabel_->setVisible(countsLines);

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Enter must not close the dialog in the middle of a transfer; OK is
    // shown only once it has failed, and Enter then answers it.
    okButton_->setAutoDefault(false);
    okButton_->setDefault(true);
    cancelButton_->setAutoDefault(false);
    connect(okButton_, &QPushButton::clicked, this, &TransferDialog::acknowledgeResult);
    connect(cancelButton_, &QPushButton::clicked, this, &TransferDialog::cancelTransfer);

    // OK and Cancel share one place: only one of them is ever shown.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel_);
    layout->addWidget(progressBar_);
    layout->addWidget(portLabel_);
    layout->addWidget(lineProgressLabel_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    okButton_->hide();
    connect(&port_, &TransferPort::searchStepped, this, &TransferDialog::showSearch);
    connect(&port_, &TransferPort::searchEnded, this, &TransferDialog::searchEnded);
}

TransferDialog::~TransferDialog()
{
    worker_.reset();
    setBusyCursor(false);
}

bool TransferDialog::isRunning() const { return port_.searching() || (worker_ && worker_->isRunning()); }

void TransferDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimized dialog is no new transfer.
    if (!event->spontaneous())
        startTransfer();
}

void TransferDialog::startTransfer()
{
    worker_.reset();
    transfer_.reset();
    succeeded = false;
    foundPort.clear();
    port_.prepare(portDevice, portCandidates, passedOverPorts);
    portLabel_->clear();
    portLabel_->setVisible(!portCandidates.empty());
    lineProgressLabel_->clear();
    if (port_.startSearch()) {
        setBusyCursor(true);
        showStatusAndProgress(statusLabel_, progressBar_, QLatin1String(AttemptingCommunicationText), 0, 0);
        showSearch();
        okButton_->hide();
        cancelButton_->setEnabled(true);
        cancelButton_->show();
        cancelButton_->setFocus();
        return;
    }
    runTransfer();
}

void TransferDialog::showSearch() { portLabel_->setText(port_.searchText()); }

void TransferDialog::searchEnded()
{
    if (port_.searchCancelled()) {
        setBusyCursor(false);
        done(QDialog::Rejected);
        return;
    }
    if (!port_.found()) {
        // What the transfer itself shows when its connect step gets no
        // handshake, and what each candidate showed.
        setBusyCursor(false);
        portLabel_->hide();
        statusLabel_->setText(QLatin1String(CommunicationFailedText) + QLatin1Char('\n') +
                              port_.failureLines().join(QLatin1Char('\n')));
        cancelButton_->hide();
        okButton_->show();
        okButton_->setFocus();
        return;
    }
    foundPort = port_.foundDevice();
    portLabel_->setText(port_.foundText());
    runTransfer();
}

void TransferDialog::runTransfer()
{
    transfer_ = createTransfer(port_);

    setBusyCursor(true);
    estimate_ = ProgressEstimate();
    sinceStart_.start();
    lineProgressLabel_->clear();
    const TransferProgress start = transfer_->Progress();
    showProgress(latin1(start.status), start.maximum, start.position);
    okButton_->hide();
    cancelButton_->setEnabled(true);
    cancelButton_->show();
    cancelButton_->setFocus();

    worker_ = std::make_unique<TransferWorker>(*transfer_, tickInterval());
    connect(worker_.get(), &TransferWorker::progressChanged, this, &TransferDialog::showProgress);
    connect(worker_.get(), &TransferWorker::finished, this, &TransferDialog::workerFinished);
    worker_->start();
}

void TransferDialog::showProgress(const QString& status, int maximum, int position)
{
    showStatusAndProgress(statusLabel_, progressBar_, status, maximum, position);
    if (!countsLines_)
        return;
    estimate_.Note(position, maximum, static_cast<double>(sinceStart_.elapsed()) / 1000.0);
    // Nothing before the first line has gone out: the handshake and the
    // negotiation have their own status texts.
    if (position > 0 && maximum > 0)
        lineProgressLabel_->setText(latin1(LineProgressText(position, maximum, estimate_.SecondsLeft())));
}

void TransferDialog::workerFinished()
{
    if (!transfer_)
        return;
    TransferEngine& transfer = *transfer_;
    succeeded = transfer.Succeeded();
    const TransferProgress end = transfer.Progress();
    showProgress(latin1(end.status), end.maximum, end.position);
    // Where a failed send stopped; no time is left to tell.
    if (!lineProgressLabel_->text().isEmpty())
        lineProgressLabel_->setText(latin1(LineOfLinesText(end.position, end.maximum)));
    setBusyCursor(false);
    transferEnded(transfer);
    if (!succeeded && !transfer.Cancelled())
        if (const QStringList lines = port_.failureLines(); !lines.isEmpty())
            statusLabel_->setText(statusLabel_->text() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));

    if (succeeded || transfer.Cancelled()) {
        done(succeeded ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    // A failure stays on the screen until the user has read it.
    cancelButton_->hide();
    okButton_->show();
    okButton_->setFocus();
}

void TransferDialog::cancelTransfer()
{
    if (!isRunning()) {
        QDialog::reject();
        return;
    }
    cancelButton_->setEnabled(false);
    if (port_.searching())
        port_.cancelSearch();
    else
        worker_->cancel();
}

void TransferDialog::acknowledgeResult()
{
    if (isRunning())
        return;
    accept();
}

void TransferDialog::reject()
{
    // Escape while the transfer runs is Cancel.
    if (isRunning())
        cancelTransfer();
    else
        QDialog::reject();
}

void TransferDialog::closeEvent(QCloseEvent* event)
{
    // Closing by the window frame is Cancel: the calculator gets its CAN and
    // the port is closed before the dialog goes.
    if (isRunning()) {
        event->ignore();
        cancelTransfer();
        return;
    }
    QDialog::closeEvent(event);
}

void TransferDialog::hideEvent(QHideEvent* event)
{
    if (isRunning() && !event->spontaneous()) {
        if (port_.searching())
            port_.cancelSearch();
        else
            worker_->cancel();
    }
    QDialog::hideEvent(event);
}

void TransferDialog::setBusyCursor(bool busy)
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
