// The Transfer menu's commands: Send, Send All, Receive and Install
// Tessal48 (on the chosen port, or on the one the calculator answers on),
// and the port menu's simulated calculator. The transfers
// themselves are the link's engines, run by the dialogs.
#include "MainWindow.h"

#include "InstallDialog.h"
#include "ReceiveDialog.h"
#include "SendDialog.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "LineMessages.h"
#include "SimulatedCalculator.h"
#include "UiDialogs.h"
#include "link/InstallTransfer.h"
#include "link/Transfer.h"
#include "records/TextFields.h"
#include "records/UserMessages.h"

#include <QAction>
#include <QMenu>
#include <QMdiArea>
#include <QPointer>

#include <utility>

namespace {

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The send dialog for a window whose document has passed its checks.
bool runSendDialog(DocumentWindow& window, bool moreFiles)
{
    auto* form = qobject_cast<MainWindow*>(window.window());
    if (!form || !form->sendDialog())
        return false;
    SendDialog& dialog = *form->sendDialog();
    dialog.fileName = BytesFromEditorText(DocumentWindow::namePart(window.fileName));
    dialog.lines = window.fileLines();
    dialog.moreFiles = moreFiles;
    if (!form->choosePortForTransfer(dialog.portDevice, dialog.portCandidates, dialog.passedOverPorts))
        return false;
    QPointer<DocumentWindow> target(&window);
    dialog.goToLine = [target](int line, const QString& reason) {
        if (target)
            target->showLineProblem(line, reason);
    };
    dialogs().showModal(dialog);
    dialog.goToLine = nullptr;
    form->noteFoundPort(dialog.foundPort);
    dialog.lines.clear();
    return dialog.succeeded;
}

// While it lives, every message of the core begins with a window's file
// name, as the command line names the file of a batch.
class NamedMessages final : public UserMessages {
public:
    explicit NamedMessages(std::string name) : outer_(CurrentUserMessages()), name_(std::move(name))
    {
        SetUserMessages(this);
    }
    ~NamedMessages() override { SetUserMessages(&outer_); }
    NamedMessages(const NamedMessages&) = delete;
    NamedMessages& operator=(const NamedMessages&) = delete;

    void Show(MessageKind kind, const std::string& text) override { outer_.Show(kind, name_ + ": " + text); }

private:
    UserMessages& outer_;
    std::string name_;
};

DocumentKind kindOfReceivedName(const std::string& name)
{
    const std::string extension = UpCaseAscii(FileExtension(name));
    if (extension == ".CRD")
        return DocumentKind::Coordinate;
    if (extension == ".FLD")
        return DocumentKind::Field;
    if (extension == ".PRJ")
        return DocumentKind::Project;
    return DocumentKind::Text;
}

} // namespace

void MainWindow::createTransferDialogs()
{
    sendDialog_ = new SendDialog(this);
    receiveDialog_ = new ReceiveDialog(this);
    setSendDialogRunner(runSendDialog);

    simulator_ = new SimulatedCalculator(this);
    connect(simulator_, &SimulatedCalculator::stoppedUnexpectedly, this, [this](const QString& device) {
        if (portDevice != device)
            return;
        // Its pseudo-terminal is gone and its name may soon belong to some
        // other terminal: never leave it selected.
        setPort(simulatorPortNumber_, simulatorPortDevice_);
        if (simulatorPortAutomatic_)
            selectAutomaticPort();
        showWarningBox(this, QStringLiteral("The simulated calculator has stopped. Choose \"Simulated calculator\" "
                                            "in Transfer > COM Port to start it again."));
    });

    simulatedCalculatorAction_ = new QAction(QStringLiteral("Simulated calculator"), this);
    simulatedCalculatorAction_->setObjectName(QStringLiteral("simulatedCalculatorAction"));
    simulatedCalculatorAction_->setCheckable(true);
    simulatedCalculatorAction_->setStatusTip(
        QStringLiteral("Try Send, Receive and Install with a calculator simulated on this computer"));
    connect(simulatedCalculatorAction_, &QAction::triggered, this, &MainWindow::selectSimulatedCalculator);
    portMenu_->insertAction(otherDeviceAction_, simulatedCalculatorAction_);
}

// ---------------------------------------------------------------- commands

void MainWindow::sendFile()
{
    commandFoundPort_.clear();
    if (DocumentWindow* child = activeDocumentWindow())
        child->sendToCalculator(false);
}

void MainWindow::sendAllFiles()
{
    commandFoundPort_.clear();
    const QList<DocumentWindow*> children = documentWindows();
    // The batch ends before the first text window, which is never sent.
    QList<QPointer<DocumentWindow>> batch;
    for (DocumentWindow* child : children) {
        if (child->kind == DocumentKind::Text)
            break;
        batch.append(child);
    }
    // Every window of the batch is checked before the first handshake: a
    // batch that cannot be sent whole is not begun. Each message names its
    // window, and the first that failed comes to the front.
    DocumentWindow* firstFailed = nullptr;
    for (DocumentWindow* child : batch) {
        NamedMessages named(BytesFromEditorText(DocumentWindow::namePart(child->fileName)));
        // Inside the naming: the line of a window's "Error at line N" is
        // selected as for a single send, and the text shown keeps its name.
        const LineMessages lines(*child, false);
        if (!child->checkForSend() && !firstFailed)
            firstFailed = child;
    }
    if (firstFailed) {
        mdiArea_->setActiveSubWindow(firstFailed);
        return;
    }
    // "1" tells the calculator that another file follows; the batch stops at
    // the first transfer that does not succeed.
    for (qsizetype i = 0; i < batch.size(); ++i)
        if (!batch[i] || !runSendDialog(*batch[i], i + 1 < children.size()))
            break;
}

void MainWindow::receiveFiles()
{
    ReceiveDialog& dialog = *receiveDialog_;
    commandFoundPort_.clear();
    do {
        dialog.fileName.clear();
        if (!choosePortForTransfer(dialog.portDevice, dialog.portCandidates, dialog.passedOverPorts))
            return;
        dialogs().showModal(dialog);
        noteFoundPort(dialog.foundPort);
        if (!dialog.fileName.empty() && dialog.succeeded) {
            const DocumentKind kind = kindOfReceivedName(dialog.fileName);
            DocumentWindow* child = openDocumentWindow(latin1(dialog.fileName), kind);
            child->setLines(dialog.lines);
            // The file exists nowhere on this computer yet: closing its
            // window asks whether to save it.
            child->setModified(true);
            if (kind != DocumentKind::Text) {
                child->editor()->setCaret(LineEditor::Position{});
                child->editor()->ensureCaretVisible();
            }
        }
        dialog.lines.clear();
    } while (dialog.succeeded && dialog.moreFiles);
}

void MainWindow::installCalculatorProgram()
{
    const QString library = findLibraryFile(this, installPath);
    if (library.isEmpty())
        return;
    commandFoundPort_.clear();
    InstallDialog dialog(this);
    dialog.installPath = installPath;
    dialog.libraryFile = library;
    if (!choosePortForTransfer(dialog.portDevice, dialog.portCandidates, dialog.passedOverPorts))
        return;
    dialogs().showModal(dialog);
    noteFoundPort(dialog.foundPort);
}

// ---------------------------------------------------------------- simulated calculator

bool MainWindow::simulatorSelected() const
{
    return simulator_ && simulator_->isRunning() && !portDevice.isEmpty() && portDevice == simulator_->device();
}

void MainWindow::selectSimulatedCalculator()
{
    if (simulatorSelected()) {
        checkSelectedPort();
        return;
    }
    QString error;
    if (!simulator_->start(SimulatedCalculator::defaultFolder(), error)) {
        showErrorBox(this, error);
        checkSelectedPort();
        return;
    }
    // The port to go back to, and to keep in the settings meanwhile.
    simulatorPortNumber_ = portNumber;
    simulatorPortDevice_ = portDevice;
    simulatorPortAutomatic_ = automaticPort;
    setPort(0, simulator_->device());
}

void MainWindow::updateSimulatorAction()
{
    if (!simulatedCalculatorAction_)
        return;
    const bool selected = simulatorSelected();
    simulatedCalculatorAction_->setChecked(selected);
    // Another port was chosen: the simulator has done its job.
    if (!selected && simulator_->isRunning())
        simulator_->stop();
}

void MainWindow::storedPortChoice(quint16& number, QString& device, bool& automatic) const
{
    // A pseudo-terminal's name means nothing in the next run (and may then
    // be another program's terminal): the settings keep the real port.
    if (simulatorSelected()) {
        number = simulatorPortNumber_;
        device = simulatorPortDevice_;
        automatic = simulatorPortAutomatic_;
    }
}
