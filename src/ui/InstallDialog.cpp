/*
 * Runs a single upload of the library file to the calculator and, apart from that, finds the file
 * to upload. The Transfer button loads the file into an InstallTransfer, looks for the answering
 * port when there are candidates, then hands the transfer to a TransferWorker whose signals drive
 * the progress bar and the ending. transfer_ also marks the dialog as used: once it is set,
 * another start is ignored. Closing while something runs merely asks it to stop, and the handler
 * that hears of the end closes the dialog. findLibraryFile stands apart from the dialog and may
 * ask the user for the file.
 */
#include "InstallDialog.h"

#include "DialogButtons.h"
#include "Settings.h"
#include "TransferWorker.h"
#include "UiDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString latin1(const std::string& text)
{
    // The explicit length keeps zero bytes inside the text, and Latin-1 turns each byte into one
    // character, so no byte fails to decode.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

InstallDialog::InstallDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("installDialog"));
    setWindowTitle(QStringLiteral("Tessal48 Software Installation"));
    setModal(true);

    headingLabel_ = new QLabel(QStringLiteral("Instructions to install Tessal48 on the HP48GX by serial cable"), this);
    headingLabel_->setObjectName(QStringLiteral("headingLabel"));
    QFont bold = headingLabel_->font();
    bold.setBold(true);
    headingLabel_->setFont(bold);

    instructionsView_ = new QPlainTextEdit(this);
    instructionsView_->setObjectName(QStringLiteral("instructionsView"));
    instructionsView_->setReadOnly(true);
    instructionsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont memoFont = instructionsView_->font();
    memoFont.setPixelSize(15);
    instructionsView_->setFont(memoFont);
    QStringList lines;
    for (const std::string& line : InstallInstructions())
        lines.append(latin1(line));
    instructionsView_->setPlainText(lines.join(QLatin1Char('\n')));
    instructionsView_->setMinimumSize(520, 300);

    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setTextFormat(Qt::PlainText);
    portLabel_ = new QLabel(this);
    portLabel_->setObjectName(QStringLiteral("portLabel"));
    portLabel_->setTextFormat(Qt::PlainText);
    portLabel_->hide();
    // The search runs from the event loop, so its steps arrive as signals; searchEnded then
    // decides whether the upload starts.
    connect(&port_, &TransferPort::searchStepped, this,
            [this] { portLabel_->setText(port_.searchText()); });
    connect(&port_, &TransferPort::searchEnded, this, &InstallDialog::searchEnded);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    // A range of 0 to 1 with value 0 draws an empty bar. With 0 to 0 Qt would show its moving busy
    // indicator before anything has started.
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);

    zeroPercentLabel_ = new QLabel(QStringLiteral("0%"), this);
    zeroPercentLabel_->setObjectName(QStringLiteral("zeroPercentLabel"));
    fiftyPercentLabel_ = new QLabel(QStringLiteral("50%"), this);
    fiftyPercentLabel_->setObjectName(QStringLiteral("fiftyPercentLabel"));
    hundredPercentLabel_ = new QLabel(QStringLiteral("100%"), this);
    hundredPercentLabel_->setObjectName(QStringLiteral("hundredPercentLabel"));
    auto* scale = new QHBoxLayout;
    scale->addWidget(zeroPercentLabel_);
    scale->addStretch();
    scale->addWidget(fiftyPercentLabel_);
    scale->addStretch();
    scale->addWidget(hundredPercentLabel_);

    transferButton_ = new QPushButton(QStringLiteral("Transfer"), this);
    transferButton_->setObjectName(QStringLiteral("transferButton"));
    abortButton_ = new QPushButton(QStringLiteral("Abort"), this);
    abortButton_->setObjectName(QStringLiteral("abortButton"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press Transfer
    // or Abort unasked.
    for (QPushButton* button : {transferButton_, abortButton_, okButton_})
        button->setAutoDefault(false);
    connect(transferButton_, &QPushButton::clicked, this, &InstallDialog::startUpload);
    // Abort and OK both close the dialog; closing cancels an upload under way.
    connect(abortButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(okButton_, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(transferButton_);
    buttons->addStretch();
    buttons->addWidget(abortButton_);
    buttons->addWidget(okButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingLabel_);
    layout->addWidget(instructionsView_);
    layout->addWidget(statusLabel_);
    layout->addWidget(portLabel_);
    layout->addWidget(progressBar_);
    layout->addLayout(scale);
    layout->addLayout(buttons);
    // Ties the dialog to its size hint: it grows or shrinks as the port line and the OK button
    // come and go, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    statusLabel_->setText(QStringLiteral("File Transfer Progress"));
    okButton_->hide();
}

InstallDialog::~InstallDialog()
{
    // The worker was given *transfer_, which was built on port_, so it must go before either of
    // them. It also goes while the labels its signals update still exist.
    worker_.reset();
    setBusyCursor(false);
}

// Covers both phases: during the port search there is no worker yet, and during the upload the
// search is over.
bool InstallDialog::isRunning() const { return port_.searching() || (worker_ && worker_->isRunning()); }

bool InstallDialog::succeeded() const { return transfer_ && transfer_->Succeeded(); }

void InstallDialog::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must leave the buttons as they are.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        resetButtons();
}

void InstallDialog::resetButtons()
{
    if (transfer_)
        return; // shown again after an upload: Transfer stays disabled
    transferButton_->setEnabled(true);
    okButton_->hide();
    abortButton_->show();
}

void InstallDialog::startUpload()
{
    if (transfer_)
        return;
    foundPort.clear();
    // The port needs its device and candidates before startSearch can choose between searching and
    // going straight on. clock is dereferenced here and must not be null.
    port_.prepare(portDevice, portCandidates, passedOverPorts, *clock);
    transfer_ = std::make_unique<InstallTransfer>(port_, *clock);
    // An explicit libraryFile wins over installPath, so a file chosen under another name can be
    // uploaded.
    const QString library =
        libraryFile.isEmpty() ? installPath + QLatin1Char('/') + QLatin1String(LibraryFileName) : libraryFile;
    // encodeName gives the path in the bytes the platform's file functions expect. A failure here
    // comes before the busy cursor is set, so there is nothing to restore.
    if (!transfer_->Start(QFile::encodeName(library).toStdString())) {
        showErrorBox(this, QStringLiteral("File Error"));
        done(QDialog::Rejected);
        return;
    }
    transferButton_->setEnabled(false);
    setBusyCursor(true);
    // The library has been read: only now is any port listened on.
    if (port_.startSearch()) {
        // The search goes on after this return, and searchEnded picks up from there. When
        // startSearch returns false, the upload begins at once.
        statusLabel_->setText(QLatin1String(AttemptingCommunicationText));
        portLabel_->setText(port_.searchText());
        portLabel_->show();
        return;
    }
    runUpload();
}

void InstallDialog::searchEnded()
{
    // Cancellation is tested first because the user asked for it: the dialog closes without an
    // error box. It also completes the close that closeEvent put off.
    if (port_.searchCancelled()) {
        setBusyCursor(false);
        done(QDialog::Rejected);
        return;
    }
    if (!port_.found()) {
        // What the upload itself shows when no NAK comes in time.
        portLabel_->hide();
        statusLabel_->setText(QStringLiteral("Timed out error!"));
        failed(QStringLiteral("Communication Error!"));
        return;
    }
    // Kept in a public member so that the caller can read which candidate answered after the
    // dialog has closed.
    foundPort = port_.foundDevice();
    portLabel_->setText(port_.foundText());
    runUpload();
}

void InstallDialog::runUpload()
{
    worker_ = std::make_unique<TransferWorker>(*transfer_, InstallTransfer::TickInterval);
    // Both signals are connected before start(), so neither early progress nor a quick end is
    // missed.
    connect(worker_.get(), &TransferWorker::progressChanged, this, &InstallDialog::showProgress);
    connect(worker_.get(), &TransferWorker::finished, this, &InstallDialog::uploadEnded);
    worker_->start();
}

void InstallDialog::showProgress(const QString& status, int maximum, int position)
{
    showStatusAndProgress(statusLabel_, progressBar_, status, maximum, position);
}

void InstallDialog::uploadEnded()
{
    InstallTransfer& transfer = *transfer_;
    const TransferProgress end = transfer.Progress();
    // The end state is read from the transfer itself, so the last status and bar position do not
    // depend on which progressChanged came last.
    showProgress(latin1(end.status), end.maximum, end.position);
    setBusyCursor(false);
    // Success is tested before cancellation: an upload that completes although Abort was pressed
    // still counts, and the dialog stays open with OK.
    if (transfer.Succeeded()) {
        abortButton_->hide();
        okButton_->show();
        okButton_->setFocus();
        return;
    }
    if (transfer.Cancelled()) {
        done(QDialog::Rejected);
        return;
    }
    const std::string error = transfer.ErrorText();
    failed(error.empty() ? QStringLiteral("Communication Error!") : latin1(error));
}

void InstallDialog::failed(const QString& error)
{
    // The cursor is restored before the modal box opens. After uploadEnded this is a second call,
    // which setBusyCursor ignores.
    setBusyCursor(false);
    // When the calculator never answered: what the line showed.
    QString text = error;
    if (const QStringList lines = port_.failureLines(); !lines.isEmpty())
        text += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
    showErrorBox(this, text);
    done(QDialog::Rejected);
}

// QDialog's own reject would hide the dialog without passing through closeEvent, leaving the
// upload running. closeEvent ends with done(), not reject(), so the two do not call each other in
// a circle.
void InstallDialog::reject()
{
    // Escape is Abort.
    close();
}

void InstallDialog::closeEvent(QCloseEvent* event)
{
    // Every way of closing during the upload sends CAN and closes the port
    // and the file first; the dialog goes once the upload has stopped.
    if (isRunning()) {
        // Refusing the event keeps the dialog alive until searchEnded or uploadEnded has run. Only
        // one of the two phases can be active, and without a search isRunning guarantees that
        // worker_ exists.
        event->ignore();
        abortButton_->setEnabled(false);
        if (port_.searching())
            port_.cancelSearch();
        else
            worker_->cancel();
        return;
    }
    event->accept();
    // OK comes through here too, so the dialog's result is Rejected even after a good upload.
    // Callers must ask succeeded() for the outcome.
    done(QDialog::Rejected);
}

void InstallDialog::setBusyCursor(bool busy)
{
    // Qt keeps override cursors on a stack shared by the whole application. The flag pairs each
    // set with one restore, so repeated calls neither leave a cursor behind nor remove someone
    // else's.
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString findLibraryFile(QWidget* parent, QString& installPath)
{
    const QString name = QLatin1String(LibraryFileName);
    const QString expected = QDir(installPath).filePath(name);
    if (QFileInfo::exists(expected))
        return expected;
    // A copy from a Windows disk may carry its name in capitals.
    const QStringList found = QDir(installPath).entryList({name}, QDir::Files | QDir::Hidden);
    // Name filters in entryList ignore case unless QDir::CaseSensitive is given. If several
    // spellings exist, the first in the list is taken.
    if (!found.isEmpty())
        return QDir(installPath).filePath(found.first());

    const QString question = name + QStringLiteral(" was not found in the install folder ") +
                             QDir::toNativeSeparators(installPath) +
                             QStringLiteral(".\n\nChoose the file now? The folder you find it in becomes the "
                                            "install folder.");
    if (dialogs().message(parent, MessageKind::Warning, question, DialogButtons::YesNoCancel) != DialogAnswer::Yes)
        return QString();
    // The stored folder may have gone, in which case the file dialog opens in the home folder.
    const QString start = QFileInfo(installPath).isDir() ? installPath : QDir::homePath();
    const QString chosen = dialogs().openFileName(parent, QStringLiteral("Find ") + name, start,
                                                  QStringLiteral("Tessal48 library (*.hp *.HP);;All files (*)"));
    if (chosen.isEmpty())
        return QString();
    // Tested before installPath is touched, so a folder or a missing file leaves the caller's path
    // and the settings unchanged.
    if (!QFileInfo(chosen).isFile()) {
        showErrorBox(parent, QDir::toNativeSeparators(chosen) + QStringLiteral(" is not a file."));
        return QString();
    }
    // The caller's variable changes even when the settings cannot be written; the warning then
    // tells the user that the choice lasts for this run.
    installPath = QFileInfo(chosen).absolutePath();
    if (!writeInstallPath(installPath))
        showWarningBox(parent, QStringLiteral("The install folder ") + QDir::toNativeSeparators(installPath) +
                                   QStringLiteral(" could not be kept in the settings; it is used until the "
                                                  "program ends."));
    return QFileInfo(chosen).absoluteFilePath();
}
