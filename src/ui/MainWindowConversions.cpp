// The File menu's conversions: import of a foreign coordinate file into a
// new coordinate window, export of a coordinate window in a chosen layout,
// and the least-squares exports of a field window.
#include "MainWindow.h"

#include "CoordinateWindow.h"
#include "CoordinateFormatDialog.h"
#include "LineMessages.h"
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

QString fromBytes(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// File names go to the system as it spells them.
std::string pathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Where a dialog for `window` starts: beside its file, or in the last used
// folder for a document never saved.
QString dialogPreset(const DocumentWindow& window, const QString& name)
{
    QString folder;
    if (DocumentWindow::hasFolder(window.fileName))
        folder = QFileInfo(window.fileName).absolutePath();
    else
        folder = window.initialDir;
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
bool exportLeastSquares(DocumentWindow& window, LeastSquaresLayout layout)
{
    const std::string proposed = LeastSquaresFileName(pathBytes(DocumentWindow::namePart(window.fileName)), layout);
    const TextLines lines = window.fileLines();
    if (!CheckDocument(pathBytes(DocumentWindow::namePart(window.fileName)), lines))
        return false;
    const bool flat = layout == LeastSquaresLayout::Lsa2D;
    const QString filter = flat ? QStringLiteral("CMM LSA files (*.lsa *.LSA);;Any file (*)")
                                : QStringLiteral("CMM LS3 files (*.ls3 *.LS3);;Any file (*)");
    // A name typed without a dot gets the layout's extension, as Save As
    // gives a document its kind's.
    const QString extension = flat ? QStringLiteral("LSA") : QStringLiteral("LS3");
    const QString chosen = DocumentWindow::withExtension(
        &window,
        dialogs().saveFileName(&window, QStringLiteral("Export"),
                               dialogPreset(window, QFile::decodeName(proposed.c_str())), filter, extension),
        extension);
    if (chosen.isEmpty())
        return false;
    return WriteLeastSquaresFile(lines, layout, pathBytes(chosen));
}

} // namespace

// ---------------------------------------------------------------- coordinate window

void CoordinateWindow::exportCoordinateFile()
{
    const QString proposed = QFile::decodeName(ExportFileName(pathBytes(fileName)).c_str());
    if (!rebuildPoints())
        return;
    CoordinateFormatDialog& formatDialog = coordinateFormatDialog(this);
    formatDialog.setExportPoints(&pointList, namePart(fileName));
    const int answer = formatDialog.execute();
    formatDialog.setExportPoints(nullptr);
    if (answer != QDialog::Accepted)
        return;
    // The window's own layout is never changed: the points are written
    // through the chosen one.
    const CrdFileFormat layout = formatDialog.format;
    const QString extension = QStringLiteral("TXT");
    const QString chosen = withExtension(this,
                                         dialogs().saveFileName(this, QStringLiteral("Export"),
                                                                dialogPreset(*this, proposed),
                                                                QLatin1String(ExchangeFilter), extension),
                                         extension);
    if (chosen.isEmpty())
        return;
    std::string error;
    bool written;
    {
        WaitCursor wait;
        written = WriteFileAtomically(pathBytes(chosen), PointsToText(pointList, layout), error);
    }
    if (!written)
        showErrorBox(this, QStringLiteral("Cannot write ") + QDir::toNativeSeparators(chosen) + QStringLiteral(":\n") +
                               fromBytes(error));
}

bool CoordinateWindow::importCoordinateFile(QString& chosenFile)
{
    // The file first: the format dialog shows it.
    const QString chosen = dialogs().openFileName(this, QStringLiteral("Import"), dialogPreset(*this, QString()),
                                                  QLatin1String(ExchangeFilter));
    if (chosen.isEmpty())
        return false;

    TextLines lines;
    std::string error;
    bool read;
    {
        WaitCursor wait;
        read = ReadTextLines(pathBytes(chosen), lines, error);
    }
    if (!read) {
        showErrorBox(this, QStringLiteral("Cannot read ") + QDir::toNativeSeparators(chosen) + QStringLiteral(":\n") +
                               fromBytes(error));
        return false;
    }

    CoordinateFormatDialog& formatDialog = coordinateFormatDialog(this);
    formatDialog.setImportFile(chosen, lines);
    PointReadReport report;
    // Run by OK: a line that stops the import is shown in the dialog, which
    // stays open for the layout to be mended.
    formatDialog.setImporter([&] {
        int failed;
        {
            ScopedCrdFormat scoped(pointList, formatDialog.format);
            failed = ReadPointList(pointList, lines, formatDialog.readOptions(), report);
        }
        if (failed != 0)
            return false;
        if (pointList.empty() && !report.skipped.empty()) {
            showErrorBox(&formatDialog, QStringLiteral("No line of ") + namePart(chosen) +
                                            QStringLiteral(" can be read with this layout: nothing was imported."));
            return false;
        }
        PointsToLines(pointList, lines);
        return true;
    });
    const int answer = formatDialog.execute();
    formatDialog.setImporter(nullptr);
    formatDialog.setExportPoints(nullptr);
    if (answer != QDialog::Accepted)
        return false;
    setLines(lines);
    // The points are in no file yet: closing the window asks to save them.
    setModified(true);
    fileName = QFile::decodeName(ImportFileName(pathBytes(chosen)).c_str());
    chosenFile = chosen;
    if (!report.skipped.empty()) {
        auto* skipped = new SkippedLinesDialog(namePart(chosen), report, this);
        skipped->show();
    }
    return true;
}

// ---------------------------------------------------------------- main window

void MainWindow::importCoordinateFile()
{
    newCoordinateFile();
    auto* window = qobject_cast<CoordinateWindow*>(activeDocumentWindow());
    if (!window)
        return;
    window->initialDir = lastPath;
    QString chosen;
    if (!window->importCoordinateFile(chosen)) {
        delete window;
        return;
    }
    window->updateCaption();
    lastPath = QFileInfo(chosen).absolutePath();
    window->showNormal();
}

void MainWindow::exportCoordinateFile()
{
    DocumentWindow* child = activeDocumentWindow();
    if (child && child->kind == DocumentKind::Coordinate)
        if (auto* window = qobject_cast<CoordinateWindow*>(child)) {
            window->initialDir = lastPath;
            window->exportCoordinateFile();
        }
}

void MainWindow::exportLeastSquares2d()
{
    DocumentWindow* child = activeDocumentWindow();
    if (child && child->kind == DocumentKind::Field) {
        child->initialDir = lastPath;
        exportLeastSquares(*child, LeastSquaresLayout::Lsa2D);
    }
}

void MainWindow::exportLeastSquares3d()
{
    DocumentWindow* child = activeDocumentWindow();
    if (child && child->kind == DocumentKind::Field) {
        child->initialDir = lastPath;
        exportLeastSquares(*child, LeastSquaresLayout::Ls3D);
    }
}
