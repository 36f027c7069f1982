#include "DocumentWindow.h"

#include "AppIcon.h"
#include "LatinText.h"
#include "LineEditor.h"
#include "UiDialogs.h"
#include "records/SurveyRecords.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

SendDialogRunner sendDialogRunner;

} // namespace

void SetSendDialogRunner(SendDialogRunner runner) { sendDialogRunner = std::move(runner); }

void ShowNotAvailable(QWidget* parent, const QString& command)
{
    ShowInformationBox(parent, command + QStringLiteral(" is not available in this version yet."));
}

TMDIChild::TMDIChild(DocumentKind kind, const QString& captionSuffix, const QString& saveFilter, QWidget* parent)
    : QMdiSubWindow(parent), Kind(kind), captionSuffix_(captionSuffix), saveFilter_(saveFilter)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(AppIcon());

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Lines are never wrapped: a coordinate or field record is one line.
    RichEdit1 = new TLineEditor(body);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(RichEdit1);

    StatusBar1 = new QStatusBar(body);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel);
    layout->addWidget(StatusBar1);

    setWidget(body);

    // Covers every way the caret moves: keys, clicks, edits, undo.
    connect(RichEdit1, &TLineEditor::CaretMoved, this, &TMDIChild::StatusUpdate);
    StatusUpdate();
}

TMDIChild::~TMDIChild() = default;

bool TMDIChild::SaveAs() { return false; }
bool TMDIChild::QuerySave() { return true; }
bool TMDIChild::SendToCalculator(bool) { return false; }

void TMDIChild::CloseAction(TCloseAction& action) { action = QuerySave() ? caFree : caNone; }

void TMDIChild::UndoEdit() {}
bool TMDIChild::Save() { return false; }
void TMDIChild::PrintDocument() {}

QString TMDIChild::NamePart(const QString& path)
{
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#if defined(Q_OS_WIN)
    cut = std::max({cut, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
#endif
    return path.mid(cut + 1);
}

bool TMDIChild::HasFolder(const QString& path) { return NamePart(path).size() != path.size(); }

TextLines TMDIChild::Lines() const { return LinesFromEditorLines(RichEdit1->EditorLines()); }

void TMDIChild::SetLines(const TextLines& lines) { RichEdit1->SetLines(EditorLinesFromLines(lines)); }

void TMDIChild::SetText(const QString& editorText) { RichEdit1->SetLines(EditorLinesFromText(editorText)); }

void TMDIChild::ReplaceLines(const TextLines& lines) { RichEdit1->ReplaceAll(EditorLinesFromLines(lines)); }

bool TMDIChild::LoadFromFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    RichEdit1->SetLines(EditorLinesFromBytes(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

bool TMDIChild::Modified() const { return RichEdit1->IsModified(); }
void TMDIChild::SetModified(bool modified) { RichEdit1->SetModified(modified); }

void TMDIChild::UpdateCaption() { setWindowTitle(FileName + captionSuffix_); }

void TMDIChild::StatusUpdate()
{
    const TLineEditor::Position caret = RichEdit1->Caret();
    StatusPanel->setText(QString::number(caret.line + 1) + QLatin1Char(':') + QString::number(caret.column + 1));
}

void TMDIChild::ApplyFont(const QFont& font, int colorValue)
{
    RichEdit1->setFont(font);
    QPalette palette = RichEdit1->palette();
    if (colorValue >= 0) {
        const int red = colorValue & 0xFF;
        const int green = (colorValue >> 8) & 0xFF;
        const int blue = (colorValue >> 16) & 0xFF;
        palette.setColor(QPalette::Text, QColor(red, green, blue));
    } else {
        palette.setColor(QPalette::Text, RichEdit1->style()->standardPalette().color(QPalette::Text));
    }
    RichEdit1->setPalette(palette);
}

QString TMDIChild::SaveDialogPreset() const
{
    if (!HasFolder(FileName) && !InitialDir.isEmpty())
        return InitialDir + QLatin1Char('/') + FileName;
    return FileName;
}

bool TMDIChild::WriteTo(const QString& path)
{
    bool lossy = false;
    const std::string bytes = JoinLines(LinesFromEditorLines(RichEdit1->EditorLines(), &lossy));
    // Replacing a device or a pipe by a regular file would break it.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        ShowErrorBox(this, QStringLiteral("Cannot save ") + path + QStringLiteral(":\nIt is not a regular file.") +
                               QStringLiteral("\nThe document is still open and unsaved."));
        return false;
    }
    // The old file is replaced only once the new one is complete on disk.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        ShowErrorBox(this, QStringLiteral("Cannot save ") + path + QStringLiteral(":\n") + file.errorString() +
                               QStringLiteral("\nThe document is still open and unsaved."));
        return false;
    }
    if (lossy)
        ShowWarningBox(this, QStringLiteral("Some characters of ") + NamePart(path) +
                                 QStringLiteral(" cannot be kept in an 8-bit text file and were saved as \"?\"."));
    return true;
}

bool TMDIChild::SaveAsDocument()
{
    const QString chosen = Dialogs().SaveFileName(this, QStringLiteral("Save As"), SaveDialogPreset(), saveFilter_);
    if (chosen.isEmpty())
        return false;
    if (!WriteTo(chosen))
        return false;
    FileName = chosen;
    UpdateCaption();
    SetModified(false);
    return true;
}

bool TMDIChild::SaveDocument()
{
    if (!HasFolder(FileName))
        return SaveAs();
    if (WriteTo(FileName))
        SetModified(false);
    return false;
}

bool TMDIChild::QuerySaveDocument()
{
    if (!Modified())
        return true;
    const DialogAnswer answer =
        Dialogs().Message(this, MessageKind::Warning,
                          QStringLiteral("Save changes to ") + NamePart(FileName) + QLatin1Char('?'),
                          DialogButtons::YesNoCancel);
    if (answer == DialogAnswer::Cancel)
        return false;
    if (answer == DialogAnswer::No)
        return true;
    if (HasFolder(FileName)) {
        if (!WriteTo(FileName))
            return false;
        SetModified(false);
        return true;
    }
    return SaveAsDocument();
}

void TMDIChild::UndoDocument() { RichEdit1->Undo(); }

void TMDIChild::PrintWholeDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(FileName);
    if (!Dialogs().ChoosePrinter(this, printer))
        return;
    // The whole text, whatever range the dialog offered.
    printer.setPrintRange(QPrinter::AllPages);
    if (!RichEdit1->Print(printer) || printer.printerState() == QPrinter::Error)
        ShowErrorBox(this, QStringLiteral("Printing ") + NamePart(FileName) + QStringLiteral(" failed."));
}

bool TMDIChild::SendCheckedDocument(bool moreFiles)
{
    if (!CheckDocument(NamePart(FileName).toStdString(), Lines()))
        return false;
    if (!sendDialogRunner) {
        ShowNotAvailable(this, QStringLiteral("Sending to the HP48"));
        return false;
    }
    return sendDialogRunner(*this, moreFiles);
}

void TMDIChild::closeEvent(QCloseEvent* event)
{
    TCloseAction action = caMinimize;
    CloseAction(action);
    if (action == caFree)
        QMdiSubWindow::closeEvent(event);
    else
        event->ignore();
}
