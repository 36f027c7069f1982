/*
 * Runs a listening search over the candidate ports and shows its progress and outcome. Showing the
 * dialog starts it: startCheck() makes the search and a worker that steps it, each step leads to
 * showState(), and the worker's end leads to checkEnded(), which writes the result and swaps
 * Cancel for the closing buttons. The public inputs must be set before the dialog is shown, and
 * foundDevice is read after it. While the worker runs, Cancel, Escape and the window frame only
 * ask it to stop; checkEnded() then closes the dialog. The worker refers to the search, so it has
 * to be destroyed first.
 */
#include "CheckConnectionDialog.h"

#include "TransferWorker.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Each step already waits about 100 ms per open port (see TransferPort).
constexpr std::chrono::milliseconds CheckTick{20};

// The std::string is read as UTF-8.
QString systemText(const std::string& text) { return QString::fromStdString(text); }

// Plain text, so that a "<" in a port's description is shown and not read as markup; selectable,
// so that the user can copy a device name or a diagnosis.
QLabel* wrappingLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CheckConnectionDialog::CheckConnectionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("checkConnectionDialog"));
    setWindowTitle(QStringLiteral("Check Connection"));
    setModal(true);

    portsLabel_ = wrappingLabel(this, "portsLabel");
    instructionsLabel_ = wrappingLabel(this, "instructionsLabel");
    countdownLabel_ = wrappingLabel(this, "countdownLabel");
    resultLabel_ = wrappingLabel(this, "resultLabel");
    QFont bold = resultLabel_->font();
    bold.setBold(true);
    resultLabel_->setFont(bold);
    detailLabel_ = wrappingLabel(this, "detailLabel");

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    usePortButton_ = new QPushButton(QStringLiteral("Use this port"), this);
    usePortButton_->setObjectName(QStringLiteral("usePortButton"));
    closeButton_ = new QPushButton(QStringLiteral("Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    // QDialog's push buttons are auto-default unless told otherwise; with that off, none of the
    // three turns into the default button that Return presses.
    for (QPushButton* button : {cancelButton_, usePortButton_, closeButton_})
        button->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &CheckConnectionDialog::cancelCheck);
    connect(usePortButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(usePortButton_);
    buttons->addWidget(closeButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(portsLabel_);
    layout->addWidget(instructionsLabel_);
    layout->addWidget(countdownLabel_);
    layout->addWidget(resultLabel_);
    layout->addWidget(detailLabel_);
    layout->addStretch();
    layout->addLayout(buttons);
    // Wide enough for a port's description on one line; the texts wrap
    // below it and the dialog grows to show them whole.
    setFixedWidth(600);
}

CheckConnectionDialog::~CheckConnectionDialog()
{
    // The worker stops the search before the search goes.
    worker_.reset();
}

// Without a worker, as before the first show or when there were no candidates, this is false.
bool CheckConnectionDialog::isRunning() const { return worker_ && worker_->isRunning(); }

// A spontaneous show comes from the window system, for example when a minimized window is
// restored. It must not start the check over, so only a show made by the program does.
void CheckConnectionDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        startCheck();
}

void CheckConnectionDialog::startCheck()
{
    // A repeated show begins from nothing. The old worker goes before the search it steps, and
    // clearing portsShown_ lets showState() write the port list again.
    worker_.reset();
    search_.reset();
    portsShown_ = false;
    foundDevice.clear();
    portsLabel_->setText(QStringLiteral("Opening the ports..."));
    portsLabel_->show();
    instructionsLabel_->clear();
    instructionsLabel_->hide();
    countdownLabel_->clear();
    countdownLabel_->hide();
    resultLabel_->clear();
    resultLabel_->hide();
    detailLabel_->clear();
    detailLabel_->hide();
    usePortButton_->hide();
    closeButton_->hide();
    cancelButton_->show();
    cancelButton_->setEnabled(true);
    cancelButton_->setFocus();

    // With no candidates no worker is made and checkEnded() never comes, so the closing state is
    // set up here: Close in place of Cancel, and the ports that were passed over as detail.
    // foundDevice stays empty.
    if (candidates.empty()) {
        portsLabel_->hide();
        QStringList lines{QStringLiteral("No serial port found to look for the calculator on.")};
        for (const PortInfo& port : passedOver)
            lines.append(systemText(PassedOverText(port)));
        if (passedOver.empty())
            lines.append(QStringLiteral("Plug the cable (and its USB adapter) in, then choose Rescan ports in "
                                        "Transfer > COM Port."));
        cancelButton_->hide();
        closeButton_->show();
        closeButton_->setFocus();
        showResult(lines);
        return;
    }
    search_ = std::make_unique<PortSearch>(candidates, SearchPurpose::Check, waitSeconds, PortSystem(), *clock);
    worker_ = std::make_unique<TransferWorker>(*search_, CheckTick);
    // Connected before start(), so that even a check that ends at once reaches checkEnded().
    connect(worker_.get(), &TransferWorker::searchStepped, this, &CheckConnectionDialog::showState);
    connect(worker_.get(), &TransferWorker::finished, this, &CheckConnectionDialog::checkEnded);
    worker_->start();
}

// Changes nothing until the search has opened its ports. The first call after that writes the port
// list and the instructions; later calls only renew the countdown.
void CheckConnectionDialog::showState()
{
    if (!search_ || !search_->Opened())
        return;
    if (!portsShown_) {
        // What opening found stays as it was then; the waiting is below.
        portsShown_ = true;
        QStringList lines;
        for (const PortWatch& watch : search_->Watches())
            lines.append(systemText(OpenedWatchText(watch)));
        for (const PortInfo& port : passedOver)
            lines.append(systemText(PassedOverText(port)));
        portsLabel_->setText(lines.join(QLatin1Char('\n')));
        instructionsLabel_->setText(QLatin1String(CheckInstructionsText));
        instructionsLabel_->show();
        countdownLabel_->show();
        fitToText();
    }
    // A finished search leaves the countdown as it was, and checkEnded() hides it.
    if (!search_->Done())
        countdownLabel_->setText(QStringLiteral("Waiting for the calculator: %1 s left. Nothing is sent to it.")
                                     .arg(search_->SecondsLeft()));
}

void CheckConnectionDialog::checkEnded()
{
    // done() closes the dialog directly. The overridden reject() would ask for another cancel if
    // the worker still counted as running.
    if (search_->Cancelled()) {
        done(QDialog::Rejected);
        return;
    }
    // Writes the port list now if the search ended before a step could show it.
    showState();
    countdownLabel_->hide();
    QStringList lines;
    bool offerChoice = false;
    // Only opened ports go into the diagnosis; the others are already named in the port list.
    std::vector<PortWatch> opened;
    for (const PortWatch& watch : search_->Watches())
        if (watch.opened)
            opened.push_back(watch);
    if (search_->Found()) {
        const PortWatch found = search_->FoundWatch();
        foundDevice = found.device;
        lines.append(QStringLiteral("The calculator answers on ") + systemText(PortLabel(found.info)));
        if (found.handshake == NAK)
            lines.append(QStringLiteral("It waits for a program upload: Transfer > Install Tessal48 sends it."));
        // The button is offered only when there is a choice to replace. With ttyUSB0 chosen and
        // the answer on ttyUSB1 it appears; with an empty chosenDevice, the automatic choice, or
        // with the same port, only Close does.
        if (!chosenDevice.empty() && chosenDevice != found.device) {
            lines.append(QStringLiteral("The port chosen in Transfer > COM Port is ") + systemText(chosenDevice) +
                         QStringLiteral(": \"Use this port\" chooses this one instead."));
            offerChoice = true;
        } else if (found.handshake != NAK) {
            lines.append(QStringLiteral("Send, Send All and Receive use it."));
        }
    } else if (opened.empty()) {
        // The instructions are about a calculator being listened for, and here no port is
        // listening.
        instructionsLabel_->hide();
        lines.append(QStringLiteral("No port could be opened."));
    } else {
        lines.append(QStringLiteral("The calculator did not answer."));
        for (const std::string& line : SearchDiagnosis(opened, SearchPurpose::Check, {}))
            lines.append(systemText(line));
    }
    showResult(lines);
    cancelButton_->hide();
    closeButton_->show();
    usePortButton_->setVisible(offerChoice);
    (offerChoice ? usePortButton_ : closeButton_)->setFocus();
}

void CheckConnectionDialog::fitToText()
{
    // As tall as the wrapped texts need at the dialog's fixed width.
    layout()->activate();
    // activate() comes first so that labels just shown, hidden or refilled count in the height
    // asked for here.
    resize(width(), layout()->totalHeightForWidth(width()));
}

// The first line goes to the bold result label and the rest to the detail label, which is hidden
// when there is only one line.
void CheckConnectionDialog::showResult(const QStringList& lines)
{
    resultLabel_->setText(lines.value(0));
    resultLabel_->show();
    detailLabel_->setText(lines.mid(1).join(QLatin1Char('\n')));
    detailLabel_->setVisible(lines.size() > 1);
    fitToText();
}

// When nothing runs this closes the dialog. Otherwise it only asks the worker to stop and disables
// the button against a second click; the dialog stays up until checkEnded() sees the cancelled
// search.
void CheckConnectionDialog::cancelCheck()
{
    if (!isRunning()) {
        QDialog::reject();
        return;
    }
    cancelButton_->setEnabled(false);
    worker_->cancel();
}

void CheckConnectionDialog::reject()
{
    // Escape while listening stops the check; the dialog goes once it has.
    if (isRunning())
        cancelCheck();
    else
        QDialog::reject();
}

void CheckConnectionDialog::hideEvent(QHideEvent* event)
{
    // A dialog hidden by the program has nobody to report to, so the check is stopped. Minimizing
    // is spontaneous and lets it go on.
    if (isRunning() && !event->spontaneous())
        worker_->cancel();
    QDialog::hideEvent(event);
}

void CheckConnectionDialog::closeEvent(QCloseEvent* event)
{
    // The close is refused while the worker runs; checkEnded() closes the dialog once the worker
    // has stopped.
    if (isRunning()) {
        event->ignore();
        cancelCheck();
        return;
    }
    QDialog::closeEvent(event);
}
