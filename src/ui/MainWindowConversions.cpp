// The File menu's conversions: import of a foreign coordinate file into a
// new coordinate window, export of a coordinate window in a chosen layout,
// and the least-squares exports of a field window.
#include "MainWindow.h"

#include "CoordinateWindow.h"
#include "CoordinateFormatDialog.h"
#include "UiDialogs.h"
#include "coords/CrdCommands.h"
#include "export/LeastSquares.h"
#include "records/SurveyRecords.h"
#include "records/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const ExchangeFilter = "Text files (*.txt *.TXT);;CSV files (*.csv *.CSV);;Any file (*)";

QString FromBytes(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// File names go to the system as it spells them.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Where a dialog for `window` starts: beside its file, or in the last used
// folder for a document never saved.
QString DialogPreset(const TMDIChild& window, const QString& name)
{
    QString folder;
    if (TMDIChild::HasFolder(window.FileName))
        folder = QFileInfo(window.FileName).absolutePath();
    else
        folder = window.InitialDir;
    if (folder.isEmpty() || name.isEmpty())
        return folder.isEmpty() ? name : folder;
    return folder + QLatin1Char('/') + name;
}

// Never held while a message box is up.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The least-squares export of a field window; true when a file was written.
bool ExportLeastSquares(TMDIChild& window, LeastSquaresLayout layout)
{
    const std::string proposed = LeastSquaresFileName(PathBytes(TMDIChild::NamePart(window.FileName)), layout);
    const TextLines lines = window.Lines();
    if (!CheckDocument(PathBytes(TMDIChild::NamePart(window.FileName)), lines))
        return false;
    const QString filter = layout == LeastSquaresLayout::Lsa2D
                               ? QStringLiteral("CMM LSA files (*.lsa *.LSA);;Any file (*)")
                               : QStringLiteral("CMM LS3 files (*.ls3 *.LS3);;Any file (*)");
    const QString chosen = Dialogs().SaveFileName(&window, QStringLiteral("Export"),
                                                  DialogPreset(window, QFile::decodeName(proposed.c_str())), filter);
    if (chosen.isEmpty())
        return false;
    return WriteLeastSquaresFile(lines, layout, PathBytes(chosen));
}

} // namespace

// ---------------------------------------------------------------- coordinate window

void TCrdChildWin::ExportCoordFile()
{
    const QString proposed = QFile::decodeName(ExportFileName(PathBytes(FileName)).c_str());
    if (RebuildPointList(PointList, Lines()) != 0)
        return;
    TCrdFileFormatDlg& formatDialog = CrdFileFormatDlg(this);
    if (formatDialog.Execute() != QDialog::Accepted)
        return;
    // The window's own layout is never changed: the points are written
    // through the chosen one.
    const CrdFileFormat layout = formatDialog.format;
    const QString chosen = Dialogs().SaveFileName(this, QStringLiteral("Export"), DialogPreset(*this, proposed),
                                                  QLatin1String(ExchangeFilter));
    if (chosen.isEmpty())
        return;
    std::string error;
    bool written;
    {
        WaitCursor wait;
        written = WriteFileAtomically(PathBytes(chosen), PointsToText(PointList, layout), error);
    }
    if (!written)
        ShowErrorBox(this, QStringLiteral("Cannot write ") + QDir::toNativeSeparators(chosen) + QStringLiteral(":\n") +
                               FromBytes(error));
}

bool TCrdChildWin::ImportCoordFile(QString& chosenFile)
{
    TCrdFileFormatDlg& formatDialog = CrdFileFormatDlg(this);
    if (formatDialog.Execute() != QDialog::Accepted)
        return false;
    const CrdFileFormat layout = formatDialog.format;
    const QString chosen = Dialogs().OpenFileName(this, QStringLiteral("Import"), DialogPreset(*this, QString()),
                                                  QLatin1String(ExchangeFilter));
    if (chosen.isEmpty())
        return false;

    TextLines lines;
    std::string error;
    bool read;
    {
        WaitCursor wait;
        read = ReadTextLines(PathBytes(chosen), lines, error);
    }
    if (!read) {
        ShowErrorBox(this, QStringLiteral("Cannot read ") + QDir::toNativeSeparators(chosen) + QStringLiteral(":\n") +
                               FromBytes(error));
        return false;
    }
    if (ImportLines(PointList, layout, lines) != 0)
        return false;
    SetLines(lines);
    // The points are in no file yet: closing the window asks to save them.
    SetModified(true);
    FileName = QFile::decodeName(ImportFileName(PathBytes(chosen)).c_str());
    chosenFile = chosen;
    return true;
}

// ---------------------------------------------------------------- main window

void TMainForm::ImportCoordFile1Click()
{
    NewCoordinateFile1Click();
    auto* window = qobject_cast<TCrdChildWin*>(ActiveChild());
    if (!window)
        return;
    window->InitialDir = LastPath;
    QString chosen;
    if (!window->ImportCoordFile(chosen)) {
        delete window;
        return;
    }
    window->UpdateCaption();
    LastPath = QFileInfo(chosen).absolutePath();
    window->showNormal();
}

void TMainForm::ExportCoordFile1Click()
{
    TMDIChild* child = ActiveChild();
    if (child && child->Kind == DocumentKind::Coordinate)
        if (auto* window = qobject_cast<TCrdChildWin*>(child)) {
            window->InitialDir = LastPath;
            window->ExportCoordFile();
        }
}

void TMainForm::CMMLSA2D1Click()
{
    TMDIChild* child = ActiveChild();
    if (child && child->Kind == DocumentKind::Field) {
        child->InitialDir = LastPath;
        ExportLeastSquares(*child, LeastSquaresLayout::Lsa2D);
    }
}

void TMainForm::CMMLS33D1Click()
{
    TMDIChild* child = ActiveChild();
    if (child && child->Kind == DocumentKind::Field) {
        child->InitialDir = LastPath;
        ExportLeastSquares(*child, LeastSquaresLayout::Ls3D);
    }
}
