// The Transfer menu's commands: Send, Send All, Receive and Install
// Tessal48, and the port menu's simulated calculator. The transfers
// themselves are the link's engines, run by the dialogs.
#include "MainWindow.h"

#include "InstallDialog.h"
#include "ReceiveDialog.h"
#include "SendDialog.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "SimulatedCalculator.h"
#include "UiDialogs.h"
#include "link/InstallTransfer.h"
#include "link/Transfer.h"
#include "records/TextFields.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace {

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The send dialog for a window whose document has passed its checks.
bool RunSendDialog(TMDIChild& window, bool moreFiles)
{
    auto* form = qobject_cast<TMainForm*>(window.window());
    if (!form || !form->HPSndDlg)
        return false;
    THPSndDlg& dialog = *form->HPSndDlg;
    dialog.FileName = BytesFromEditorText(TMDIChild::NamePart(window.FileName));
    dialog.Lines = window.Lines();
    dialog.MoreFiles = moreFiles;
    dialog.PortDevice = form->SelectedPortDevice();
    Dialogs().ShowModal(dialog);
    dialog.Lines.clear();
    return dialog.Succeeded;
}

DocumentKind KindOfReceivedName(const std::string& name)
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

void TMainForm::CreateTransferDialogs()
{
    HPSndDlg = new THPSndDlg(this);
    HPRcvDlg = new THPRcvDlg(this);
    SetSendDialogRunner(RunSendDialog);

    Simulator = new TSimulatedCalculator(this);
    connect(Simulator, &TSimulatedCalculator::StoppedUnexpectedly, this, [this](const QString& device) {
        if (PortDevice != device)
            return;
        // Its pseudo-terminal is gone and its name may soon belong to some
        // other terminal: never leave it selected.
        SelectPort(simulatorPortNumber_, simulatorPortDevice_);
        ShowWarningBox(this, QStringLiteral("The simulated calculator has stopped. Choose \"Simulated calculator\" "
                                            "in Transfer > COM Port to start it again."));
    });

    SimulatedCalculator1 = new QAction(QStringLiteral("Simulated calculator"), this);
    SimulatedCalculator1->setObjectName(QStringLiteral("SimulatedCalculator1"));
    SimulatedCalculator1->setCheckable(true);
    SimulatedCalculator1->setStatusTip(
        QStringLiteral("Try Send, Receive and Install with a calculator simulated on this computer"));
    connect(SimulatedCalculator1, &QAction::triggered, this, &TMainForm::SimulatedCalculator1Click);
    ComPort1->insertAction(OtherDevice1, SimulatedCalculator1);
}

// ---------------------------------------------------------------- commands

void TMainForm::Send1Click()
{
    if (TMDIChild* child = ActiveChild())
        child->SendToCalculator(false);
}

void TMainForm::SendAll1Click()
{
    const QList<TMDIChild*> children = Children();
    QList<QPointer<TMDIChild>> batch;
    for (TMDIChild* child : children)
        batch.append(child);
    for (qsizetype i = 0; i < batch.size(); ++i) {
        // Stops at the first window that is not sent: a text window, a
        // document that fails its check, a transfer that fails.
        if (!batch[i] || !batch[i]->SendToCalculator(i + 1 < batch.size()))
            break;
    }
}

void TMainForm::Receive1Click()
{
    THPRcvDlg& dialog = *HPRcvDlg;
    do {
        dialog.FileName.clear();
        dialog.PortDevice = SelectedPortDevice();
        Dialogs().ShowModal(dialog);
        if (!dialog.FileName.empty() && dialog.Succeeded) {
            const DocumentKind kind = KindOfReceivedName(dialog.FileName);
            TMDIChild* child = OpenDocumentWindow(Latin1(dialog.FileName), kind);
            child->SetLines(dialog.Lines);
            // The file exists nowhere on this computer yet: closing its
            // window asks whether to save it.
            child->SetModified(true);
            if (kind != DocumentKind::Text) {
                child->RichEdit1->SetCaret(TLineEditor::Position{});
                child->RichEdit1->EnsureCaretVisible();
            }
        }
        dialog.Lines.clear();
    } while (dialog.Succeeded && dialog.MoreFiles);
}

void TMainForm::InstallTessal481Click()
{
    const QString library = InstallPath + QLatin1Char('/') + QLatin1String(LibraryFileName);
    if (!QFileInfo::exists(library)) {
        ShowErrorBox(this, QStringLiteral("Tessal48.hp not found"));
        return;
    }
    THPInstallDlg dialog(this);
    dialog.InstallPath = InstallPath;
    dialog.PortDevice = SelectedPortDevice();
    Dialogs().ShowModal(dialog);
}

// ---------------------------------------------------------------- simulated calculator

bool TMainForm::SimulatorSelected() const
{
    return Simulator && Simulator->Running() && !PortDevice.isEmpty() && PortDevice == Simulator->Device();
}

void TMainForm::SimulatedCalculator1Click()
{
    if (SimulatorSelected()) {
        CheckSelectedPort();
        return;
    }
    QString error;
    if (!Simulator->Start(TSimulatedCalculator::DefaultFolder(), error)) {
        ShowErrorBox(this, error);
        CheckSelectedPort();
        return;
    }
    // The port to go back to, and to keep in the settings meanwhile.
    simulatorPortNumber_ = PortNumber;
    simulatorPortDevice_ = PortDevice;
    SelectPort(0, Simulator->Device());
}

void TMainForm::UpdateSimulatorItem()
{
    if (!SimulatedCalculator1)
        return;
    const bool selected = SimulatorSelected();
    SimulatedCalculator1->setChecked(selected);
    // Another port was chosen: the simulator has done its job.
    if (!selected && Simulator->Running())
        Simulator->Stop();
}

void TMainForm::StoredPortChoice(quint16& portNumber, QString& device) const
{
    // A pseudo-terminal's name means nothing in the next run (and may then
    // be another program's terminal): the settings keep the real port.
    if (SimulatorSelected()) {
        portNumber = simulatorPortNumber_;
        device = simulatorPortDevice_;
    }
}
