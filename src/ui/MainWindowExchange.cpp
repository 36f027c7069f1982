// File > Import and File > Export > "CAD or GIS file...": a coordinate
// window's points to DXF, GeoPackage, Shapefile, GeoJSON, KML or CSV, and
// such a file's points into a new coordinate window, through the core's
// GDAL and PROJ unit.
#include "MainWindow.h"

#include "CoordinateWindow.h"
#include "ExchangeDialog.h"
#include "LatinText.h"
#include "coords/CrdCommands.h"

#include <QFile>
#include <QFileInfo>

void MainWindow::exportExchangeFile()
{
    auto* window = qobject_cast<CoordinateWindow*>(activeDocumentWindow());
    if (!window || window->kind != DocumentKind::Coordinate)
        return;
    if (RebuildPointList(window->pointList, window->fileLines()) != 0)
        return;
    ExportExchangeDialog& dialog = exportExchangeDialog(this);
    // The window's list is rebuilt by every command: the dialog may keep it.
    dialog.points = std::move(window->pointList);
    window->pointList.Clear();
    const QString name = DocumentWindow::namePart(window->fileName);
    dialog.setSource(name);
    const QString folder =
        DocumentWindow::hasFolder(window->fileName) ? QFileInfo(window->fileName).absolutePath() : lastPath;
    dialog.proposeFile(folder, name);
    dialog.execute();
    dialog.points.Clear();
}

void MainWindow::importExchangeFile()
{
    ImportExchangeDialog& dialog = importExchangeDialog(this);
    dialog.startFolder = lastPath;
    if (dialog.execute() != QDialog::Accepted)
        return;
    const QString chosen = dialog.path();
    // As the text import: a new coordinate window named after the file, its
    // points in no file yet.
    newCoordinateFile();
    DocumentWindow* window = activeDocumentWindow();
    if (!window)
        return;
    window->setLines(dialog.lines);
    dialog.lines.clear();
    window->setModified(true);
    window->fileName = QFile::decodeName(ImportFileName(QFile::encodeName(chosen).toStdString()).c_str());
    window->updateCaption();
    lastPath = QFileInfo(chosen).absolutePath();
    window->showNormal();
}
